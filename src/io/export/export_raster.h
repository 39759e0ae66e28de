#pragma once
// Page and selection rasters through the scene painter (artwork only: the painter draws no
// chrome and no regions), with the export's background rules and the instance checks.

#include "export_bounds.h"
#include "export_formats.h"
#include "image_encoders.h"

#include "canvas/render/render_options.h"
#include "document/components/resolve.h"
#include "document/document.h"
#include "document/result.h"

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

namespace zuv::io::exporting {

// The largest surface an export allocates: 16384 pixels a side (the painter's limit) and
// 64 000 000 pixels (256 MiB) in all; beyond it the export fails with EXPORT_TOO_LARGE.
inline constexpr long long kMaxExportSide = 16384;
inline constexpr long long kMaxExportPixels = 64'000'000;

// What an export reads. The page is a value (its nodes are shared); the rest is shared so
// that a job can outlive its caller's frame on a worker thread.
struct ExportSource {
    doc::PageDocument page;
    std::string title; // the page title, the base of the file name
    // The page's instances expanded over the project; null: against the page alone.
    std::shared_ptr<const doc::CanvasExpansion> instances;
    std::shared_ptr<const canvas::ImageSource> images; // may be null: images draw nothing
};

// The page's instances, expanded against the page alone when the source has none.
std::shared_ptr<const doc::CanvasExpansion> instancesOf(const ExportSource& source);

// The first instance problem among the instances that paint (`paintIds`, or every visible
// node when null) and everything their sources nest: EXPORT_COMPONENT_SOURCE_MISSING,
// EXPORT_COMPONENT_CYCLE (also for nesting past the expansion limits, which only loops
// reach), EXPORT_COMPONENT_UNSUPPORTED (a source that is not a design page). Empty: fine.
std::string instanceProblem(const doc::PageDocument& page, const doc::CanvasExpansion& expansion,
                            const std::unordered_set<std::string>* paintIds);

// The page background is drawn by the painter unless it is transparent: "transparent",
// "none", empty, unreadable or alpha 0.
bool isTransparentColour(const std::string* colour);

// The page with its background as the export draws it: "transparent" with `transparent`,
// else "#ffffff" in place of a transparent one.
doc::PageDocument withExportBackground(const doc::PageDocument& page, bool transparent);

// The opaque colour a JPEG is drawn over: the page background over white (white when it is
// transparent). JPEG has no alpha.
QRgb jpegMatte(const doc::PageDocument& page);
// `image` drawn over jpegMatte(page); the image itself when it is opaque.
QImage flattenForJpeg(const QImage& image, const doc::PageDocument& page);

// EXPORT_TOO_LARGE past kMaxExportSide / kMaxExportPixels.
std::string checkSurfaceSize(const PixelSize& size);

struct RasterSettings {
    double scale = 1;
    bool transparent = false;
    int threads = 1; // painter threads (see paintSceneInBands)
    const std::atomic<bool>* cancel = nullptr;
};

// The page over `box` (the export box unless given) at the pixel size, background rules
// applied. Errors: EXPORT_DOCUMENT_INVALID, EXPORT_TOO_LARGE, the instance codes,
// EXPORT_ABORTED.
Result<QImage> renderPageRaster(const ExportSource& source, const RasterSettings& settings);

struct SelectionRaster {
    QImage image;
    doc::Rect box;
    std::string name; // selectionName()
};
// The selection's paint set alone over the selection box. Errors: EXPORT_SELECTION_EMPTY
// and those of renderPageRaster.
Result<SelectionRaster> renderSelectionRaster(const ExportSource& source,
                                              const std::vector<std::string>& ids,
                                              const RasterSettings& settings);

// The pixels of `rect` out of `page` (transparent where it lies outside).
QImage cutSlice(const QImage& page, const PixelRect& rect);

} // namespace zuv::io::exporting
