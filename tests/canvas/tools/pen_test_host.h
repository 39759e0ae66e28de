#pragma once
// A ToolHost over one page document, for driving the pen tools without the widget: it
// records entries (name, selection) and the tool switches the tools ask for.

#include "canvas/tools/canvas_tool.h"
#include "document/store/project_store.h"
#include "engine/hit/hit_test.h"

#include <memory>
#include <string>
#include <vector>

namespace zuv::canvas::tools::test {

class PenTestHost : public ToolHost {
  public:
    explicit PenTestHost(doc::PageDocument page) { show(std::move(page)); }

    void show(doc::PageDocument page) {
        doc_ = std::make_shared<const doc::PageDocument>(std::move(page));
        tree_ = std::make_unique<viewport::PageTree>(*doc_);
    }

    doc::store::ProjectStore& store() override { return store_; }
    const std::string& pageId() const override { return page_; }
    doc::DocumentPtr document() const override { return doc_; }
    const viewport::PageTree& tree() const override { return *tree_; }
    viewport::View view() const override { return view_; }
    doc::Point toDocPoint(QPointF s) const override {
        return {(s.x() - view_.panX) / view_.zoom, (s.y() - view_.panY) / view_.zoom};
    }
    QPointF toScreenPoint(doc::Point d) const override {
        return {d.x * view_.zoom + view_.panX, d.y * view_.zoom + view_.panY};
    }
    doc::NodePtr hitTest(doc::Point p) const override { return engine::nodeAtPoint(*doc_, p); }
    const viewport::SnapOptions& snapOptions() const override { return snap; }
    ToolSettings& settings() override { return toolSettings; }
    QWidget* widget() override { return nullptr; }
    const viewport::SelectionState& selection() const override { return sel; }
    void setSelection(const viewport::SelectionState& s) override { sel = s; }

    bool beginDrawing(const std::string& name) override {
        if (drawing_) return false;
        drawing_ = true;
        drawingName_ = name;
        rollback_ = doc_;
        return true;
    }
    bool drawingActive() const override { return drawing_; }
    bool previewDrawing(doc::DocumentPtr next) override {
        if (!drawing_ || !next) return false;
        doc_ = std::move(next);
        tree_ = std::make_unique<viewport::PageTree>(*doc_);
        ++previews;
        return true;
    }
    bool commitDrawing(std::vector<std::string> select) override {
        if (!drawing_) return false;
        drawing_ = false;
        if (doc_ == rollback_) return false;
        entries.push_back(drawingName_);
        sel.ids = std::move(select);
        return true;
    }
    void cancelDrawing() override {
        if (!drawing_) return;
        drawing_ = false;
        show(*rollback_);
    }
    bool commitDocument(doc::PageDocument next, const std::string& name,
                        std::vector<std::string> select) override {
        show(std::move(next));
        entries.push_back(name);
        sel.ids = std::move(select);
        return true;
    }
    void overlayChanged() override { ++overlays; }
    void setTool(const std::string& id) override { tools.push_back(id); }

    viewport::View view_;
    viewport::SnapOptions snap;
    ToolSettings toolSettings;
    viewport::SelectionState sel;
    std::vector<std::string> entries, tools;
    int overlays = 0, previews = 0;

  private:
    doc::store::ProjectStore store_;
    std::string page_ = "page-test";
    doc::DocumentPtr doc_, rollback_;
    std::unique_ptr<viewport::PageTree> tree_;
    bool drawing_ = false;
    std::string drawingName_;
};

// Pointer records as the canvas makes them.
inline ToolEvent pressAt(doc::Point p, Qt::KeyboardModifiers mods = {}) {
    ToolEvent e;
    e.doc = e.pressDoc = p;
    e.stage = {p.x, p.y};
    e.mods = mods;
    e.button = Qt::LeftButton;
    e.buttons = Qt::LeftButton;
    return e;
}
inline ToolEvent dragTo(doc::Point p, doc::Point from, Qt::KeyboardModifiers mods = {}) {
    ToolEvent e = pressAt(p, mods);
    e.pressDoc = from;
    e.button = Qt::NoButton;
    return e;
}
inline ToolEvent hoverAt(doc::Point p) {
    ToolEvent e = pressAt(p);
    e.button = Qt::NoButton;
    e.buttons = Qt::NoButton;
    return e;
}
inline ToolEvent releaseAt(doc::Point p, Qt::KeyboardModifiers mods = {}) {
    ToolEvent e = pressAt(p, mods);
    e.buttons = Qt::NoButton;
    return e;
}

} // namespace zuv::canvas::tools::test
