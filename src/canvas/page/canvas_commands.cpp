// The select tool's commands on the selection of CanvasInteraction (see its header): each
// one history entry, none when nothing moves.

#include "canvas_interaction.h"

#include "canvas/viewport/align.h"
#include "canvas/viewport/guides.h"
#include "document/history/history_labels.h"

namespace zuv::canvas {

namespace vp = viewport;

namespace {

// A difference outside the nodes and header does not count, so commitDocument would drop a
// document that differs only elsewhere.
bool sameNodes(const doc::PageDocument& a, const doc::PageDocument& b) {
    return a.nodes == b.nodes && a.header == b.header;
}

} // namespace

// --- Commands --------------------------------------------------------------------------

bool CanvasInteraction::commitDocument(doc::PageDocument next, const char* label) {
    // Callers rely on this to refuse a result equal to the current document, so they need not
    // check whether their move had any effect. Nothing is committed during a gesture either.
    if (!doc_ || sameNodes(next, *doc_) || gestureActive()) return false;
    auto ptr = std::make_shared<const doc::PageDocument>(std::move(next));
    bool changed = false;
    store_.editPage(pageId_, [&](doc::history::PageEditor& e) {
        auto r = e.setDoc(ptr, {.commit = true, .name = doc::history::historyEntryName(label)});
        changed = r.ok() && r.value();
        return r;
    });
    // The page is read back from the store instead of reusing `ptr`, and pushed even when the edit
    // failed, so the canvas follows what the store holds.
    if (const doc::store::StorePage* page =
            store_.active() ? store_.active()->page(pageId_) : nullptr)
        pushDocument(page->doc(), false);
    return changed;
}

bool CanvasInteraction::nudge(double dx, double dy) {
    std::vector<std::string> ids;
    for (const doc::Node* n : vp::transformRoots(sel_, tree()))
        ids.push_back(n->id());
    if (ids.empty()) return false;
    return commitDocument(vp::moveNodesBy(tree(), ids, dx, dy), "transform");
}

namespace {

// A node's box for alignment: a container counts with its descendants' union.
vp::Box alignBox(const vp::PageTree& t, const doc::Node& n) {
    doc::Rect r = doc::transformedBounds(n);
    if (n.isContainer()) {
        // Without a union, as for an empty container, the node's own bounds stay in use.
        std::vector<const doc::Node*> d = t.descendants(n.id());
        if (auto u = vp::unionBounds(d)) r = *u;
    }
    return {n.id(), r.x, r.y, r.width, r.height};
}

// Turns target positions into distances, which moveEachBy takes: a box at x = 30 with a patch to x
// = 10 gives -20. The distance is measured from the box, because a rotated node or a container may
// have another x of its own. A patch whose id matches no box is dropped.
std::vector<vp::NodeOffset> offsetsOf(const std::vector<vp::Box>& boxes,
                                      const std::vector<vp::PositionPatch>& patches) {
    std::vector<vp::NodeOffset> out;
    for (const vp::PositionPatch& p : patches)
        for (const vp::Box& b : boxes)
            if (b.id == p.id) out.push_back({p.id, p.x - b.x, p.y - b.y});
    return out;
}

} // namespace

bool CanvasInteraction::align(vp::AlignMode mode) {
    const vp::PageTree& t = tree();
    std::vector<vp::Box> boxes;
    for (const doc::Node* n : vp::transformRoots(sel_, t))
        boxes.push_back(alignBox(t, *n));
    if (boxes.empty()) return false;
    std::optional<vp::Box> ref;
    // A single box has no others to line up with, so it aligns to its parent, or to the page when
    // it has none. With several, `ref` stays empty.
    if (boxes.size() == 1) {
        const doc::Node* n = t.find(boxes[0].id);
        if (const doc::Node* parent = n ? t.parent(*n) : nullptr)
            ref = alignBox(t, *parent);
        else
            ref = vp::Box{"", 0, 0, doc_->width(), doc_->height()};
    }
    auto patches = vp::alignSelection(boxes, mode, ref);
    return commitDocument(vp::moveEachBy(t, offsetsOf(boxes, patches)), "align");
}

bool CanvasInteraction::distribute(vp::Axis axis) {
    const vp::PageTree& t = tree();
    std::vector<vp::Box> boxes;
    for (const doc::Node* n : vp::transformRoots(sel_, t))
        boxes.push_back(alignBox(t, *n));
    // No check for an empty selection is made here: without patches there are no offsets, and
    // commitDocument turns away an unchanged document.
    auto patches = vp::distributeSelection(boxes, axis);
    return commitDocument(vp::moveEachBy(t, offsetsOf(boxes, patches)), "align");
}

bool CanvasInteraction::tidyUp(vp::Axis axis, std::optional<double> gap) {
    const vp::PageTree& t = tree();
    std::vector<vp::Box> boxes;
    for (const doc::Node* n : vp::transformRoots(sel_, t))
        boxes.push_back(alignBox(t, *n));
    // An empty `gap` is passed on as it is, leaving the choice of spacing to tidyUpSelection.
    auto patches = vp::tidyUpSelection(boxes, axis, gap);
    return commitDocument(vp::moveEachBy(t, offsetsOf(boxes, patches)), "align");
}

bool CanvasInteraction::clearGuides() {
    if (!doc_ || vp::guidesOf(*doc_).empty()) return false;
    return commitDocument(vp::withGuides(*doc_, {}), "guides");
}

} // namespace zuv::canvas
