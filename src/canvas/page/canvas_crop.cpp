// Cropping images on the canvas: the crop session of CanvasInteraction and the cropMove and
// cropResize gestures (see its header).

#include "canvas_interaction.h"

namespace zuv::canvas {

namespace vp = viewport;
using vp::GestureKind;

namespace {

constexpr const char* kCropKey = "canvas-crop";
constexpr const char* kCropAction = "editor.crop.change";

vp::CropGrip gripOf(vp::Handle h) {
    switch (h) {
    case vp::Handle::NW:
        return vp::CropGrip::NW;
    case vp::Handle::NE:
        return vp::CropGrip::NE;
    case vp::Handle::SE:
        return vp::CropGrip::SE;
    case vp::Handle::SW:
        return vp::CropGrip::SW;
    default:
        return vp::CropGrip::None;
    }
}

} // namespace

// A crop counts the image's own pixels: a bitmap the canvas keeps downscaled for display is
// loaded whole first (false until it is).
bool CanvasInteraction::wholeBitmap(const doc::Node& n) {
    const std::string key = BitmapCache::keyOf(n);
    if (key.empty() || canvas_.bitmaps().isFullResolution(key)) return true;
    if (canvas_.bitmaps().contains(key)) canvas_.bitmaps().loadFullResolution(key);
    return false;
}

bool CanvasInteraction::beginCrop(const std::string& id) {
    cropRefusal_.clear();
    if (crop_ && crop_->id == id) return true;
    if (gestureActive() || nudging_ || !doc_) {
        cropRefusal_ = "crop-busy";
        return false;
    }
    if (crop_) applyCrop();
    const doc::Node* n = tree().find(id);
    if (n && n->kind() == doc::NodeKind::Image && !wholeBitmap(*n)) {
        cropRefusal_ = "crop-image-not-ready";
        return false;
    }
    QImage bitmap = n && n->kind() == doc::NodeKind::Image ? canvas_.bitmaps().get(*n) : QImage();
    vp::CropRefusal refusal;
    auto session = vp::cropSessionOf(tree(), id, bitmap.width(), bitmap.height(), &refusal);
    if (!session) {
        cropRefusal_ = refusal.code;
        return false;
    }
    if (gradientEditing_) endGradientEdit();
    setSelection(vp::selectExactly(sel_, tree(), {id}));
    bool begun = false;
    store_.editPage(pageId_, [&](doc::history::PageEditor& e) -> Result<bool> {
        auto r = e.beginGesture(kCropKey, {kCropAction, ""});
        begun = r.ok() && r.value();
        return false;
    });
    if (!begun) {
        cropRefusal_ = "crop-busy";
        return false;
    }
    cropStartDoc_ = doc_;
    auto shown = std::make_shared<const doc::PageDocument>(vp::uncroppedDocument(*doc_, *session));
    store_.editPage(pageId_, [&](doc::history::PageEditor& e) {
        return e.setDoc(shown, {.commit = false, .name = {}, .preview = true});
    });
    crop_ = session;
    pushDocument(shown, true);
    emit cropChanged();
    return true;
}

bool CanvasInteraction::applyCrop() {
    if (!crop_) return false;
    if (gestureActive()) cancelGesture();
    vp::CropSession s = *crop_;
    doc::DocumentPtr start = cropStartDoc_;
    crop_.reset();
    cropStartDoc_.reset();
    doc::PageDocument next = vp::croppedDocument(*start, s, s.frame);
    bool changed = !(next.nodes == start->nodes);
    bool committed = false;
    store_.editPage(pageId_, [&](doc::history::PageEditor& e) -> Result<bool> {
        if (!changed) return Result<bool>(e.cancelGesture(kCropKey));
        auto ptr = std::make_shared<const doc::PageDocument>(std::move(next));
        auto set = e.setDoc(ptr, {.commit = false, .name = {}, .preview = true});
        if (!set.ok()) {
            e.cancelGesture(kCropKey);
            return set;
        }
        auto r = e.commitGesture(kCropKey);
        committed = r.ok() && r.value();
        return r;
    });
    if (const doc::store::StorePage* page =
            store_.active() ? store_.active()->page(pageId_) : nullptr)
        pushDocument(page->doc(), false);
    syncEditorSelection();
    emit cropChanged();
    return committed;
}

void CanvasInteraction::cancelCrop() {
    if (!crop_) return;
    if (gestureActive()) cancelGesture();
    doc::DocumentPtr start = cropStartDoc_;
    crop_.reset();
    cropStartDoc_.reset();
    store_.editPage(pageId_, [&](doc::history::PageEditor& e) {
        return Result<bool>(e.cancelGesture(kCropKey));
    });
    const doc::store::StorePage* page = store_.active() ? store_.active()->page(pageId_) : nullptr;
    pushDocument(page ? page->doc() : start, false);
    syncEditorSelection();
    emit cropChanged();
}

// A press while cropping: on the frame it grabs an edge, a corner or the inside; elsewhere
// the crop is applied and the press goes on to the select rules.
bool CanvasInteraction::pressCrop(doc::Point d, Qt::KeyboardModifiers) {
    if (!crop_) return false;
    vp::CropGrip grip = vp::hitCropFrame(*crop_, d, view().zoom);
    if (grip == vp::CropGrip::None) {
        applyCrop();
        return false;
    }
    startGesture(grip == vp::CropGrip::Move ? GestureKind::CropMove : GestureKind::CropResize,
                 toScreenPoint(d), Qt::LeftButton);
    g_.ids = {crop_->id};
    g_.cropGrip = grip;
    g_.cropStart = crop_->frame;
    return true;
}

// Ctrl on an image's resize handle: the handle moves the crop edge over the bitmap and the
// node is cut at once, one entry on release.
bool CanvasInteraction::pressCropHandle(const doc::Node& n, vp::Handle h, doc::Point d) {
    if (n.kind() != doc::NodeKind::Image) return false;
    if (!wholeBitmap(n)) return true; // the press waits for every pixel; it crops nothing yet
    QImage bitmap = canvas_.bitmaps().get(n);
    auto session = vp::cropSessionOf(tree(), n.id(), bitmap.width(), bitmap.height());
    if (!session) return false;
    startGesture(GestureKind::CropResize, toScreenPoint(d), Qt::LeftButton);
    g_.ids = {n.id()};
    g_.cropGrip = gripOf(h);
    g_.cropStart = session->frame;
    g_.cropSession = session;
    return true;
}

void CanvasInteraction::dragCrop(doc::Point d, Qt::KeyboardModifiers mods) {
    const vp::CropSession* s = g_.cropSession ? &*g_.cropSession : crop_ ? &*crop_ : nullptr;
    if (!s) return;
    const bool shift = mods & Qt::ShiftModifier;
    doc::Point delta = vp::imageDelta(*s, {d.x - g_.pressDoc.x, d.y - g_.pressDoc.y});
    doc::Rect frame = g_.kind == GestureKind::CropMove
                          ? vp::moveCropFrame(*s, g_.cropStart, delta, shift)
                          : vp::resizeCropFrame(*s, g_.cropStart, g_.cropGrip, delta, shift);
    if (g_.cropSession) {
        preview(vp::croppedDocument(*g_.startDoc, *s, frame));
        return;
    }
    if (crop_->frame == frame) return;
    crop_->frame = frame;
    rebuildOverlay();
}

// The end of a crop frame gesture inside a session: the frame stays where it was dragged,
// nothing reaches the history until the crop is applied. False for other gestures.
bool CanvasInteraction::finishCropGesture(const vp::GestureRecord& g) {
    bool inSession = (g.kind == GestureKind::CropMove || g.kind == GestureKind::CropResize) &&
                     !g.cropSession;
    if (!inSession) return false;
    g_ = {};
    rebuildOverlay();
    emit cropChanged();
    return true;
}

} // namespace zuv::canvas
