/*
 * Checks how the text tool picks a readable colour, places a node on press, sizes it during a drag
 * and hands it to an editor on release. Press adds the node to an open drawing, moves adjust its
 * box, and release calls beginTextEdit with a placement. The test then plays the editor:
 * commitPlacement turns the drawing into one entry, cancelPlacement restores the earlier document.
 * Pressing an existing text node skips the placement and edits that node directly. Camera, snap
 * and tool settings have to be set on the host before the press that uses them.
 */
#include "canvas/tools/text_tool.h"

#include "page_tool_host.h"

#include "document/serialise.h"
#include "document/store/project_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace zuv;
using namespace zuv::canvas;
using tools::TextTool;

namespace {

// Builds the page through the deserialiser, so the JSON must be a valid document. A parse failure
// is reported with its error and yields a default page, which keeps value() from being called on a
// failed result.
doc::PageDocument pageOf(doc::Json nodes, std::string background = "#ffffff") {
    doc::Json d = {{"version", 2},
                   {"width", 800},
                   {"height", 600},
                   {"backgroundColor", background},
                   {"nodes", std::move(nodes)}};
    auto r = doc::deserialiseDocument(std::move(d));
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : doc::PageDocument{};
}

doc::Json frame(const std::string& id, double x, double y, double w, double h, doc::Json extra = {}) {
    doc::Json n = {{"id", id}, {"kind", "group"}, {"isFrame", true}, {"x", x},       {"y", y},
                   {"width", w}, {"height", h},  {"fill", "#ffffff"}, {"strokeWidth", 0}};
    // Copied last, so a key in extra replaces the default of the same name, such as the opaque
    // white fill, or adds a new one such as parentId.
    if (extra.is_object())
        for (auto it = extra.begin(); it != extra.end(); ++it)
            n[it.key()] = it.value();
    return n;
}

// The text tool's view of a canvas: a document, one drawing with its rollback, and the edits
// it starts recorded instead of shown.
class TextHost final : public tools::test::PageToolHost {
  public:
    explicit TextHost(doc::PageDocument page) : PageToolHost(std::move(page)) {}

    // Refuses a direct commit and changes nothing. An entry is counted only through committed(),
    // so a placement has to go through the host's drawing to show up in the tests.
    bool commitDocument(doc::PageDocument, const std::string&, std::vector<std::string>) override {
        return false;
    }
    void setTool(const std::string& id) override { tool = id; }
    // Records the request before answering, so editedId is set even when acceptEdits is false and
    // the edit is refused.
    bool beginTextEdit(const std::string& id, std::optional<TextEditPlacement> p) override {
        editedId = id;
        placement = std::move(p);
        return acceptEdits;
    }

    // The one node the tool added.
    const doc::Node* added() const {
        // A text node counts as added when its id is absent from the rollback document. That needs
        // an open drawing, so call this after a press and before the placement is committed or
        // cancelled.
        for (const doc::NodePtr& n : document()->nodes)
            if (n->kind() == doc::NodeKind::Text && !rollback()->find(n->id())) return n.get();
        return nullptr;
    }

    std::string tool = "text";
    std::optional<std::string> editedId;
    std::optional<TextEditPlacement> placement;
    bool acceptEdits = true;
    int entries = 0;

  protected:
    void committed(const std::string&, doc::DocumentPtr) override { ++entries; }
};

// The stage point is worked out through the host's camera, so set the zoom before calling this.
// pressDoc follows the current point even for moves, which means the start of a drag cannot be
// read from these events. Pass Qt::NoButton as held for a release; button itself stays the left
// one.
tools::ToolEvent at(TextHost& h, double x, double y, Qt::MouseButtons held = Qt::LeftButton,
                    Qt::KeyboardModifiers mods = {}) {
    tools::ToolEvent e;
    e.stage = h.toScreenPoint({x, y});
    e.doc = {x, y};
    e.pressDoc = e.doc;
    e.button = Qt::LeftButton;
    e.buttons = held;
    e.mods = mods;
    return e;
}

} // namespace

TEST(TextToolContrast, LuminanceAndThreshold) {
    EXPECT_NEAR(tools::relativeLuminance(255, 255, 255), 1.0, 1e-12);
    EXPECT_NEAR(tools::relativeLuminance(0, 0, 0), 0.0, 1e-12);
    // Full red contributes its channel weight alone, so this catches swapped or wrong weights that
    // white and black would let through.
    EXPECT_NEAR(tools::relativeLuminance(255, 0, 0), 0.2126, 1e-12);
    // 10/255 is below the linear knee: 10 / 255 / 12.92.
    EXPECT_NEAR(tools::relativeLuminance(10, 10, 10), 10.0 / 255 / 12.92, 1e-12);
    struct Case {
        std::optional<std::string> backdrop;
        const char* expected;
    };
    // Light backdrops get black text and dark ones white. The two greys sit either side of the
    // threshold, so a small shift in the formula flips one of them. An unreadable or absent colour
    // falls back to white.
    const Case cases[] = {
        {"#ffffff", "#000000"}, {"#000000", "#ffffff"}, {"#202020", "#ffffff"},
        {"#777777", "#000000"}, // L 0.184, just above the threshold 0.179
        {"#737373", "#ffffff"}, // L 0.171, just below it
        {"#ffff00", "#000000"}, {"#0000ff", "#ffffff"},
        {"not a colour", "#ffffff"}, {std::nullopt, "#ffffff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tools::contrastingTextColour(c.backdrop), c.expected)
            << c.backdrop.value_or("(none)");
}

TEST(TextToolContrast, BackdropWalksUpFromTheFrameToTheFirstOpaqueSolidFill) {
    struct Case {
        const char* name;
        doc::Json nodes;
        std::string background;
        doc::Point point;
        const char* colour;
    };
    // The last field is the colour of the text, not of the backdrop. For the translucent inner
    // frame, (80,80) lies in both frames; the inner fill at 0.2 opacity is skipped, its parentId
    // leads to the black outer frame, and the text is white. With an opaque #fafafa inner frame
    // the walk stops there and the text is black.
    const Case cases[] = {
        {"white page", doc::Json::array(), "#ffffff", {10, 10}, "#000000"},
        {"dark page", doc::Json::array(), "#101010", {10, 10}, "#ffffff"},
        {"transparent page is no readable colour", doc::Json::array(), "transparent", {10, 10},
         "#ffffff"},
        {"dark frame", doc::Json::array({frame("f", 0, 0, 300, 300, {{"fill", "#1a1a2e"}})}),
         "#ffffff", {50, 50}, "#ffffff"},
        {"outside the dark frame", doc::Json::array({frame("f", 0, 0, 300, 300, {{"fill", "#1a1a2e"}})}),
         "#ffffff", {400, 400}, "#000000"},
        {"translucent frame (fill opacity) is passed over",
         doc::Json::array({frame("f", 0, 0, 300, 300, {{"fill", "#000000"}, {"fillOpacity", 0.5}})}),
         "#ffffff", {50, 50}, "#000000"},
        {"translucent frame (opacity) is passed over",
         doc::Json::array({frame("f", 0, 0, 300, 300, {{"fill", "#000000"}, {"opacity", 0.9}})}),
         "#ffffff", {50, 50}, "#000000"},
        {"translucent hex alpha is passed over",
         doc::Json::array({frame("f", 0, 0, 300, 300, {{"fill", "#00000080"}})}), "#ffffff",
         {50, 50}, "#000000"},
        {"inner translucent frame, dark outer frame",
         doc::Json::array({frame("outer", 0, 0, 400, 400, {{"fill", "#000000"}}),
                           frame("inner", 50, 50, 100, 100,
                                 {{"fill", "#ffffff"}, {"fillOpacity", 0.2}, {"parentId", "outer"}})}),
         "#ffffff", {80, 80}, "#ffffff"},
        {"inner light frame in a dark one",
         doc::Json::array({frame("outer", 0, 0, 400, 400, {{"fill", "#000000"}}),
                           frame("inner", 50, 50, 100, 100, {{"fill", "#fafafa"}, {"parentId", "outer"}})}),
         "#ffffff", {80, 80}, "#000000"},
    };
    for (const Case& c : cases) {
        TextHost h(pageOf(c.nodes, c.background));
        TextTool tool;
        // The press alone is enough, since the node is placed and its fill chosen before the
        // button is released.
        ASSERT_TRUE(tool.press(h, at(h, c.point.x, c.point.y))) << c.name;
        const doc::Node* n = h.added();
        ASSERT_NE(n, nullptr) << c.name;
        EXPECT_EQ(n->string("fill"), c.colour) << c.name;
        tool.cancel(h);
    }
}

TEST(TextTool, PressPlacesAnEmptyTextWithTheDefaultsInTheFrameUnderThePoint) {
    TextHost h(pageOf(doc::Json::array({frame("f", 100, 100, 300, 200)})));
    h.toolSettings.textFontSize = 48;
    h.toolSettings.textFontFamily = "'Inter', system-ui, sans-serif";
    h.toolSettings.textAlign = "center";
    // Start with the frame selected, so that the later check proves the selection really moved to
    // the new text.
    viewport::SelectionState before;
    before.ids = {"f"};
    h.setSelection(before);
    TextTool tool;
    ASSERT_TRUE(tool.press(h, at(h, 150, 140)));
    const doc::Node* n = h.added();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->string("text"), "");
    // The position stays in page units: the parent frame starts at (100,100), yet x is 150 and not
    // 50.
    EXPECT_EQ(n->x(), 150);
    EXPECT_EQ(n->y(), 140);
    EXPECT_EQ(n->number("fontSize", 0), 48);
    EXPECT_EQ(n->string("fontFamily"), "'Inter', system-ui, sans-serif");
    EXPECT_EQ(n->string("align"), "center");
    EXPECT_EQ(n->number("lineHeight", 0), 1.25);
    ASSERT_NE(n->parentId(), nullptr);
    EXPECT_EQ(*n->parentId(), "f");
    EXPECT_EQ(h.drawingName, "editor.drawing.change");
    EXPECT_FALSE(h.editedId); // editing starts on release
    // The new text takes the selection from the frame while it is placed and edited.
    EXPECT_EQ(h.selection().ids, std::vector<std::string>{n->id()});

    // Copied as a string so that it can still be compared once the release and the commit have
    // run.
    const std::string id = n->id();
    tool.release(h, at(h, 150, 140, Qt::NoButton));
    ASSERT_TRUE(h.editedId);
    EXPECT_EQ(*h.editedId, id);
    ASSERT_TRUE(h.placement);
    EXPECT_EQ(n->number("boxWidth", 0), 0); // a click makes an auto-width text

    // The edit ending with text commits the placement: one entry, the node selected.
    h.placement->commitPlacement();
    EXPECT_EQ(h.entries, 1);
    EXPECT_EQ(h.selection().ids, std::vector<std::string>{id});
}

TEST(TextTool, AnEmptyEditRollsThePlacementBack) {
    TextHost h(pageOf(doc::Json::array()));
    const doc::DocumentPtr before = h.document();
    TextTool tool;
    tool.press(h, at(h, 20, 30));
    tool.release(h, at(h, 20, 30, Qt::NoButton));
    ASSERT_TRUE(h.placement);
    h.placement->cancelPlacement();
    EXPECT_EQ(h.entries, 0);
    // Compares document pointers, so the rollback must put back the very document held before the
    // press; an equal copy would fail.
    EXPECT_EQ(h.document(), before);
}

TEST(TextTool, WithoutAnEditorThePlacementIsTakenBack) {
    TextHost h(pageOf(doc::Json::array()));
    h.acceptEdits = false;
    const doc::DocumentPtr before = h.document();
    TextTool tool;
    tool.press(h, at(h, 20, 30));
    // The host refuses the edit during this release, so no editor will ever call the placement
    // back. The tool has to undo it here, or the drawing would stay open with an empty text in it.
    tool.release(h, at(h, 20, 30, Qt::NoButton));
    EXPECT_EQ(h.document(), before);
    EXPECT_FALSE(h.drawingActive());
}

TEST(TextTool, DraggingAcrossMakesAFixedWidthTextFromTheMinimumCorner) {
    struct Case {
        const char* name;
        double zoom;
        doc::Point from, to;
        std::optional<doc::Rect> box; // x, y, boxWidth; none: auto width at the press
    };
    // Only the horizontal distance decides, measured in screen pixels. 3 units are 3 pixels at
    // zoom 1, too short even with 40 units of height, but 6 pixels at zoom 2, which is enough. The
    // width is rounded, 260.4 - 100 = 160.4 giving 160, and the corner is the smaller x and y:
    // (300,200) to (180,150) starts at (180,150) with width 120. The rectangle's height is not
    // checked.
    const Case cases[] = {
        {"drag right and down", 1, {100, 100}, {260.4, 130}, doc::Rect{100, 100, 160, 0}},
        {"drag left and up", 1, {300, 200}, {180, 150}, doc::Rect{180, 150, 120, 0}},
        {"3 units is too short", 1, {100, 100}, {103, 140}, std::nullopt},
        {"3 units at zoom 2 is 6 pixels", 2, {100, 100}, {103, 100}, doc::Rect{100, 100, 3, 0}},
        {"vertical only stays auto", 1, {100, 100}, {100, 300}, std::nullopt},
    };
    for (const Case& c : cases) {
        TextHost h(pageOf(doc::Json::array()));
        // Must come before the first event, because at() uses the camera to fill in the stage
        // point.
        h.camera.zoom = c.zoom;
        TextTool tool;
        tool.press(h, at(h, c.from.x, c.from.y));
        const std::string id = h.added()->id();
        // Four even steps, the last landing on the end point. Early steps may still be under the
        // minimum: at zoom 2 the first is 0.75 units, or 1.5 pixels, so the text has to change
        // from auto to fixed width mid-drag.
        for (int i = 1; i <= 4; ++i) {
            const double t = i / 4.0;
            tool.move(h, at(h, c.from.x + (c.to.x - c.from.x) * t, c.from.y + (c.to.y - c.from.y) * t));
        }
        tool.release(h, at(h, c.to.x, c.to.y, Qt::NoButton));
        // Looked up again by id, because the moves changed the document after the press.
        const doc::Node* n = h.document()->find(id);
        ASSERT_NE(n, nullptr) << c.name;
        if (c.box) {
            EXPECT_DOUBLE_EQ(n->x(), c.box->x) << c.name;
            EXPECT_DOUBLE_EQ(n->y(), c.box->y) << c.name;
            EXPECT_DOUBLE_EQ(n->number("boxWidth", 0), c.box->width) << c.name;
        } else {
            EXPECT_EQ(n->number("boxWidth", 0), 0) << c.name;
            EXPECT_DOUBLE_EQ(n->x(), c.from.x) << c.name;
        }
        EXPECT_TRUE(h.editedId) << c.name;
    }
}

TEST(TextTool, DragBackBelowTheMinimumReturnsToAutoWidth) {
    TextHost h(pageOf(doc::Json::array()));
    TextTool tool;
    tool.press(h, at(h, 100, 100));
    const std::string id = h.added()->id();
    tool.move(h, at(h, 200, 100));
    EXPECT_EQ(h.document()->find(id)->number("boxWidth", 0), 100);
    // One unit from the press is under the minimum again, so the box made by the previous move has
    // to be dropped and x must still be the press point.
    tool.move(h, at(h, 101, 100));
    EXPECT_EQ(h.document()->find(id)->number("boxWidth", 0), 0);
    EXPECT_EQ(h.document()->find(id)->x(), 100);
}

TEST(TextTool, PressOnATextNodeSelectsItReturnsToSelectAndEditsIt) {
    TextHost h(pageOf(doc::Json::array({{{"id", "t"}, {"kind", "text"}, {"x", 10}, {"y", 10},
                                          {"width", 100}, {"height", 40}, {"text", "Hello"}}})));
    const doc::DocumentPtr before = h.document();
    TextTool tool;
    // The point (50,20) lies inside the node, which spans (10,10) to (110,50).
    ASSERT_TRUE(tool.press(h, at(h, 50, 20)));
    EXPECT_EQ(h.selection().ids, std::vector<std::string>{"t"});
    EXPECT_EQ(h.tool, "select");
    ASSERT_TRUE(h.editedId);
    EXPECT_EQ(*h.editedId, "t");
    // No placement is passed for an existing text: nothing was added, so ending the edit has
    // nothing to commit or roll back.
    EXPECT_FALSE(h.placement);
    EXPECT_EQ(h.document(), before); // nothing placed
    EXPECT_FALSE(h.drawingActive());
}

TEST(TextTool, GridSnapsThePressUnlessCtrlIsHeld) {
    TextHost h(pageOf(doc::Json::array()));
    h.snap.snapToGrid = true;
    h.snap.gridSize = 10;
    TextTool tool;
    tool.press(h, at(h, 23, 37));
    // On the 10 unit grid 23 goes down to 20 and 37 up to 40.
    EXPECT_EQ(h.added()->x(), 20);
    EXPECT_EQ(h.added()->y(), 40);
    // Ends the first drawing, so that added() finds the node of the next press and not this one.
    tool.cancel(h);
    tool.press(h, at(h, 23, 37, Qt::LeftButton, Qt::ControlModifier));
    EXPECT_EQ(h.added()->x(), 23);
}

TEST(TextTool, CancelTakesThePlacementAwayAndOtherButtonsAreLeftToTheCanvas) {
    TextHost h(pageOf(doc::Json::array()));
    const doc::DocumentPtr before = h.document();
    TextTool tool;
    // With nothing placed, cancel returns false to say it did nothing.
    EXPECT_FALSE(tool.cancel(h));
    tool.press(h, at(h, 20, 20));
    EXPECT_TRUE(tool.cancel(h));
    EXPECT_EQ(h.document(), before);
    EXPECT_EQ(h.entries, 0);
    tools::ToolEvent right = at(h, 20, 20);
    // Only the button that caused the event is changed; a press by any button but the left must
    // return false so that the canvas can use it.
    right.button = Qt::RightButton;
    EXPECT_FALSE(tool.press(h, right));
}
