/*
 * Keeps a document and its tree in memory and answers a tool's questions about them from plain
 * public fields that a test can set. Each change of document goes through `show`, which rebuilds
 * the tree so that the two stay in step. A drawing runs from `beginDrawing` through previews to a
 * commit or a cancel, with the starting document kept for the rollback. `commitDocument` changes
 * the page in one step without that gesture. Both kinds of commit report to `committed` before the
 * new selection is set.
 */
#pragma once
// A ToolHost over one page document, for driving tools without the widget: the document and
// its tree, a camera, the selection, the tool settings and the drawing gesture with its
// rollback. Tests derive from it to record what their tools report (`committed`).

#include "canvas/tools/canvas_tool.h"
#include "document/store/project_store.h"

#include <memory>
#include <string>
#include <vector>

namespace zuv::canvas::tools::test {

class PageToolHost : public ToolHost {
  public:
    explicit PageToolHost(doc::PageDocument page) { show(std::move(page)); }

    void show(doc::PageDocument page) {
        show(std::make_shared<const doc::PageDocument>(std::move(page)));
    }
    // `next` must not be null: it is dereferenced to build the tree.
    void show(doc::DocumentPtr next) {
        doc_ = std::move(next);
        tree_ = std::make_unique<viewport::PageTree>(*doc_);
    }
    void select(std::vector<std::string> ids) { sel.ids = std::move(ids); }

    doc::store::ProjectStore& store() override { return store_; }
    const std::string& pageId() const override { return pageId_; }
    doc::DocumentPtr document() const override { return doc_; }
    const viewport::PageTree& tree() const override { return *tree_; }
    viewport::View view() const override { return camera; }
    // The inverse of `toScreenPoint`; the zoom must not be zero. With pan 10 and zoom 2, screen x
    // 30 is document x 10.
    doc::Point toDocPoint(QPointF s) const override {
        return {(s.x() - camera.panX) / camera.zoom, (s.y() - camera.panY) / camera.zoom};
    }
    QPointF toScreenPoint(doc::Point d) const override {
        return {d.x * camera.zoom + camera.panX, d.y * camera.zoom + camera.panY};
    }
    // The topmost node whose box holds the point.
    doc::NodePtr hitTest(doc::Point p) const override {
        // Later nodes lie on top, so the search runs backwards. The right and bottom edges are
        // outside: a box from 100 to 150 holds 100 but not 150.
        for (auto it = doc_->nodes.rbegin(); it != doc_->nodes.rend(); ++it) {
            const doc::Node& n = **it;
            if (p.x >= n.x() && p.y >= n.y() && p.x < n.x() + n.width() && p.y < n.y() + n.height())
                return *it;
        }
        return nullptr;
    }
    const viewport::SnapOptions& snapOptions() const override { return snap; }
    ToolSettings& settings() override { return toolSettings; }
    QWidget* widget() override { return nullptr; }
    const viewport::SelectionState& selection() const override { return sel; }
    void setSelection(const viewport::SelectionState& s) override { sel = s; }

    // Drawings do not nest: a second begin is refused and leaves the first one's name and rollback
    // untouched.
    bool beginDrawing(const std::string& name) override {
        if (drawing_) return false;
        drawing_ = true;
        drawingName = name;
        rollback_ = doc_;
        return true;
    }
    bool drawingActive() const override { return drawing_; }
    // Shows the next state without reporting an entry. The rollback stays at the start, so a whole
    // drag can become one entry.
    bool previewDrawing(doc::DocumentPtr next) override {
        if (!drawing_ || !next) return false;
        show(std::move(next));
        ++previews;
        return true;
    }
    bool commitDrawing(std::vector<std::string> ids) override {
        if (!drawing_) return false;
        drawing_ = false;
        // Compares pointers, not contents. A drawing without a preview ends here with no entry and
        // the selection unchanged.
        if (doc_ == rollback_) return false;
        committed(drawingName, rollback_);
        sel.ids = std::move(ids);
        return true;
    }
    void cancelDrawing() override {
        if (!drawing_) return;
        drawing_ = false;
        show(rollback_);
    }
    bool commitDocument(doc::PageDocument next, const std::string& name,
                        std::vector<std::string> ids) override {
        // Taken before `show` replaces the document, so that the hook receives the old state while
        // `document()` already returns the new one.
        doc::DocumentPtr before = doc_;
        show(std::move(next));
        committed(name, before);
        sel.ids = std::move(ids);
        return true;
    }
    void overlayChanged() override { ++overlays; }
    void setTool(const std::string& id) override { tools.push_back(id); }

    viewport::View camera;
    viewport::SnapOptions snap;
    ToolSettings toolSettings;
    viewport::SelectionState sel;
    std::string drawingName;
    std::vector<std::string> tools; // the switches asked for
    // `previews` counts accepted previews only; `overlays` counts repaint requests.
    int previews = 0, overlays = 0;

  protected:
    // One history entry made: its name and the document before it.
    virtual void committed(const std::string&, doc::DocumentPtr) {}
    // The document the running (or last) drawing started from.
    const doc::DocumentPtr& rollback() const { return rollback_; }

  private:
    doc::store::ProjectStore store_;
    std::string pageId_ = "page-1";
    doc::DocumentPtr doc_, rollback_;
    std::unique_ptr<viewport::PageTree> tree_;
    bool drawing_ = false;
};

} // namespace zuv::canvas::tools::test
