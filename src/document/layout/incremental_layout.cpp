#include "incremental_layout.h"

#include "group_solver.h"
#include "solver.h"

#include <algorithm>

namespace zuv::doc::layout {

namespace {

// Past this share of changed nodes a full solve costs no more than the bookkeeping.
constexpr size_t kIncrementalShare = 4;

std::vector<int> changedNodes(const PageDocument& was, const PageDocument& now) {
    std::vector<int> changed;
    for (size_t i = 0; i < now.nodes.size(); ++i)
        if (was.nodes[i] != now.nodes[i]) changed.push_back(int(i));
    return changed;
}

// Whether the full placement pass reaches group g: it starts at groups without a group
// above them and descends through groups only.
bool placedInFull(const SolverModel& m, int g) {
    int p = m.parent(g);
    while (p >= 0 && m.isGroup[size_t(p)]) p = m.parent(p);
    for (; p >= 0; p = m.parent(p))
        if (m.isGroup[size_t(p)]) return false;
    return true;
}

int depthOf(const SolverModel& m, int i) {
    int d = 0;
    for (int p = m.parent(i); p >= 0; p = m.parent(p)) ++d;
    return d;
}

} // namespace

IncrementalLayout::IncrementalLayout() = default;
IncrementalLayout::~IncrementalLayout() = default;
IncrementalLayout::IncrementalLayout(IncrementalLayout&&) noexcept = default;
IncrementalLayout& IncrementalLayout::operator=(IncrementalLayout&&) noexcept = default;

void IncrementalLayout::reset() {
    last_.reset();
    model_.reset();
}

Result<DocumentPtr> IncrementalLayout::run(const DocumentPtr& doc) {
    stats_ = {};
    if (!doc) return doc;
    if (!model_ || !last_ || last_->nodes.size() != doc->nodes.size()) return solveFull(doc);
    std::vector<int> changed = changedNodes(*last_, *doc);
    if (changed.size() * kIncrementalShare > doc->nodes.size() ||
        !model_->rebind(*doc, changed))
        return solveFull(doc);
    stats_.incremental = true;
    if (model_->layoutCount() > 0 && !changed.empty()) solveChanged(changed);
    return finish(doc, true);
}

Result<DocumentPtr> IncrementalLayout::solveFull(const DocumentPtr& doc) {
    reset();
    if (!hasAutoLayout(*doc)) {
        model_ = std::make_unique<SolverModel>(*doc);
        last_ = doc;
        lastSized_.assign(doc->nodes.size(), 0);
        return doc;
    }
    model_ = std::make_unique<SolverModel>(*doc);
    GroupSolver solver(*model_);
    if (auto cycle = solver.sizingPass(); !cycle.empty()) {
        reset();
        return Error{kAutoLayoutCycle + cycle};
    }
    solver.placementPass();
    model_->flushShifts();
    return finish(doc, false);
}

void IncrementalLayout::solveChanged(const std::vector<int>& changed) {
    SolverModel& m = *model_;
    GroupSolver solver(m);
    dirty_.assign(m.size(), 0);
    sized_.assign(m.size(), 0);
    // Everything above a changed node may lay out differently.
    std::vector<int> dirtyGroups;
    for (int c : changed)
        for (int p = c; p >= 0 && !dirty_[size_t(p)]; p = m.parent(p)) {
            dirty_[size_t(p)] = 1;
            if (m.isGroup[size_t(p)]) dirtyGroups.push_back(p);
        }
    // A clean group holds its own sizing result on every axis its parent did not set the
    // last time; on the axes the parent set, its sizing is found again (with that of the
    // child groups set in turn), since the parent may not set them now.
    std::vector<std::pair<int, size_t>> walk;
    auto ensureSized = [&](int g) {
        walk.push_back({g, 0});
        while (!walk.empty()) {
            auto& [node, cursor] = walk.back();
            auto kids = m.children(node);
            int next = -1;
            while (cursor < kids.size() && next < 0) {
                int c = kids[cursor++];
                if (m.isGroup[size_t(c)] && lastSized_[size_t(c)] && !sized_[size_t(c)]) next = c;
            }
            if (next >= 0) {
                walk.push_back({next, 0});
                continue;
            }
            if (!sized_[size_t(node)]) solver.sizeGroup(node);
            sized_[size_t(node)] = 1;
            walk.pop_back();
        }
    };
    std::vector<std::pair<int, int>> byDepth;
    for (int g : dirtyGroups) byDepth.push_back({depthOf(m, g), g});
    std::sort(byDepth.begin(), byDepth.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto [depth, g] : byDepth) ensureSized(g);

    // Placement from the topmost dirty groups; below them a group is placed again only
    // when dirty, sized again, or given another size or sizing by its parent than it has
    // stored.
    std::vector<std::pair<int, uint8_t>> stack;
    for (int g : dirtyGroups) {
        int p = m.parent(g);
        if ((p < 0 || !m.isGroup[size_t(p)]) && placedInFull(m, g)) stack.push_back({g, 0});
    }
    while (!stack.empty()) {
        auto [g, sized] = stack.back();
        stack.pop_back();
        ++stats_.groupsPlaced;
        m.pushShiftToChildren(g);
        auto kids = m.children(g);
        for (int c : kids) {
            if (m.isGroup[size_t(c)] && lastSized_[size_t(c)]) ensureSized(c);
            m.sizedByParent[size_t(c)] = 0;
        }
        if (m.layout(g)) solver.placeGroup(g, sized);
        for (size_t k = kids.size(); k-- > 0;) {
            int c = kids[k];
            if (!m.isGroup[size_t(c)]) continue;
            const Work& w = m.work[size_t(c)];
            const Node& stored = m.node(c);
            bool again = dirty_[size_t(c)] || sized_[size_t(c)] ||
                         m.sizedByParent[size_t(c)] != lastSized_[size_t(c)] ||
                         w.w != stored.width() || w.h != stored.height();
            if (again) stack.push_back({c, m.sizedByParent[size_t(c)]});
        }
    }
    m.flushOwedShifts();
}

DocumentPtr IncrementalLayout::finish(const DocumentPtr& doc, bool touchedOnly) {
    SolverModel& m = *model_;
    std::optional<PageDocument> changed = m.changedDocument(touchedOnly);
    DocumentPtr out = doc;
    if (changed) out = std::make_shared<const PageDocument>(std::move(*changed));
    // The model now describes `out`; nodes it did not change keep their work boxes.
    std::vector<int> rewritten = out == doc ? std::vector<int>{} : changedNodes(*doc, *out);
    for (int i : m.touched())
        if (!std::binary_search(rewritten.begin(), rewritten.end(), i)) rewritten.push_back(i);
    std::sort(rewritten.begin(), rewritten.end());
    m.clearTouched();
    if (!m.rebind(*out, rewritten)) {
        reset(); // a boolean member became a path: the next run starts over
        return out;
    }
    lastSized_ = m.sizedByParent;
    last_ = out;
    return out;
}

} // namespace zuv::doc::layout
