/*
 * Exercises the design system validator, the contrast calculation, storing a record on a document,
 * the token validator and snapping to a type scale. The table of design system failures starts
 * from one valid record and changes a single place in it by JSON pointer, so a message can be tied
 * to that change. Errors make a check fail and leave its value null, while warnings stand beside a
 * normalised value.
 */
#include "document/variables/design_system.h"

#include "variables_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zuv::doc;
using namespace zuv::doc::testing;

namespace {

// The record is valid but untidy: the id is padded, the hex colours are lower case, one of them is
// short, and the spacing scale is unsorted with 4 twice. The normalisation test depends on this,
// and also on Inter being the single thing warned about.
Json validSystem() {
    return Json::parse(R"({
      "version": 1, "id": " ds-1 ", "name": "Calm", "colorMode": "light",
      "colors": {"primary": "#1d4ed8", "onPrimary": "#fff", "secondary": "#334155", "onSecondary": "#ffffff",
                 "tertiary": "#7c3aed", "onTertiary": "#ffffff", "neutral": "#6b7280", "surface": "#ffffff",
                 "surfaceVariant": "#f1f5f9", "onSurface": "#0f172a", "onSurfaceVariant": "#334155",
                 "outline": "#cbd5e1", "error": "#b91c1c", "onError": "#ffffff", "background": "#ffffff"},
      "typography": {"fontHeadline": "Inter", "fontBody": "Georgia", "fontLabel": "system-ui",
        "scale": {"displayLg": {"fontSize": 57, "lineHeight": 64, "fontWeight": 400, "letterSpacing": 0},
                  "headlineLg": {"fontSize": 32, "lineHeight": 40, "fontWeight": 400, "letterSpacing": 0},
                  "headlineMd": {"fontSize": 28, "lineHeight": 36, "fontWeight": 400, "letterSpacing": 0},
                  "titleMd": {"fontSize": 16, "lineHeight": 24, "fontWeight": 500, "letterSpacing": 0.15},
                  "bodyLg": {"fontSize": 16, "lineHeight": 24, "fontWeight": 400, "letterSpacing": 0.5},
                  "bodyMd": {"fontSize": 14, "lineHeight": 20, "fontWeight": 400, "letterSpacing": 0.25},
                  "labelLg": {"fontSize": 14, "lineHeight": 20, "fontWeight": 500, "letterSpacing": 0.1},
                  "labelSm": {"fontSize": 11, "lineHeight": 16, "fontWeight": 500, "letterSpacing": 0.5}}},
      "spacing": {"unit": 4, "scale": [16, 4, 8, 4, 0]},
      "roundness": {"none": 0, "sm": 4, "md": 8, "lg": 16, "full": 9999},
      "elevation": {"sm": "0 1px 2px rgba(0, 0, 0, 0.2), inset 0 0 0 1px #000", "md": "none"},
      "components": {"button": {"radius": 8, "paddingX": 16, "paddingY": 8, "fontRole": "labelLg"},
                     "card": {"radius": 12, "padding": 16, "elevation": "sm"},
                     "input": {"radius": 6, "height": 40, "border": 1},
                     "chip": {"radius": 999}},
      "designMd": "Calm and clear."
    })");
}

// Returns a fresh valid record with one place replaced or removed. A discarded value asks for
// removal; it is the library's marker for input that failed to parse, so it can't be confused with
// a real value such as null.
Json with(const char* pointer, Json value) {
    Json ds = validSystem();
    Json::json_pointer at(pointer);
    // Erasing goes through the parent, which has to be an object because the last token is used as
    // a key: /components/chip erases chip from components.
    if (value.is_discarded())
        ds[at.parent_pointer()].erase(at.back());
    else
        ds[at] = std::move(value);
    return ds;
}

} // namespace

TEST(DesignSystem, ValidRecordIsNormalised) {
    DesignSystemCheck check = validateDesignSystem(validSystem());
    ASSERT_TRUE(check.ok) << (check.errors.empty() ? "" : check.errors[0]);
    EXPECT_EQ(check.value["id"], "ds-1");
    EXPECT_EQ(check.value["colors"]["onPrimary"], "#FFFFFF");
    EXPECT_EQ(check.value["colors"]["primary"], "#1D4ED8");
    // Sorted ascending with the repeated 4 dropped: 16, 4, 8, 4, 0 becomes 0, 4, 8, 16.
    EXPECT_EQ(check.value["spacing"]["scale"], Json::parse("[0, 4, 8, 16]"));
    // Comparing the whole list also shows that Georgia and system-ui are accepted without a
    // callback and that no colour pair in the record falls below the contrast limit.
    EXPECT_EQ(check.warnings, std::vector<std::string>{
                                  "typography.fontHeadline: unknown font \"Inter\" (preserved)"});
    // The callback answers true for Inter alone, yet the other two fonts still cause no warning,
    // so it adds to the fonts accepted without it.
    DesignSystemCheck known =
        validateDesignSystem(validSystem(), [](std::string_view f) { return f == "Inter"; });
    EXPECT_TRUE(known.warnings.empty());
}

TEST(DesignSystem, EachProblemIsReported) {
    struct Row {
        const char* pointer;
        const char* value; // JSON; "discard" removes the field
        const char* problem;
    };
    // Several values sit one step outside a limit, such as 7 against 8-200, 1001 against 100-1000
    // and 10000 against 0-9999. The two shadow rows have one length and five lengths, where a CSS
    // box-shadow takes two to four.
    const std::vector<Row> rows = {
        {"/version", "2", "version: expected 1"},
        {"/id", R"("   ")", "id: expected non-empty string of at most 200 characters"},
        {"/colorMode", R"("dim")", "colorMode: expected \"light\" or \"dark\""},
        {"/colors/primary", R"("#12345")", "colors.primary: expected #rgb or #rrggbb"},
        {"/colors/outline", R"("#11223344")", "colors.outline: expected #rgb or #rrggbb"},
        {"/colors", R"([])", "colors: expected object"},
        {"/typography/fontBody", R"("")", "typography.fontBody: expected non-empty string"},
        {"/typography/scale/bodyMd/fontSize", "7",
         "typography.scale.bodyMd.fontSize: expected number 8-200"},
        {"/typography/scale/labelSm/fontWeight", "1001",
         "typography.scale.labelSm.fontWeight: expected number 100-1000"},
        {"/spacing/unit", "6", "spacing.unit: expected 4 or 8"},
        {"/spacing/scale", "[]", "spacing.scale: expected 1 to 100 numbers between 0 and 1024"},
        {"/spacing/scale", "[2000]", "spacing.scale: expected 1 to 100 numbers between 0 and 1024"},
        {"/roundness/full", "10000", "roundness.full: expected number 0-9999"},
        {"/elevation/sm", R"("1px red")",
         "elevation.sm: expected \"none\" or a CSS box-shadow list"},
        {"/elevation/md", R"("0 1px 2px 3px 4px red")",
         "elevation.md: expected \"none\" or a CSS box-shadow list"},
        {"/components/button/fontRole", R"("huge")",
         "components.button.fontRole: expected \"displayLg\", \"headlineLg\", \"headlineMd\", "
         "\"titleMd\", "
         "\"bodyLg\", \"bodyMd\", \"labelLg\" or \"labelSm\""},
        {"/components/card/elevation", R"("lg")",
         "components.card.elevation: expected \"none\", \"sm\" or \"md\""},
        {"/components/input/height", "8", "components.input.height: expected number 16-256"},
        {"/components/chip", "discard", "components.chip: expected object"},
        {"/designMd", "5", "designMd: expected string of at most 4000 characters"},
    };
    for (const Row& r : rows) {
        // The word discard isn't valid JSON, so it must be caught before the parse, which would
        // throw on it.
        Json value = std::string(r.value) == "discard" ? Json(Json::value_t::discarded)
                                                       : Json::parse(r.value);
        DesignSystemCheck check = validateDesignSystem(with(r.pointer, value));
        EXPECT_FALSE(check.ok) << r.pointer;
        EXPECT_TRUE(check.value.is_null()) << r.pointer;
        // The message is searched for, not compared with the whole list, so a row still passes
        // when its change causes further errors.
        EXPECT_NE(std::find(check.errors.begin(), check.errors.end(), r.problem),
                  check.errors.end())
            << r.pointer << " got " << (check.errors.empty() ? "nothing" : check.errors[0]);
    }
}

// Low contrast is a warning, so the record stays valid. Making onPrimary equal to primary gives
// both the same luminance and a ratio of exactly 1.
TEST(DesignSystem, ContrastWarnings) {
    Json same = with("/colors/onPrimary", "#1d4ed8");
    DesignSystemCheck check = validateDesignSystem(same);
    ASSERT_TRUE(check.ok);
    EXPECT_NE(std::find(check.warnings.begin(), check.warnings.end(),
                        "colors.onPrimary/primary: contrast 1.00:1 is below WCAG AA 4.5:1"),
              check.warnings.end());
    struct Row {
        const char* a;
        const char* b;
        double ratio;
    };
    // WCAG divides the lighter luminance plus 0.05 by the darker plus 0.05. Black and white give
    // 1.05 / 0.05 = 21, and #777777 has a luminance near 0.1845, giving 1.05 / 0.2345, about 4.478
    // and just short of 4.5.
    for (const Row& r : std::vector<Row>{
             {"#000", "#fff", 21.0}, {"#fff", "#fff", 1.0}, {"#777777", "#ffffff", 4.478}}) {
        auto ratio = contrastRatio(r.a, r.b);
        ASSERT_TRUE(ratio.has_value());
        EXPECT_NEAR(*ratio, r.ratio, 0.001) << r.a << " " << r.b;
    }
    EXPECT_FALSE(contrastRatio("nope", "#fff").has_value());
}

TEST(DesignSystem, SettingOnTheDocument) {
    PageDocument doc = page(Json::object());
    auto set = setDesignSystem(doc, validSystem());
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(set->header["designSystem"]["name"], "Calm");
    // Two faults at once show that errors are collected, not cut off at the first, and joined by a
    // newline with version ahead of spacing.
    Json bad = with("/version", 3);
    bad["spacing"]["unit"] = 5;
    auto failed = setDesignSystem(doc, bad);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "version: expected 1\nspacing.unit: expected 4 or 8");
    // The reader takes a pointer, so an absent field and a field that isn't a record both come out
    // as no value.
    Json notRecord = 3;
    EXPECT_FALSE(readDesignSystem(&notRecord).has_value());
    EXPECT_FALSE(readDesignSystem(nullptr).has_value());
}

TEST(DesignTokens, ValidationMessages) {
    struct Row {
        const char* tokens;
        const char* error; // nullptr = valid
    };
    // Zero is allowed in spacing but not in typeScale, as the last row and the [12, 0] row show.
    // An empty typeScale fails too, and a colour made of blanks counts as empty.
    const std::vector<Row> rows = {
        {"[]", "Tokens must be an object."},
        {R"({"colors": []})", "colors must be an object."},
        {R"({"radius": 1})", "radius must be an object."},
        {R"({"components": "x"})", "components must be an object."},
        {R"({"typeScale": [12, 0]})", "typeScale must contain finite positive pixel values."},
        {R"({"typeScale": []})", "typeScale must contain finite positive pixel values."},
        {R"({"spacing": [-1]})", "spacing must contain finite non-negative pixel values."},
        {R"({"colors": {"bg": " "}})", "Color roles must have non-empty color values."},
        {R"({"radius": {"sm": -2}})", "Radius values must be non-negative pixels."},
        {R"({"components": {"button": 1}})", "Each component must contain a token object."},
        {R"({"colors": {"bg": "#fff"}, "spacing": [0, 4], "typeScale": [12], "components": {"b": {}}})",
         nullptr},
    };
    for (const Row& r : rows) {
        auto result = validateDesignTokens(Json::parse(r.tokens));
        if (r.error) {
            EXPECT_EQ(result.error(), r.error) << r.tokens;
        } else {
            ASSERT_TRUE(result.ok()) << r.tokens;
            EXPECT_EQ(*result, Json::parse(r.tokens));
        }
    }
    EXPECT_TRUE(validateDesignTokens(defaultDesignTokens()).ok());
    EXPECT_EQ(defaultDesignTokens()["palettes"]["dark"]["border"], "rgba(255,255,255,0.10)");
}

TEST(DesignTokens, SnapToTypeScale) {
    struct Row {
        const char* size;
        double snapped;
    };
    // The rows show 12, 14 and 16 as steps, so 13 and 15 are ties that go to the lower step.
    // Numbers in quotes are read as numbers, 1000 comes down to 72, and unusable text or null
    // gives 12.
    for (const Row& r : std::vector<Row>{{"13", 12},
                                         {"15", 14},
                                         {"17", 16},
                                         {"\"27\"", 24},
                                         {"33", 30},
                                         {"1000", 72},
                                         {"\"big\"", 12},
                                         {"null", 12}}) {
        EXPECT_EQ(snapToTypeScale(Json::parse(r.size)), r.snapped) << r.size;
    }
    EXPECT_EQ(snapToTypeScale(Json(5), {10, 0}), 10); // a tie keeps the first
    // 4 is 6 away from 10 and 4 away from 0, so distance decides before position in the list.
    EXPECT_EQ(snapToTypeScale(Json(4), {10, 0}), 0);
    // With no usable size the result is 3, so the fallback isn't simply the first entry.
    EXPECT_EQ(snapToTypeScale(Json("x"), {10, 3}), 3);
}
