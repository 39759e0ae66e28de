// The tool set's rules: ids and families, keys, the previous tool, the opacity digits and
// the setting ranges.

#include "canvas/tools/tool_box.h"
#include "canvas/tools/tool_registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace zuv::canvas::tools {
namespace {

TEST(ToolBox, EveryFamilyMemberIsAKnownToolAndOnlyBuiltOnesWork) {
    std::set<std::string> ids(allToolIds().begin(), allToolIds().end());
    // Collecting the ids in a set drops duplicates, so this number counts distinct tools. Adding
    // or removing a tool means changing it here.
    EXPECT_EQ(ids.size(), 36u);
    for (const ToolFamily& f : toolFamilies())
        for (const FamilyMember& m : f.members) {
            EXPECT_TRUE(ids.count(m.toolId)) << m.toolId;
            // A member is available when its tool is, except that brush members also need the
            // normal mode.
            EXPECT_EQ(memberAvailable(m), toolAvailable(m.toolId) &&
                                              (m.toolId != "brush" || m.mode == "normal"))
                << m.label;
        }
    for (const char* built : {"select", "rect", "ellipse", "frame", "section", "polygon", "star",
                              "line", "arrow", "hand", "dropper", "brush"})
        EXPECT_TRUE(toolAvailable(built)) << built;
    for (const char* later : {"perspective", "distort", "puppet_warp", "marquee", "wand", "lasso",
                              "healing", "ai_select", "select_region", "fill", "gradient"})
        EXPECT_FALSE(toolAvailable(later)) << later;
    EXPECT_FALSE(toolAvailable("bogus"));
    // Select is available yet has no tool object, so a caller of makeTool must expect null for it.
    EXPECT_EQ(makeTool("select"), nullptr);
    ASSERT_NE(makeTool("star"), nullptr);
    EXPECT_EQ(makeTool("star")->id(), "star");
    EXPECT_EQ(familyOfTool("arrow")->id, "shapes");
    EXPECT_EQ(familyOfTool("frame"), nullptr);
}

TEST(ToolBox, DirectKeysAndFamilyKeys) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        std::optional<std::string> tool;
    };
    // A modifier is part of the match: R alone gives rect, while Ctrl+R and Shift+R give nothing.
    // The table is not filtered by availability, since S still names healing, which the test above
    // lists as unavailable.
    const Case cases[] = {
        {Qt::Key_V, {}, "select"},       {Qt::Key_F, {}, "frame"},
        {Qt::Key_R, {}, "rect"},         {Qt::Key_O, {}, "ellipse"},
        {Qt::Key_I, {}, "dropper"},      {Qt::Key_H, {}, "hand"},
        {Qt::Key_P, Qt::ShiftModifier, "free_pen"},
        {Qt::Key_L, Qt::ShiftModifier, "arrow"},
        {Qt::Key_S, {}, "healing"},      {Qt::Key_C, {}, "crop"},
        {Qt::Key_R, Qt::ControlModifier, std::nullopt},
        {Qt::Key_R, Qt::ShiftModifier, std::nullopt}, // the rulers' key
        {Qt::Key_A, Qt::AltModifier, std::nullopt},
        {Qt::Key_K, {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(toolForKey(c.key, c.mods), c.tool) << c.key;
    EXPECT_EQ(familyForKey(Qt::Key_O, {})->id, "shapes");
    EXPECT_EQ(familyForKey(Qt::Key_W, {})->id, "marquee");
    EXPECT_EQ(familyForKey(Qt::Key_S, {})->id, "healing");
    EXPECT_EQ(familyForKey(Qt::Key_V, {}), nullptr);
    // Shift+P picks one tool directly and therefore must not also open a family.
    EXPECT_EQ(familyForKey(Qt::Key_P, Qt::ShiftModifier), nullptr);
}

TEST(ToolBox, TheActiveToolsKeyReturnsToThePreviousTool) {
    ToolSwitch s;
    s = pressToolKey(s, "rect");
    EXPECT_EQ(s, (ToolSwitch{"rect", "select"}));
    s = pressToolKey(s, "pen");
    EXPECT_EQ(s, (ToolSwitch{"pen", "rect"}));
    // Pressing the active tool's key swaps the pair: {pen, rect} becomes {rect, pen}, so a further
    // press would go back to pen.
    s = pressToolKey(s, "pen");
    EXPECT_EQ(s, (ToolSwitch{"rect", "pen"}));
    s = pressToolKey(s, "select");
    EXPECT_EQ(s, (ToolSwitch{"select", "rect"}));
    s = pressToolKey(s, "select"); // select stays, the remembered tool too
    EXPECT_EQ(s, (ToolSwitch{"select", "rect"}));
    // Crop keeps what was remembered before it.
    s = pressToolKey(s, "crop");
    EXPECT_EQ(s, (ToolSwitch{"crop", "select"}));
    // Crop itself is not remembered: leaving it keeps select as the previous tool, where leaving
    // rect for pen above remembered rect.
    s = pressToolKey(s, "ellipse");
    EXPECT_EQ(s, (ToolSwitch{"ellipse", "select"}));
}

TEST(ToolBox, OpacityDigits) {
    OpacityDigits d;
    EXPECT_EQ(d.type(5, 1000), 0.5);
    // Arrives 500 ms after the 5, so the two digits join to 50 percent.
    EXPECT_EQ(d.type(0, 1500), 0.5); // "50" within 800 ms
    EXPECT_EQ(d.type(0, 5000), 1.0); // 0 alone
    EXPECT_EQ(d.type(7, 10000), 0.7);
    EXPECT_EQ(d.type(5, 10000 + kOpacityDigitMs + 1), 0.5); // too late: a new first digit
    EXPECT_EQ(d.type(0, 20000), 1.0);
    // Arrives 100 ms after a 0 that by itself meant 100 percent; joined, the digits read 05, or 5
    // percent.
    EXPECT_EQ(d.type(5, 20100), 0.05);
    // A value outside 0 to 9 is not a digit and gives no opacity at all.
    EXPECT_EQ(d.type(10, 20200), std::nullopt);
    EXPECT_EQ(d.type(-1, 20200), std::nullopt);
    EXPECT_EQ(digitOfKey(Qt::Key_7), 7);
    EXPECT_EQ(digitOfKey(Qt::Key_A), std::nullopt);
}

TEST(ToolBox, SettingsClampToTheirRanges) {
    ToolSettings s;
    s.foreground = "red";
    s.background = "#12345678"; // not six digits
    s.shapeStrokeWidth = 500;
    s.shapeStrokeDash = "dotted";
    // NaN compares false with any bound, so a plain clamp would let it through; it has to come out
    // as 1.
    s.shapeOpacity = std::nan("");
    s.polygonSides = 1;
    s.starInnerRatio = 2;
    s.brushWidth = 0;
    s.brushRoundness = 0;
    s.brushMode = "paint";
    s.fillTolerance = 999;
    s.gradientType = "conic";
    s.gradientAngle = 400;
    s.curveTension = 0;
    clampSettings(s);
    // Unreadable colours go back to the defaults, so they are compared with an untouched settings
    // object.
    const ToolSettings d;
    EXPECT_EQ(s.foreground, d.foreground);
    EXPECT_EQ(s.background, d.background);
    EXPECT_EQ(s.shapeStrokeWidth, 100);
    EXPECT_EQ(s.shapeStrokeDash, "solid");
    EXPECT_EQ(s.shapeOpacity, 1);
    EXPECT_EQ(s.polygonSides, 3);
    EXPECT_EQ(s.starInnerRatio, 0.98);
    EXPECT_EQ(s.brushWidth, 1);
    EXPECT_EQ(s.brushRoundness, 0.01);
    EXPECT_EQ(s.brushMode, "normal");
    EXPECT_EQ(s.fillTolerance, 255);
    EXPECT_EQ(s.gradientType, "linear");
    // The angle is clamped and not wrapped: 400 gives 359, where wrapping would give 40.
    EXPECT_EQ(s.gradientAngle, 359);
    EXPECT_DOUBLE_EQ(s.curveTension, 0.2);

    ToolSettings b;
    // The second argument is the direction, true for up; the third picks hardness instead of
    // width.
    bracketBrush(b, true, false);
    EXPECT_EQ(b.brushWidth, 16);
    b.brushWidth = 254;
    bracketBrush(b, true, false);
    // The step is cut short at the upper limit, as is the hardness step from 0.95 to 1 below.
    EXPECT_EQ(b.brushWidth, 256);
    bracketBrush(b, false, true);
    EXPECT_DOUBLE_EQ(b.brushHardness, 0.5);
    b.brushHardness = 0.95;
    bracketBrush(b, true, true);
    EXPECT_DOUBLE_EQ(b.brushHardness, 1);
}

TEST(ToolBox, TheOptionsBarSettingsClampWhatTheyWrite) {
    std::vector<NumberSetting> star = numberSettingsOf("star");
    ASSERT_GE(star.size(), 3u);
    ToolSettings s;
    // Huge values in both directions must land exactly on the setting's own limits, so the setters
    // clamp without help from clampSettings.
    for (const NumberSetting& n : star) {
        n.set(s, 1e9);
        EXPECT_EQ(n.get(s), n.max) << n.key;
        n.set(s, -1e9);
        EXPECT_EQ(n.get(s), n.min) << n.key;
        double before = n.get(s);
        // A NaN is ignored and the earlier value kept, here the minimum set just before.
        n.set(s, std::nan(""));
        EXPECT_EQ(n.get(s), before) << n.key;
    }
    EXPECT_TRUE(numberSettingsOf("hand").empty());
    EXPECT_FALSE(numberSettingsOf("brush").empty());
}

TEST(ToolBox, ChoiceSettingsTakeOnlyTheirChoices) {
    std::vector<ChoiceSetting> arrow = choiceSettingsOf("arrow");
    ToolSettings s;
    int seen = 0;
    for (const ChoiceSetting& c : arrow) {
        std::string before = c.get(s);
        c.set(s, "bogus");
        EXPECT_EQ(c.get(s), before) << c.key;
        const std::vector<std::string> values =
            c.choices.empty() ? std::vector<std::string>{"on", "off"} : c.choices;
        for (const std::string& v : values) {
            c.set(s, v);
            EXPECT_EQ(c.get(s), v) << c.key;
        }
        // Adds 1 for each of the three arrow settings, so the check after the loop fails if one is
        // missing; otherwise a short list would pass unnoticed.
        seen += c.key == "arrowHead" || c.key == "arrowStart" || c.key == "arrowEnd";
    }
    EXPECT_EQ(seen, 3);
    EXPECT_TRUE(choiceSettingsOf("hand").empty());
    // Writing the field directly goes round the setter that refuses unknown values, so
    // clampSettings has to repair it.
    s.arrowHead = "spiral";
    clampSettings(s);
    EXPECT_EQ(s.arrowHead, "triangle");
}

} // namespace
} // namespace zuv::canvas::tools
