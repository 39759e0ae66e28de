// Paint references to fill strings: linear and radial gradients (with `href` chains) as
// the document's canonical CSS gradients, placed in the node's box.

#include "svg_reader_impl.h"

#include "document/paint/colour.h"
#include "document/paint/gradient.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zuv::io::svg::detail {

namespace dp = doc::paint;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Bounds the walk along href links, on top of the check for cycles.
constexpr int kMaxHrefHops = 32;

bool isGradient(const SvgElement& e) {
    return e.name == "lineargradient" || e.name == "radialgradient";
}

} // namespace

// Gives the fill string for a paint. Plain colours resolve at once; a reference is looked up in
// ids_ and becomes a gradient if it names one with stops. Other outcomes, such as an unknown id, a
// pattern or a gradient without stops, end in the paint's fallback colour, or "transparent" when
// that is missing, "none" or unreadable.
std::string Reader::paintValue(const Paint& paint, const Context& ctx, const doc::Rect& box) const {
    switch (paint.kind) {
    case Paint::Kind::Unset:
    case Paint::Kind::None:
        return "transparent";
    case Paint::Kind::Colour:
        return paint.value;
    case Paint::Kind::Current:
        return ctx.style.colour;
    case Paint::Kind::Ref:
        break;
    }
    auto fallback = [&]() -> std::string {
        if (paint.fallback.empty() || lowerAscii(paint.fallback) == "none") return "transparent";
        if (auto c = parseSvgColour(paint.fallback)) return *c;
        return "transparent";
    };
    // A reference with an empty value has no id to look up, so it is reported as external before
    // the fallback is used.
    if (paint.value.empty()) {
        const_cast<Reader*>(this)->warn(kWarnExternalReference);
        return fallback();
    }
    auto it = ids_.find(paint.value);
    if (it == ids_.end()) return fallback();
    const SvgElement& e = tree_.at(it->second);
    if (isGradient(e))
        if (auto g = gradientFill(it->second, ctx, box)) return *g;
    if (e.name == "pattern") const_cast<Reader*>(this)->warn(kWarnPatternPaint);
    return fallback();
}

// Builds one gradient from the whole href chain: collect the chain, take the stops, find the
// matrix to the page, then express the geometry in percent of the box. Returns nullopt when no
// gradient in the chain has stops, which sends paintValue to its fallback.
std::optional<std::string> Reader::gradientFill(int index, const Context& ctx,
                                                const doc::Rect& box) const {
    // Attributes come from the nearest gradient of the chain that sets them; stops from
    // the first that has any.
    std::vector<int> chain{index};
    // The walk ends at a missing or non-local href, an unknown id, an element that is not a
    // gradient, or one already in the chain.
    for (int hop = 0; hop < kMaxHrefHops; ++hop) {
        const std::string* href = tree_.at(chain.back()).attribute("href");
        if (!href || href->empty() || (*href)[0] != '#') break;
        auto it = ids_.find(href->substr(1));
        if (it == ids_.end() || !isGradient(tree_.at(it->second)) ||
            std::find(chain.begin(), chain.end(), it->second) != chain.end())
            break;
        chain.push_back(it->second);
    }
    auto attr = [&](std::string_view key) -> const std::string* {
        for (int g : chain)
            if (const std::string* v = tree_.at(g).attribute(key)) return v;
        return nullptr;
    };
    std::vector<dp::GradientStop> stops;
    for (int g : chain) {
        // Largest offset so far within this gradient, in percent.
        double last = 0;
        for (int c : tree_.at(g).children) {
            const SvgElement& s = tree_.at(c);
            if (s.name != "stop") continue;
            Properties p(s, sheet_);
            dp::GradientStop stop;
            const std::string* colour = p.get("stop-color");
            std::string col = colour ? trim(*colour) : "#000000";
            if (lowerAscii(col) == "currentcolor") col = ctx.style.colour;
            auto parsed = dp::parseColour(parseSvgColour(col).value_or("#000000"));
            dp::Rgba rgba = parsed.value_or(dp::Rgba{});
            double opacity = rgba.a;
            // stop-opacity multiplies the alpha of the colour itself: an alpha of 0.5 with "50%"
            // gives 0.25, stored as 25.
            if (const std::string* so = p.get("stop-opacity"))
                if (auto n = parseNumber(*so))
                    opacity *= std::clamp(so->find('%') != std::string::npos ? *n / 100 : *n, 0.0, 1.0);
            stop.color = dp::formatHex6(rgba);
            stop.opacity = std::round(opacity * 1000) / 10;
            // NaN marks a stop without a readable offset, since 0 is a real position.
            stop.position = std::numeric_limits<double>::quiet_NaN();
            if (const std::string* off = s.attribute("offset"))
                if (auto n = parseNumber(*off)) {
                    // "0.5" and "50%" both give 50. A following stop at "0.3" is raised to 50 as
                    // well.
                    double pct = off->find('%') != std::string::npos ? *n : *n * 100;
                    // Offsets never go back (SVG's rule), and stay within 0-100.
                    last = std::max(last, std::clamp(pct, 0.0, 100.0));
                    stop.position = std::round(last * 100) / 100;
                }
            stops.push_back(stop);
        }
        if (!stops.empty()) break;
    }
    if (stops.empty()) return std::nullopt;
    // A single stop has nothing to blend with, so it becomes a solid colour, with an alpha channel
    // only when it is not opaque.
    if (stops.size() == 1) {
        dp::Rgba c = dp::parseColour(stops[0].color).value_or(dp::Rgba{});
        c.a = stops[0].opacity / 100;
        return c.a < 1 ? dp::formatHex8(c) : dp::formatHex6(c);
    }
    bool userSpace = false;
    if (const std::string* u = attr("gradientunits"))
        userSpace = lowerAscii(trim(*u)) == "userspaceonuse";
    Matrix gt;
    if (const std::string* t = attr("gradienttransform")) gt = parseTransform(*t);
    // Gradient space -> percent of the node's box.
    Matrix toPage = userSpace ? ctx.ctm * gt
                              : Matrix::translate(box.x, box.y) *
                                    Matrix::scale(box.width, box.height) * gt;
    // A box without width or height divides by 1 instead of 0.
    double bw = box.width > 0 ? box.width : 1, bh = box.height > 0 ? box.height : 1;
    auto percent = [&](double u, double v) {
        auto p = toPage.map(u, v);
        return Matrix::P{(p.x - box.x) / bw * 100, (p.y - box.y) / bh * 100};
    };
    const Viewport& vp = ctx.viewport;
    // In box units "25%" and "0.25" both give 0.25. In user space "25%" is a share of base, so 100
    // for a viewport 400 wide, and other values are read as lengths. A missing or unreadable value
    // gives the fallback.
    auto coord = [&](const char* key, double fallback, double base) {
        const std::string* v = attr(key);
        if (!v) return fallback;
        auto n = parseNumber(*v);
        if (!n) return fallback;
        bool pct = v->find('%') != std::string::npos;
        if (!userSpace) return pct ? *n / 100 : *n;
        return pct ? *n / 100 * base : parseLength(*v).value_or(fallback);
    };
    // SVG's reference length for a percentage radius: a viewport of 700 by 100 gives sqrt(250000)
    // = 500.
    double diag = std::sqrt((vp.width * vp.width + vp.height * vp.height) / 2);
    dp::GradientFill g;
    g.stops = stops;
    if (tree_.at(index).name == "lineargradient") {
        g.type = dp::GradientType::Linear;
        double x1 = coord("x1", 0, vp.width), y1 = coord("y1", 0, vp.height);
        double x2 = coord("x2", userSpace ? vp.width : 1, vp.width), y2 = coord("y2", 0, vp.height);
        Matrix::P a = percent(x1, y1), b = percent(x2, y2);
        // Colours are constant along lines perpendicular to the vector in gradient space.
        // Through a box or a transform that does not keep angles, those lines are not
        // perpendicular to the mapped vector on the page: the page's line runs from the
        // start along the page gradient of t instead, M^-T d / |d|^2, to where t is 1.
        const double gx = x2 - x1, gy = y2 - y1, dd = gx * gx + gy * gy;
        const double det = toPage.determinant();
        // A vector of zero length or a matrix that cannot be inverted keeps the plainly mapped end
        // point.
        if (dd > 0 && std::isfinite(det) && std::abs(det) > 1e-12) {
            const double px = (toPage.d * gx - toPage.b * gy) / det / dd;
            const double py = (-toPage.c * gx + toPage.a * gy) / det / dd;
            const double pp = px * px + py * py;
            // For 0,0 to 1,1 in a box of 200 by 100 at the origin, px is 0.0025 and py 0.005, so
            // the end lies at 80,160 on the page. That line is perpendicular to the box's other
            // diagonal; the mapped vector 200,100 would not be.
            if (pp > 0 && std::isfinite(pp)) {
                const auto start = toPage.map(x1, y1);
                b = {(start.x + px / pp - box.x) / bw * 100, (start.y + py / pp - box.y) / bh * 100};
            }
        }
        // Percentages are scaled back to page lengths, because a box that is not square would
        // distort the angle. CSS counts from "up" clockwise and atan2 from "right", hence the 90
        // added; a line pointing up and left gives -45, which wraps to 315.
        double dx = (b.x - a.x) * bw, dy = (b.y - a.y) * bh;
        double angle = dx == 0 && dy == 0 ? 90 : std::atan2(dy, dx) * 180 / kPi + 90;
        angle = std::fmod(std::fmod(std::round(angle), 360) + 360, 360);
        g.angle = dp::formatAngle(angle);
        g.geometry.line = dp::GradientLine{a.x, a.y, b.x, b.y};
        g.geometry.centerX = (a.x + b.x) / 2;
        g.geometry.centerY = (a.y + b.y) / 2;
    } else {
        g.type = dp::GradientType::Radial;
        double half = userSpace ? 0 : 0.5;
        double cx = coord("cx", userSpace ? vp.width / 2 : half, vp.width);
        double cy = coord("cy", userSpace ? vp.height / 2 : half, vp.height);
        double r = coord("r", userSpace ? diag / 2 : half, diag);
        // The centre and the two points one radius along each axis are mapped, and their distances
        // give the ellipse. The default 0.5 circle in box units comes out centred at 50,50 with
        // width and height 100.
        Matrix::P c = percent(cx, cy), rx = percent(cx + r, cy), ry = percent(cx, cy + r);
        g.geometry.centerX = c.x;
        g.geometry.centerY = c.y;
        g.geometry.width = 2 * std::hypot(rx.x - c.x, rx.y - c.y);
        g.geometry.height = 2 * std::hypot(ry.x - c.x, ry.y - c.y);
    }
    return dp::formatGradientFill(dp::normalizeGradient(g));
}

} // namespace zuv::io::svg::detail
