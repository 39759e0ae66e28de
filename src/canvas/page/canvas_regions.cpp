// Region label tags on the canvas: hit under the pointer, pressed to select and drag the
// region, and renamed in place (see CanvasInteraction's header).

#include "canvas_interaction.h"

#include "canvas/tools/path_edit_tool.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace zuv::canvas {

namespace vp = viewport;
using vp::GestureKind;

namespace {

// An inline editor that reports Escape and a lost focus as giving up.
class RegionLabelField : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;
    std::function<void()> onGiveUp;
    bool closed = false; // hidden and going: later focus changes give up nothing

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            if (onGiveUp) onGiveUp();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        if (onGiveUp) onGiveUp();
    }
};

} // namespace

std::string CanvasInteraction::regionLabelAt(QPointF stage) const {
    if (!doc_ || !std::isfinite(stage.x()) || !std::isfinite(stage.y())) return {};
    std::vector<vp::RegionMark> marks = vp::regionMarks(tree());
    const vp::View v = view();
    for (auto it = marks.rbegin(); it != marks.rend(); ++it)
        if (regionLabelRect(*it, v).contains(stage)) return it->id;
    return {};
}

// A press on a tag selects its region and drags it like a press on the region itself.
bool CanvasInteraction::pressRegionLabel(QPointF stage, Qt::KeyboardModifiers mods) {
    std::string id = regionLabelAt(stage);
    if (id.empty()) return false;
    const vp::PageTree& t = tree();
    const doc::Node* n = t.find(id);
    if (!n) return false;
    if (mods & Qt::ShiftModifier)
        setSelection(vp::toggleExactly(sel_, t, id));
    else if (!sel_.isSelected(id))
        setSelection(vp::selectExactly(sel_, t, {id}));
    if (!sel_.isSelected(id) || t.positionLocked(*n)) return true; // toggled off, or locked
    startGesture(GestureKind::Move, stage, Qt::LeftButton);
    g_.clickedId = id;
    for (const doc::Node* root : vp::transformRoots(sel_, t))
        g_.ids.push_back(root->id());
    g_.moving = vp::withDescendants(t, g_.ids);
    std::vector<const doc::Node*> roots = vp::transformRoots(sel_, t);
    if (auto box = vp::unionBounds(roots)) g_.startBox = *box;
    return true;
}

bool CanvasInteraction::editingRegionLabel() const {
    return regionEditor_ && regionEditor_->isVisible();
}

bool CanvasInteraction::beginRegionLabelEdit(const std::string& id) {
    if (!doc_ || gestureActive()) return false;
    const doc::Node* n = tree().find(id);
    if (!n || !n->isRegion() || tree().locked(*n)) return false;
    std::optional<vp::RegionMark> mark;
    for (vp::RegionMark& m : vp::regionMarks(tree()))
        if (m.id == id) mark = std::move(m);
    if (!mark) return false;
    if (regionEditor_) regionEditor_->deleteLater();
    setSelection(vp::selectExactly(sel_, tree(), {id}));
    auto* field = new RegionLabelField(&view_);
    field->setObjectName("regionLabelEditor");
    field->setText(QString::fromStdString(doc::regionName(n->string("label"))));
    field->selectAll();
    QRectF tag = regionLabelRect(*mark, view());
    field->setGeometry(QRect(int(tag.x()), int(tag.y()) - 2, std::max(120, int(tag.width()) + 40),
                             int(tag.height()) + 4));
    QPointer<RegionLabelField> guard(field);
    // The field's own give-up function may be what runs this: it stays alive until the
    // field is deleted, and `closed` keeps it from acting twice.
    auto close = [guard] {
        if (!guard || guard->closed) return;
        guard->closed = true;
        guard->setObjectName(QString()); // only the open editor goes by the name
        guard->hide();
        guard->deleteLater();
    };
    field->onGiveUp = [guard, close] {
        if (guard) close();
    };
    connect(field, &QLineEdit::returnPressed, this, [this, guard, close, id] {
        if (!guard || guard->closed) return;
        std::string name = guard->text().toStdString();
        close();
        renameRegion(id, name);
        view_.setFocus(Qt::OtherFocusReason);
    });
    regionEditor_ = field;
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    return true;
}

bool CanvasInteraction::renameRegion(const std::string& id, const std::string& name) {
    if (!doc_) return false;
    bool done = commitDocument(vp::renameRegion(tree(), id, name), "region");
    rebuildOverlay();
    return done;
}

// What a double-click on a node starts besides entering groups: renaming a region, cropping
// an image, editing a gradient. False when none applies.
bool CanvasInteraction::doubleClickEdit(const doc::Node& hit, QPointF stage) {
    std::string tag = regionLabelAt(stage);
    if (!tag.empty()) return beginRegionLabelEdit(tag);
    if (hit.isRegion()) return beginRegionLabelEdit(hit.id());
    if (hit.kind() == doc::NodeKind::Image) return beginCrop(hit.id());
    if (tools::canEditPath(hit, tree())) {
        setSelection(vp::selectExactly(sel_, tree(), {hit.id()}));
        return setActiveTool("path_edit");
    }
    if (vp::gradientTargetOf(hit) && !tree().locked(hit)) {
        setSelection(vp::selectExactly(sel_, tree(), {hit.id()}));
        return beginGradientEdit();
    }
    return false;
}

} // namespace zuv::canvas
