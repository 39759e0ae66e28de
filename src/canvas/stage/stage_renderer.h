#pragma once
// The stage: owns the frame state of one page canvas and turns it into pixels.
//
// requestRender() coalesces: however often it is called, one frame is painted per frame
// interval, on the thread that owns the renderer (the UI thread). A frame is one of:
// - partial: a preview edit changed only some nodes and nothing else changed since the
//   last paint (same viewport, dpr, stage size, at most one node selected, no marquee,
//   text draft or hovered node, not in mixed-layer mode, the select tool active); the
//   union of the changed nodes' old and new visual bounds is repainted when it covers less
//   than half of the stage's device pixels;
// - snapshot: camera and document unchanged since the last full paint; the stored stage is
//   reused (never for stages above 48 MiB);
// - tiles: while the camera moves, tiles at a scale frozen for the motion are drawn scaled;
//   missing tiles are painted on worker threads and the frame draws what it has;
// - split: a preview edit of one node (the selected one, else the single changed one) on a
//   page of opaque plain rectangles that cannot repaint partially: stored layers of the
//   nodes below and above it, with the node painted between them (edit_split.h);
// - full: everything else.
// Nodes are looked up through a spatial index, so culled nodes cost the frame nothing.
// With the scene engine on, its dirty tiles say which stage tiles a change invalidates;
// otherwise the changed nodes' old and new bounds do. Reordering clears the tiles.
// The image source, when set, is called from worker threads and must be thread-safe
// (BitmapCache is).

#include "edit_split.h"
#include "render_cache.h"
#include "stage_geometry.h"
#include "stage_tiles.h"
#include "visible_document.h"

#include "canvas/render/banded_paint.h"
#include "canvas/render/render_options.h"
#include "canvas/render/render_records.h"

namespace zuv::engine {
class SceneIndex;
}

#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

namespace zuv::canvas {

enum class FrameKind { None, Full, Partial, Snapshot, Tiles, Split };

struct StageFrame {
    FrameKind kind = FrameKind::None;
    std::optional<IntRect> repainted; // device pixels, partial frames
    double tileScale = 0;
    int tilesDrawn = 0, tilesMissing = 0, tilesScheduled = 0;
    bool documentChanged = false;
};

// Editing chrome state that decides whether a preview edit may repaint partially.
struct ChromeState {
    int selectedCount = 0;
    std::string selectedId = {}; // with one node selected

    bool marquee = false, textDraft = false, hoveredNode = false;
    bool mixedLayerMode = false;
    bool selectToolActive = true;
    bool operator==(const ChromeState&) const = default;
};

class StageRenderer {
  public:
    struct Settings {
        bool useSceneEngine = false; // else the fallback R-tree
        int frameIntervalMs = 16;    // one animation frame
        size_t tileBudgetBytes = kStageCacheBudget;
        size_t snapshotMaxBytes = kStageCacheBudget;
        int workerThreads = 2;
        // Threads a full frame is painted on, in bands (1: the calling thread alone).
        int frameThreads = ::zuv::canvas::frameThreads();
        // After motion, paint the current view's missing tiles one at a time on a worker.
        bool refineAfterMotion = true;
    };
    StageRenderer();
    explicit StageRenderer(Settings settings);
    ~StageRenderer(); // waits for running tile jobs
    StageRenderer(const StageRenderer&) = delete;
    StageRenderer& operator=(const StageRenderer&) = delete;

    // A committed document (or any change not made by a preview drag).
    void setDocument(std::shared_ptr<const doc::PageDocument> doc, std::string version);
    // A document from a preview edit in progress: its changed nodes' bounds become the
    // dirty rectangles of the next paint.
    void setPreviewDocument(std::shared_ptr<const doc::PageDocument> doc, std::string version);
    void setViewport(const Viewport& viewport);
    void setDevicePixelRatio(double dpr);
    void setStageSize(int width, int height);
    // Motion start freezes the tile scale; motion end starts refining the current view.
    void setCameraMoving(bool moving);
    void setChromeState(const ChromeState& state);
    void setImages(const ImageSource* images); // not owned
    void setCheckerboardTransparent(bool on);
    // A node left out of every frame (the text being edited in place); empty: none.
    void setHiddenNodeId(std::string id);
    // Paints the chrome over the artwork of every frame (device pixels, stage transform
    // left to the painter).
    void setChromePainter(std::function<void(QImage&, const RenderOptions&)> painter);

    // Decoded images or fonts arrived: the snapshot and tiles no longer show the page.
    void invalidateArtwork();
    // One image key arrived (a bitmap cache's onLoad): drops the snapshot and only the tiles
    // under nodes that show it (`imageId`, `src`, `maskId` or an image fill's `imageId`).
    void invalidateImage(const std::string& key);

    // Pixels of an image changed inside `rect` (page units) while the document stayed the
    // same (a paint stroke's live buffer): the tiles and snapshot there drop, and the next
    // frame repaints only that rectangle over the last one when nothing else changed.
    void invalidatePixels(const doc::Rect& rect);

    // Schedules one frame unless one is pending.
    void requestRender();
    bool framePending() const { return pending_; }
    // Cancels a pending frame and paints at once; listeners see readback = true.
    void paintNow();

    using Listener = std::function<void(bool readback)>;
    // With documentOnly the listener runs only after paints whose document changed.
    int subscribeRender(Listener listener, bool documentOnly = false);
    void unsubscribeRender(int id);

    // The stage in device pixels (artwork plus chrome) after the last frame.
    const QImage& image() const { return chrome_ ? composed_ : artwork_; }
    const StageFrame& lastFrame() const { return last_; }
    StageTileCache& tiles() { return tiles_; }
    RenderCache& renderCache() { return renderCache_; }
    bool hasSnapshot() const { return !snapshot_.isNull(); }
    const EditSplit& editSplit() const { return split_; }
    int tileJobsInFlight() const { return int(inFlight_.size()); }
    QSize deviceSize() const;
    engine::SpatialIndex& spatialIndex() { return *index_; }

  private:
    struct SnapshotKey {
        double dpr = 0;
        int width = 0, height = 0;
        std::string version, page;
        double panX = 0, panY = 0, zoom = 0;
        bool operator==(const SnapshotKey&) const = default;
    };
    void changeDocument(std::shared_ptr<const doc::PageDocument> doc, std::string version,
                        bool preview);
    void otherChange();
    void paintFrame(bool readback);
    RenderOptions baseOptions() const;
    // Render records of the documents painted here (UI thread), kept between frames.
    RenderRecords records_;
    void paintFull(StageFrame& frame);
    bool paintPartial(StageFrame& frame);
    bool paintPixels(StageFrame& frame);
    bool paintPartialWithPixels(StageFrame& frame);
    bool keepArtwork(StageFrame& frame);
    void dropRekeyedImages(std::vector<doc::NodePtr>& touched);
    bool inCheckerboardPhase(IntRect& rect) const;
    bool paintSplit(StageFrame& frame);
    // Paints `nodes` of the current page (a page of plain rectangles) over device `rect`.
    void paintLayer(QImage& into, std::vector<doc::NodePtr> nodes, bool background,
                    const IntRect& rect);
    void paintRect(const IntRect& rect, QImage& into);
    void paintTiles(StageFrame& frame);
    void scheduleTile(double scale, int column, int row, bool refine);
    void tileDone(std::string key, double scale, int column, int row, QImage image,
                  uint64_t generation, bool refine);
    void scheduleRefine();
    void dropTiles();
    void invalidateEngineTiles(engine::SceneIndex& scene);
    SnapshotKey snapshotKey() const;

    Settings settings_;
    QObject context_; // queued calls from workers and the frame timer land here
    QThreadPool pool_;
    QTimer frameTimer_;

    std::shared_ptr<const doc::PageDocument> doc_;
    std::string version_, pageProps_;
    std::unique_ptr<engine::SpatialIndex> index_;
    VisibleDocument visible_;
    Viewport viewport_;
    double dpr_ = 1;
    int stageWidth_ = 0, stageHeight_ = 0;
    bool cameraMoving_ = false;
    double frozenScale_ = 0;
    ChromeState chromeState_;
    const ImageSource* images_ = nullptr;
    bool checkerboard_ = false;
    std::function<void(QImage&, const RenderOptions&)> chrome_;
    std::string hiddenNodeId_;

    // Since the last paint.
    bool pending_ = false;
    bool otherChanged_ = true;
    bool documentChanged_ = true;
    std::vector<doc::Rect> dirty_;
    std::vector<doc::Rect> pixelDirty_; // from invalidatePixels
    // Some document change since the last paint altered what the stage shows.
    bool artworkChanged_ = true;
    bool rekeyed_ = false; // an image moved to a key with the same pixels (dropRekeyedImages)
    bool hiddenOnly_ = false; // a preview changed only the node hidden for in-place editing
    // The current document came from a preview edit; the one node it changed, if one.
    bool previewEdit_ = false;
    std::string changedId_;
    EditSplit split_;

    QImage artwork_, composed_, snapshot_;
    SnapshotKey snapshotKey_;
    StageTileCache tiles_;
    double tileDpr_ = 0;      // the tiles were painted for this dpr and pageProps_
    uint64_t generation_ = 0; // bumped by every document change; older tile results drop
    std::unordered_set<std::string> inFlight_;
    bool refining_ = false;
    RenderCache renderCache_;
    StageFrame last_;
    int nextListener_ = 1;
    std::map<int, std::pair<Listener, bool>> listeners_;
};

} // namespace zuv::canvas
