/*
 * Decides from tables whether an adjustment entry would change the picture. The first test checks
 * single entries by kind, the second checks that the default record counts as doing nothing, and
 * the third checks a whole record including its list of live filters. Entries are written as JSON
 * text and parsed just before the call, so a row can hold partial, mistyped or non-object data as
 * it might occur in a stored page.
 */
#include "document/effects/adjustment_catalogue.h"
#include "document/effects/adjustments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zuv::doc;

namespace {

struct Case {
    const char* kind;
    const char* entry; // JSON text
    bool active;
};

// Builds five rows for each plain value kind and then appends the kinds that have rules of their
// own.
std::vector<Case> cases() {
    std::vector<Case> rows;
    for (const char* k :
         {"brightness",  "contrast",   "saturation", "lightness", "temperature", "tint",
          "highlights",  "shadows",    "clarity",    "twirl",     "vibrance",    "vignette",
          "blur",        "sharpen",    "highPass",   "noise",     "clouds",      "pixelate",
          "posterize",   "solarize",   "halftone",   "sepia",     "emboss",      "median",
          "bloom",       "zoomBlur",   "denoise",    "defringe",  "hazeRemoval", "diffuseGlow",
          "unsharpMask", "motionBlur", "exposure"}) {
        rows.push_back({k, R"({"value": 1})", true});
        // A numeric string counts as its number, while the "x" row below counts as no value.
        rows.push_back({k, R"({"value": "1"})", true});
        rows.push_back({k, R"({"value": 1, "enabled": false})", false});
        // The enabled flag can switch an entry off but cannot make a zero value active.
        rows.push_back({k, R"({"value": 0, "enabled": true})", false});
        rows.push_back({k, R"({"value": "x"})", false});
    }
    // Other kinds are compared with their own neutral state. Levels is neutral at black 0, white
    // 100 and gamma 1, so white 99 is active. Curves on the straight diagonal do nothing, and
    // neither do two points whose x differs by 0.0000001. Invert, threshold, blackAndWhite and
    // gradientMap follow enabled alone, so a threshold value of 200 stays inactive without it. For
    // channelMixer, gray blue 20 is neutral but gray red 41 is not.
    const std::vector<Case> specific = {
        {"exposure", R"({"value": 0.1})", true},
        {"motionBlur", R"({"angle": 45})", false},
        {"hue", R"({"value": -3})", true},
        {"hue", R"({"colorize": true})", true},
        {"hue", R"({"colorize": "yes"})", false},
        {"hue", R"({"colorize": true, "enabled": false})", false},
        {"hue", R"({"bands": {"reds": {"s": 5}}})", true},
        {"hue", R"({"bands": {"reds": {"h": 0, "s": 0, "l": 0}}})", false},
        {"levels", R"({"black": 1})", true},
        {"levels", R"({"white": 99})", true},
        {"levels", R"({"outBlack": 5})", true},
        {"levels", R"({"outWhite": 95})", true},
        {"levels", R"({"gamma": 1.2})", true},
        {"levels", R"({"gamma": 1, "white": 100, "black": "0"})", false},
        {"levels", R"({"black": 10, "enabled": false})", false},
        {"curves", R"({"g": [{"x": 0, "y": 0}, {"x": 0.5, "y": 0.6}, {"x": 1, "y": 1}]})", true},
        {"curves", R"({"r": [{"x": 0, "y": 0.1}, {"x": 1, "y": 1}]})", true},
        {"curves", R"({"luminance": [{"x": 0, "y": 0}, {"x": 0.5, "y": 0.5}, {"x": 1, "y": 1}]})",
         false},
        {"curves", R"({"b": [{"x": 0.5, "y": 0.2}, {"x": 0.5000001, "y": 0.4}]})", false},
        {"invert", "{}", false},
        {"invert", R"({"enabled": true})", true},
        {"invert", R"({"enabled": "true"})", false},
        {"threshold", R"({"value": 200})", false},
        {"threshold", R"({"enabled": true})", true},
        {"threshold", R"({"enabled": true, "value": 0})", true},
        {"blackAndWhite", R"({"reds": 0})", false},
        {"blackAndWhite", R"({"enabled": true})", true},
        {"gradientMap", R"({"reverse": true})", false},
        {"gradientMap", R"({"enabled": true})", true},
        {"colorBalance", R"({"midtones": {"yellowBlue": 3}})", true},
        {"colorBalance", R"({"shadows": {"cyanRed": -1}})", true},
        {"colorBalance", R"({"preserveLuminosity": false})", false},
        {"photoFilter", R"({"density": 10})", true},
        {"photoFilter", R"({"color": "#000000", "preserveLuminosity": false})", false},
        {"channelMixer", R"({"monochrome": true})", true},
        {"channelMixer", R"({"red": {"green": 1}})", true},
        {"channelMixer", R"({"green": {"constant": -5}})", true},
        {"channelMixer", R"({"gray": {"red": 41}})", true},
        {"channelMixer", R"({"blue": {"blue": 100}, "gray": {"blue": 20}})", false},
        {"selectiveColor", R"({"whites": {"k": 1}})", true},
        {"selectiveColor", R"({"reds": {"c": -100}})", true},
        {"selectiveColor", R"({"mode": "absolute"})", false},
        {"glow", R"({"value": 5})", false},
        {"liveFilters", R"({"value": 5})", false},
        {"brightness", "5", false},
    };
    rows.insert(rows.end(), specific.begin(), specific.end());
    return rows;
}

} // namespace

TEST(AdjustmentActivity, RulesPerEntryKind) {
    for (const Case& c : cases())
        EXPECT_EQ(isAdjustmentActive(c.kind, Json::parse(c.entry)), c.active)
            << c.kind << " " << c.entry;
}

// Each kind is checked by itself first, so a default that wrongly counts as active is reported by
// name and not just through the whole record.
TEST(AdjustmentActivity, DefaultsAreInactive) {
    Json defaults = createDefaultAdjustments();
    for (std::string_view kind : ADJUSTMENT_KINDS)
        EXPECT_FALSE(isAdjustmentActive(kind, defaults[std::string(kind)])) << kind;
    EXPECT_FALSE(hasActiveAdjustments(defaults));
}

// One active entry or filter is enough. A live filter needs no value and is active unless
// disabled, but it must have a filter kind and sit in an array: "levels" is an adjustment and not
// a filter, and a lone object in place of the list is ignored.
TEST(AdjustmentActivity, RecordIsActiveWhenAnyEntryOrFilterIs) {
    const std::vector<std::pair<const char*, bool>> rows = {
        {"{}", false},
        {"null", false},
        {"[]", false},
        {R"({"sepia": {"value": 3}})", true},
        {R"({"sepia": {"value": 3, "enabled": false}, "threshold": {"value": 3}})", false},
        {R"({"curves": {"r": [{"x": 0, "y": 1}, {"x": 1, "y": 0}]}})", true},
        {R"({"liveFilters": [{"kind": "blur"}]})", true},
        {R"({"liveFilters": [{"kind": "blur", "enabled": false}]})", false},
        {R"({"liveFilters": [{"kind": "levels"}, 3, null]})", false},
        {R"({"liveFilters": {"kind": "blur"}})", false},
    };
    for (const auto& [text, active] : rows)
        EXPECT_EQ(hasActiveAdjustments(Json::parse(text)), active) << text;
}
