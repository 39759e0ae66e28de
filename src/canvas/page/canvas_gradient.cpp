// Gradient editing on the canvas: the gradient controls of CanvasInteraction and the
// gradientEndpoint, gradientStop and gradientLine gestures (see its header).

#include "canvas_interaction.h"

#include <QColor>

namespace zuv::canvas {

namespace vp = viewport;
using vp::GestureKind;

bool CanvasInteraction::beginGradientEdit() {
    if (!doc_ || sel_.ids.size() != 1 || sel_.group) return false;
    const doc::Node* n = current(sel_.ids.front());
    if (!n || tree().locked(*n) || !vp::gradientTargetOf(*n)) return false;
    if (crop_) applyCrop();
    gradientEditing_ = true;
    gradientId_ = n->id();
    rebuildOverlay();
    return true;
}

void CanvasInteraction::endGradientEdit() {
    if (!gradientEditing_) return;
    gradientEditing_ = false;
    gradientId_.clear();
    rebuildOverlay();
}

// A press on the edited node's gradient controls; Alt prefers a stop over the handle it
// sits on.
bool CanvasInteraction::pressGradient(const doc::Node& n, doc::Point d,
                                      Qt::KeyboardModifiers mods) {
    if (!gradientEditing_ || n.id() != gradientId_ || tree().locked(n)) return false;
    auto target = vp::gradientTargetOf(n);
    if (!target) return false;
    vp::GradientHit hit = vp::hitGradient(*target, d, view().zoom, mods & Qt::AltModifier);
    if (hit.kind == GestureKind::None) return false;
    startGesture(hit.kind, toScreenPoint(d), Qt::LeftButton);
    g_.ids = {n.id()};
    g_.gradient = std::move(target);
    g_.gradientPart = hit.part;
    g_.gradientStop = hit.stop;
    return true;
}

void CanvasInteraction::dragGradient(doc::Point d, Qt::KeyboardModifiers mods) {
    if (!g_.gradient) return;
    const vp::GradientTarget& t = *g_.gradient;
    doc::paint::GradientFill next;
    switch (g_.gradientPart) {
    case vp::GradientPart::Start:
    case vp::GradientPart::End:
        next = vp::dragGradientEndpoint(t, g_.gradientPart, d, mods & Qt::ShiftModifier);
        break;
    case vp::GradientPart::Line:
        next = vp::dragGradientLine(t, {d.x - g_.pressDoc.x, d.y - g_.pressDoc.y});
        break;
    case vp::GradientPart::Stop: {
        int movedTo = g_.gradientStop;
        next = vp::dragGradientStop(t, g_.gradientStop, d, &movedTo);
        g_.gradientMovedTo = movedTo;
        break;
    }
    default:
        return;
    }
    preview(vp::withGradient(*g_.startTree, t, next));
}

// The gradient controls, the crop frame and the region tags of the overlay.
void CanvasInteraction::rebuildEditMarks(SelectionOverlay& o) {
    if (!doc_) return;
    // During a gesture the start's tree serves: previews get no tree of their own.
    if (gestureActive() && g_.startTree)
        o.regions = vp::regionMarks(*g_.startTree, doc_.get());
    else
        o.regions = vp::regionMarks(tree());
    // One region selected: its box in the region's own colour, without the rotation grip
    // (regions do not turn).
    if (o.single && sel_.ids.size() == 1 && !sel_.group)
        for (const vp::RegionMark& r : o.regions)
            if (r.id == sel_.ids.front()) {
                QColor c(QString::fromStdString(r.colour));
                if (c.isValid()) o.singleColour = c;
                o.rotatable = false;
            }
    if (crop_) {
        o.crop = SelectionOverlay::Crop{vp::cropCorners(*crop_, {0, 0, crop_->image.box.width,
                                                                 crop_->image.box.height}),
                                        vp::cropCorners(*crop_, crop_->frame)};
        o.single.reset();
        o.common.reset();
        o.outlines.clear();
    }
    if (!gradientEditing_) return;
    const doc::Node* n = sel_.ids.size() == 1 ? current(sel_.ids.front()) : nullptr;
    std::optional<vp::GradientTarget> target;
    if (n && n->id() == gradientId_ && !sel_.group) target = vp::gradientTargetOf(*n);
    if (!target) {
        // The selection moved on, or the fill is no gradient any more.
        gradientEditing_ = false;
        gradientId_.clear();
        return;
    }
    vp::GradientControls c = vp::gradientControls(*target);
    SelectionOverlay::Gradient g;
    g.start = c.start;
    g.end = c.end;
    g.stops = c.stops;
    for (const doc::paint::GradientStop& s : target->gradient.stops) {
        QColor colour(QString::fromStdString(s.color));
        colour.setAlphaF(float(std::clamp(s.opacity / 100, 0.0, 1.0)));
        g.colours.push_back(colour);
    }
    g.angular = target->gradient.type == doc::paint::GradientType::Angular;
    if (g_.kind == GestureKind::GradientStop) g.active = g_.gradientMovedTo;
    o.gradient = std::move(g);
    // The controls replace the handles: a press off them moves the node.
    o.rotatable = false;
    o.handles = false;
    o.cornerRadius.reset();
}

} // namespace zuv::canvas
