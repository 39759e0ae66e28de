/*
 * Tests text measuring together with layout, then the editor commands built on top. The first
 * tests run TextLayoutPass directly on pages, with a measurer whose call count shows when text was
 * measured again. The command tests install the pass in a PageEditor, so a committed edit is
 * already laid out when the document is read. They follow the history entries as well, down to
 * undo giving back the original document pointer.
 */
#include "document/layout/layout_commands.h"
#include "document/layout/text_layout_pass.h"

#include "layout_fixture.h"

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::doc;
using namespace zuv::doc::layout;
using namespace zuv::doc::testing;

namespace {

// Ten pixels per character, one line of 20; counts its calls.
class CountingMeasurer : public TextMeasurer {
  public:
    // Mutable because measure is const in the interface it overrides.
    mutable int calls = 0;
    std::optional<TextSize> measure(const Node& text) const override {
        ++calls;
        double w = 10.0 * double(text.string("text").size());
        double box = text.number("boxWidth", 0);
        // A set boxWidth is returned as the width, and the text wraps into lines of 20: eight
        // characters are 80 wide, which in a box of 50 takes two lines, so the height is 40.
        if (box > 0) return TextSize{box, 20.0 * std::ceil(w / box)};
        return TextSize{w, 20};
    }
};

DocumentPtr shared(PageDocument doc) {
    return std::make_shared<const PageDocument>(std::move(doc));
}

} // namespace

TEST(LayoutTextPass, MeasuresChangedTextThenLaysOutInRounds) {
    auto measurer = std::make_shared<CountingMeasurer>();
    TextLayoutPass pass(measurer);
    // A stretching column narrower than the text: the first layout sets the text's
    // boxWidth, so a second round measures it again and the hugging column grows.
    DocumentPtr doc = shared(page({
        group("col", 0, 0, 50, 1,
              {{"direction", "vertical"}, {"heightMode", "hug"}, {"alignItems", "stretch"}}),
        node("t", "text", 0, 0, 0, 0, {{"parentId", "col"}, {"text", "abcdefgh"}}),
    }));
    auto out = pass.run(doc);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(boxOf(*out.value(), "t"), (Rect{0, 0, 50, 40}));
    EXPECT_EQ(boxOf(*out.value(), "col").height, 40);
    // One call gives 80 x 20. Layout then narrows the text to 50, and the second call gives 50 x
    // 40, which the column hugs.
    EXPECT_EQ(measurer->calls, 2);
    // Running again on the result measures nothing and changes nothing.
    auto again = pass.run(out.value());
    EXPECT_EQ(again.value(), out.value());
    EXPECT_EQ(measurer->calls, 2);
}

TEST(LayoutTextPass, PinnedTextKeepsItsStoredBoxUntilAnInputChanges) {
    auto measurer = std::make_shared<CountingMeasurer>();
    TextLayoutPass pass(measurer);
    DocumentPtr doc = shared(page({node("t", "text", 0, 0, 33, 44, {{"text", "abc"}}),
                                   node("u", "text", 0, 0, 0, 0, {{"text", "ab"}})}));
    // Called before the first run, so that t's stored 33 x 44 is kept where measuring would give
    // 30 x 20. u is stored as 0 x 0 and gets measured all the same.
    pass.startPage(*doc);
    DocumentPtr out = pass.run(doc).value();
    EXPECT_EQ(boxOf(*out, "t"), (Rect{0, 0, 33, 44}));
    EXPECT_EQ(boxOf(*out, "u"), (Rect{0, 0, 20, 20}));
    EXPECT_EQ(pass.remeasureAll(out).value(), out); // a font load leaves the pin alone
    PageDocument edited = *out;
    edited.nodes[0] = edited.nodes[0]->with({{"text", "abcd"}});
    DocumentPtr released = pass.run(shared(edited)).value();
    // The new text ends the pin, and four characters measure 40 x 20.
    EXPECT_EQ(boxOf(*released, "t"), (Rect{0, 0, 40, 20}));
}

TEST(LayoutTextPass, TheEstimateMeasurerFollowsTheDocumentEstimate) {
    EstimateTextMeasurer m;
    NodePtr t = node("t", "text", 0, 0, 0, 0, {{"text", "ab\nabcd"}, {"fontSize", 10}});
    auto s = m.measure(*t);
    ASSERT_TRUE(s);
    // The longer of the two lines counts: four characters at 5.5 each for font size 10 make 22.
    // The height is two lines of 12.5.
    EXPECT_EQ(s->width, std::ceil(4 * 5.5));
    EXPECT_EQ(s->height, std::ceil(10 * 1.25 * 2));
    NodePtr wrapped = t->with({{"boxWidth", 15}});
    EXPECT_EQ(m.measure(*wrapped)->width, 15);
}

TEST(LayoutCommands, EditorCommitsLayoutAndUndoesIt) {
    auto pass = std::make_shared<TextLayoutPass>(std::make_shared<CountingMeasurer>());
    DocumentPtr original = shared(page({
        group("f", 0, 0, 100, 100, nullptr, {{"isFrame", true}}),
        node("r", "rect", 90, 0, 10, 10,
             {{"parentId", "f"}, {"constraints", {{"horizontal", "right"}}}}),
    }));
    history::PageEditor editor(original);
    installTextAndLayoutPass(editor, pass);
    ASSERT_TRUE(openPage(editor, *pass, original).value());

    EXPECT_TRUE(updateFrameNode(editor, "f", {{"width", 300}}).value());
    // The frame grew by 200 and the right constraint carries the child along, from 90 to 290, with
    // its distance to the right edge unchanged.
    EXPECT_EQ(boxOf(*editor.doc(), "r").x, 290);
    // Setting the same width again succeeds but reports false, and neither it nor the unknown id
    // below adds a history entry.
    EXPECT_FALSE(updateFrameNode(editor, "f", {{"width", 300}}).value());
    EXPECT_EQ(updateFrameNode(editor, "nope", {{"width", 1}}).error(), history::kNodeNotFound);
    // The opening state counts as one entry, the width change as the second.
    EXPECT_EQ(editor.getHistoryEntries().size(), 2u);

    EXPECT_TRUE(setDocumentSize(editor, 10000, 50).value());
    // The requested 10000 is cut to 8192, and the edge resize below then takes 100 off that.
    EXPECT_EQ(editor.doc()->width(), 8192);
    EXPECT_TRUE(resizeDocumentEdges(editor, {false, true, false, false}, -100, 0).value());
    EXPECT_EQ(editor.doc()->width(), 8092);
    EXPECT_EQ(editor.getHistoryEntries().size(), 4u);

    // Shift+A on the frame: vertical default; the solver stacks the child at once.
    editor.setSelection({"f"});
    EXPECT_TRUE(toggleAutoLayoutSelection(editor).value());
    // Points into the current document, so it is read before the second toggle replaces that
    // document; afterwards the node is looked up again.
    const Node* f = editor.doc()->find("f");
    EXPECT_EQ(f->json()["autoLayout"], defaultVerticalAutoLayout());
    EXPECT_EQ(boxOf(*editor.doc(), "r").x, f->x());
    EXPECT_EQ(f->height(), 10); // hugs its child's height
    EXPECT_TRUE(toggleAutoLayoutSelection(editor).value());
    EXPECT_TRUE(editor.doc()->find("f")->json()["autoLayout"].is_null());

    // Five commits stand on the stack: the frame width, the page size, the edge resize and the two
    // toggles. The calls that changed nothing or failed must not need an undo of their own.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(editor.undo());
    EXPECT_EQ(editor.doc(), original);
    EXPECT_FALSE(editor.undo());
}

TEST(LayoutCommands, ToggleWrapsLooseSelectionInAHuggingRow) {
    // x lies between the two selected nodes in the list and is not selected, so it must stay
    // outside the new group.
    DocumentPtr original = shared(page({node("a", "rect", 10, 10, 20, 20),
                                        node("x", "rect", 0, 0, 5, 5),
                                        node("b", "rect", 50, 40, 30, 10)}));
    history::PageEditor editor(original);
    installTextAndLayoutPass(editor, std::make_shared<TextLayoutPass>());
    editor.setSelection({"a", "b"});
    ASSERT_TRUE(toggleAutoLayoutSelection(editor).value());
    const PageDocument& d = *editor.doc();
    ASSERT_EQ(d.nodes.size(), 4u);
    const Node& g = *d.nodes[0]; // inserted where the first selected node stood
    EXPECT_EQ(editor.selection().ids, (std::vector<std::string>{g.id()}));
    EXPECT_EQ(*d.find("a")->parentId(), g.id());
    // The group starts at the top left corner of the selection's common bounds, and the row then
    // pulls b from (50, 40) to 10 + 20 + 8 = 38 on the same top edge.
    EXPECT_EQ(g.box(), (Rect{10, 10, 58, 20})); // hugs 20 + 8 + 30 by the taller child
    EXPECT_EQ(boxOf(d, "b"), (Rect{38, 10, 30, 10}));
    // One undo removes the new group, the changed parents and the moves together.
    editor.undo();
    EXPECT_EQ(editor.doc(), original);

    history::PageEditor empty(original);
    EXPECT_EQ(toggleAutoLayoutSelection(empty).error(), "NO_SELECTION");
    // A locked target is left alone.
    DocumentPtr locked = shared(page({node("g", "group", 0, 0, 9, 9, {{"locked", true}})}));
    history::PageEditor lockedEditor(locked);
    lockedEditor.setSelection({"g"});
    // Reported as false, not as an error, and the document pointer stays the same.
    EXPECT_FALSE(toggleAutoLayoutSelection(lockedEditor).value());
    EXPECT_EQ(lockedEditor.doc(), locked);
}

TEST(LayoutCommands, ACycleRefusesTheEditAndLeavesNoEntry) {
    // The parent loop is there from the start, but neither group has a layout; the toggle gives a
    // one, and only then does the solver reject the page.
    DocumentPtr original = shared(page({
        group("a", 0, 0, 10, 10, nullptr, {{"parentId", "b"}}),
        group("b", 0, 0, 10, 10, nullptr, {{"parentId", "a"}}),
    }));
    history::PageEditor editor(original);
    installTextAndLayoutPass(editor, std::make_shared<TextLayoutPass>());
    editor.setSelection({"a"});
    auto r = toggleAutoLayoutSelection(editor);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("auto-layout-cycle:", 0), 0u) << r.error();
    // The refused edit leaves the original pointer in place, and the single entry is the opening
    // state.
    EXPECT_EQ(editor.doc(), original);
    EXPECT_EQ(editor.getHistoryEntries().size(), 1u);
}
