/*
 * Stores a diamond gradient as an SVG image and reads it back. Four triangles meet at the centre,
 * each with a linear gradient running to one edge midpoint of the geometry box, and together they
 * form the diamond. The same settings are also written as data attributes, and reading uses only
 * those, never the shapes. Both directions pass through normalizeGradient, so a change to an
 * attribute name or its encoding must be made in the builder and the reader together.
 */
#include "diamond_fill.h"

#include "css_text.h"
#include "svg_data_url.h"

#include "../normalise.h"

#include <cmath>

namespace zuv::doc::paint {

namespace {

std::string stopElements(const std::vector<GradientStop>& stops) {
    std::string out;
    // Positions are already percentages, whereas stop-opacity runs from 0 to 1, so an opacity of
    // 50 is written as 0.5.
    for (const GradientStop& s : stops)
        out += "<stop offset=\"" + formatNumber(s.position) + "%\" stop-color=\"" + s.color +
               "\" stop-opacity=\"" + formatNumber(s.opacity / 100) + "\"/>";
    return out;
}

std::string point(double x, double y) {
    return formatNumber(x) + "," + formatNumber(y);
}

bool isLongHex(const std::string& c) {
    // The length test excludes the 3 and 4 digit forms that isHexColour also accepts.
    return (c.size() == 7 || c.size() == 9) && isHexColour(c);
}

// A missing attribute and one that is not a number look the same to the caller, which then applies
// its default.
std::optional<double> numberAttribute(std::string_view svg, std::string_view name) {
    auto text = svgAttribute(svg, name);
    return text ? parseNumberToken(trimView(*text)) : std::nullopt;
}

} // namespace

std::string buildDiamondFill(const GradientFill& gradient) {
    GradientFill g = normalizeGradient(gradient);
    const GradientGeometry& geo = g.geometry;
    const double cx = geo.centerX, cy = geo.centerY;
    const double hw = geo.width / 2, hh = geo.height / 2;
    const std::string centre = point(cx, cy);

    // This copy of the stops goes into data-stops, the attribute from which readDiamondFill
    // rebuilds them.
    Json stops = Json::array();
    for (const GradientStop& s : g.stops)
        stops.push_back({{"color", s.color},
                         {"opacity", jsonNumber(s.opacity)},
                         {"position", jsonNumber(s.position)}});

    struct Side {
        const char* id;
        double ex, ey;         // gradient end: an edge midpoint of the geometry box
        double ax, ay, bx, by; // the two square corners of the triangle
    };
    // The triangles reach from -200 to 300, far outside the 0 to 100 view box, so that no corner
    // is left bare when the group is rotated about a centre of 50, 50. Neighbours share a corner,
    // leaving no gap. With that centre and a width of 100, the right gradient ends at x = 100, and
    // its last colour continues beyond.
    const Side sides[] = {{"top", cx, cy - hh, -200, -200, 300, -200},
                          {"right", cx + hw, cy, 300, -200, 300, 300},
                          {"bottom", cx, cy + hh, 300, 300, -200, 300},
                          {"left", cx - hw, cy, -200, 300, -200, -200}};

    const std::string stopText = stopElements(g.stops);
    std::string defs, shapes;
    for (const Side& s : sides) {
        defs += std::string("<linearGradient id=\"") + s.id +
                "\" gradientUnits=\"userSpaceOnUse\" x1=\"" + formatNumber(cx) + "\" y1=\"" +
                formatNumber(cy) + "\" x2=\"" + formatNumber(s.ex) + "\" y2=\"" +
                formatNumber(s.ey) + "\">" + stopText + "</linearGradient>";
        shapes += "<polygon points=\"" + centre + " " + point(s.ax, s.ay) + " " +
                  point(s.bx, s.by) + "\" fill=\"url(#" + s.id + ")\"/>";
    }
    // An angle that yields no degrees rotates the shapes by 135, while data-angle still carries
    // the text of g.angle.
    const double degrees = angleDegrees(g.angle).value_or(135);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\" "
                      "preserveAspectRatio=\"none\" data-gradient-type=\"diamond\" data-angle=\"" +
                      g.angle + "\" data-center-x=\"" + formatNumber(cx) + "\" data-center-y=\"" +
                      formatNumber(cy) + "\" data-width=\"" + formatNumber(geo.width) +
                      "\" data-height=\"" + formatNumber(geo.height) + "\" data-stops=\"" +
                      encodeDataJson(stops) + "\"><defs>" + defs + "</defs><g transform=\"rotate(" +
                      formatNumber(degrees) + " " + formatNumber(cx) + " " + formatNumber(cy) +
                      ")\">" + shapes + "</g></svg>";
    return svgFillUrl(svg);
}

std::optional<GradientFill> readDiamondFill(std::string_view fill) {
    auto svg = svgTextOfFill(fill);
    // The type is checked before any attribute is read, so an SVG of another gradient kind is
    // turned away.
    if (!svg || svgGradientType(*svg) != "diamond") return std::nullopt;
    auto stopsAttr = svgAttribute(*svg, "data-stops");
    auto stopsJson = stopsAttr ? decodeDataJson(*stopsAttr) : std::nullopt;
    if (!stopsJson || !stopsJson->is_array()) return std::nullopt;

    GradientFill g;
    g.type = GradientType::Diamond;
    // Removes whatever stops a new GradientFill starts with, so that only stored ones are counted
    // below.
    g.stops.clear();
    for (const Json& s : *stopsJson) {
        if (!s.is_object()) continue;
        const std::string* color = stringField(s, "color");
        // An unusable colour becomes white instead of dropping the stop. A missing position is
        // passed on as NaN for normalizeGradient to handle.
        g.stops.push_back({color && isLongHex(*color) ? *color : "#FFFFFF",
                           numericValue(field(s, "opacity")).value_or(100),
                           numericValue(field(s, "position")).value_or(std::nan(""))});
    }
    // Counted after entries that are not objects have been skipped, as a gradient needs two
    // colours to run between.
    if (g.stops.size() < 2) return std::nullopt;

    if (auto angle = svgAttribute(*svg, "data-angle")) g.angle = std::string(*angle);
    // These defaults describe a box that fills the whole 0 to 100 view box.
    g.geometry.centerX = numberAttribute(*svg, "data-center-x").value_or(50);
    g.geometry.centerY = numberAttribute(*svg, "data-center-y").value_or(50);
    g.geometry.width = numberAttribute(*svg, "data-width").value_or(100);
    g.geometry.height = numberAttribute(*svg, "data-height").value_or(100);
    return normalizeGradient(std::move(g));
}

} // namespace zuv::doc::paint
