/*
 * Gives the active tool its access to the page and carries out its drawings and the switches
 * between tools. Reads go straight to the CanvasInteraction, while changes go through the store's
 * page editor first and are then pushed to the canvas. A drawing runs from beginDrawing through
 * previews to commitDrawing or cancelDrawing, with the document, selection and tree of its start
 * kept for the way back; commitDocument is the single-step route and is refused meanwhile.
 * Switches end in switchNow, at once or, if asked for inside a tool call, when the outermost
 * Dispatch guard closes.
 */
#include "canvas_tool_host.h"

#include "canvas_interaction.h"
#include "canvas_text_editor.h"

#include "canvas/render/scene_painter.h"
#include "canvas/tools/tool_registry.h"

#include <QKeyEvent>

#include <cmath>

namespace zuv::canvas {

namespace vp = viewport;

namespace {

// One key serves all drawings, because beginDrawing refuses a second one while the first is open.
constexpr const char* kDrawingKey = "canvas-tool-drawing";

bool finitePoint(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

CanvasToolHost::CanvasToolHost(CanvasInteraction& canvas) : ix_(canvas) {}

CanvasToolHost::~CanvasToolHost() {
    // depth_ is raised and not lowered again, so a switch the tool asks for while leaving is
    // parked and not carried out. A drawing it left open is rolled back afterwards, so the gesture
    // does not stay open in the store.
    if (tool_) {
        ++depth_; // no switch from inside the last deactivate
        tool_->deactivate(*this);
    }
    if (drawing_) cancelDrawing();
}

// --- ToolHost ----------------------------------------------------------------------------

doc::store::ProjectStore& CanvasToolHost::store() {
    return ix_.store_;
}

const std::string& CanvasToolHost::pageId() const {
    return ix_.pageId_;
}

doc::DocumentPtr CanvasToolHost::document() const {
    return ix_.doc_;
}

const vp::PageTree& CanvasToolHost::tree() const {
    // The reference should not be kept past the drawing: commitDrawing and cancelDrawing both drop
    // the host's hold on this tree.
    if (drawing_ && rollbackTree_) return *rollbackTree_;
    return ix_.tree();
}

vp::View CanvasToolHost::view() const {
    return ix_.view();
}

doc::Point CanvasToolHost::toDocPoint(QPointF stage) const {
    return ix_.toDocPoint(stage);
}

QPointF CanvasToolHost::toScreenPoint(doc::Point document) const {
    return ix_.toScreenPoint(document);
}

doc::NodePtr CanvasToolHost::hitTest(doc::Point document) const {
    return ix_.hitTest(document);
}

const vp::SnapOptions& CanvasToolHost::snapOptions() const {
    return ix_.snap_;
}

QWidget* CanvasToolHost::widget() {
    return &ix_.view_;
}

const vp::SelectionState& CanvasToolHost::selection() const {
    return ix_.sel_;
}

void CanvasToolHost::setSelection(const vp::SelectionState& selection) {
    ix_.setSelection(selection);
}

bool CanvasToolHost::beginDrawing(const std::string& historyName) {
    if (drawing_ || ix_.pageId_.empty() || !ix_.doc_ || ix_.gestureActive()) return false;
    bool begun = false;
    ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& e) -> Result<bool> {
        // The outcome travels out in begun, since the lambda itself answers false even when the
        // gesture was opened.
        auto r = e.beginGesture(kDrawingKey, {historyName, ""});
        begun = r.ok() && r.value();
        return false;
    });
    if (!begun) return false;
    drawing_ = true;
    drawingKey_ = kDrawingKey;
    // Taken before the first preview replaces the canvas's document; later these would already
    // hold the drawing.
    rollbackDoc_ = ix_.doc_;
    rollbackSelection_ = ix_.sel_;
    rollbackTree_ = ix_.sharedTree();
    return true;
}

// The editor takes the preview before the canvas shows it, so a refused document is not pushed to
// the screen.
bool CanvasToolHost::previewDrawing(doc::DocumentPtr next) {
    if (!drawing_ || !next) return false;
    bool ok = true;
    ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& e) {
        auto r = e.setDoc(next, {.commit = false, .name = {}, .preview = true});
        ok = r.ok();
        return r;
    });
    if (!ok) {
        cancelDrawing(); // a refused preview ends the drawing as Escape would
        return false;
    }
    ix_.pushDocument(std::move(next), true);
    return true;
}

bool CanvasToolHost::commitDrawing(std::vector<std::string> select) {
    if (!drawing_) return false;
    // Cleared first, so that tree() answers with the live tree again and a repeated commit returns
    // false.
    drawing_ = false;
    rollbackTree_.reset();
    bool ok = true;
    ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& e) {
        e.setSelection(select, std::nullopt);
        auto r = e.commitGesture(drawingKey_);
        ok = r.ok();
        return r;
    });
    // What the store holds after the commit decides what is shown, also when the commit was
    // refused. Documents are compared by pointer, so an unchanged one is not pushed again.
    const doc::store::OpenDocument* open = ix_.store_.active();
    if (const doc::store::StorePage* page = open ? open->page(ix_.pageId_) : nullptr)
        if (page->doc() != ix_.doc_) ix_.pushDocument(page->doc(), false);
    if (!ok) {
        ix_.sel_ = rollbackSelection_;
        emit ix_.selectionChanged();
    }
    rollbackDoc_.reset();
    ix_.syncEditorSelection();
    return ok;
}

void CanvasToolHost::cancelDrawing() {
    if (!drawing_) return;
    // Cleared before anything else, so that a call arriving while the rollback runs returns at
    // once.
    drawing_ = false;
    rollbackTree_.reset();
    ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& e) {
        return Result<bool>(e.cancelGesture(drawingKey_));
    });
    doc::DocumentPtr back = std::move(rollbackDoc_);
    // If no preview was shown the canvas still has the same document and needs no push. The
    // selection follows the document because it belongs to that earlier state.
    if (back && back != ix_.doc_) ix_.pushDocument(back, false);
    ix_.setSelection(rollbackSelection_);
}

bool CanvasToolHost::commitDocument(doc::PageDocument next, const std::string& historyName,
                                    std::vector<std::string> select) {
    if (ix_.pageId_.empty() || drawing_ || ix_.gestureActive()) return false;
    auto ptr = std::make_shared<const doc::PageDocument>(std::move(next));
    // Starts false, so only an action that ran and succeeded counts as a commit.
    bool ok = false;
    ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& e) {
        auto r = e.runAction(historyName, [&]() -> Result<bool> {
            auto set = e.setDoc(ptr, {.commit = true, .name = {}, .preview = false});
            // A refused document leaves the action here, before the selection is touched.
            if (!set.ok()) return set;
            e.setSelection(select, std::nullopt);
            return set;
        });
        ok = r.ok();
        return r;
    });
    if (!ok) return false;
    const doc::store::OpenDocument* open = ix_.store_.active();
    if (const doc::store::StorePage* page = open ? open->page(ix_.pageId_) : nullptr)
        if (page->doc() != ix_.doc_) ix_.pushDocument(page->doc(), false);
    ix_.syncEditorSelection();
    return true;
}

void CanvasToolHost::overlayChanged() {
    ix_.canvas_.requestRender();
}

void CanvasToolHost::setTool(const std::string& toolId) {
    // Inside a tool call the id is only noted, and a later request replaces an earlier one. It is
    // not checked here; applyPendingSwitch does that.
    if (depth_ > 0) {
        pendingSwitch_ = toolId;
        return;
    }
    activate(toolId);
}

BitmapCache* CanvasToolHost::bitmaps() {
    return &ix_.canvas_.bitmaps();
}

bool CanvasToolHost::beginTextEdit(const std::string& id,
                                   std::optional<TextEditPlacement> placement) {
    CanvasTextEditor* editor = ix_.textEditor();
    if (!editor) return false;
    // Existing text is edited without a writer. A placement's text goes through previewDrawing,
    // which refuses every update unless beginDrawing has succeeded before.
    if (!placement) return editor->begin(id);
    return editor->begin(id, std::move(placement),
                         [this](doc::DocumentPtr next) { return previewDrawing(std::move(next)); });
}

void CanvasToolHost::pixelsChanged(const doc::Rect& rect) {
    ix_.canvas_.stage().invalidatePixels(rect);
    ix_.canvas_.requestRender();
}

// Compares the camera before and after, so false means that it did not move.
bool CanvasToolHost::panBy(QPointF delta) {
    vp::View before = ix_.view();
    ix_.panBy(delta.x(), delta.y());
    return !(ix_.view() == before);
}

std::string CanvasToolHost::colourAt(QPointF stage) {
    if (!ix_.doc_ || !finitePoint(stage)) return {};
    // Paints the scene into a single pixel with the camera shifted. With pan 100, zoom 2 and stage
    // x 300, the document x is 100; the shifted pan is -199.5, and 100 * 2 - 199.5 = 0.5, the
    // middle of the pixel.
    vp::View v = ix_.view();
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(Qt::transparent);
    RenderOptions o;
    o.doc = ix_.doc_.get();
    // The stage point lands on the pixel's centre.
    o.viewport = {v.panX - stage.x() + 0.5, v.panY - stage.y() + 0.5, v.zoom};
    o.stageWidth = o.stageHeight = 1;
    o.images = &ix_.canvas_.bitmaps();
    o.cullOffscreen = false;
    paintScene(pixel, o);
    QColor c = QColor::fromRgba(pixel.pixel(0, 0));
    // Empty means nothing was painted there. Otherwise alpha is dropped: half-transparent red
    // alone gives #FF0000, since QImage::pixel undoes the premultiplication.
    if (c.alpha() == 0) return {};
    return c.name(QColor::HexRgb).toUpper().toStdString();
}

void CanvasToolHost::settingsChanged() {
    if (settingsChanged_) settingsChanged_();
}

// --- The active tool -------------------------------------------------------------------------

bool CanvasToolHost::activate(const std::string& id) {
    if (id == switch_.active) return true;
    if (!tools::toolAvailable(id)) return false;
    // True here means accepted, not done: activeId() keeps the old id until the running call ends.
    if (depth_ > 0) {
        pendingSwitch_ = id;
        return true;
    }
    switchNow(id);
    return true;
}

bool CanvasToolHost::pressToolKey(const std::string& id) {
    if (!tools::toolAvailable(id)) return false;
    tools::ToolSwitch next = tools::pressToolKey(switch_, id);
    if (next.active == switch_.active) {
        switch_ = next;
        return true;
    }
    if (!activate(next.active)) return false;
    // switchNow has set its own previous tool, which is overwritten here. For a parked switch
    // nothing has changed yet, so switch_ is left alone.
    if (depth_ == 0) switch_.previous = next.previous; // as the key rule says, not as switched
    return true;
}

void CanvasToolHost::applyPendingSwitch() {
    if (!pendingSwitch_) return;
    // Emptied before switchNow, whose own guards come back here when they close and would
    // otherwise start the same switch again.
    std::string id = std::move(*pendingSwitch_);
    pendingSwitch_.reset();
    if (id != switch_.active && tools::toolAvailable(id)) switchNow(id);
}

bool CanvasToolHost::activate(std::unique_ptr<tools::CanvasTool> tool) {
    // Refused rather than parked during a tool call, as pendingSwitch_ can hold an id but no tool
    // object.
    if (!tool || depth_ > 0) return false;
    std::string id = tool->id(); // before the tool moves into the call
    switchNow(id, std::move(tool));
    return true;
}

void CanvasToolHost::switchNow(const std::string& id, std::unique_ptr<tools::CanvasTool> made) {
    if (tool_) {
        Dispatch d(*this);
        tool_->deactivate(*this);
    }
    pendingSwitch_.reset(); // the switch under way wins over one asked for while leaving
    if (drawing_) cancelDrawing(); // a tool that left its drawing open
    pressed_ = false;
    // The old tool is destroyed here, which is why callers come only with depth_ at 0. Select has
    // no object, so tool_ becomes null.
    tool_ = made ? std::move(made) : id == "select" ? nullptr : tools::makeTool(id);
    switch_ = tools::switchTool(switch_, id);
    if (!ix_.pageId_.empty())
        ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& e) -> Result<bool> {
            e.setTool(id);
            return false;
        });
    // Runs after switch_ and the page editor have the new id, so the tool already finds itself
    // active.
    if (tool_) {
        Dispatch d(*this);
        tool_->activate(*this);
    }
    applyCursor();
    ix_.rebuildOverlay();
    // Passes switch_.active and not id, because a switch asked for during activate has been made
    // by now.
    if (toolChanged_) toolChanged_(switch_.active);
}

void CanvasToolHost::applyCursor() {
    if (tool_)
        ix_.view_.setCursor(tool_->cursor());
    else
        ix_.view_.unsetCursor();
}

std::optional<QCursor> CanvasToolHost::cursor() const {
    if (!tool_) return std::nullopt;
    return tool_->cursor();
}

} // namespace zuv::canvas
