/*
 * Renders a page or a selection into a premultiplied ARGB image and supplies the checks and colour
 * rules around it. Both render functions follow the same path: validate the page, find the box and
 * its pixel size, look for component instances that cannot be drawn, adjust the background on a
 * copy of the page, then paint. The cheap checks come first, so a request that must fail does so
 * before pixels are allocated. The source document is not modified.
 */
#include "export_raster.h"

#include "export_errors.h"

#include "canvas/render/banded_paint.h"
#include "canvas/render/scene_painter.h"
#include "document/paint/colour.h"
#include "document/queries.h"

#include <algorithm>
#include <cmath>

#include <unordered_set>

namespace zuv::io::exporting {

namespace {

namespace dp = doc::paint;

bool visibleInPage(const doc::PageDocument& page, const doc::Node& n) {
    const doc::Json* v = n.get("visible");
    // A missing or non-boolean "visible" counts as visible; an explicit false hides the node, as
    // does a hidden group.
    if (v && v->is_boolean() && !v->get<bool>()) return false;
    return !doc::isHiddenByGroup(page, n);
}

std::string statusProblem(const doc::InstanceExpansion& e) {
    switch (e.status) {
    case doc::InstanceStatus::Unavailable:
        return kExportComponentSourceMissing;
    case doc::InstanceStatus::Cycle:
    case doc::InstanceStatus::TooDeep:
    case doc::InstanceStatus::OverBudget:
        return kExportComponentCycle;
    case doc::InstanceStatus::Resolved:
        break;
    }
    // A resolved instance can still lack content, which is reported like a missing source. After
    // that, a canvas type that is absent, empty or "design" is accepted.
    if (!e.content) return kExportComponentSourceMissing;
    const std::string* type = doc::stringField(e.content->header, "canvasType");
    if (type && !type->empty() && *type != "design") return kExportComponentUnsupported;
    return {};
}

bool allowed(const std::atomic<bool>* cancel) {
    // A null pointer means the caller offers no cancellation.
    return !(cancel && cancel->load());
}

// Paints `page` over `box` at scale `s` into a new image of `size`.
Result<QImage> paintBox(const ExportSource& source, const doc::PageDocument& page,
                        const doc::CanvasExpansion* instances, const doc::Rect& box,
                        const PixelSize& size, const RasterSettings& settings,
                        const std::unordered_set<std::string>* paintIds) {
    // Has to precede the casts to int and the allocation below, which rely on a bounded size.
    if (std::string e = checkSurfaceSize(size); !e.empty()) return Error{e};
    if (!allowed(settings.cancel)) return Error{kExportAborted};
    QImage image(int(size.width), int(size.height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return Error{kExportTooLarge};
    const double s = effectiveScale(settings.scale);
    canvas::RenderOptions o;
    o.doc = &page;
    o.viewport.zoom = s;
    // Moves the top left corner of the box to pixel (0, 0): with box.x = 100 and s = 2, panX is
    // -200, and a node at x = 110 lands on pixel column 20.
    o.viewport.panX = -box.x * s;
    o.viewport.panY = -box.y * s;
    o.stageWidth = image.width();
    o.stageHeight = image.height();
    o.images = source.images.get();
    o.instances = instances;
    o.pageBackground = true; // a transparent background paints nothing
    // With a null paintIds the whole page is painted. renderSelectionRaster refuses an empty set
    // earlier, so a set given here has entries.
    if (paintIds) o.paintNodeIds = *paintIds;
    canvas::paintSceneInBands(image, o, std::max(1, settings.threads));
    // The painter is not given the cancel flag, so a cancellation during painting is noticed here
    // and the finished image is dropped.
    if (!allowed(settings.cancel)) return Error{kExportAborted};
    return image;
}

} // namespace

std::shared_ptr<const doc::CanvasExpansion> instancesOf(const ExportSource& source) {
    if (source.instances) return source.instances;
    // Used when the caller brought no expansion; the resolver is then given just this page. The
    // result is shared, so callers must hold it while raw pointers to it are in use.
    return doc::expandInstances(source.page, doc::CanvasResolver({&source.page}));
}

std::string instanceProblem(const doc::PageDocument& page, const doc::CanvasExpansion& expansion,
                            const std::unordered_set<std::string>* paintIds) {
    // Expansions can be shared between instances or lead back to one another. The set lets each be
    // visited once, which keeps the walk finite.
    std::unordered_set<const doc::CanvasExpansion*> seen{&expansion};
    std::vector<const doc::CanvasExpansion*> pending;
    for (const doc::InstanceExpansion& e : expansion.instances) {
        if (!e.instance) continue;
        // At the top level, just instances that will be drawn matter: those in the paint set, or
        // without one, those visible on the page. Inside nested expansions this filter is not
        // applied, and one bad instance is enough to fail.
        if (paintIds ? !paintIds->count(e.instance->id()) : !visibleInPage(page, *e.instance))
            continue;
        if (std::string p = statusProblem(e); !p.empty()) return p;
        if (e.nested && seen.insert(e.nested.get()).second) pending.push_back(e.nested.get());
    }
    while (!pending.empty()) {
        const doc::CanvasExpansion* x = pending.back();
        pending.pop_back();
        for (const doc::InstanceExpansion& e : x->instances) {
            if (std::string p = statusProblem(e); !p.empty()) return p;
            if (e.nested && seen.insert(e.nested.get()).second) pending.push_back(e.nested.get());
        }
    }
    return {};
}

bool isTransparentColour(const std::string* colour) {
    if (!colour || dp::isNoPaint(*colour)) return true;
    auto c = dp::parseColour(*colour);
    // A colour that cannot be parsed counts as transparent, which makes the callers below fall
    // back to white.
    return !c || c->a <= 0;
}

// Transparent export forces the background to "transparent"; otherwise a page without a visible
// background gets white, and a partly transparent colour is kept as it is. The result is a copy,
// so the caller's page keeps its header.
doc::PageDocument withExportBackground(const doc::PageDocument& page, bool transparent) {
    const std::string* bg = doc::stringField(page.header, "backgroundColor");
    if (transparent) {
        if (bg && *bg == "transparent") return page;
    } else if (!isTransparentColour(bg)) {
        return page;
    }
    doc::PageDocument out = page;
    out.header["backgroundColor"] = transparent ? "transparent" : "#ffffff";
    return out;
}

QRgb jpegMatte(const doc::PageDocument& page) {
    const std::string* bg = doc::stringField(page.header, "backgroundColor");
    if (isTransparentColour(bg)) return 0xFFFFFFFFu;
    // Dereferencing without a check relies on the test above: a colour that does not parse has
    // already returned white.
    const dp::Rgba c = *dp::parseColour(*bg);
    const double a = std::clamp(c.a, 0.0, 1.0);
    // Blends the channel over white: black at alpha 0.5 gives 0 + 127.5, rounded to 128.
    auto over = [a](int v) { return int(std::lround(v * a + 255 * (1 - a))); };
    return qRgb(over(c.r), over(c.g), over(c.b));
}

QImage flattenForJpeg(const QImage& image, const doc::PageDocument& page) {
    // A page that covers the box with an opaque background needs no second pass.
    if (isOpaque(image)) return image;
    // The blend reads each row as 32-bit premultiplied pixels, so other formats are converted
    // first. A null result means the output image could not be allocated.
    const QImage src = image.format() == QImage::Format_ARGB32_Premultiplied
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return out;
    const QRgb matte = jpegMatte(page);
    for (int y = 0; y < src.height(); ++y)
        blendRowOntoMatte(reinterpret_cast<const uint32_t*>(src.constScanLine(y)), src.width(),
                          matte, reinterpret_cast<uint32_t*>(out.scanLine(y)));
    return out;
}

std::string checkSurfaceSize(const PixelSize& size) {
    // An empty string means the size is acceptable. The sides are tested before the product, so
    // the area is computed just for sides within the limit.
    if (size.width > kMaxExportSide || size.height > kMaxExportSide ||
        size.width * size.height > kMaxExportPixels)
        return kExportTooLarge;
    return {};
}

Result<QImage> renderPageRaster(const ExportSource& source, const RasterSettings& settings) {
    if (!hasUsablePageSize(source.page)) return Error{kExportDocumentInvalid};
    const doc::Rect box = exportBox(source.page);
    auto size = pixelSize(box, settings.scale);
    if (!size) return Error{kExportTooLarge};
    auto instances = instancesOf(source);
    if (std::string p = instanceProblem(source.page, *instances, nullptr); !p.empty())
        return Error{p};
    // This copy must outlive the paint call, which keeps a pointer to it. The instances were
    // expanded from the original page, from which the copy differs in its background alone.
    const doc::PageDocument page = withExportBackground(source.page, settings.transparent);
    return paintBox(source, page, instances.get(), box, *size, settings, nullptr);
}

Result<SelectionRaster> renderSelectionRaster(const ExportSource& source,
                                              const std::vector<std::string>& ids,
                                              const RasterSettings& settings) {
    if (!hasUsablePageSize(source.page)) return Error{kExportDocumentInvalid};
    // paintIds decides what is drawn and which instances are checked, while the box and the name
    // come from the ids as selected. No paintable node, or no box, ends as an empty selection.
    const std::unordered_set<std::string> paintIds = selectionPaintSet(source.page, ids);
    auto box =
        paintIds.empty() ? std::nullopt : selectionBox(source.page, ids, source.images.get());
    if (!box) return Error{kExportSelectionEmpty};
    auto size = pixelSize(*box, settings.scale);
    if (!size) return Error{kExportTooLarge};
    auto instances = instancesOf(source);
    if (std::string p = instanceProblem(source.page, *instances, &paintIds); !p.empty())
        return Error{p};
    const doc::PageDocument page = withExportBackground(source.page, settings.transparent);
    // The background applies to a selection too: unless transparency is on, the page colour or
    // white fills the box behind the nodes.
    auto image = paintBox(source, page, instances.get(), *box, *size, settings, &paintIds);
    if (!image) return Error{image.error()};
    return SelectionRaster{std::move(image).value(), *box, selectionName(source.page, ids)};
}

// Takes a rect in pixels of the rendered page, already limited by exportSlices to what int can
// hold. The slice keeps its full size even when part of it lies off the page.
QImage cutSlice(const QImage& page, const PixelRect& rect) {
    // QImage::copy fills what lies outside the source with transparent pixels.
    return page.copy(int(rect.x), int(rect.y), int(rect.width), int(rect.height));
}

} // namespace zuv::io::exporting
