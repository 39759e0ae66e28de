// Paints and clips as deduplicated defs: gradients ("g{n}"), image and mesh patterns
// ("pat{n}", "mesh{n}"), texture tiles, clip paths of clip bases and frames.

#include "svg_writer_impl.h"

#include "canvas/render/node_shape.h"
#include "document/paint/colour.h"
#include "document/paint/fill_layers.h"
#include "document/paint/gradient.h"
#include "document/paint/image_fill.h"
#include "document/paint/svg_data_url.h"

#include <cmath>

namespace zuv::io::svg::wdetail {

namespace dp = doc::paint;

namespace {

// Turns fill strings and clipping nodes into SVG definitions and hands back the text that refers
// to them. paintRef classifies a fill: a solid colour becomes a hex value with its alpha passed
// out separately, while gradients, images and textures go through addDef, which files the markup
// in defs_ under a key and reuses the id when the key comes back. clipPathFor shares that store;
// frameClip bypasses it and adds a new definition per call. Both clip functions return a bare id,
// whereas paintRef returns a finished attribute value.
constexpr double kPi = 3.14159265358979323846;

// Three decimals, because the values are fractions of a box or of opacity: across 1000 px a step
// of 0.001 is already one pixel. 0.5 prints as "0.500" and is trimmed to "0.5"; 1 is trimmed to
// "1." and then to "1".
std::string num3(double v) {
    double r = std::round(v * 1000) / 1000;
    char buf[48];
    // -0.0002 rounds to minus zero, which would print with its sign, so zero is replaced by a
    // plain 0.0.
    std::snprintf(buf, sizeof buf, "%.3f", r == 0 ? 0.0 : r);
    std::string s = buf;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string stopsOf(const dp::GradientFill& g) {
    std::string out;
    for (const dp::GradientStop& s : g.stops) {
        out += "<stop offset=\"" + num(s.position) + "%\" stop-color=\"" + escape(s.color) + "\"";
        // Opacity is a percentage here: 45 becomes stop-opacity 0.45, and 100 leaves the attribute
        // out.
        if (s.opacity < 100) out += " stop-opacity=\"" + num3(s.opacity / 100) + "\"";
        out += "/>";
    }
    return out;
}

// The angle of a CSS direction: degrees, or the "to ..." words.
double linearAngle(const std::string& angle) {
    if (angle == "to right") return 90;
    if (angle == "to left") return 270;
    if (angle == "to bottom") return 180;
    if (angle == "to top") return 0;
    // Degrees run clockwise from straight up, as in CSS. Text that gives no angle falls back to
    // 180, top to bottom.
    return dp::angleDegrees(angle).value_or(180);
}

// The URL inside url("...") or url(...), else the text itself.
std::string urlOf(const std::string& fill) {
    std::string t = fill;
    if (t.rfind("url(", 0) == 0) {
        t = t.substr(4);
        if (!t.empty() && t.back() == ')') t.pop_back();
        if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'')) t = t.substr(1, t.size() - 2);
    }
    return t;
}

} // namespace

std::string Writer::addDef(const std::string& key, const std::string& prefix,
                           const std::function<std::string(const std::string& id)>& make) {
    if (auto it = defIds_.find(key); it != defIds_.end()) return it->second;
    // The number is taken before `make` runs, since `make` may call addDef again: a clip path
    // whose base is itself clipped takes clip1, that base takes clip2, and clip2 lands in defs_
    // first.
    std::string id = prefix + std::to_string(++counters_[prefix]);
    defs_.push_back(make(id));
    defIds_[key] = id;
    return id;
}

std::string Writer::paintRef(const std::string& fill, double& alpha) {
    alpha = 1;
    switch (dp::classifyFill(fill)) {
    case dp::FillKind::None:
        return "none";
    case dp::FillKind::Solid: {
        auto c = dp::parseColour(fill);
        // A colour the parser does not know is passed through as text, with alpha left at 1.
        if (!c) return escape(fill);
        // Six hex digits have no room for alpha, so the caller has to write it as fill-opacity or
        // stroke-opacity.
        alpha = c->a;
        std::string hex = dp::formatHex6(*c);
        return hex;
    }
    case dp::FillKind::Linear: {
        dp::GradientFill g = dp::parseGradientFill(fill);
        return "url(#" + addDef("linear:" + fill, "g", [&](const std::string& id) {
            double x1, y1, x2, y2;
            // An explicit line is held in percent of the shape's box, while the gradient's default
            // units are fractions of it: 25 becomes 0.25.
            if (g.geometry.line) {
                x1 = g.geometry.line->startX / 100, y1 = g.geometry.line->startY / 100;
                x2 = g.geometry.line->endX / 100, y2 = g.geometry.line->endY / 100;
            } else {
                // Without a line the ends lie half a unit either side of the centre. 90 gives (0,
                // 0.5) to (1, 0.5), left to right; 180 gives (0.5, 0) to (0.5, 1), since y grows
                // downwards.
                double a = linearAngle(g.angle) * kPi / 180;
                x1 = 0.5 - std::sin(a) / 2, y1 = 0.5 + std::cos(a) / 2;
                x2 = 0.5 + std::sin(a) / 2, y2 = 0.5 - std::cos(a) / 2;
            }
            return "<linearGradient id=\"" + id + "\" x1=\"" + num3(x1) + "\" y1=\"" + num3(y1) +
                   "\" x2=\"" + num3(x2) + "\" y2=\"" + num3(y2) + "\">" + stopsOf(g) +
                   "</linearGradient>";
        }) + ")";
    }
    case dp::FillKind::Radial: {
        dp::GradientFill g = dp::parseGradientFill(fill);
        return "url(#" + addDef("radial:" + fill, "g", [&](const std::string& id) {
            // A unit circle at the origin is stretched into the ellipse. Width and height are full
            // extents in percent, hence 200 for a radius: centre 50, 50 and size 100 by 50 give
            // translate(0.5 0.5) scale(0.5 0.25).
            const auto& geo = g.geometry;
            return "<radialGradient id=\"" + id +
                   "\" cx=\"0\" cy=\"0\" r=\"1\" gradientTransform=\"translate(" +
                   num3(geo.centerX / 100) + " " + num3(geo.centerY / 100) + ") scale(" +
                   num3(geo.width / 200) + " " + num3(geo.height / 200) + ")\">" + stopsOf(g) +
                   "</radialGradient>";
        }) + ")";
    }
    case dp::FillKind::Mesh:
    case dp::FillKind::Image: {
        bool mesh = dp::classifyFill(fill) == dp::FillKind::Mesh;
        std::string url = mesh ? urlOf(fill) : dp::imageFillUrl(fill).value_or(urlOf(fill));
        return "url(#" + addDef("pattern:" + fill, mesh ? "mesh" : "pat", [&](const std::string& id) {
            // Content units are the shape's box, so the 1 by 1 image covers it whole, stretched
            // without regard to its proportions.
            return "<pattern id=\"" + id +
                   "\" patternContentUnits=\"objectBoundingBox\" width=\"1\" height=\"1\"><image "
                   "href=\"" + escape(url) + "\" width=\"1\" height=\"1\" "
                   "preserveAspectRatio=\"none\"/></pattern>";
        }) + ")";
    }
    case dp::FillKind::Texture: {
        std::string url = urlOf(fill);
        return "url(#" + addDef("texture:" + fill, "pat", [&](const std::string& id) {
            // User-space units keep the tile 16 units square whatever the size of the shape, so it
            // repeats instead of stretching.
            return "<pattern id=\"" + id +
                   "\" patternUnits=\"userSpaceOnUse\" width=\"16\" height=\"16\"><image href=\"" +
                   escape(url) + "\" width=\"16\" height=\"16\"/></pattern>";
        }) + ")";
    }
    default:
        return "none";
    }
}

std::string Writer::clipPathFor(const doc::Node& base) {
    return addDef("clip:" + base.id(), "clip", [&](const std::string& id) {
        canvas::NodeOutline o = canvas::nodeOutline(base);
        std::string rule = o.rule == canvas::FillRule::EvenOdd ? " clip-rule=\"evenodd\"" : "";
        std::string chain;
        // A base that is itself clipped clips through its own base as well.
        if (const std::string* next = base.clipTo())
            if (auto it = at_.find(*next); it != at_.end() && *next != base.id() &&
                                           defIds_.find("clip:" + *next) == defIds_.end())
                chain = " clip-path=\"url(#" + clipPathFor(*page_.nodes[size_t(it->second)]) + ")\"";
        return "<clipPath id=\"" + id + "\" clipPathUnits=\"userSpaceOnUse\"" + chain + "><path d=\"" +
               pathData(o.path, canvas::nodeToPage(base)) + "\"" + rule + "/></clipPath>";
    });
}

std::string Writer::frameClip(const doc::Node& frame) {
    // The counter keeps ids apart when one frame is clipped more than once: node 4 may give
    // frame-clip-4-1 and later frame-clip-4-2.
    int n = ++counters_["frame-clip"];
    std::string id = "frame-clip-" + std::to_string(at_[frame.id()]) + "-" + std::to_string(n);
    canvas::Path p;
    p.addRoundedRect(0, 0, frame.width(), frame.height(),
                     canvas::cornerRadiiOf(frame.json(), frame.width(), frame.height()));
    defs_.push_back("<clipPath id=\"" + id + "\" clipPathUnits=\"userSpaceOnUse\"><path d=\"" +
                    pathData(p, canvas::nodeToPage(frame)) + "\"/></clipPath>");
    return id;
}

} // namespace zuv::io::svg::wdetail
