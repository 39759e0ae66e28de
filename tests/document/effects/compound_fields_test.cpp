/*
 * Checks the three normalisers for curve points, colour stops and hue bands. Each test is a table
 * of stored and expected JSON text that run parses and compares as whole values, so extra or
 * missing fields also fail. Each test ends with a null pointer, which must give the same fallback
 * as unusable input: the diagonal for curves, black to white for stops and null for bands.
 */
#include "document/effects/compound_fields.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zuv::doc;

namespace {

struct Case {
    const char* name;
    const char* stored; // JSON text
    const char* expected;
};

const char* kDiagonal = R"([{"x": 0, "y": 0}, {"x": 1, "y": 1}])";
const char* kBlackToWhite =
    R"([{"color": "#000000", "location": 0}, {"color": "#ffffff", "location": 1}])";

// Takes the normaliser as a function pointer, which works because all three have the same
// signature. A mismatch does not stop the loop, but malformed table text makes the parse throw and
// ends the test.
void run(const std::vector<Case>& cases, Json (*normalise)(const Json*)) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json stored = Json::parse(c.stored);
        EXPECT_EQ(normalise(&stored), Json::parse(c.expected)) << c.stored;
    }
}

} // namespace

TEST(CurvePoints, Normalisation) {
    // Points 1e-7 apart in x merge while points 1e-5 apart stay, so the merge tolerance must
    // remain between the two. In a merge the later point wins: y 0.9 replaces 0.1 at x 0.5. Fewer
    // than two points left over means the diagonal, whether they were dropped, merged or never
    // stored.
    const std::vector<Case> cases = {
        {"collapse to one point restores the diagonal",
         R"([{"x": 0.5, "y": 0.2}, {"x": 0.5000001, "y": 0.4}])", kDiagonal},
        {"sorted by x", R"([{"x": 1, "y": 1}, {"x": 0.25, "y": 0.5}, {"x": 0, "y": 0}])",
         R"([{"x": 0, "y": 0}, {"x": 0.25, "y": 0.5}, {"x": 1, "y": 1}])"},
        {"clamped to the unit square", R"([{"x": -1, "y": 2}, {"x": 3, "y": -0.5}])",
         R"([{"x": 0, "y": 1}, {"x": 1, "y": 0}])"},
        {"later point of a close pair wins",
         R"([{"x": 0, "y": 0}, {"x": 0.5, "y": 0.1}, {"x": 0.5, "y": 0.9}, {"x": 1, "y": 1}])",
         R"([{"x": 0, "y": 0}, {"x": 0.5, "y": 0.9}, {"x": 1, "y": 1}])"},
        {"points 1e-5 apart both stay", R"([{"x": 0.5, "y": 0.2}, {"x": 0.50001, "y": 0.4}])",
         R"([{"x": 0.5, "y": 0.2}, {"x": 0.50001, "y": 0.4}])"},
        {"non-numeric points dropped, numeric strings read",
         R"([{"x": "a", "y": 0}, {"y": 1}, 5, null, {"x": "0.2", "y": "0.3"},
             {"x": 0.9, "y": 0.8}])",
         R"([{"x": 0.2, "y": 0.3}, {"x": 0.9, "y": 0.8}])"},
        {"one point restores the diagonal", R"([{"x": 0.3, "y": 0.7}])", kDiagonal},
        {"empty list", "[]", kDiagonal},
        {"not a list", R"({"x": 0, "y": 0})", kDiagonal},
        {"extra point fields dropped", R"([{"x": 0, "y": 0.1, "id": 3}, {"x": 1, "y": 1}])",
         R"([{"x": 0, "y": 0.1}, {"x": 1, "y": 1}])"},
    };
    run(cases, normalizeCurvePoints);
    EXPECT_EQ(normalizeCurvePoints(nullptr), Json::parse(kDiagonal));
}

TEST(ColourStops, Normalisation) {
    // Unlike curve points, stops at the same place are not merged, and the sort has to be stable:
    // #000002 stays ahead of #000001 at 0.5. In the mixed case, six of the eight stops fail on
    // colour or location and the last two remain, just enough to avoid the fallback.
    const std::vector<Case> cases = {
        {"sorted by location",
         R"([{"color": "#ffffff", "location": 0.9}, {"color": "#112233", "location": 0.1}])",
         R"([{"color": "#112233", "location": 0.1}, {"color": "#ffffff", "location": 0.9}])"},
        {"location clamped",
         R"([{"color": "#000000", "location": -1}, {"color": "#AABBCC", "location": 7}])",
         R"([{"color": "#000000", "location": 0}, {"color": "#AABBCC", "location": 1}])"},
        {"only #rrggbb colours with a numeric location",
         R"([{"color": "#fff", "location": 0}, {"color": "#ffffffff", "location": 0.5},
             {"color": "red", "location": 0.5}, {"color": "#12345g", "location": 0.5},
             {"color": "#123456"}, {"color": "#123456", "location": "x"},
             {"color": "#010203", "location": "0.25"}, {"color": "#040506", "location": 0.75}])",
         R"([{"color": "#010203", "location": 0.25}, {"color": "#040506", "location": 0.75}])"},
        {"equal locations keep stored order",
         R"([{"color": "#000002", "location": 0.5}, {"color": "#000001", "location": 0.5}])",
         R"([{"color": "#000002", "location": 0.5}, {"color": "#000001", "location": 0.5}])"},
        {"fewer than two", R"([{"color": "#123456", "location": 0.5}])", kBlackToWhite},
        {"not a list", R"("#000000")", kBlackToWhite},
    };
    run(cases, normalizeColourStops);
    EXPECT_EQ(normalizeColourStops(nullptr), Json::parse(kBlackToWhite));
}

TEST(HueBands, Normalisation) {
    // The output follows a fixed band order, not the stored one, so reds comes before magentas.
    // Hue is limited to 180 either way, the other two components to 100: 500 becomes 180, -500
    // becomes -100 and "200" becomes 100. An unusable component counts as 0 and does not discard
    // its band, but a band with only zeros goes.
    const std::vector<Case> cases = {
        {"all zero bands dropped to null", R"({"reds": {"h": 0, "s": 0, "l": 0}, "blues": {}})",
         "null"},
        {"kept bands in band order, missing components 0",
         R"({"magentas": {"l": 5}, "reds": {"h": 10}})",
         R"({"reds": {"h": 10, "s": 0, "l": 0}, "magentas": {"h": 0, "s": 0, "l": 5}})"},
        {"clamped", R"({"greens": {"h": 500, "s": -500, "l": "200"}})",
         R"({"greens": {"h": 180, "s": -100, "l": 100}})"},
        {"non-numeric components count 0 and unknown bands go",
         R"({"cyans": {"h": "x", "s": true, "l": 3}, "purples": {"h": 9}, "yellows": 4})",
         R"({"cyans": {"h": 0, "s": 0, "l": 3}})"},
        {"not a record", "[1, 2]", "null"},
    };
    run(cases, normalizeHueBands);
    EXPECT_TRUE(normalizeHueBands(nullptr).is_null());
}
