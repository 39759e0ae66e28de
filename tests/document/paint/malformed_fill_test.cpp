// Hostile fill strings: every reader must give a clean answer, never crash or run away.
#include "document/paint/colour.h"
#include "document/paint/diamond_fill.h"
#include "document/paint/fill_layers.h"
#include "document/paint/gradient.h"
#include "document/paint/image_fill.h"
#include "document/paint/mesh_fill.h"
#include "document/paint/svg_data_url.h"
#include "document/paint/texture_fill.h"

#include <gtest/gtest.h>

#include <string>

namespace zuv::doc::paint {
namespace {

// Reserves the full length first, so the large inputs below are built without repeated
// reallocation. With n of 0 the result is empty.
std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// One input with what the readers must make of it. The type comes from parseGradientFill and the
// kind from classifyFill, and they can differ: a string that is no gradient parses as Solid yet
// classifies as Unknown.
struct HostileCase {
    const char* name;
    std::string fill;
    GradientType type;
    // Kept as text with its unit. "135deg" is the result when no usable angle is found, as with
    // 1e999deg, which overflows, or NaNdeg.
    std::string angle;
    // Two is also the count when no stops can be read, as in "linear-gradient(". Long lists are
    // neither cut nor merged: 20000 equal stops plus a last one give 20001.
    std::size_t stops;
    FillKind kind;
};

// Damaged input keeps whatever can still be read: a missing closing parenthesis costs neither the
// 90deg angle nor the two stops. The row with an inner nul passes an explicit length, since
// building the string from a plain C string would end it at that nul. In the diamond row, 5000
// empty objects plus one more count as 5001 stops.
TEST(PaintMalformedFill, GradientReadersStayClean) {
    const HostileCase cases[] = {
        {"truncated after stops", "linear-gradient(90deg, #000 0%, #fff", GradientType::Linear,
         "90deg", 2, FillKind::Linear},
        {"open parenthesis only", "linear-gradient(", GradientType::Linear, "135deg", 2,
         FillKind::Linear},
        {"unbalanced inner colour", "linear-gradient(90deg, rgba(0,0,0 0%, #fff 100%)",
         GradientType::Linear, "90deg", 2, FillKind::Linear},
        {"stray closers", "radial-gradient()))), #000, #fff)", GradientType::Radial, "135deg", 2,
         FillKind::Radial},
        {"nested parentheses", "conic-gradient" + repeat("(", 100000), GradientType::Angular,
         "135deg", 2, FillKind::Angular},
        {"overflowing angle", "linear-gradient(1e999deg, #000 0%, #fff 100%)", GradientType::Linear,
         "135deg", 2, FillKind::Linear},
        {"nan angle", "linear-gradient(NaNdeg, #000 0%, #fff 100%)", GradientType::Linear, "135deg",
         2, FillKind::Linear},
        {"huge digit run", "linear-gradient(" + repeat("9", 200000) + "deg, #000, #fff)",
         GradientType::Linear, "135deg", 2, FillKind::Linear},
        {"nan-like positions", "linear-gradient(90deg, #000 nan%, #fff infinity%, #f00 1e999%)",
         GradientType::Linear, "90deg", 3, FillKind::Linear},
        {"comment without numbers",
         "linear-gradient(90deg, #000 0%, #fff 100%) /* zuv-gradient-line: */",
         GradientType::Linear, "90deg", 2, FillKind::Linear},
        {"unterminated comment", "linear-gradient(90deg, #000 0%, #fff 100%) /* zuv-gradient-",
         GradientType::Linear, "90deg", 2, FillKind::Linear},
        {"many stops", "linear-gradient(90deg, " + repeat("#000 1%, ", 20000) + "#fff 100%)",
         GradientType::Linear, "90deg", 20001, FillKind::Linear},
        {"many commas", "linear-gradient(" + repeat(",", 100000) + ")", GradientType::Linear,
         "135deg", 2, FillKind::Linear},
        {"embedded nul", std::string("linear-gradient(90deg, #000\0 0%, #fff 100%)", 44),
         GradientType::Linear, "90deg", 2, FillKind::Linear},
        {"only a name prefix", "linear-gradientish", GradientType::Linear, "135deg", 2,
         FillKind::Linear},
        {"huge plain string", repeat("x", 1 << 20), GradientType::Solid, "135deg", 2,
         FillKind::Unknown},
        {"url without end", "url(\"data:image/svg+xml,", GradientType::Solid, "135deg", 2,
         FillKind::Unknown},
        {"svg with broken escapes", "data:image/svg+xml,%3Csvg data-gradient-type=%22mesh%22%",
         GradientType::Mesh, "135deg", 2, FillKind::Mesh},
        {"deeply nested points",
         svgFillUrl("<svg data-gradient-type=\"mesh\" data-points=\"" + repeat("%5B", 100000) +
                    "\"/>"),
         GradientType::Mesh, "135deg", 2, FillKind::Mesh},
        {"diamond with huge stop list",
         svgFillUrl("<svg data-gradient-type=\"diamond\" data-stops=\"" +
                    encodeUriComponent("[" + repeat("{},", 5000) + "{}]") + "\"/>"),
         GradientType::Diamond, "135deg", 5001, FillKind::Diamond},
        {"attribute without closing quote",
         svgFillUrl("<svg data-gradient-type=\"diamond data-stops=\"[]\"/>"), GradientType::Solid,
         "135deg", 2, FillKind::Unknown},
    };
    for (const HostileCase& c : cases) {
        // Traces the short name instead of the fill, which can run to a megabyte.
        SCOPED_TRACE(c.name);
        GradientFill g = parseGradientFill(c.fill);
        EXPECT_EQ(g.type, c.type);
        EXPECT_EQ(g.angle, c.angle);
        EXPECT_EQ(g.stops.size(), c.stops);
        EXPECT_EQ(classifyFill(c.fill), c.kind);
        // What parses formats to a canonical string that is stable.
        std::string once = formatGradientFill(g);
        // The first formatting may differ from the damaged input, because defaults have been
        // filled in. The check therefore compares the second formatting with the first and not
        // with c.fill. A difference would mean that a fill changes each time it is loaded and
        // saved.
        EXPECT_EQ(formatGradientFill(parseGradientFill(once)), once);
    }
}

// Each input must be refused by all five readers, whether it is empty, cut off after an opening
// token or very long. Marker text alone does not make a texture: "data-zuv-texture" repeated a
// thousand times without an SVG around it is still refused.
TEST(PaintMalformedFill, OtherReadersRefuseCleanly) {
    const std::string inputs[] = {
        "",
        "(",
        ")",
        "#",
        "rgb(",
        "rgba(" + repeat("1,", 100000) + ")",
        "url(",
        "url(\"",
        "data:",
        repeat("%", 100000),
        repeat("data-zuv-texture=\"", 1000),
    };
    for (const std::string& s : inputs) {
        // Forty characters are enough to tell the inputs apart and keep the long ones out of the
        // failure output.
        SCOPED_TRACE(s.substr(0, 40));
        EXPECT_FALSE(parseColour(s));
        EXPECT_FALSE(readDiamondFill(s));
        EXPECT_FALSE(readMeshFill(s));
        EXPECT_FALSE(readTextureFill(s));
        EXPECT_FALSE(isImageFill(s));
    }
}

} // namespace
} // namespace zuv::doc::paint
