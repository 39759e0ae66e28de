/*
 * Turns the canvas ids stored in instance nodes into documents and answers questions about the
 * graph those links form. A resolver is filled first, from pages and the components maps in their
 * headers; the loop test, the use counts, the dependants and the insertion then read either its
 * lookup or its ordered list. Expansion starts from one page and descends depth first through the
 * sources, carrying the current path, a budget and caches that last for a single call. Results are
 * new values, so a caller keeps its old document when an insertion fails.
 */
#include "resolve.h"

#include "errors.h"
#include "instance.h"
#include "overrides.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <unordered_set>

namespace zuv::doc {

namespace {

// Null both for other node kinds and for an instance without a usable source id, so callers skip
// the two cases with one test.
const std::string* sourceOf(const Node& node) {
    if (node.kind() != NodeKind::CanvasInstance) return nullptr;
    return stringField(node.json(), "sourceCanvasId");
}

} // namespace

// A record that is not an object gives an empty document instead of an error.
PageDocument documentFromRecord(const Json& record) {
    PageDocument doc;
    if (!record.is_object()) return doc;
    // `nodes` stays out of the header because the layers live in `doc.nodes`; copying it would
    // hold them twice.
    for (auto it = record.begin(); it != record.end(); ++it)
        if (it.key() != "nodes") doc.header[it.key()] = it.value();
    if (const Json* nodes = field(record, "nodes"); nodes && nodes->is_array()) {
        doc.nodes.reserve(nodes->size());
        for (const Json& n : *nodes)
            if (NodePtr node = Node::make(n)) doc.nodes.push_back(std::move(node));
    }
    return doc;
}

CanvasResolver::CanvasResolver(const Project& project) {
    for (const PageRecord& page : project.pages)
        addPage(page.document);
}

CanvasResolver::CanvasResolver(const std::vector<const PageDocument*>& pages) {
    for (const PageDocument* page : pages)
        if (page) addPage(*page);
}

void CanvasResolver::addPage(const PageDocument& page) {
    std::string id = page.canvasId();
    // A page with an empty or already taken id is not listed, but the entries of its components
    // map are still read below.
    if (!id.empty() && pages_.emplace(id, &page).second) order_.emplace_back(id, &page);
    const Json* map = field(page.header, "components");
    if (!map || !map->is_object()) return;
    for (auto it = map->begin(); it != map->end(); ++it) {
        if (it.key().empty() || components_.count(it.key())) continue;
        auto doc = std::make_shared<const PageDocument>(documentFromRecord(it.value()));
        // The document lives on the heap, so this raw pointer stays valid after the shared_ptr is
        // moved and when the map rehashes.
        order_.emplace_back(it.key(), doc.get());
        components_.emplace(it.key(), std::move(doc));
    }
}

const PageDocument* CanvasResolver::resolveCanvas(std::string_view canvasId) const {
    std::string id(canvasId);
    // Looking here first is what lets a page win over a component entry of the same id, even if
    // the component was added earlier.
    if (auto it = pages_.find(id); it != pages_.end()) return it->second;
    if (auto it = components_.find(id); it != components_.end()) return it->second.get();
    return nullptr;
}

InstanceFit fitSourceInBox(double sourceWidth, double sourceHeight, double boxWidth,
                           double boxHeight, std::string_view layoutMode) {
    // The lower bound keeps the divisions below from dividing by zero.
    double w = std::max(1.0, sourceWidth), h = std::max(1.0, sourceHeight);
    InstanceFit fit;
    if (layoutMode == "fill") {
        fit.scaleX = boxWidth / w;
        fit.scaleY = boxHeight / h;
        return fit;
    }
    // The smaller ratio keeps the whole source inside the box: 200x100 in a 100x100 box gives
    // min(0.5, 1) = 0.5, so it covers 100x50 with offsetX 0 and offsetY (100 - 50) / 2 = 25.
    double s = std::min(boxWidth / w, boxHeight / h);
    fit.scaleX = fit.scaleY = s;
    fit.offsetX = (boxWidth - w * s) / 2;
    fit.offsetY = (boxHeight - h * s) / 2;
    return fit;
}

Rect instanceLayoutBox(const Node& instance, const PageDocument& host) {
    const Json& settings = instanceSettings(instance);
    if (const std::string* mode = stringField(settings, "layoutMode"); mode && *mode == "fill")
        return {0, 0, host.width(), host.height()};
    return instance.box();
}

// Walks the links depth first from the source with an explicit stack, so a long chain of canvases
// cannot exhaust the call stack.
bool wouldCreateCycle(std::string_view targetId, std::string_view sourceId,
                      const CanvasResolver& resolver) {
    std::string target(targetId);
    std::string reported;
    // A canvas can be found under a map key that differs from the id its document reports, and
    // links may use either name.
    if (const PageDocument* t = resolver.resolveCanvas(targetId)) reported = t->canvasId();
    auto isTarget = [&](const std::string& id) {
        return id == target || (!reported.empty() && id == reported);
    };
    std::vector<std::string> stack{std::string(sourceId)};
    std::unordered_set<std::string> seen;
    std::unordered_set<const PageDocument*> seenDocs;
    while (!stack.empty()) {
        std::string id = std::move(stack.back());
        stack.pop_back();
        // Tested before resolving, so a target that the resolver does not know is still recognised
        // by name.
        if (isTarget(id)) return true;
        if (!seen.insert(id).second) continue;
        const PageDocument* doc = resolver.resolveCanvas(id);
        // `seen` stops repeated names; `seenDocs` stops a document reached again under a second
        // name.
        if (!doc || !seenDocs.insert(doc).second) continue;
        for (const NodePtr& n : doc->nodes)
            if (const std::string* src = sourceOf(*n)) stack.push_back(*src);
    }
    return false;
}

// Keys are the ids as the instances write them, resolvable or not. An unused canvas has no entry,
// so absence means zero.
std::unordered_map<std::string, int> componentUseCounts(const CanvasResolver& resolver) {
    std::unordered_map<std::string, int> counts;
    for (const auto& [id, doc] : resolver.canvases())
        for (const NodePtr& n : doc->nodes)
            if (const std::string* src = sourceOf(*n)) ++counts[*src];
    return counts;
}

bool isComponentDocument(const PageDocument& doc, int useCount) {
    return isTrue(doc.header, "isComponent") || useCount > 0;
}

// Inverts the links into source -> users, then searches breadth first. If B shows A and C shows B,
// a change of A gives B, then C.
std::vector<std::string> dependentCanvases(std::string_view canvasId,
                                           const CanvasResolver& resolver) {
    std::unordered_map<std::string, std::vector<std::string>> users;
    for (const auto& [id, doc] : resolver.canvases())
        for (const NodePtr& n : doc->nodes)
            if (const std::string* src = sourceOf(*n)) users[*src].push_back(id);
    std::vector<std::string> out;
    // Seeding with the start keeps it out of the result when a loop leads back to it.
    std::unordered_set<std::string> seen{std::string(canvasId)};
    std::deque<std::string> queue{std::string(canvasId)};
    while (!queue.empty()) {
        std::string id = std::move(queue.front());
        queue.pop_front();
        auto it = users.find(id);
        if (it == users.end()) continue;
        // A canvas holding two instances of one source is listed twice in `users`; `seen` lets it
        // through once.
        for (const std::string& user : it->second)
            if (seen.insert(user).second) {
                out.push_back(user);
                queue.push_back(user);
            }
    }
    return out;
}

Result<bool> checkComponentDeletable(const Project& project, std::string_view pageId) {
    const PageRecord* page = nullptr;
    for (const PageRecord& p : project.pages)
        if (p.id == pageId) page = &p;
    if (!page) return Error{errors::kComponentMissing};
    std::string canvasId = page->document.canvasId();
    for (const PageRecord& p : project.pages) {
        // Instances inside the page being deleted disappear with it, so they do not block.
        if (&p == page) continue;
        // A resolver over this single page lists the page together with its components entries, so
        // instances nested in components block too.
        CanvasResolver one(std::vector<const PageDocument*>{&p.document});
        for (const auto& [id, doc] : one.canvases())
            for (const NodePtr& n : doc->nodes)
                if (const std::string* src = sourceOf(*n);
                    src && (*src == canvasId || *src == page->id))
                    return Error{errors::kDetachBeforeDelete};
    }
    return true;
}

Result<InsertedInstance> insertComponentInstance(const PageDocument& target,
                                                 std::string_view sourceCanvasId, double x,
                                                 double y, const CanvasResolver& resolver) {
    std::string source = trimmed(sourceCanvasId);
    if (source.empty()) return Error{"Source canvas ID must be a non-empty string"};
    std::string targetId = target.canvasId();
    // Checked before the lookup, so the self-instance error does not depend on the target being in
    // the resolver. The second check catches the target reached under another id.
    if (source == targetId) return Error{errors::kResourceSelfInstance};
    const PageDocument* src = resolver.resolveCanvas(source);
    if (!src) return Error{errors::kComponentMissing};
    if (src->canvasId() == targetId) return Error{errors::kResourceSelfInstance};
    if (wouldCreateCycle(targetId, source, resolver)) return Error{errors::kResourceComponentCycle};
    Json options = {{"x", x},
                    {"y", y},
                    {"width", std::max(1.0, src->width())},
                    {"height", std::max(1.0, src->height())},
                    {"sourceCanvasId", source}};
    if (const std::string* name = stringField(src->header, "name")) options["name"] = *name;
    auto node = createCanvasInstanceNode(options);
    if (!node.ok()) return Error{node.error()};
    InsertedInstance out{target, (*node)->id()};
    // Regions stay on top of everything else.
    auto at = std::find_if(out.doc.nodes.begin(), out.doc.nodes.end(),
                           [](const NodePtr& n) { return n->isRegion(); });
    // Without a region `at` is end() and the instance is appended; with nodes [a, region] the
    // result is [a, instance, region].
    out.doc.nodes.insert(at, node.value());
    return out;
}

// ---- Expansion ----------------------------------------------------------------------

namespace {

// State of one expansion call. `expand` recurses for each source not yet memoised, while the
// budget and the caches are shared by all levels.
class Expander {
  public:
    Expander(const CanvasResolver& resolver, const ExpandOptions& options)
        : resolver_(resolver), options_(options) {}

    // Expansion of one canvas, and the smallest path depth that a cycle cut inside it
    // pointed at (INT_MAX when none). Only results whose cuts stay at or below `depth` do
    // not depend on the path that led here, so only those are memoised.
    std::pair<std::shared_ptr<const CanvasExpansion>, int>
    expand(const std::string& id, const PageDocument& doc, int depth) {
        // Both names of the canvas go on the path, so a link back by either one is a cycle. The
        // caller has ruled out both through pathDepth, so removing them at the end cannot erase an
        // ancestor's mark.
        std::vector<std::string> marks{id};
        if (std::string reported = doc.canvasId(); !reported.empty() && reported != id)
            marks.push_back(std::move(reported));
        for (const std::string& m : marks)
            onPath_.emplace(m, depth);

        auto out = std::make_shared<CanvasExpansion>();
        out->canvasId = id;
        // One allocation: growing a large list step by step maps fresh pages each time.
        out->instances.reserve(static_cast<size_t>(
            std::count_if(doc.nodes.begin(), doc.nodes.end(),
                          [](const NodePtr& n) { return sourceOf(*n) != nullptr; })));
        int low = INT_MAX;
        for (const NodePtr& node : doc.nodes) {
            const std::string* src = sourceOf(*node);
            if (!src) continue;
            InstanceExpansion e;
            e.instance = node;
            e.box = instanceLayoutBox(*node, doc);
            // Counts every instance walked in the whole call, whatever its outcome. With a limit
            // of 3 the fourth is cut but still listed with its box.
            if (++count_ > options_.maxInstances) {
                e.status = InstanceStatus::OverBudget;
                // -1 is below any depth, so neither this canvas nor its ancestors are memoised:
                // where the budget runs out depends on what was walked before.
                low = -1;
                out->instances.push_back(std::move(e));
                continue;
            }
            const PageDocument* source = resolver_.resolveCanvas(*src);
            if (!source) {
                // `low` is left alone, since a missing source is missing on any path.
                e.status = InstanceStatus::Unavailable;
                out->instances.push_back(std::move(e));
                continue;
            }
            const Json& settings = instanceSettings(*node);
            const std::string* mode = stringField(settings, "layoutMode");
            // Computed before the cycle and depth checks, so entries cut there still carry their
            // fit.
            e.fit = fitSourceInBox(source->width(), source->height(), e.box.width, e.box.height,
                                   mode ? *mode : "fixed");
            int onPath = pathDepth(*src, *source);
            if (onPath >= 0) {
                e.status = InstanceStatus::Cycle;
                low = std::min(low, onPath);
                out->instances.push_back(std::move(e));
                continue;
            }
            // The page is depth 0, so with maxDepth 64 a source at depth 64 is expanded and one at
            // 65 is not.
            if (depth + 1 > options_.maxDepth) {
                e.status = InstanceStatus::TooDeep;
                low = -1;
                out->instances.push_back(std::move(e));
                continue;
            }
            std::shared_ptr<const PageDocument> plain = sourceCopy(*src, *source);
            e.content = hasNodeOverrides(settings)
                            ? std::make_shared<const PageDocument>(applyOverrides(*plain, settings))
                            : plain;
            // On a hit the nested instances are neither walked nor counted against the budget
            // again.
            if (auto it = memo_.find(*src); it != memo_.end()) {
                e.nested = it->second;
            } else {
                auto [nested, nestedLow] = expand(*src, *source, depth + 1);
                e.nested = std::move(nested);
                // A cut further down that points above this canvas makes this result depend on the
                // path as well.
                low = std::min(low, nestedLow);
            }
            e.status = InstanceStatus::Resolved;
            out->instances.push_back(std::move(e));
        }
        // Unmarked on the way out; otherwise a sibling instance of the same canvas would be
        // reported as a cycle.
        for (const std::string& m : marks)
            onPath_.erase(m);
        // For A -> B -> C -> B, the cut in C points at depth 1. C at depth 2 is not memoised (1 <
        // 2); B at depth 1 is.
        if (low >= depth) memo_.emplace(id, out);
        return {out, low};
    }

  private:
    int pathDepth(const std::string& id, const PageDocument& doc) const {
        if (auto it = onPath_.find(id); it != onPath_.end()) return it->second;
        if (auto it = onPath_.find(doc.canvasId()); it != onPath_.end()) return it->second;
        return -1;
    }

    // Instances without overrides share this one copy, which keeps the expansion valid after the
    // resolver and its pages are gone.
    std::shared_ptr<const PageDocument> sourceCopy(const std::string& id, const PageDocument& doc) {
        auto it = copies_.find(id);
        if (it == copies_.end())
            it = copies_.emplace(id, std::make_shared<const PageDocument>(doc)).first;
        return it->second;
    }

    const CanvasResolver& resolver_;
    const ExpandOptions& options_;
    size_t count_ = 0;
    // Ids of the canvases now being expanded, with their depth; entries leave when their expansion
    // returns.
    std::unordered_map<std::string, int> onPath_;
    std::unordered_map<std::string, std::shared_ptr<const CanvasExpansion>> memo_;
    std::unordered_map<std::string, std::shared_ptr<const PageDocument>> copies_;
};

} // namespace

std::shared_ptr<const CanvasExpansion> expandInstances(const PageDocument& page,
                                                       const CanvasResolver& resolver,
                                                       const ExpandOptions& options) {
    // A fresh Expander per call means no cached copy or memo survives an edit. The page is passed
    // in directly, so the resolver need not contain it.
    Expander expander(resolver, options);
    return expander.expand(page.canvasId(), page, 0).first;
}

} // namespace zuv::doc
