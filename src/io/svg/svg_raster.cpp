/*
 * Produces the pictures and text widths that SVG writing and reading ask for, using the editor's
 * own painter and fonts. sceneRasterHooks returns callbacks that get a QImage, either from the
 * image source or by painting part of a page with paintBox, and turn it into a PNG data URL. A
 * null image becomes an empty string in pngDataUrl, and the callbacks turn that into nullopt, so a
 * failure at any stage reaches the caller in one form.
 */
#include "svg_raster.h"

#include "canvas/render/limits.h"
#include "canvas/render/node_effects.h"
#include "canvas/render/scene_painter.h"
#include "canvas/text/text_measurer.h"
#include "document/file/base64.h"
#include "document/geometry.h"
#include "document/queries.h"

#include <QBuffer>
#include <QByteArray>

#include <cmath>
#include <unordered_set>

namespace zuv::io::svg {

namespace {

constexpr int kMaxSide = 16384;
constexpr double kMaxPixels = 64000000;

// The page over `box` (document pixels) at scale 1; null when too large.
QImage paintBox(const doc::PageDocument& page, const doc::Rect& box, const canvas::ImageSource* images,
                const doc::CanvasExpansion* instances,
                std::optional<std::unordered_set<std::string>> only, bool background) {
    double w = std::ceil(box.width), h = std::ceil(box.height);
    // Written as !(w >= 1) so that NaN is refused too. Both limits matter: 8000 x 8000 just passes
    // the pixel limit, while a picture 16384 wide may be at most 3906 high. The product is taken
    // in double, so it cannot overflow an int.
    if (!(w >= 1) || !(h >= 1) || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) return {};
    canvas::RenderOptions o;
    o.doc = &page;
    o.viewport.panX = -box.x;
    o.viewport.panY = -box.y;
    o.stageWidth = int(w);
    o.stageHeight = int(h);
    o.images = images;
    o.instances = instances;
    o.pageBackground = background;
    o.paintNodeIds = std::move(only);
    QImage image(canvas::deviceSize(o), QImage::Format_ARGB32_Premultiplied);
    // QImage is null when its memory cannot be allocated.
    if (image.isNull()) return {};
    canvas::paintScene(image, o);
    return image;
}

} // namespace

std::string pngDataUrl(const QImage& image) {
    if (image.isNull()) return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return "data:image/png;base64," +
           doc::file::base64Encode(std::string_view(png.constData(), size_t(png.size())));
}

SvgRasterHooks sceneRasterHooks(const canvas::ImageSource* images,
                                const doc::CanvasExpansion* instances) {
    SvgRasterHooks h;
    // Without an image source these two hooks are not set, while the painting hooks below still
    // are.
    if (images) {
        h.bitmapOf = [images](const doc::Node& n) -> std::optional<std::string> {
            std::string url = pngDataUrl(images->bitmapOf(n));
            if (url.empty()) return std::nullopt;
            return url;
        };
        h.maskOf = [images](const doc::Node& n) -> std::optional<std::string> {
            std::string url = pngDataUrl(images->maskOf(n));
            if (url.empty()) return std::nullopt;
            return url;
        };
    }
    h.rasterSceneOf = [images, instances](const doc::PageDocument& page,
                                          const doc::Rect& box) -> std::optional<std::string> {
        QImage image = paintBox(page, box, images, instances, std::nullopt, true);
        std::string url = pngDataUrl(image);
        if (url.empty()) return std::nullopt;
        return url;
    };
    h.rasterOf = [images, instances](const doc::PageDocument& page,
                                     const doc::Node& node) -> std::optional<RasterImage> {
        std::unordered_set<std::string> only{node.id()};
        for (const doc::NodePtr& d : doc::groupDescendants(page, node.id()))
            only.insert(d->id());
        // The node's effects reach past its outline; the picture takes them in.
        doc::Rect b = doc::transformedBounds(node);
        // Rounding outwards keeps the box on whole pixels: a node at x 10.4, 20 wide, with a reach
        // of 6 covers 4.4 to 36.4, so the box runs from 4 to 37 and the picture is 33 wide.
        double reach = canvas::readNodeEffects(node).reach() + node.number("layerBlur", 0) * 3;
        double x0 = std::floor(b.x - reach), y0 = std::floor(b.y - reach);
        double x1 = std::ceil(b.x + b.width + reach), y1 = std::ceil(b.y + b.height + reach);
        doc::Rect box{x0, y0, x1 - x0, y1 - y0};
        // An empty box answers with a RasterImage that holds nothing, distinct from the nullopt of
        // a failed painting.
        if (!(box.width >= 1) || !(box.height >= 1)) return RasterImage{};
        QImage image = paintBox(page, box, images, instances, only, false);
        std::string url = pngDataUrl(image);
        if (url.empty()) return std::nullopt;
        return RasterImage{url, box};
    };
    return h;
}

TextMeasure qtTextMeasure() {
    return [](const TextMeasureRequest& q) {
        canvas::TextStyle s;
        s.text = QString::fromUtf8(q.text.data(), int(q.text.size()));
        s.fontSize = q.fontSize > 0 ? q.fontSize : 16;
        s.fontFamily = std::string(q.fontFamily);
        s.fontWeight = std::string(q.fontWeight);
        s.italic = q.italic;
        s.letterSpacing = q.letterSpacing;
        auto m = canvas::makeQtMeasurer(s);
        double w = m->advance(s.text);
        // Spacing is added here only when the measurer has not done so, or it would count twice.
        // It is added once per UTF-16 unit, the last included: four units at spacing 2 add 8.
        if (!m->appliesLetterSpacing()) w += q.letterSpacing * double(s.text.size());
        return w;
    };
}

} // namespace zuv::io::svg
