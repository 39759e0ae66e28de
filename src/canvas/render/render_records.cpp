#include "render_records.h"

#include "canvas/text/text_layout.h"

#include <algorithm>

namespace zuv::canvas {

namespace {

bool sameText(const std::string* a, const std::string* b) {
    return a == b || (a && b && *a == *b);
}

// For each node, whether a distinct ancestor (following `parent`, nearest first, up to a
// repeat) has `flag` set. Each node is resolved once, loops included.
std::vector<char> ancestorAny(const std::vector<int>& parent, const std::vector<char>& flag) {
    const size_t n = parent.size();
    std::vector<char> out(n, 0), state(n, 0); // state: 0 open, 1 on the walk, 2 done
    std::vector<int> walk;
    std::vector<size_t> at(n, 0);
    for (size_t start = 0; start < n; ++start) {
        if (state[start]) continue;
        walk.clear();
        int i = int(start);
        while (i >= 0 && state[size_t(i)] == 0) {
            state[size_t(i)] = 1;
            at[size_t(i)] = walk.size();
            walk.push_back(i);
            i = parent[size_t(i)];
        }
        size_t end = walk.size(); // walk[0..end) take their value from above
        if (i >= 0 && state[size_t(i)] == 1) {
            // A loop from walk[at[i]] to the end: each member's ancestors are the others.
            size_t first = at[size_t(i)];
            int count = 0;
            for (size_t k = first; k < walk.size(); ++k)
                count += flag[size_t(walk[k])] ? 1 : 0;
            for (size_t k = first; k < walk.size(); ++k) {
                int w = walk[k];
                out[size_t(w)] = count - (flag[size_t(w)] ? 1 : 0) > 0;
                state[size_t(w)] = 2;
            }
            end = first;
        }
        for (size_t k = end; k-- > 0;) {
            int w = walk[k], p = parent[size_t(w)];
            out[size_t(w)] = p >= 0 && (flag[size_t(p)] || out[size_t(p)]);
            state[size_t(w)] = 2;
        }
    }
    return out;
}

} // namespace

namespace {
// A text record laid out before the fonts last changed.
bool stale(const RenderRecord& r, uint64_t textGeneration) {
    return r.kind == doc::NodeKind::Text && r.textGeneration != textGeneration;
}
} // namespace

const RenderRecord* RenderRecords::recordOf(const doc::NodePtr& node) {
    auto [it, added] = byNode_.try_emplace(node.get());
    if (added || stale(*it->second.record, textGeneration_)) {
        it->second.node = node;
        it->second.record = buildRenderRecord(*node);
        ++stats_.built;
    }
    return it->second.record.get();
}

bool RenderRecords::patchable(const doc::PageDocument& doc) const {
    if (!current_ || doc.nodes.size() != current_->nodes.size()) return false;
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        const doc::Node* was = current_->nodes[i];
        const doc::Node& now = *doc.nodes[i];
        if (&now == was) continue;
        const doc::Json* v0 = was->get("visible");
        const doc::Json* v1 = now.get("visible");
        bool h0 = v0 && v0->is_boolean() && !v0->get<bool>();
        bool h1 = v1 && v1->is_boolean() && !v1->get<bool>();
        if (was->id() != now.id() || was->kind() != now.kind() || h0 != h1 ||
            !sameText(was->parentId(), now.parentId()) || !sameText(was->clipTo(), now.clipTo()))
            return false;
    }
    return true;
}

std::shared_ptr<const RecordStructure>
RenderRecords::buildStructure(const doc::PageDocument& doc, const DocumentRecords& records) const {
    const auto& nodes = doc.nodes;
    const size_t n = nodes.size();
    auto out = std::make_shared<RecordStructure>();
    RecordStructure& d = *out;
    d.ids.reserve(n);
    for (size_t i = 0; i < n; ++i)
        d.ids.emplace(nodes[i]->id(), int(i));
    d.parent.assign(n, -1);
    d.clipBase.assign(n, -1);
    std::vector<char> own(n, 0), boolean(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (const std::string* p = nodes[i]->parentId()) {
            auto it = d.ids.find(*p);
            if (it != d.ids.end() && it->second != int(i)) d.parent[i] = it->second;
        }
        if (const std::string* c = nodes[i]->clipTo())
            if (auto it = d.ids.find(*c); it != d.ids.end()) d.clipBase[i] = it->second;
        own[i] = records.records[i]->ownHidden;
        boolean[i] = nodes[i]->isBoolean();
    }
    d.hidden = ancestorAny(d.parent, own);
    for (size_t i = 0; i < n; ++i)
        d.hidden[i] = d.hidden[i] || own[i];
    d.inBoolean = ancestorAny(d.parent, boolean);
    d.clippedAdjustments.assign(n, 0);
    for (size_t i = 0; i < n; ++i)
        if (nodes[i]->kind() == doc::NodeKind::Adjustment && d.clipBase[i] >= 0 &&
            d.clipBase[i] < int(i))
            d.clippedAdjustments[size_t(d.clipBase[i])] = 1;
    return out;
}

std::shared_ptr<const DocumentRecords> RenderRecords::prepare(const doc::PageDocument& doc) {
    stats_ = {};
    const auto& nodes = doc.nodes;
    const uint64_t fonts = textLayoutGeneration();
    bool same = current_ && nodes.size() == current_->nodes.size() && fonts == textGeneration_;
    for (size_t i = 0; same && i < nodes.size(); ++i)
        same = nodes[i].get() == current_->nodes[i];
    if (same) return current_;
    // Records checked against these fonts already: none of them can be stale.
    const bool fontsChanged = fonts != textGeneration_;
    textGeneration_ = fonts;
    const bool patch = patchable(doc);
    auto next = std::make_shared<DocumentRecords>();
    next->records.resize(nodes.size());
    next->nodes.resize(nodes.size());
    next->bounds.resize(nodes.size());
    next->cullableLeaf.resize(nodes.size());
    next->backgroundBlur.resize(nodes.size());
    next->warped.resize(nodes.size());
    // Positions that kept their node keep their record, and its side values, without a
    // look-up or a read of the record.
    const bool aligned = current_ && current_->nodes.size() == nodes.size();
    for (size_t i = 0; i < nodes.size(); ++i) {
        next->nodes[i] = nodes[i].get();
        if (aligned && current_->nodes[i] == nodes[i].get() &&
            !(fontsChanged && stale(*current_->records[i], fonts))) {
            next->records[i] = current_->records[i];
            next->bounds[i] = current_->bounds[i];
            next->cullableLeaf[i] = current_->cullableLeaf[i];
            next->backgroundBlur[i] = current_->backgroundBlur[i];
            next->warped[i] = current_->warped[i];
        } else {
            const RenderRecord* r = recordOf(nodes[i]);
            next->records[i] = r;
            next->bounds[i] = r->bounds;
            next->cullableLeaf[i] = !r->group && r->kind != doc::NodeKind::Adjustment;
            next->backgroundBlur[i] = float(r->fx.backgroundBlur);
            next->warped[i] = r->hasWarp;
        }
        next->maxBackgroundBlur = std::max(next->maxBackgroundBlur, double(next->backgroundBlur[i]));
        next->anyWarp = next->anyWarp || next->warped[i];
    }
    if (patch) {
        next->structure = current_->structure;
    } else {
        stats_.structure = true;
        next->structure = buildStructure(doc, *next);
    }
    current_ = std::move(next);
    prune(nodes.size());
    return current_;
}

void RenderRecords::prune(size_t keep) {
    // A record goes when nothing but this cache holds its node: no document (the page, a
    // part of it being painted, an undo step) can show it again. Swept when the cache has
    // doubled since the last sweep, so the sweeps cost O(1) per record built.
    if (byNode_.size() <= std::max(2 * sweptSize_, keep + 1024)) return;
    for (auto it = byNode_.begin(); it != byNode_.end();)
        it = it->second.node.use_count() == 1 ? byNode_.erase(it) : std::next(it);
    sweptSize_ = byNode_.size();
}

void RenderRecords::clear() {
    byNode_.clear();
    current_.reset();
    sweptSize_ = 0;
    stats_ = {};
}

} // namespace zuv::canvas
