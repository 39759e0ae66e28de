#pragma once
// The canvas of one page: its stage (the scene painter, stage_renderer.h), its bitmap cache,
// and, when the page qualifies, the element renderer (element_renderer.h) drawing the same
// document. Lives on the UI thread.
//
// The element renderer is used only when the user opted in, the page has its own camera
// (it is not shown inside the shared workspace view), it is not in mixed-layer mode and its
// document is not a media or motion document (mediaOrMotionReason). Otherwise the frame is
// the stage's. The renderer starts once, the first time the page qualifies; its status is
// kSkiaIdle, kSkiaLoading, kSkiaReady or kSkiaUnavailable. A refused start leaves the page on
// the stage for good and is logged once (kSkiaUnavailableMessage).
//
// While ready and chosen, every stage frame (a render request, a stage resize, a device
// pixel ratio change) is followed by an element frame, and the stage itself leaves its
// pixels alone (StageRenderer::setStagePaintingEnabled). A failed element frame is logged
// (kSkiaFrameFailed and the renderer's text), the last good frame stays (the stage's, with
// the stage painting again, when no element frame succeeded yet), and the next frame tries
// again. After a frame whose revision or document changed, a scene that names image
// URLs or holds text waits for its resources (kSkiaResourceWaitMs) and then asks for one
// more paint, unless a newer frame was drawn meanwhile, the canvas was disposed, or nothing
// was still loading when the frame was drawn.
//
// A decoded bitmap arriving in the cache drops only the stage tiles under the nodes that
// show it and asks for a paint.

#include "canvas/scene/element_renderer.h"
#include "canvas/stage/bitmap_cache.h"
#include "canvas/stage/stage_renderer.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zuv::canvas {

inline constexpr int kSkiaResourceWaitMs = 3000;

inline constexpr const char* kSkiaIdle = "idle";
inline constexpr const char* kSkiaLoading = "loading";
inline constexpr const char* kSkiaReady = "ready";
inline constexpr const char* kSkiaUnavailable = "unavailable";

inline constexpr const char* kSkiaUnavailableMessage =
    "Skia renderer unavailable; staying on the 2D path";
inline constexpr const char* kSkiaFrameFailed = "Skia frame failed";

class PageCanvas : public QObject {
    Q_OBJECT
  public:
    // Starts the element renderer; an error in the answer means it cannot draw.
    using RendererStart =
        std::function<SkiaRenderer::Started(SkiaRenderer&, const SkiaRenderer::Options&)>;

    struct Options {
        bool skiaOptIn = false; // the "zuv.renderer" storage key holds "skia"
        bool allowOpenGL = true;
        std::string pageId, pageTitle; // the page frame's id and title in the element scene
        StageRenderer::Settings stage;
        // Encoded bytes of an image key; empty reads data URLs only (assetBitmapLoader).
        BitmapLoader load;
        std::function<void(const BitmapEvent&)> onBitmapEvent;
        // Empty: SkiaRenderer::initialize.
        RendererStart startRenderer;
        int resourceWaitMs = kSkiaResourceWaitMs;
    };

    explicit PageCanvas(Options options, QObject* parent = nullptr);
    ~PageCanvas() override;
    PageCanvas(const PageCanvas&) = delete;
    PageCanvas& operator=(const PageCanvas&) = delete;

    // Forwarded to the stage (see StageRenderer); each change asks for a paint.
    void setDocument(std::shared_ptr<const doc::PageDocument> doc, std::string version);
    void setPreviewDocument(std::shared_ptr<const doc::PageDocument> doc, std::string version);
    void setViewport(const Viewport& viewport);
    void setStageSize(int width, int height);      // stage pixels
    void setDevicePixelRatio(double dpr);          // non-finite or non-positive: ignored
    void setChromeState(const ChromeState& state); // its mixedLayerMode counts for the choice
    void setMixedLayerMode(bool on);

    // The rest of the back-end choice.
    void setSkiaOptIn(bool on);
    void setSharedCamera(bool shared); // shown inside the workspace view
    void requestRender();

    QString skiaStatus() const;
    // The renderer failed to start: its reason; empty otherwise.
    const std::string& skiaStartError() const { return startError_; }
    // Whether the page qualifies for the element renderer now.
    bool skiaChosen() const;
    // The current frame, device pixels (premultiplied ARGB32): the last good element frame
    // while the element renderer is ready and chosen, else the stage's image.
    const QImage& frame() const { return frame_; }
    bool frameFromSkia() const { return frameFromSkia_; }
    double devicePixelRatio() const { return dpr_; }
    int skiaFramesDrawn() const { return skiaFrames_; }

    // Stops the element renderer and the stage notifications; pending results are dropped.
    void dispose();

    StageRenderer& stage() { return *stage_; }
    BitmapCache& bitmaps() { return *bitmaps_; }
    SkiaRenderer& skiaRenderer() { return skia_; }

  signals:
    void skiaStatusChanged(const QString& status);
    // A new frame() is in place.
    void framePainted();

  private:
    enum class Status { Idle, Loading, Ready, Unavailable };
    void setStatus(Status status);
    void documentChanged(const std::shared_ptr<const doc::PageDocument>& doc,
                         const std::string& version);
    void updateChoice();
    void syncStagePainting();
    void startSkia();
    void stagePainted();
    bool drawSkia();

    Options options_;
    std::unique_ptr<BitmapCache> bitmaps_; // outlives the stage, whose tile workers read it
    std::unique_ptr<StageRenderer> stage_;
    SkiaRenderer skia_;
    int listener_ = 0;

    std::shared_ptr<const doc::PageDocument> doc_;
    std::string version_;
    std::optional<std::string> mediaReason_; // of doc_
    uint64_t revision_ = 0;                  // bumped by every document
    Viewport viewport_;
    int stageWidth_ = 0, stageHeight_ = 0;
    double dpr_ = 1;
    ChromeState chrome_;
    bool sharedCamera_ = false;

    Status status_ = Status::Idle;
    std::string startError_;
    bool loggedUnavailable_ = false;
    bool disposed_ = false;
    uint64_t lifecycle_ = 0; // bumped by dispose: older start and wait results drop
    uint64_t drawSeq_ = 0;   // bumped by every element frame: older redraws drop
    uint64_t drawnRevision_ = 0;
    std::shared_ptr<const doc::PageDocument> drawnDoc_;

    QImage frame_;
    bool frameFromSkia_ = false;
    bool skiaFailing_ = false; // the last element frame failed
    int skiaFrames_ = 0;
};

} // namespace zuv::canvas
