#pragma once
// The canvas of one page: its stage (the scene painter behind tiles, snapshots and the edit
// split, stage_renderer.h) and the bitmap cache its image nodes draw from. Lives on the UI
// thread.
//
// Every stage frame (a render request, a document, viewport, stage size or device pixel
// ratio change) becomes frame() and is announced with framePainted(). A decoded bitmap
// arriving in the cache drops only the stage tiles under the nodes that show it and asks
// for a paint.

#include "canvas/stage/bitmap_cache.h"
#include "canvas/stage/stage_renderer.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace zuv::canvas {

class PageCanvas : public QObject {
    Q_OBJECT
  public:
    struct Options {
        StageRenderer::Settings stage;
        // Encoded bytes of an image key; empty reads URL keys only (assetBitmapLoader).
        BitmapLoader load;
        std::function<void(const BitmapEvent&)> onBitmapEvent;
    };

    explicit PageCanvas(Options options, QObject* parent = nullptr);
    ~PageCanvas() override;
    PageCanvas(const PageCanvas&) = delete;
    PageCanvas& operator=(const PageCanvas&) = delete;

    // Forwarded to the stage (see StageRenderer); each change asks for a paint.
    void setDocument(std::shared_ptr<const doc::PageDocument> doc, std::string version);
    void setPreviewDocument(std::shared_ptr<const doc::PageDocument> doc, std::string version);
    void setViewport(const Viewport& viewport);
    void setStageSize(int width, int height); // stage pixels
    void setDevicePixelRatio(double dpr);     // non-finite or non-positive: ignored
    void setChromeState(const ChromeState& state);
    void setMixedLayerMode(bool on);
    void requestRender();

    // The stage's image after the last frame, device pixels (premultiplied ARGB32).
    const QImage& frame() const { return frame_; }
    double devicePixelRatio() const { return dpr_; }

    // Stops the stage notifications; frames after it are not announced.
    void dispose();

    StageRenderer& stage() { return *stage_; }
    BitmapCache& bitmaps() { return *bitmaps_; }

  signals:
    // A new frame() is in place.
    void framePainted();

  private:
    void stagePainted();

    Options options_;
    std::unique_ptr<BitmapCache> bitmaps_; // outlives the stage, whose tile workers read it
    std::unique_ptr<StageRenderer> stage_;
    int listener_ = 0;
    ChromeState chrome_;
    double dpr_ = 1;
    bool disposed_ = false;
    QImage frame_;
};

} // namespace zuv::canvas
