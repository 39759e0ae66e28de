// Text, tspans and images to nodes.

#include "svg_reader_impl.h"

#include "document/builders.h"
#include "document/file/data_url.h"
#include "document/queries.h"

#include <algorithm>
#include <cmath>

namespace zuv::io::svg::detail {

namespace {

// Intrinsic pixel size from PNG, GIF and JPEG headers; none for anything else.
std::optional<std::pair<double, double>> imageSize(std::string_view b) {
    // Going through unsigned char keeps bytes above 0x7F from turning negative in the shifts
    // below.
    auto u8 = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    // PNG stores width and height as big-endian 32-bit numbers at offsets 16 and 20, so 24 bytes
    // are needed before either is read.
    if (b.size() >= 24 && b.substr(1, 3) == "PNG") {
        double w = double(u8(16) << 24 | u8(17) << 16 | u8(18) << 8 | u8(19));
        double h = double(u8(20) << 24 | u8(21) << 16 | u8(22) << 8 | u8(23));
        if (w > 0 && h > 0) return std::pair{w, h};
    }
    if (b.size() >= 10 && b.substr(0, 3) == "GIF") {
        // GIF sizes are little-endian: the bytes 0x2C 0x01 mean 300.
        double w = u8(6) | u8(7) << 8, h = u8(8) | u8(9) << 8;
        if (w > 0 && h > 0) return std::pair{w, h};
    }
    if (b.size() >= 4 && u8(0) == 0xFF && u8(1) == 0xD8) {
        size_t i = 2;
        // Walks the JPEG segments after the two-byte start marker. The bound covers the furthest
        // byte read below, at i + 8.
        while (i + 9 < b.size()) {
            if (u8(i) != 0xFF) return std::nullopt;
            unsigned marker = u8(i + 1);
            size_t len = size_t(u8(i + 2) << 8 | u8(i + 3));
            // The markers 0xC0 to 0xCF are frame headers that carry the size, apart from these
            // three, which serve other purposes in the same range.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                marker != 0xCC) {
                // A JPEG frame header gives the height before the width.
                double h = u8(i + 5) << 8 | u8(i + 6), w = u8(i + 7) << 8 | u8(i + 8);
                if (w > 0 && h > 0) return std::pair{w, h};
                return std::nullopt;
            }
            // The length counts its own two bytes, so a smaller value is malformed. A segment at
            // offset 2 with length 16 is followed by the next one at 20.
            if (len < 2) return std::nullopt;
            i += 2 + len;
        }
    }
    return std::nullopt;
}

// An absent attribute gives no value, which lets the caller choose between zero and the previous
// run's position.
std::optional<double> firstNumber(const std::string* v, double base, double fontSize) {
    if (!v) return std::nullopt;
    // x and y may be lists; the first value places the run.
    std::string first = trim(*v);
    size_t cut = first.find_first_of(" ,\t\n");
    if (cut != std::string::npos) first = first.substr(0, cut);
    return parseLength(first, {base, fontSize});
}

} // namespace

void Reader::textNode(const std::string& content, double x, double y, const Context& ctx,
                      const std::string& name) {
    if (trim(content).empty()) return;
    const Style& s = ctx.style;
    double width = 0;
    // A measuring function supplied in the options takes precedence; otherwise the width is an
    // estimate from the font size and letter spacing.
    if (o_.measure) {
        width = o_.measure({content, s.fontFamily, s.fontWeight, s.fontSize, s.italic,
                            s.letterSpacing});
    } else {
        doc::TextSizeOptions opts;
        opts.letterSpacing = s.letterSpacing;
        width = doc::estimateTextSize(content, s.fontSize, 0, opts).width;
    }
    // A failed measurement must not spoil the position, so the text is then treated as having no
    // width.
    if (!std::isfinite(width) || width < 0) width = 0;
    // The anchor decides which part of the run x refers to: for x = 100 and width 40 the left edge
    // is 100, 80 for "middle" or 60 for "end". The width is used before rounding so that the shift
    // stays exact.
    double left = x;
    if (s.anchor == "middle") left -= width / 2;
    if (s.anchor == "end") left -= width;
    double w = std::ceil(width), h = std::ceil(1.25 * s.fontSize);
    Json record = doc::createTextNode({{"x", 0}, {"y", 0}, {"text", content}})->json();
    double scale = 1;
    // SVG's y is the baseline, so the box starts one font size above it. This happens in local
    // units, before the matrix, so that a rotation carries the offset along.
    place(record, left, y - s.fontSize, std::max(w, 1.0), h, ctx.ctm, &scale);
    double k = ctmScale(ctx.ctm);
    // The font size is not part of the box and has to be scaled separately: size 10 under a scale
    // of 2 becomes 20. Letter spacing and stroke width get the same factor.
    record["fontSize"] = s.fontSize * k;
    record["fontFamily"] = s.fontFamily;
    record["fontWeight"] = s.fontWeight;
    if (s.italic) record["italic"] = true;
    if (s.underline) record["underline"] = true;
    if (s.letterSpacing != 0) record["letterSpacing"] = std::clamp(s.letterSpacing * k, -10.0, 40.0);
    record["align"] = s.anchor == "middle" ? "center" : s.anchor == "end" ? "right" : "left";
    doc::Rect box{record["x"].get<double>(), record["y"].get<double>(),
                  record["width"].get<double>(), record["height"].get<double>()};
    std::string fill = s.fill.kind == Paint::Kind::Unset ? "#000000" : paintValue(s.fill, ctx, box);
    record["fill"] = fill;
    if (s.fillOpacity < 1) record["fillOpacity"] = s.fillOpacity;
    if (s.opacity < 1) record["opacity"] = s.opacity;
    if (!s.blend.empty()) record["blendMode"] = s.blend;
    std::string stroke = paintValue(s.stroke, ctx, box);
    // Unlike shapes, text gets stroke keys only when there is a stroke to draw.
    if (stroke != "transparent" && s.strokeWidth.value_or(1) > 0) {
        record["stroke"] = stroke;
        record["strokeWidth"] = s.strokeWidth.value_or(1) * k;
    }
    if (!s.visible) record["visible"] = false;
    if (!name.empty()) record["name"] = name;
    push(std::move(record), ctx);
}

void Reader::text(int index, const Context& ctx) {
    const SvgElement& e = tree_.at(index);
    const Viewport& vp = ctx.viewport;
    double x = firstNumber(e.attribute("x"), vp.width, ctx.style.fontSize).value_or(0);
    double y = firstNumber(e.attribute("y"), vp.height, ctx.style.fontSize).value_or(0);
    x += firstNumber(e.attribute("dx"), vp.width, ctx.style.fontSize).value_or(0);
    y += firstNumber(e.attribute("dy"), vp.height, ctx.style.fontSize).value_or(0);
    const std::string* id = e.attribute("id");
    bool positioned = false;
    for (int c : e.children) {
        const SvgElement& t = tree_.at(c);
        // Only a direct tspan with its own x or y splits the text; dx or dy alone does not.
        if (t.name == "tspan" && (t.attribute("x") || t.attribute("y"))) positioned = true;
    }
    if (!positioned) {
        // The whole text, nested tspans included, becomes one node; the label stands in when there
        // are no characters.
        std::string content = tree_.textOf(index);
        if (content.empty())
            if (const std::string* label = e.attribute("aria-label")) content = *label;
        if (ctx.style.visible) textNode(content, x, y, ctx, id ? *id : "");
        return;
    }
    // Each positioned run is a node; runs continue where the previous one was placed.
    std::string own = tree_.ownText(index);
    // The element's direct text is gathered into one node at the element's position, even where
    // tspans interrupt it.
    if (!own.empty() && ctx.style.visible) textNode(own, x, y, ctx, id ? *id : "");
    double px = x, py = y;
    for (int c : e.children) {
        const SvgElement& t = tree_.at(c);
        // The name is tested first, so that only tspans draw on spend(); when that refuses, the
        // run is skipped.
        if (t.name != "tspan" || !spend()) continue;
        Properties p(t, sheet_);
        if (const std::string* d = p.get("display"); d && lowerAscii(trim(*d)) == "none") continue;
        Context tc = ctx;
        // The run inherits from the text element, and its transform is applied inside the
        // element's own.
        tc.style = cascade(t, p, ctx.style, vp);
        tc.ctm = ctx.ctm * ownTransform(t);
        // A missing coordinate falls back to the start of the previous run, not its end. With y =
        // 20 and two runs of dy = 15, the runs sit at 35 and 50.
        double tx = firstNumber(t.attribute("x"), vp.width, tc.style.fontSize).value_or(px);
        double ty = firstNumber(t.attribute("y"), vp.height, tc.style.fontSize).value_or(py);
        tx += firstNumber(t.attribute("dx"), vp.width, tc.style.fontSize).value_or(0);
        ty += firstNumber(t.attribute("dy"), vp.height, tc.style.fontSize).value_or(0);
        // Updated for invisible runs as well, so hiding one does not move those after it.
        px = tx, py = ty;
        const std::string* tid = t.attribute("id");
        if (tc.style.visible) textNode(tree_.textOf(c), tx, ty, tc, tid ? *tid : "");
    }
}

void Reader::image(int index, const Context& ctx) {
    const SvgElement& e = tree_.at(index);
    const std::string* href = e.attribute("href");
    if (!href) return;
    std::string url = trim(*href);
    if (lowerAscii(url.substr(0, 5)) != "data:") {
        warn(kWarnExternalReference); // never fetched or opened
        return;
    }
    auto asset = doc::file::assetFromBase64DataUrl(url);
    // The type is judged from the decoded bytes, not from the type named in the URL. The empty
    // string keeps a failed decode from being dereferenced.
    std::string mime = asset ? doc::file::sniffImageMime(asset->bytes.view()) : "";
    if (!asset || !doc::file::isSniffableImageMime(mime)) {
        warn(kWarnUnsupportedImage);
        return;
    }
    const Viewport& vp = ctx.viewport;
    double x = length(e, "x", vp.width, 0, ctx.style), y = length(e, "y", vp.height, 0, ctx.style);
    auto natural = imageSize(asset->bytes.view());
    // A missing size falls back to the picture's own; if that is unknown too, the size is 0 and
    // the image is dropped below.
    double w = length(e, "width", vp.width, natural ? natural->first : 0, ctx.style);
    double h = length(e, "height", vp.height, natural ? natural->second : 0, ctx.style);
    if (!(w > 0) || !(h > 0)) return;
    // preserveAspectRatio: the picture fits inside its viewport (meet), unless "none".
    const std::string* par = e.attribute("preserveaspectratio");
    std::string mode = par ? lowerAscii(trim(*par)) : "";
    if (natural && mode.rfind("none", 0) != 0 && mode.find("slice") == std::string::npos) {
        // A 200 by 100 picture in a 100 by 100 viewport is scaled by 0.5 to 100 by 50; with
        // centred alignment it moves down by 25.
        Matrix fit = viewBoxMatrix({0, 0, natural->first, natural->second}, w, h, mode);
        double dw = natural->first * fit.a, dh = natural->second * fit.d;
        x += fit.e, y += fit.f, w = dw, h = dh;
    }
    Json record = doc::createImageNode({{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}, {"src", url}})
                      ->json();
    // Replaces the placeholder geometry given to the builder above.
    place(record, x, y, w, h, ctx.ctm, nullptr);
    record.erase("flipV"); // images never mirror
    if (ctx.style.opacity < 1) record["opacity"] = ctx.style.opacity;
    if (!ctx.style.blend.empty()) record["blendMode"] = ctx.style.blend;
    if (const std::string* id = e.attribute("id")) record["name"] = *id;
    push(std::move(record), ctx);
}

} // namespace zuv::io::svg::detail
