#pragma once
// The gradient record of a fill string and its canonical CSS forms.
//
// Percent units throughout: stop opacity and position 0-100, geometry in percent of the
// node's box. Every reader here accepts any text and falls back to defaults; none throws.

#include "../json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc::paint {

enum class GradientType { Solid, Linear, Radial, Angular, Diamond, Mesh };

// "solid", "linear", "radial", "angular", "diamond", "mesh".
std::string_view gradientTypeName(GradientType type);
std::optional<GradientType> parseGradientType(std::string_view name);

inline constexpr const char* DEFAULT_GRADIENT_ANGLE = "135deg";
inline constexpr double DEFAULT_MESH_BLUR = 45;

struct GradientStop {
    std::string color = "#FFFFFF"; // "#RRGGBB"
    double opacity = 100;          // percent
    double position = 0;           // percent along the gradient
    bool operator==(const GradientStop&) const = default;
};

// End points of a linear gradient placed by hand, percent of the box (-200..300).
struct GradientLine {
    double startX = 0, startY = 0, endX = 100, endY = 100;
    bool operator==(const GradientLine&) const = default;
};

struct GradientGeometry {
    double centerX = 50, centerY = 50; // -200..300
    double width = 100, height = 100;  // 0..400
    std::optional<GradientLine> line;  // linear only
    bool operator==(const GradientGeometry&) const = default;
};

// One colour blob of a mesh gradient; x and y in percent of the box.
struct MeshPoint {
    double x = 50, y = 50;
    std::string color = "#FFFFFF";
    double opacity = 100;
    bool operator==(const MeshPoint&) const = default;
};

// White at 0 % to violet (#A651FF) at 100 %, both opaque.
std::vector<GradientStop> defaultGradientStops();

struct GradientFill {
    GradientType type = GradientType::Solid;
    std::string angle = DEFAULT_GRADIENT_ANGLE;
    std::vector<GradientStop> stops = defaultGradientStops();
    GradientGeometry geometry;
    std::vector<MeshPoint> points;   // mesh only
    double blur = DEFAULT_MESH_BLUR; // mesh only
    bool operator==(const GradientFill&) const = default;
};

// Reads a fill string: diamond SVG, then mesh SVG, then linear/radial/conic CSS. Anything
// else is type Solid with defaults; a gradient name without "(...)" keeps its type with
// default stops and geometry. The stops of the result are sorted and at least two.
GradientFill parseGradientFill(std::string_view fill);
// The CSS forms only; std::nullopt when `fill` does not start with a gradient function.
std::optional<GradientFill> parseCssGradient(std::string_view fill);

// The canonical fill string. The record is normalised first (normalizeGradient), so any
// record gives a string that parses back to the same canonical string. Solid gives the
// first stop's colour.
std::string formatGradientFill(const GradientFill& gradient);

// Colours to "#RRGGBB" (an alpha in the colour folds into the opacity; unreadable colours
// become white), opacity and position clamped to 0-100 (a non-finite position spreads
// evenly), sorted by position; fewer than two stops give the default pair.
std::vector<GradientStop> normalizeStops(std::vector<GradientStop> stops);
// Centre clamped to -200..300, size to 0..400, line ends to -200..300, all rounded to two
// decimals; non-finite values take the defaults.
GradientGeometry normalizeGeometry(const GradientGeometry& geometry);
// Angle as "<degrees>deg" (unreadable: "135deg"), stops and geometry normalised.
GradientFill normalizeGradient(GradientFill gradient);

// Degrees of a CSS angle: "135deg", "0.5turn", "1.2rad", "100grad" or a bare 0.
std::optional<double> angleDegrees(std::string_view angle);
std::string formatAngle(double degrees);

// A JSON number that stores whole values as integers (15, not 15.0); non-finite gives 0.
Json jsonNumber(double v);

// The stored record form ({type, angle, stops, geometry} or {type, points, blur}) and back.
// The reader never fails: unknown or missing fields take defaults.
Json gradientToJson(const GradientFill& gradient);
GradientFill gradientFromJson(const Json& record);

} // namespace zuv::doc::paint
