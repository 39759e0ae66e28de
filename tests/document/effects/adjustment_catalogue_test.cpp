/*
 * Pins the fixed tables that describe adjustments: slider ranges and starting values, label keys,
 * and which kinds belong to the adjustment, live filter and colour lists. The expected values are
 * written out again here, so a change to a table has to be made in both places on purpose. Lookups
 * are tried with known names as well as unknown and empty ones.
 */
#include "document/effects/adjustment_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zuv::doc;

TEST(AdjustmentCatalogue, SliderTable) {
    struct Row {
        const char* kind;
        double min, max;
        const char* unit;
        double starter;
    };
    std::vector<Row> rows;
    // Kinds with the same range, unit and starting value share one call, which appends one row for
    // each.
    auto add = [&](std::initializer_list<const char*> kinds, double lo, double hi, const char* unit,
                   double starter) {
        for (const char* k : kinds)
            rows.push_back({k, lo, hi, unit, starter});
    };
    add({"brightness", "contrast", "lightness", "temperature", "tint"}, -100, 100, "%", 10);
    add({"hue"}, -180, 180, "°", 15);
    add({"saturation"}, -100, 100, "%", 20);
    add({"exposure"}, -2, 2, "EV", 0.5);
    add({"highlights", "shadows"}, -100, 100, "%", 15);
    add({"vignette", "sharpen", "posterize"}, 0, 100, "%", 20);
    add({"blur", "noise", "pixelate"}, 0, 100, "%", 10);
    add({"clarity"}, -100, 100, "%", 20);
    add({"highPass", "motionBlur", "sepia", "emboss", "bloom", "zoomBlur", "denoise"}, 0, 100, "%",
        30);
    add({"twirl"}, -100, 100, "%", 30);
    add({"clouds", "solarize", "halftone", "unsharpMask"}, 0, 100, "%", 50);
    add({"median"}, 0, 100, "%", 25);
    add({"defringe", "hazeRemoval", "diffuseGlow"}, 0, 100, "%", 40);

    // Comparing the sizes catches a slider added to the table but not listed here; the loop below
    // catches the opposite.
    EXPECT_EQ(ADJUSTMENT_SLIDERS.size(), rows.size());
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        const AdjustmentSlider* s = findAdjustmentSlider(r.kind);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->kind, r.kind);
        EXPECT_DOUBLE_EQ(s->min, r.min);
        EXPECT_DOUBLE_EQ(s->max, r.max);
        EXPECT_EQ(s->unit, r.unit);
        EXPECT_DOUBLE_EQ(s->starter, r.starter);
        // Exposure spans just -2 to 2, so it moves in steps of 0.1 while the other sliders move by
        // 1.
        EXPECT_DOUBLE_EQ(s->step, std::string(r.kind) == "exposure" ? 0.1 : 1);
        EXPECT_TRUE(isAdjustmentKind(r.kind)) << "every slider is an adjustment entry";
    }
    // Having a value is not enough for a slider: vibrance is an adjustment kind but has no entry
    // in this table. Unknown names give null, so callers must check the result.
    for (const char* none : {"vibrance", "levels", "curves", "invert", "liveFilters", ""})
        EXPECT_EQ(findAdjustmentSlider(none), nullptr) << none;
}

TEST(AdjustmentCatalogue, LabelKeys) {
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"brightness", "editor.props.brightness"},
        {"hazeRemoval", "editor.props.hazeRemoval"},
        {"colorBalance", "editor.props.colorBalance"}};
    for (const auto& [kind, key] : rows)
        EXPECT_EQ(adjustmentLabelKey(kind), key);
}

TEST(AdjustmentCatalogue, KindLists) {
    const std::vector<const char*> colour = {
        "brightness",   "contrast",       "levels",       "curves",        "exposure",
        "highlights",   "shadows",        "temperature",  "tint",          "hue",
        "saturation",   "vibrance",       "colorBalance", "blackAndWhite", "photoFilter",
        "channelMixer", "selectiveColor", "gradientMap",  "invert",        "threshold"};
    // The sizes must match before the loop, since it indexes both lists with the same counter.
    ASSERT_EQ(COLOR_ADJUSTMENT_KINDS.size(), colour.size());
    for (std::size_t i = 0; i < colour.size(); ++i) {
        EXPECT_EQ(COLOR_ADJUSTMENT_KINDS[i], colour[i]) << "menu order";
        EXPECT_TRUE(isAdjustmentKind(colour[i])) << colour[i];
    }
    for (std::string_view kind : LIVE_FILTER_KINDS)
        EXPECT_TRUE(isAdjustmentKind(kind)) << "a filter kind is also an entry: " << kind;

    struct Membership {
        const char* kind;
        bool adjustment, filter, colour;
    };
    // The lists overlap in part: blur is an adjustment and a filter, while levels is an adjustment
    // and a colour kind. Names are case-sensitive, so "Blur" belongs to none, and "liveFilters"
    // names the list of filters and is not a kind itself.
    const std::vector<Membership> rows = {
        {"blur", true, true, false},          {"levels", true, false, true},
        {"vibrance", true, false, true},      {"unsharpMask", true, true, false},
        {"liveFilters", false, false, false}, {"glow", false, false, false},
        {"Blur", false, false, false},        {"", false, false, false},
    };
    for (const Membership& m : rows) {
        EXPECT_EQ(isAdjustmentKind(m.kind), m.adjustment) << m.kind;
        EXPECT_EQ(isLiveFilterKind(m.kind), m.filter) << m.kind;
        EXPECT_EQ(isColorAdjustmentKind(m.kind), m.colour) << m.kind;
    }
    EXPECT_EQ(LIVE_FILTER_BLEND_MODES.size(), 12u);
    EXPECT_EQ(LIVE_FILTER_BLEND_MODES.front(), "normal");
}
