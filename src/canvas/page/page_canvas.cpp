/*
 * Ties a stage renderer to a bitmap cache: the setters pass state on to the stage, and each
 * painted frame comes back through stagePainted(), which keeps the image and emits framePainted.
 */
#include "page_canvas.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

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
    // The onLoad callback uses stage_, which is set on the next line, so no load may finish before
    // that.
    bitmaps_ = createBitmapCache(std::move(cache));
    stage_ = std::make_unique<StageRenderer>(options_.stage);
    stage_->setImages(bitmaps_.get());
    listener_ = stage_->subscribeRender([this](bool) { stagePainted(); });
}

PageCanvas::~PageCanvas() {
    dispose();
}

void PageCanvas::setDocument(std::shared_ptr<const doc::PageDocument> doc, std::string version) {
    // A null document is ignored and the stage keeps what it had.
    if (doc) stage_->setDocument(std::move(doc), std::move(version));
}

void PageCanvas::setPreviewDocument(std::shared_ptr<const doc::PageDocument> doc,
                                    std::string version) {
    if (doc) stage_->setPreviewDocument(std::move(doc), std::move(version));
}

void PageCanvas::setViewport(const Viewport& viewport) {
    stage_->setViewport(viewport);
}

void PageCanvas::setStageSize(int width, int height) {
    stage_->setStageSize(std::max(0, width), std::max(0, height));
}

void PageCanvas::setDevicePixelRatio(double dpr) {
    if (!std::isfinite(dpr) || dpr <= 0) return;
    dpr_ = dpr;
    stage_->setDevicePixelRatio(dpr);
}

void PageCanvas::setChromeState(const ChromeState& state) {
    // The copy lets setMixedLayerMode() change one field and send the others again unchanged.
    chrome_ = state;
    stage_->setChromeState(state);
}

void PageCanvas::setMixedLayerMode(bool on) {
    ChromeState state = chrome_;
    state.mixedLayerMode = on;
    setChromeState(state);
}

void PageCanvas::requestRender() {
    stage_->requestRender();
}

void PageCanvas::stagePainted() {
    if (disposed_) return;
    frame_ = stage_->image();
    emit framePainted();
}

void PageCanvas::dispose() {
    // May run twice, as the destructor calls it too. The flag is set before unsubscribing, so a
    // late callback emits nothing.
    if (disposed_) return;
    disposed_ = true;
    stage_->unsubscribeRender(listener_);
}

} // namespace zuv::canvas
