/*
 * Turns export options into encoded files held in memory. runExport picks one path by range and
 * then by format: the raster, slice and PDF paths render an image, encode it and name the result,
 * while the SVG path writes text straight from the document. Each path returns at its first error,
 * so a caller gets either the complete output or an error code, not a partial list of files. The
 * scale, transparency, thread count and cancel flag are settled once in the raster settings, and
 * the same scale then goes into the file name.
 */
#include "export_job.h"

#include "export_errors.h"
#include "export_naming.h"
#include "raster_pdf.h"

#include "io/svg/svg_raster.h"
#include "io/svg/svg_writer.h"

#include <algorithm>
#include <map>

namespace zuv::io::exporting {

namespace {

// Rendering takes the first half of the progress, encoding the second.
EncodeControl encodePhase(const EncodeControl& control, double from, double to) {
    EncodeControl c;
    c.cancel = control.cancel;
    // Maps the encoder's own 0 to 1 onto the range from...to: with 0.5 and 1, an inner 0.5 is
    // reported as 0.75. The callback is copied into the lambda, so it does not depend on the
    // lifetime of the control passed in. Without a callback, c.progress stays empty.
    if (control.progress)
        c.progress = [p = control.progress, from, to](double v) { p(from + (to - from) * v); };
    return c;
}

RasterSettings rasterSettings(const ExportOptions& o, const EncodeControl& control) {
    RasterSettings r;
    // Formats that take no scale are rendered at 1, whatever the options say, and then get no
    // scale suffix either.
    r.scale = usesScale(o.format) ? effectiveScale(o.scale) : 1;
    // JPEG has no alpha: the background stays.
    r.transparent = o.transparent && o.format != ExportFormat::Jpeg;
    r.threads = o.threads;
    r.cancel = control.cancel;
    return r;
}

// Encodes one finished image and wraps it with its name, MIME type and pixel size. The name is
// built by the caller, because slices need theirs made unique first; the page serves to compute
// the JPEG matte.
Result<ExportFile> encodeFile(const QImage& image, const doc::PageDocument& page,
                              const ExportOptions& o, std::string name,
                              const EncodeControl& control) {
    const QImage& pixels = image;
    // A null image is what Qt gives when it cannot allocate the pixels, hence the size error.
    if (pixels.isNull()) return Error{kExportTooLarge};
    // JPEG rows are drawn over the page background as they are encoded.
    auto bytes = o.format == ExportFormat::Jpeg
                     ? encodeJpeg(pixels, o.quality, control, jpegMatte(page))
                     : encodeRaster(pixels, o.format, o.quality, control);
    if (!bytes) return Error{bytes.error()};
    // An encoding of a few bytes means no surface was there to encode.
    if (bytes->size() <= 6) return Error{kExportTooLarge};
    return ExportFile{std::move(name), formatInfo(o.format).mime, std::move(bytes).value(),
                      pixels.width(), pixels.height()};
}

Result<ExportOutput> exportRaster(const ExportSource& source, const ExportOptions& o,
                                  const EncodeControl& control) {
    const RasterSettings settings = rasterSettings(o, control);
    // Rendering reports nothing itself, so progress stays at 0 until encoding starts at 0.5.
    if (control.progress) control.progress(0);
    ExportOutput out;
    if (o.range == ExportRange::Selection) {
        auto sel = renderSelectionRaster(source, o.selectedIds, settings);
        if (!sel) return Error{sel.error()};
        auto file = encodeFile(sel->image, source.page, o,
                               exportFileName(sel->name, o.format, settings.scale),
                               encodePhase(control, 0.5, 1));
        if (!file) return Error{file.error()};
        out.files.push_back(std::move(file).value());
        return out;
    }
    auto image = renderPageRaster(source, settings);
    if (!image) return Error{image.error()};
    auto file = encodeFile(image.value(), source.page, o,
                           exportFileName(source.title, o.format, settings.scale),
                           encodePhase(control, 0.5, 1));
    if (!file) return Error{file.error()};
    out.files.push_back(std::move(file).value());
    return out;
}

// Two slices whose names come out the same would overwrite each other: later ones get
// "-2", "-3", ... after their label.
std::string uniqueSliceBase(const std::string& base, std::map<std::string, int>& used,
                            const ExportOptions& o, double scale) {
    std::string candidate = base;
    for (int n = 2;; ++n) {
        // The comparison is on the finished file name, since different labels can sanitise to the
        // same one: "Icon" and "Icon." both end as "Icon.png". With three slices called "Icon"
        // under the title "Page", the results are "Page-Icon.png", "Page-Icon-2.png" and
        // "Page-Icon-3.png".
        std::string name = exportFileName(candidate, o.format, scale);
        // The increment records the name as taken in the same step as it tests it, so the map must
        // live for the whole export.
        if (used[name]++ == 0) return name;
        candidate = base + "-" + std::to_string(n);
    }
}

// Renders the page once and cuts every slice from that one image. The rects are computed at the
// render scale and relative to the export box, so they index directly into its pixels.
Result<ExportOutput> exportSlices(const ExportSource& source, const ExportOptions& o,
                                  const EncodeControl& control) {
    if (!isRasterFormat(o.format)) return Error{kExportFormatUnsupported};
    if (!hasUsablePageSize(source.page)) return Error{kExportDocumentInvalid};
    const std::vector<Slice> slices = pageSlices(source.page);
    if (slices.empty()) return Error{kExportSelectionEmpty};
    const RasterSettings settings = rasterSettings(o, control);
    const doc::Rect box = exportBox(source.page);
    // Every slice is checked before the page is painted, so a bad one costs no render.
    std::vector<PixelRect> rects;
    for (const Slice& s : slices) {
        auto rect = slicePixels(s.box, box, settings.scale);
        if (!rect) return Error{kExportTooLarge};
        if (std::string e = checkSurfaceSize({rect->width, rect->height}); !e.empty())
            return Error{e};
        // cutSlice narrows these offsets to int. The clamp to plus or minus 2^30 keeps a slice
        // placed very far from the page within that range; width and height were bounded by the
        // size check just above.
        rect->x = std::clamp(rect->x, -(1LL << 30), 1LL << 30);
        rect->y = std::clamp(rect->y, -(1LL << 30), 1LL << 30);
        rects.push_back(*rect);
    }
    auto page = renderPageRaster(source, settings);
    if (!page) return Error{page.error()};
    ExportOutput out;
    std::map<std::string, int> used;
    for (size_t i = 0; i < slices.size(); ++i) {
        // The second half of the progress is shared equally: with 4 slices, the second one (i = 1)
        // covers 0.625 to 0.75.
        const double from = 0.5 + 0.5 * double(i) / slices.size();
        const double to = 0.5 + 0.5 * double(i + 1) / slices.size();
        std::string name =
            uniqueSliceBase(source.title + "-" + slices[i].label, used, o, settings.scale);
        // rects[i] belongs to slices[i], because the checking loop pushes one rect per slice or
        // returns. A JPEG slice reaching past the page gets the page's matte there, as the cut
        // leaves those pixels transparent.
        auto file = encodeFile(cutSlice(page.value(), rects[i]), source.page, o, std::move(name),
                               encodePhase(control, from, to));
        if (!file) return Error{file.error()};
        out.files.push_back(std::move(file).value());
    }
    return out;
}

// Puts the rendered page or selection into a PDF as one image. Both branches fill the same three
// values, image, box and base name, so the encoding below does not depend on the range.
Result<ExportOutput> exportPdf(const ExportSource& source, const ExportOptions& o,
                               const EncodeControl& control) {
    const RasterSettings settings = rasterSettings(o, control);
    QImage image;
    doc::Rect box;
    std::string base;
    if (o.range == ExportRange::Selection) {
        auto sel = renderSelectionRaster(source, o.selectedIds, settings);
        if (!sel) return Error{sel.error()};
        // Moving the image out leaves the box and name of the result usable for the next two
        // lines.
        image = std::move(sel->image);
        box = sel->box;
        base = sel->name;
    } else {
        auto page = renderPageRaster(source, settings);
        if (!page) return Error{page.error()};
        image = std::move(page).value();
        box = exportBox(source.page);
        base = source.title;
    }
    // The page size is given in the unscaled units of the box while the image has the scaled
    // pixels: a 100 x 50 box at scale 2 passes a 200 x 100 image with a 100 x 50 page.
    auto pdf = imagePageToPdf(image, box.width, box.height, encodePhase(control, 0.5, 1));
    if (!pdf) return Error{pdf.error()};
    ExportOutput out;
    out.files.push_back({exportFileName(base, o.format, settings.scale), "application/pdf",
                         std::move(pdf).value(), image.width(), image.height()});
    return out;
}

Result<ExportOutput> exportSvg(const ExportSource& source, const ExportOptions& o) {
    if (!hasUsablePageSize(source.page)) return Error{kExportDocumentInvalid};
    // This shared pointer has to stay in scope until the text is written, since the hooks and the
    // writer options receive the raw pointer.
    auto instances = instancesOf(source);
    const svg::SvgRasterHooks hooks = svg::sceneRasterHooks(source.images.get(), instances.get());
    // A Result needs a value or an error from the start; both branches below overwrite this one or
    // return.
    Result<std::string> text = Error{kExportSelectionEmpty};
    std::string base = source.title;
    if (o.range == ExportRange::Selection) {
        const auto paintIds = selectionPaintSet(source.page, o.selectedIds);
        if (paintIds.empty()) return Error{kExportSelectionEmpty};
        // Checked against the painted ids, so a broken component elsewhere on the page does not
        // stop the export of a selection.
        if (std::string p = instanceProblem(source.page, *instances, &paintIds); !p.empty())
            return Error{p};
        svg::NodesSvgOptions options;
        options.hooks = hooks;
        options.instances = instances.get();
        const std::string* bg = doc::stringField(source.page.header, "backgroundColor");
        // A page without a background colour gives a transparent SVG, even when transparency was
        // not asked for.
        options.backgroundColor = o.transparent || !bg ? std::string("transparent") : *bg;
        // Keeps the caller's order and drops ids that are not in the paint set, such as those
        // selectionPaintSet left out.
        std::vector<std::string> ids;
        for (const std::string& id : o.selectedIds)
            if (paintIds.count(id)) ids.push_back(id);
        text = svg::getSelectedSvg(source.page, ids, options);
        base = selectionName(source.page, o.selectedIds);
    } else {
        if (std::string p = instanceProblem(source.page, *instances, nullptr); !p.empty())
            return Error{p};
        svg::SvgWriteOptions options;
        options.hooks = hooks;
        options.transparent = o.transparent;
        options.instances = instances.get();
        text = svg::writePageSvg(source.page, options);
    }
    if (!text) return Error{text.error()};
    if (text->empty()) return Error{kExportSelectionEmpty};
    ExportOutput out;
    out.files.push_back(
        {exportFileName(base, o.format, 1), "image/svg+xml", std::move(text).value(), 0, 0});
    return out;
}

} // namespace

std::optional<ExportRange> parseExportRange(std::string_view id) {
    if (id == "frame") return ExportRange::Frame;
    if (id == "selection") return ExportRange::Selection;
    if (id == "slices") return ExportRange::Slices;
    return std::nullopt;
}

Result<ExportOutput> runExport(const ExportSource& source, const ExportOptions& o,
                               const EncodeControl& control) {
    // Tested before the format, because slices have their own format rule: SVG and PDF work for
    // the other ranges but are refused here.
    if (o.range == ExportRange::Slices) return exportSlices(source, o, control);
    switch (o.format) {
    case ExportFormat::Png:
    case ExportFormat::Jpeg:
    case ExportFormat::Webp:
        return exportRaster(source, o, control);
    case ExportFormat::Pdf:
        return exportPdf(source, o, control);
    case ExportFormat::Svg:
        return exportSvg(source, o);
    case ExportFormat::Psd:
    case ExportFormat::Fig:
        break; // their writers are not part of this library yet
    }
    return Error{kExportFormatUnsupported};
}

std::string exportBaseName(const ExportSource& source, const ExportOptions& options) {
    return options.range == ExportRange::Selection ? selectionName(source.page, options.selectedIds)
                                                   : source.title;
}

// Computes the size without rendering, from the same boxes the export uses. A 300 x 200 box at
// scale 2 is measured at 2 for PNG, but at 1 for PDF, although usesScale is true for PDF.
std::optional<PixelSize> resolutionOf(const ExportSource& source, const ExportOptions& options) {
    const double s =
        usesScale(options.format) && options.format != ExportFormat::Pdf ? options.scale : 1;
    if (options.range == ExportRange::Selection) {
        // Mirrors the check in renderSelectionRaster: a selection that paints nothing has no size.
        if (selectionPaintSet(source.page, options.selectedIds).empty()) return std::nullopt;
        auto box = selectionBox(source.page, options.selectedIds, source.images.get());
        return box ? pixelSize(*box, s) : std::nullopt;
    }
    if (!hasUsablePageSize(source.page)) return std::nullopt;
    return pixelSize(exportBox(source.page), s);
}

} // namespace zuv::io::exporting
