// Every structural edit through the page editor: one entry with the action's label, undo
// gives back the very document and selection from before, redo the edited ones.

#include "document/edit/edit_errors.h"
#include "document/edit/editor_edits.h"
#include "document/history/history_labels.h"

#include "edit_fixture.h"

#include <functional>

using namespace zuv;
using namespace zuv::doc;
using namespace zuv::doc::edit;
using namespace zuv::doc::history;
using namespace zuv::doc::testing;

namespace {

// One page that gives each edit something to work on. In list order, which runs from bottom to
// top: base with a clipped to it, the group g with members m1 and m2, the overlapping pair b (100
// to 130) and e (110 to 140) for combining and masking, the locked l, and the region r last. The
// cases name these ids and pass list positions, so adding or moving a node here can change their
// results.
PageDocument scene() {
    return page({
        rect("base", {}, 0, 0, 40, 40),
        rect("a", {{"clipTo", "base"}}, 5, 5, 20, 20),
        group("g"),
        rect("m1", {{"parentId", "g"}}, 50, 0, 10, 10),
        node("ellipse", "m2", {{"parentId", "g"}}, 55, 5, 10, 10),
        rect("b", {}, 100, 0, 30, 30),
        node("ellipse", "e", {}, 110, 10, 30, 30),
        rect("l", {{"locked", true}}),
        node("region", "r"),
    });
}

// The selection and group are set on the editor before run is called. Edits that take their ids as
// arguments leave both empty, so those cases also show that they work without a selection. The
// entry is a key that goes through historyEntryName, not the text stored in the history.
struct EditorCase {
    const char* name;
    std::vector<std::string> selected;
    std::optional<std::string> group;
    std::function<Result<bool>(PageEditor&)> run;
    const char* entry; // history label key
};

} // namespace

TEST(EditEditor, EveryOperationUndoesAndRedoesExactly) {
    // Declared before the cases because the duplicate lambda captures it by reference and runs
    // later, inside the loop.
    DuplicateMemory memory;
    const EditorCase cases[] = {
        {"insert", {}, {}, [](PageEditor& e) { return insertNode(e, rect("new")); }, "addLayer"},
        {"group", {"b", "e"}, {}, [](PageEditor& e) { return groupSelection(e); }, "group"},
        {"frame", {"b"}, {}, [](PageEditor& e) { return frameSelection(e); }, "group"},
        {"section", {"b", "e"}, {}, [](PageEditor& e) { return createSection(e, "Section"); }, "group"},
        {"ungroup", {"g"}, std::string("g"), [](PageEditor& e) { return ungroupSelection(e); }, "group"},
        {"move into group", {}, {}, [](PageEditor& e) { return moveIntoGroup(e, {"b"}, "g"); }, "group"},
        {"clip", {}, {}, [](PageEditor& e) { return clipNodeInto(e, "e", "b"); }, "clipping"},
        {"create mask", {"e"}, {}, [](PageEditor& e) { return createClippingMask(e); }, "clipping"},
        {"release mask", {}, {}, [](PageEditor& e) { return releaseClippingMask(e); }, "clipping"},
        {"combine", {"b", "e"}, {}, [](PageEditor& e) { return combineSelected(e, "exclude"); }, "boolean"},
        {"forward", {"b"}, {}, [](PageEditor& e) { return bringForward(e); }, "layerOrder"},
        {"backward", {"b"}, {}, [](PageEditor& e) { return sendBackward(e); }, "layerOrder"},
        {"to front", {"base"}, {}, [](PageEditor& e) { return bringToFront(e); }, "bringToFront"},
        {"to back", {"e"}, {}, [](PageEditor& e) { return sendToBack(e); }, "sendToBack"},
        {"drop", {}, {}, [](PageEditor& e) { return reorderNodeTo(e, {"b"}, 6); }, "layerOrder"},
        {"out of group", {}, {}, [](PageEditor& e) { return moveNodeToRoot(e, {"m1"}, 0); }, "moveOutOfGroup"},
        {"group to index", {}, {}, [](PageEditor& e) { return reorderGroupTo(e, "g", 0); }, "layerOrder"},
        {"remove", {}, {}, [](PageEditor& e) { return removeIds(e, {"m1", "m2"}); }, "delete"},
        {"delete selected", {"a"}, {}, [](PageEditor& e) { return deleteSelected(e); }, "delete"},
        {"duplicate", {"g"}, std::string("g"),
         [&memory](PageEditor& e) { return duplicateSelected(e, memory); }, "clipboard"},
    };
    for (const EditorCase& c : cases) {
        // A fresh editor and page for each case, so no entry, selection or moved node carries over
        // to the next one.
        PageEditor editor(std::make_shared<const PageDocument>(scene()));
        editor.setSelection(c.selected, c.group);
        // Keeping the document pointer lets the undo check ask for the same object again, not just
        // for an equal copy.
        DocumentPtr original = editor.doc();
        Selection before = editor.selection();
        size_t entries = editor.getHistoryEntries().size();

        auto made = c.run(editor);
        // The result has two layers: an error means the edit was refused, and a false value means
        // it was allowed but changed nothing. Both are asserted first, since the checks below only
        // make sense after a real change.
        ASSERT_TRUE(made.ok()) << c.name << ": " << made.error();
        ASSERT_TRUE(*made) << c.name;
        // Exactly one more entry, however many nodes were touched. Grouping b and e adds a node
        // and gives two others a new parent, yet one undo has to take all of it back.
        ASSERT_EQ(editor.getHistoryEntries().size(), entries + 1) << c.name;
        EXPECT_EQ(editor.getHistoryEntries().back().name, historyEntryName(c.entry)) << c.name;
        DocumentPtr edited = editor.doc();
        Selection after = editor.selection();
        EXPECT_NE(edited, original) << c.name;
        // Checked on the edited page, so an edit that leaves a parent or clip link pointing above
        // its node, or repeats an id, fails here by case name or node id.
        expectConsistent(*edited);

        ASSERT_TRUE(editor.undo()) << c.name;
        EXPECT_EQ(editor.doc(), original) << c.name;
        EXPECT_EQ(editor.selection().ids, before.ids) << c.name;
        EXPECT_EQ(editor.selection().groupId, before.groupId) << c.name;
        ASSERT_TRUE(editor.redo()) << c.name;
        EXPECT_EQ(editor.doc(), edited) << c.name;
        EXPECT_EQ(editor.selection().ids, after.ids) << c.name;
    }
}

// The counterpart of the test above: a refusal returns a code, an edit with nothing to do returns
// false, and both leave the document pointer and the history length as they were.
TEST(EditEditor, RefusedAndEmptyEditsMakeNoEntry) {
    struct Case {
        const char* name;
        std::vector<std::string> selected;
        std::function<Result<bool>(PageEditor&)> run;
        const char* code; // null: allowed but nothing changes
    };
    // In the forward case m2 is already the last member of g. The next node in the list, b,
    // belongs to the top level, so there is no sibling to step over and the result is false. In
    // the release case b neither clips to a node nor serves as a clip base.
    const Case cases[] = {
        {"group into own member", {}, [](PageEditor& e) { return moveIntoGroup(e, {"g"}, "g"); }, kParentCycle},
        {"delete locked", {}, [](PageEditor& e) { return removeIds(e, {"l"}); }, kNodeLocked},
        {"front of locked", {}, [](PageEditor& e) { return moveToFront(e, {"l"}); }, kNodeLocked},
        {"group one", {"b"}, [](PageEditor& e) { return groupSelection(e); }, kTooFewNodes},
        {"clip locked", {}, [](PageEditor& e) { return clipNodeInto(e, "l", "b"); }, kNodeLocked},
        {"combine text-free nothing", {}, [](PageEditor& e) { return combineSelected(e, "union"); }, kNoSelection},
        {"forward at the front of its level", {}, [](PageEditor& e) { return reorderNodes(e, {"m2"}, +1); }, nullptr},
        {"release with no mask selected", {"b"}, [](PageEditor& e) { return releaseClippingMask(e); }, nullptr},
    };
    for (const Case& c : cases) {
        PageEditor editor(std::make_shared<const PageDocument>(scene()));
        editor.setSelection(c.selected);
        DocumentPtr original = editor.doc();
        size_t entries = editor.getHistoryEntries().size();
        auto out = c.run(editor);
        if (c.code) {
            ASSERT_FALSE(out.ok()) << c.name;
            EXPECT_EQ(out.error(), c.code) << c.name;
        } else {
            ASSERT_TRUE(out.ok()) << c.name << ": " << out.error();
            EXPECT_FALSE(*out) << c.name;
        }
        // Pointer equality again: even an equal but newly built document would fail here.
        EXPECT_EQ(editor.doc(), original) << c.name;
        EXPECT_EQ(editor.getHistoryEntries().size(), entries) << c.name;
    }
}

// With these options the copy appears on the page, but the history and the memory stay as they
// were.
TEST(EditEditor, DuplicateWithoutCommitLeavesNoEntryAndNoMemory) {
    PageEditor editor(std::make_shared<const PageDocument>(scene()));
    editor.setSelection({"b"});
    DuplicateMemory memory;
    size_t entries = editor.getHistoryEntries().size();
    auto out = duplicateSelected(editor, memory, {false, true});
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(editor.getHistoryEntries().size(), entries);
    // The page grows from nine nodes to ten while the entry count above stays the same, so here a
    // changed document does not imply a history entry.
    EXPECT_EQ(editor.doc()->nodes.size(), scene().nodes.size() + 1);
    EXPECT_TRUE(memory.copies.empty());
}
