#pragma once
// One brush stroke on a paint layer, from press to release: the editor's beginPaintStroke,
// paintStrokeTo, finishPaintStroke (and cancel). The stroke holds its target layer and dab
// state until it finishes.
//
// While it runs, dabs go into the layer's own pixel buffer (PaintPixels), the canvas shows
// that buffer in place of the layer's bitmap (BitmapCache::setLiveBitmap) and only the
// rectangle the dabs touched is repainted (ToolHost::pixelsChanged). The document changes
// only when a new layer appears or grows. Finishing puts the pixels in the bitmap cache
// under a fresh image id, points the layer at it in one "editor.paint.change" entry and
// queues the PNG for the image store (paint_writes.h); undo goes back to the old id, whose
// bitmap was never written to.
//
// Points are page units; pressure 0 … 1 (NaN or missing: 0.5). UI thread.

#include "dab.h"
#include "paint_pixels.h"
#include "stroke_buffers.h"
#include "stroke_path.h"
#include "stroke_settings.h"

#include "canvas/tools/canvas_tool.h"

#include <memory>
#include <optional>
#include <string>

namespace zuv::canvas::brush {

inline constexpr const char* kPaintHistoryName = "editor.paint.change";
inline constexpr const char* kAddLayerHistoryName = "editor.layer.add";
// How far a layer grows past the dab that made it grow, so that it grows seldom.
inline constexpr double kGrowMargin = 128;

// createEmptyPaintLayer: a transparent page-sized layer named `name` (empty: "Layer") on top
// of the page, selected, in one "editor.layer.add" entry; its pixels are in the bitmap cache
// at once and queued for the image store. Answers the node id; nothing when the page has no
// size or the host cannot take the change.
std::optional<std::string> createEmptyPaintLayer(tools::ToolHost& host,
                                                 const std::string& name = {});

class PaintStroke {
  public:
    PaintStroke();
    ~PaintStroke();

    // Picks the target (explicit node id, else the rules of paint_target.h; the eraser: the
    // selected image, else the image under the first point) and opens the drawing. False,
    // and nothing happens, without a usable target or when the host cannot draw.
    bool begin(tools::ToolHost& host, const std::optional<std::string>& target,
               const StrokeSettings& settings);
    // The next pointer sample. The first makes the first dab (and a new layer, if one is due).
    void to(tools::ToolHost& host, doc::Point point, double pressure);
    // A straight piece from `from` to `point` (Shift-press from the last brush point).
    void straight(tools::ToolHost& host, doc::Point from, doc::Point point, double pressure);
    // Lays the last piece, commits "editor.paint.change" and queues the write. False when
    // nothing was painted (the drawing is cancelled: no entry).
    bool finish(tools::ToolHost& host);
    // Drops the stroke: the layer shows what it showed before, no entry.
    void cancel(tools::ToolHost& host);
    // Starts copying the pixels of the layer the next brush stroke would paint on, so that
    // its press need not (see stroke_buffers.h). Finishing a stroke does it for its layer.
    void prepare(tools::ToolHost& host);

    bool active() const { return active_; }
    // The last point the stroke used (smoothed); nothing before the first point.
    std::optional<doc::Point> lastPoint() const;
    // The painted layer's node id and the image id its pixels go under (after finish: the
    // committed ones).
    const std::string& layerId() const { return layerId_; }
    const std::string& imageId() const { return newImageId_; }
    const PaintPixels* pixels() const { return pixels_.get(); }
    int dabCount() const { return dabs_; }

  private:
    struct Mapping; // page <-> layer pixels
    bool openLayer(tools::ToolHost& host, const doc::Node& node);
    bool createLayer(tools::ToolHost& host, const doc::Rect& firstDab);
    void lay(tools::ToolHost& host, const std::vector<StrokeSample>& dabs);
    bool growFor(tools::ToolHost& host, const doc::Rect& dab);
    doc::Rect pageRectOf(const PixelRect& r) const;
    doc::Rect dabPageBounds(const StrokeSample& s) const;
    void showLive(tools::ToolHost& host);
    void reset();

    bool active_ = false;
    StrokeSettings settings_;
    std::optional<StrokePath> path_;
    std::unique_ptr<Mapping> map_;
    std::unique_ptr<PaintPixels> pixels_;
    std::string layerId_, liveKey_, oldImageId_, newImageId_;
    bool newLayer_ = false;      // made by this stroke (on its first dab)
    bool pendingNew_ = false;    // a new layer is due on the first dab inside the page
    bool eraserPending_ = false; // the eraser finds its image at the first point
    bool grew_ = false;
    bool canGrow_ = false;
    PixelRect painted_;  // layer pixels the dabs touched
    PixelRect original_; // the layer's own pixels before it grew (existing layers)
    int dabs_ = 0;
    double cachedRadius_ = -1, cachedAlpha_ = 1, cachedOpacity_ = -1;
    StrokeBuffers buffers_;
};

} // namespace zuv::canvas::brush
