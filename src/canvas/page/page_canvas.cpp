#include "page_canvas.h"

#include "canvas/scene/scene_images.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

bool needsResources(const RenderScene& scene) {
    return std::any_of(scene.elements.begin(), scene.elements.end(),
                       [](const RenderElement& e) { return e.shape == "text"; }) ||
           !collectSceneImageUrls(scene).empty();
}

} // namespace

PageCanvas::PageCanvas(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    BitmapCacheOptions cache;
    cache.load = options_.load ? options_.load : assetBitmapLoader(nullptr);
    cache.onEvent = options_.onBitmapEvent;
    // Only the tiles under the nodes that show the key are dropped; the rest stay.
    cache.onLoad = [this](const std::string& key) {
        stage_->invalidateImage(key);
        stage_->requestRender();
    };
    bitmaps_ = createBitmapCache(std::move(cache));
    stage_ = std::make_unique<StageRenderer>(options_.stage);
    stage_->setImages(bitmaps_.get());
    listener_ = stage_->subscribeRender([this](bool) { stagePainted(); });
    skia_.setOnInvalidate([this] {
        if (!disposed_) stage_->requestRender();
    });
}

PageCanvas::~PageCanvas() {
    blockSignals(true); // no status change reaches observers of a dying canvas
    dispose();
}

void PageCanvas::setDocument(std::shared_ptr<const doc::PageDocument> doc, std::string version) {
    if (!doc) return;
    documentChanged(doc, version);
    stage_->setDocument(std::move(doc), std::move(version));
    updateChoice();
}

void PageCanvas::setPreviewDocument(std::shared_ptr<const doc::PageDocument> doc,
                                    std::string version) {
    if (!doc) return;
    documentChanged(doc, version);
    stage_->setPreviewDocument(std::move(doc), std::move(version));
    updateChoice();
}

void PageCanvas::documentChanged(const std::shared_ptr<const doc::PageDocument>& doc,
                                 const std::string& version) {
    if (doc == doc_ && version == version_) return;
    // Documents are immutable: the verdict holds while the object does.
    if (doc != doc_) mediaReason_ = mediaOrMotionReason(*doc);
    doc_ = doc;
    version_ = version;
    ++revision_;
}

void PageCanvas::setViewport(const Viewport& viewport) {
    viewport_ = viewport;
    stage_->setViewport(viewport);
}

void PageCanvas::setStageSize(int width, int height) {
    stageWidth_ = std::max(0, width);
    stageHeight_ = std::max(0, height);
    stage_->setStageSize(stageWidth_, stageHeight_);
}

void PageCanvas::setDevicePixelRatio(double dpr) {
    if (!std::isfinite(dpr) || dpr <= 0) return;
    dpr_ = dpr;
    stage_->setDevicePixelRatio(dpr);
}

void PageCanvas::setChromeState(const ChromeState& state) {
    const bool choiceInput = state.mixedLayerMode != chrome_.mixedLayerMode;
    chrome_ = state;
    stage_->setChromeState(state);
    if (choiceInput) updateChoice();
}

void PageCanvas::setMixedLayerMode(bool on) {
    ChromeState state = chrome_;
    state.mixedLayerMode = on;
    setChromeState(state);
}

void PageCanvas::setSkiaOptIn(bool on) {
    if (on == options_.skiaOptIn) return;
    options_.skiaOptIn = on;
    updateChoice();
    stage_->requestRender(); // the frame may change hands
}

void PageCanvas::setSharedCamera(bool shared) {
    if (shared == sharedCamera_) return;
    sharedCamera_ = shared;
    updateChoice();
    stage_->requestRender();
}

void PageCanvas::requestRender() {
    stage_->requestRender();
}

QString PageCanvas::skiaStatus() const {
    static const char* const texts[] = {kSkiaIdle, kSkiaLoading, kSkiaReady, kSkiaUnavailable};
    return QString::fromLatin1(texts[int(status_)]);
}

bool PageCanvas::skiaChosen() const {
    return options_.skiaOptIn && !sharedCamera_ && !chrome_.mixedLayerMode && doc_ && !mediaReason_;
}

void PageCanvas::setStatus(Status status) {
    if (status == status_) return;
    status_ = status;
    emit skiaStatusChanged(skiaStatus());
}

void PageCanvas::updateChoice() {
    if (!disposed_ && status_ == Status::Idle && skiaChosen()) startSkia();
    syncStagePainting();
}

void PageCanvas::syncStagePainting() {
    // The stage paints only while it provides the frame: instead of the element renderer, or
    // while element frames fail before any succeeded (afterwards the last good one stays).
    // Otherwise every frame would be painted twice.
    const bool elementFrames = !disposed_ && status_ == Status::Ready && skiaChosen();
    stage_->setStagePaintingEnabled(!elementFrames || (skiaFailing_ && !frameFromSkia_));
}

void PageCanvas::startSkia() {
    setStatus(Status::Loading);
    const uint64_t life = lifecycle_;
    // Started from the event loop, as a runtime load would finish: the caller's change
    // completes first and the stage keeps painting meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, life] {
            if (life != lifecycle_) return;
            const SkiaRenderer::Options o{options_.allowOpenGL, bitmaps_.get()};
            const SkiaRenderer::Started started =
                options_.startRenderer ? options_.startRenderer(skia_, o) : skia_.initialize(o);
            if (!started.error.empty()) {
                startError_ = started.error;
                skia_.dispose(); // whatever a partial start left draws nothing
                setStatus(Status::Unavailable);
                if (!loggedUnavailable_) {
                    loggedUnavailable_ = true;
                    qWarning().noquote() << kSkiaUnavailableMessage;
                }
                return;
            }
            setStatus(Status::Ready);
            syncStagePainting();
            stage_->requestRender();
        },
        Qt::QueuedConnection);
}

void PageCanvas::stagePainted() {
    if (disposed_) return;
    if (status_ == Status::Ready && skiaChosen()) {
        skiaFailing_ = !drawSkia();
        if (!skiaFailing_) {
            frame_ = skia_.frame();
            frameFromSkia_ = true;
        } else if (!frameFromSkia_ && stage_->lastFrame().kind != FrameKind::None) {
            frame_ = stage_->image();
        }
        syncStagePainting();
    } else {
        frame_ = stage_->image();
        frameFromSkia_ = false;
    }
    emit framePainted();
}

bool PageCanvas::drawSkia() {
    const uint64_t seq = ++drawSeq_;
    const RenderScene scene = buildRenderScene(
        {ScenePage{doc_.get(), options_.pageId, options_.pageTitle, {}}}, revision_);
    RenderViewport v;
    v.x = viewport_.panX;
    v.y = viewport_.panY;
    v.zoom = viewport_.zoom;
    v.width = stageWidth_;
    v.height = stageHeight_;
    v.dpr = dpr_;
    std::string error = skia_.updateResources(scene);
    if (error.empty()) error = skia_.resize(stageWidth_, stageHeight_, dpr_);
    if (error.empty()) error = skia_.render(scene, v, {doc_.get(), nullptr});
    if (!error.empty()) {
        qWarning().noquote() << kSkiaFrameFailed << QString::fromStdString(error);
        return false;
    }
    ++skiaFrames_;
    const bool changed = revision_ != drawnRevision_ || doc_ != drawnDoc_;
    drawnRevision_ = revision_;
    drawnDoc_ = doc_;
    if (!changed || !needsResources(scene)) return true;
    // Once the scene's images settle (or the wait runs out) the page is drawn once more; a
    // newer frame or a dispose makes that redraw moot.
    QPointer<PageCanvas> self(this);
    const uint64_t life = lifecycle_;
    // An answer within the call means nothing was loading: this frame already shows it all
    // (fonts register at once), and drawing it again would double every frame of a drag.
    auto calling = std::make_shared<bool>(true);
    skia_.waitForResources(scene, options_.resourceWaitMs, [self, life, seq, calling](std::string) {
        if (*calling) return;
        if (!self || self->lifecycle_ != life || self->drawSeq_ != seq) return;
        self->stage_->requestRender();
    });
    *calling = false;
    return true;
}

void PageCanvas::dispose() {
    if (disposed_) return;
    disposed_ = true;
    ++lifecycle_;
    stage_->unsubscribeRender(listener_);
    skia_.dispose();
    setStatus(Status::Idle);
    syncStagePainting();
}

} // namespace zuv::canvas
