#include "canvas_tool_host.h"

#include "canvas_interaction.h"
#include "canvas_text_editor.h"

#include "canvas/render/scene_painter.h"
#include "canvas/tools/tool_registry.h"

#include "document/edit/editor_edits.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>

#include <cmath>

namespace zuv::canvas {

namespace vp = viewport;

namespace {

constexpr const char* kDrawingKey = "canvas-tool-drawing";

bool finitePoint(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Tablets report NaN or out-of-range pressure now and then: the middle stands in.
double pressureOf(double p) {
    if (!std::isfinite(p)) return 0.5;
    return std::clamp(p, 0.0, 1.0);
}

} // namespace

struct CanvasToolHost::Dispatch {
    explicit Dispatch(CanvasToolHost& h) : host(h) { ++host.depth_; }
    ~Dispatch() {
        if (--host.depth_ == 0) host.applyPendingSwitch();
    }
    CanvasToolHost& host;
};

CanvasToolHost::CanvasToolHost(CanvasInteraction& canvas) : ix_(canvas) {}

CanvasToolHost::~CanvasToolHost() {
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
        auto r = e.beginGesture(kDrawingKey, {historyName, ""});
        begun = r.ok() && r.value();
        return false;
    });
    if (!begun) return false;
    drawing_ = true;
    drawingKey_ = kDrawingKey;
    rollbackDoc_ = ix_.doc_;
    rollbackSelection_ = ix_.sel_;
    rollbackTree_ = ix_.sharedTree();
    return true;
}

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
    drawing_ = false;
    rollbackTree_.reset();
    bool ok = true;
    ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& e) {
        e.setSelection(select, std::nullopt);
        auto r = e.commitGesture(drawingKey_);
        ok = r.ok();
        return r;
    });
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
    drawing_ = false;
    rollbackTree_.reset();
    ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& e) {
        return Result<bool>(e.cancelGesture(drawingKey_));
    });
    doc::DocumentPtr back = std::move(rollbackDoc_);
    if (back && back != ix_.doc_) ix_.pushDocument(back, false);
    ix_.setSelection(rollbackSelection_);
}

bool CanvasToolHost::commitDocument(doc::PageDocument next, const std::string& historyName,
                                    std::vector<std::string> select) {
    if (ix_.pageId_.empty() || drawing_ || ix_.gestureActive()) return false;
    auto ptr = std::make_shared<const doc::PageDocument>(std::move(next));
    bool ok = false;
    ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& e) {
        auto r = e.runAction(historyName, [&]() -> Result<bool> {
            auto set = e.setDoc(ptr, {.commit = true, .name = {}, .preview = false});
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
    if (!placement) return editor->begin(id);
    return editor->begin(id, std::move(placement),
                         [this](doc::DocumentPtr next) { return previewDrawing(std::move(next)); });
}

void CanvasToolHost::pixelsChanged(const doc::Rect& rect) {
    ix_.canvas_.stage().invalidatePixels(rect);
    ix_.canvas_.requestRender();
}

bool CanvasToolHost::panBy(QPointF delta) {
    vp::View before = ix_.view();
    ix_.panBy(delta.x(), delta.y());
    return !(ix_.view() == before);
}

std::string CanvasToolHost::colourAt(QPointF stage) {
    if (!ix_.doc_ || !finitePoint(stage)) return {};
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
    if (depth_ == 0) switch_.previous = next.previous; // as the key rule says, not as switched
    return true;
}

void CanvasToolHost::applyPendingSwitch() {
    if (!pendingSwitch_) return;
    std::string id = std::move(*pendingSwitch_);
    pendingSwitch_.reset();
    if (id != switch_.active && tools::toolAvailable(id)) switchNow(id);
}

bool CanvasToolHost::activate(std::unique_ptr<tools::CanvasTool> tool) {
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
    tool_ = made ? std::move(made) : id == "select" ? nullptr : tools::makeTool(id);
    switch_ = tools::switchTool(switch_, id);
    if (!ix_.pageId_.empty())
        ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& e) -> Result<bool> {
            e.setTool(id);
            return false;
        });
    if (tool_) {
        Dispatch d(*this);
        tool_->activate(*this);
    }
    applyCursor();
    ix_.rebuildOverlay();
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

// --- Dispatch ------------------------------------------------------------------------------

tools::ToolEvent CanvasToolHost::eventOf(QPointF stage, Qt::KeyboardModifiers mods,
                                         Qt::MouseButton button, Qt::MouseButtons buttons,
                                         double pressure, bool tablet) const {
    tools::ToolEvent e;
    e.stage = stage;
    e.doc = ix_.toDocPoint(stage);
    e.pressDoc = pressed_ ? pressDoc_ : e.doc;
    e.mods = mods;
    e.button = button;
    e.buttons = buttons;
    e.pressure = pressureOf(pressure);
    e.tablet = tablet;
    return e;
}

bool CanvasToolHost::mousePress(QMouseEvent* e, bool panHeld) {
    if (!tool_) return false;
    if (e->button() == Qt::MiddleButton || panHeld || ix_.gestureActive()) return false;
    QPointF s = e->position();
    if (!finitePoint(s) || !ix_.doc_) return true;
    Dispatch d(*this);
    tools::ToolEvent te = eventOf(s, e->modifiers(), e->button(), e->buttons(), 0.5, false);
    if (pressed_) { // a press without the release before it (the release went elsewhere)
        tools::ToolEvent up = eventOf(lastStage_, e->modifiers(), pressButton_, {}, 0.5, false);
        up.buttons = {};
        up.button = pressButton_;
        up.pressDoc = pressDoc_;
        pressed_ = false;
        tool_->release(*this, up);
        if (!tool_) return true;
    }
    pressDoc_ = te.doc;
    te.pressDoc = te.doc;
    lastStage_ = s;
    if (!tool_->press(*this, te)) return false;
    pressed_ = true;
    pressButton_ = e->button();
    applyCursor();
    overlayChanged();
    return true;
}

bool CanvasToolHost::mouseMove(QMouseEvent* e) {
    if (!tool_ || ix_.gestureActive()) return false;
    QPointF s = e->position();
    if (!finitePoint(s)) return true;
    ix_.pointer_ = s;
    lastStage_ = s;
    Dispatch d(*this);
    Qt::MouseButtons held = pressed_ ? e->buttons() : Qt::MouseButtons{};
    tool_->move(*this, eventOf(s, e->modifiers(), Qt::NoButton, held, 0.5, false));
    return true;
}

bool CanvasToolHost::mouseRelease(QMouseEvent* e) {
    if (!tool_ || ix_.gestureActive()) return false;
    if (!pressed_ || e->button() != pressButton_) return true;
    QPointF s = e->position();
    if (!finitePoint(s)) s = ix_.toScreenPoint(pressDoc_); // released nowhere: where it began
    Dispatch d(*this);
    tools::ToolEvent te = eventOf(s, e->modifiers(), e->button(), e->buttons(), 0.5, false);
    pressed_ = false;
    tool_->release(*this, te);
    if (tool_) applyCursor();
    overlayChanged();
    return true;
}

bool CanvasToolHost::mouseDoubleClick(QMouseEvent* e) {
    if (!tool_ || ix_.gestureActive()) return false;
    QPointF s = e->position();
    if (!finitePoint(s)) return true;
    Dispatch d(*this);
    tools::ToolEvent te = eventOf(s, e->modifiers(), e->button(), e->buttons(), 0.5, false);
    if (tool_->doubleClick(*this, te)) return true;
    // Not a double-click tool: the second press of it is a press of its own.
    return mousePress(e, false);
}

bool CanvasToolHost::tablet(QTabletEvent* e, bool panHeld) {
    if (!tool_ || ix_.gestureActive() || panHeld) return false;
    QPointF s = e->position();
    if (!finitePoint(s)) {
        e->accept();
        return true;
    }
    double pressure = e->pressure();
    Dispatch d(*this);
    switch (e->type()) {
    case QEvent::TabletPress: {
        if (e->button() == Qt::MiddleButton || !ix_.doc_) return false;
        tools::ToolEvent te = eventOf(s, e->modifiers(), e->button(), e->buttons(), pressure, true);
        if (pressed_) {
            tools::ToolEvent up = eventOf(lastStage_, e->modifiers(), pressButton_, {}, pressure, true);
            up.button = pressButton_;
            up.buttons = {};
            up.pressDoc = pressDoc_;
            pressed_ = false;
            tool_->release(*this, up);
            if (!tool_) break;
        }
        pressDoc_ = te.doc;
        te.pressDoc = te.doc;
        lastStage_ = s;
        if (!tool_->press(*this, te)) return false;
        pressed_ = true;
        pressButton_ = e->button();
        break;
    }
    case QEvent::TabletMove: {
        Qt::MouseButtons held = pressed_ ? e->buttons() : Qt::MouseButtons{};
        ix_.pointer_ = s;
        lastStage_ = s;
        tool_->move(*this, eventOf(s, e->modifiers(), Qt::NoButton, held, pressure, true));
        break;
    }
    case QEvent::TabletRelease: {
        if (!pressed_) break;
        pressed_ = false;
        tool_->release(*this,
                       eventOf(s, e->modifiers(), e->button(), e->buttons(), pressure, true));
        break;
    }
    default:
        return false;
    }
    overlayChanged();
    e->accept(); // taken: no mouse events are made from it
    return true;
}

bool CanvasToolHost::keyPress(QKeyEvent* e) {
    if (tool_) {
        Dispatch d(*this);
        if (tool_->keyPress(*this, e)) return true;
    }
    return boxKeys(e);
}

bool CanvasToolHost::boxKeys(QKeyEvent* e) {
    if (ix_.gestureActive() || pressed_) return false;
    const int k = e->key();
    Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    const std::string& active = switch_.active;
    const bool brush = active == "brush" || active == "eraser" || active == "healing";
    if (plain && k == Qt::Key_X) {
        std::swap(settings_.foreground, settings_.background);
        settingsChanged();
        return true;
    }
    if (plain) {
        if (std::optional<int> d = tools::digitOfKey(k)) {
            std::optional<double> v = digits_.type(*d, QDateTime::currentMSecsSinceEpoch());
            if (!v) return true;
            if (active == "brush") {
                settings_.brushOpacity = *v;
                settingsChanged();
                return true;
            }
            return setSelectedOpacity(*v);
        }
    }
    bool bracket = k == Qt::Key_BracketRight || k == Qt::Key_BracketLeft;
    bool plusMinus = k == Qt::Key_Plus || k == Qt::Key_Equal || k == Qt::Key_Minus;
    if (brush && (bracket || (plain && plusMinus)) && !(mods & ~Qt::ShiftModifier)) {
        bool grow = k == Qt::Key_BracketRight || k == Qt::Key_Plus || k == Qt::Key_Equal;
        tools::bracketBrush(settings_, grow, mods & Qt::ShiftModifier);
        settingsChanged();
        return true;
    }
    if (bracket && plain) {
        if (ix_.sel_.ids.empty()) return true;
        bool forward = k == Qt::Key_BracketRight;
        ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& ed) {
            return forward ? doc::edit::bringForward(ed) : doc::edit::sendBackward(ed);
        });
        const doc::store::OpenDocument* open = ix_.store_.active();
        if (const doc::store::StorePage* page = open ? open->page(ix_.pageId_) : nullptr)
            if (page->doc() != ix_.doc_) ix_.pushDocument(page->doc(), false);
        ix_.syncEditorSelection();
        return true;
    }
    std::optional<std::string> id = tools::toolForKey(k, mods);
    const tools::ToolFamily* family = tools::familyForKey(k, mods);
    if (!id) return false;
    // A held key opens its family at the pointer; so does the key of a tool not built yet.
    if (family && (e->isAutoRepeat() || !tools::toolAvailable(*id))) {
        if (menuRequested_ && !e->isAutoRepeat()) menuRequested_(family->id);
        if (menuRequested_ && e->isAutoRepeat() && !heldMenu_) menuRequested_(family->id);
        heldMenu_ = e->isAutoRepeat();
        return true;
    }
    if (e->isAutoRepeat()) return true;
    pressToolKey(*id);
    return true;
}

bool CanvasToolHost::setSelectedOpacity(double opacity) {
    std::vector<doc::history::NodePatch> patches;
    for (const std::string& nodeId : ix_.sel_.ids) {
        const doc::Node* n = ix_.doc_ ? ix_.doc_->find(nodeId) : nullptr;
        if (n && n->number("opacity", 1) != opacity)
            patches.push_back({nodeId, doc::Json{{"opacity", opacity}}});
    }
    if (patches.empty()) return !ix_.sel_.ids.empty();
    ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& ed) {
        return ed.updateNodes(patches, {});
    });
    const doc::store::OpenDocument* open = ix_.store_.active();
    if (const doc::store::StorePage* page = open ? open->page(ix_.pageId_) : nullptr)
        if (page->doc() != ix_.doc_) ix_.pushDocument(page->doc(), false);
    return true;
}

bool CanvasToolHost::keyRelease(QKeyEvent* e) {
    if (!e->isAutoRepeat()) heldMenu_ = false;
    if (!tool_) return false;
    Dispatch d(*this);
    return tool_->keyRelease(*this, e);
}

bool CanvasToolHost::escape() {
    if (!tool_) return false;
    {
        Dispatch d(*this);
        pressed_ = false;
        if (tool_->cancel(*this)) {
            if (drawing_) cancelDrawing();
            overlayChanged();
            return true;
        }
    }
    if (drawing_) cancelDrawing();
    activate("select");
    return true;
}

void CanvasToolHost::interrupted() {
    if (!tool_) return;
    Dispatch d(*this);
    pressed_ = false;
    tool_->cancel(*this);
    if (drawing_) cancelDrawing();
    overlayChanged();
}

void CanvasToolHost::documentReplaced() {
    if (!drawing_ && !pressed_) return;
    Dispatch d(*this);
    pressed_ = false;
    if (tool_) tool_->cancel(*this);
    if (drawing_) {
        // The editor's document came from outside: only the gesture goes, nothing is shown
        // back from before the drawing.
        drawing_ = false;
        rollbackTree_.reset();
        rollbackDoc_.reset();
        ix_.store_.editPage(ix_.pageId_, [&](doc::history::PageEditor& ed) {
            return Result<bool>(ed.cancelGesture(drawingKey_));
        });
    }
}

void CanvasToolHost::paintOverlay(QImage& stage, const RenderOptions& frame) const {
    if (!tool_) return;
    QPainter p(&stage);
    if (!p.isActive()) return;
    OverlayView v;
    v.pan = QPointF(frame.viewport.panX, frame.viewport.panY);
    v.zoom = frame.viewport.zoom;
    v.dpr = frame.dpr > 0 && std::isfinite(frame.dpr) ? frame.dpr : 1;
    tool_->paintOverlay(p, v);
}

} // namespace zuv::canvas
