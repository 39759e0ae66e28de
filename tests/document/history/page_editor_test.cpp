/*
 * Drives the page editor together with its history. Edits replace the current document, and
 * committed ones leave a snapshot that undo, redo and jumps bring back as the very same object.
 * The tests cover the ways in which many edits become one entry (gestures, timed coalescing,
 * batches), then entry names, the document filter, the selection, the applied mark and sessions.
 * Comparing doc() with an earlier pointer is a check of identity, which is stricter than equal
 * content.
 */
#include "document/history/page_editor.h"

#include "history_fixture.h"

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::doc;
using namespace zuv::doc::history;
using namespace zuv::doc::testing;

namespace {

// The id must exist on the current page, as the node found is dereferenced straight away.
double xOf(const PageEditor& e, const std::string& id) {
    return e.doc()->find(id)->x();
}

} // namespace

TEST(HistoryPageEditor, UpdateUndoRedoRestoreDocumentAndSelectionExactly) {
    DocumentPtr original = threeRects();
    PageEditor editor(original);
    editor.setSelection({"a", "b"});
    ASSERT_TRUE(editor.updateNode("a", {{"x", 5}}, {true, "editor.history.entry.layer"}).value());
    DocumentPtr edited = editor.doc();
    EXPECT_EQ(xOf(editor, "a"), 5);
    // Unchanged nodes are shared between the two versions.
    EXPECT_EQ(edited->nodes[1], original->nodes[1]);
    EXPECT_EQ(edited->nodes[2], original->nodes[2]);
    // A selection change adds no entry but is stored with the current one. The pair a and b was
    // stored with the opening entry and c now goes with the edit, so undo and redo below each
    // bring back their own selection.
    editor.setSelection({"c"});

    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(editor.doc(), original);
    EXPECT_EQ(editor.selection().ids, (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(editor.redo());
    EXPECT_EQ(editor.doc(), edited);
    EXPECT_EQ(editor.selection().ids, (std::vector<std::string>{"c"}));
    EXPECT_FALSE(editor.redo());
    EXPECT_EQ(editor.getHistoryEntries().back().name, "editor.history.entry.layer");
}

TEST(HistoryPageEditor, ADragOfTwoHundredMovesIsOneTransformEntry) {
    DocumentPtr original = threeRects();
    PageEditor editor(original);
    editor.setSelection({"a"});
    ASSERT_TRUE(editor.beginGesture("move", {"editor.pointer.transform", ""}).value());
    for (int i = 1; i <= 200; ++i) {
        bool preview = i % 2 == 0; // live previews and uncommitted moves alike
        // Odd steps ask for a commit and even ones do not, and while the gesture is open neither
        // adds an entry. Step 200 is an uncommitted one, yet its position is what the gesture's
        // single entry holds.
        ASSERT_TRUE(editor.updateNodes({{"a", {{"x", i}}}}, {!preview, {}}).ok());
    }
    EXPECT_EQ(editor.getHistoryEntries().size(), 1u);
    ASSERT_TRUE(editor.commitGesture("move").value());
    auto entries = editor.getHistoryEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(historyLabelText(entries[1].name), "Transform");
    EXPECT_EQ(xOf(editor, "a"), 200);
    ASSERT_TRUE(editor.undo());
    // One undo steps over the whole drag, back to the object from before the first move.
    EXPECT_EQ(editor.doc(), original);
}

TEST(HistoryPageEditor, GestureEndings) {
    struct Case {
        const char* what;
        bool move, escape;
        size_t entries;
        bool backToOriginal;
    };
    const std::vector<Case> cases = {
        {"no change, commit", false, false, 1, true},
        {"moved, commit", true, false, 2, false},
        {"moved, Escape", true, true, 1, true},
        {"no change, Escape", false, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentPtr original = threeRects();
        PageEditor editor(original);
        editor.setSelection({"b"});
        ASSERT_TRUE(editor.beginGesture("g", {"editor.layer.move", ""}).value());
        if (c.move) {
            ASSERT_TRUE(editor.updateNode("b", {{"y", 40}}, {false, {}}).value());
            // Moves the selection off b so that Escape has something to restore: cancelGesture has
            // to bring back the selection from the start of the gesture along with the page.
            editor.setSelection({"a"});
        }
        // For a commit just ok() is asserted, because whether an entry was made differs between
        // the cases and is checked by the count below.
        if (c.escape)
            EXPECT_TRUE(editor.cancelGesture("g"));
        else
            ASSERT_TRUE(editor.commitGesture("g").ok());
        EXPECT_EQ(editor.getHistoryEntries().size(), c.entries);
        EXPECT_EQ(editor.doc() == original, c.backToOriginal);
        if (c.escape) {
            EXPECT_EQ(editor.selection().ids, (std::vector<std::string>{"b"}));
        }
        EXPECT_EQ(editor.history().getPendingGesture(), nullptr);
    }
}

TEST(HistoryPageEditor, RapidEditsOfOneNodeCoalesce) {
    ManualClock clock;
    DocumentPtr original = threeRects();
    PageEditor editor(original, clock.fn());
    for (const char* colour : {"#ff0000", "#00ff00", "#0000ff"}) {
        ASSERT_TRUE(editor.updateNodeCoalesced("a", {{"fill", colour}}).value());
        clock.advance(100);
        // Only 100 ms have passed since the latest edit, short of the 250 ms wait, so nothing is
        // committed yet.
        EXPECT_FALSE(editor.tick());
    }
    EXPECT_EQ(editor.getHistoryEntries().size(), 1u);
    // Each edit restarts the wait. They came at 1000, 1100 and 1200, so the deadline is 1200 + 250
    // = 1450.
    EXPECT_EQ(*editor.coalesceDeadline(), 1000 + 200 + 250);
    // The loop left the clock at 1300, and 150 more lands exactly on 1450: reaching the deadline
    // is enough, passing it is not needed.
    clock.advance(150);
    EXPECT_TRUE(editor.tick());
    EXPECT_FALSE(editor.coalesceDeadline());
    auto entries = editor.getHistoryEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, kToolUpdateEntry);
    // The entry holds the last of the three colours, and the single undo below takes back all
    // three edits.
    EXPECT_EQ(editor.doc()->find("a")->string("fill"), "#0000ff");
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(editor.doc(), original);
}

TEST(HistoryPageEditor, AnEditOfAnotherNodeCommitsThePendingCoalescedEditFirst) {
    struct Case {
        const char* what;
        std::function<void(PageEditor&)> interrupt;
        size_t entriesAfter;
    };
    // Each count includes the opening entry and the one for node a. Only the plain update adds a
    // third; the coalesced edit of b is itself still waiting. The commit finds nothing left to
    // record, so its name is not used, and undo first stores the pending edit and then steps back
    // from it, leaving it there for redo.
    const std::vector<Case> cases = {
        {"coalesced edit of another node",
         [](PageEditor& e) { e.updateNodeCoalesced("b", {{"fill", "#111111"}}); }, 2},
        {"plain update", [](PageEditor& e) { e.updateNode("b", {{"x", 99}}); }, 3},
        {"selection change", [](PageEditor& e) { e.setSelection({"c"}); }, 2},
        {"commit", [](PageEditor& e) { e.commit("editor.history.entry.fill"); }, 2},
        {"undo", [](PageEditor& e) { e.undo(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualClock clock;
        // The clock is never advanced, so it is the interruption and not the deadline that commits
        // the waiting edit.
        PageEditor editor(threeRects(), clock.fn());
        ASSERT_TRUE(editor.updateNodeCoalesced("a", {{"fill", "#ff0000"}}).value());
        c.interrupt(editor);
        auto entries = editor.getHistoryEntries();
        ASSERT_EQ(entries.size(), c.entriesAfter);
        EXPECT_EQ(entries[1].name, kToolUpdateEntry);
        // The first node's entry holds its edit and nothing of the interruption.
        EXPECT_EQ(editor.history().getSnapshots()[1].doc->find("a")->string("fill"), "#ff0000");
        // Node b still has its starting x of 20 in this entry; the plain update to 99 belongs to
        // the entry after it.
        EXPECT_EQ(editor.history().getSnapshots()[1].doc->find("b")->x(), 20);
    }
}

TEST(HistoryPageEditor, SettingTheSameDocumentMakesNoEntry) {
    DocumentPtr doc = threeRects();
    PageEditor editor(doc);
    EXPECT_FALSE(editor.setDoc(doc).value());
    // A patch that rewrites values with themselves changes nothing.
    EXPECT_FALSE(editor.updateNode("a", {{"x", 0}, {"y", 0}}).value());
    EXPECT_EQ(editor.doc(), doc);
    EXPECT_EQ(editor.getHistoryEntries().size(), 1u);
    EXPECT_TRUE(editor.updateNode("a", {{"x", 1}}).value());
    EXPECT_EQ(editor.getHistoryEntries().size(), 2u);
    // An unknown id and a value of the wrong type are both errors, and neither leaves an entry
    // behind.
    EXPECT_EQ(editor.updateNode("missing", {{"x", 1}}).error(), kNodeNotFound);
    EXPECT_EQ(editor.updateNode("a", {{"x", "left"}}).error(), kNodePatchInvalid);
    EXPECT_EQ(editor.getHistoryEntries().size(), 2u);
}

TEST(HistoryPageEditor, EntryNamesComeFromActionsThenTheTool) {
    PageEditor editor(threeRects());
    // With no name and no action running, the entry takes the tool's label: rect gives shape.
    editor.setTool("rect");
    editor.updateNode("a", {{"x", 1}});
    editor.runAction("editor.layer.delete", [&]() -> Result<bool> {
        return editor.runAction("editor.layer.settings",
                                [&]() -> Result<bool> { return editor.updateNode("a", {{"x", 2}}); });
    });
    // This tool has no label, so the next unnamed edit ends up with the general action name.
    editor.setTool("hand");
    editor.updateNode("a", {{"x", 3}});
    // A name given with the edit comes before both the action and the tool.
    editor.updateNode("a", {{"x", 4}}, {true, "AI: Build layout"});
    auto e = editor.getHistoryEntries();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[1].name, "editor.history.entry.shape");
    EXPECT_EQ(e[2].name, "editor.history.entry.delete"); // the outermost labelled action
    EXPECT_EQ(e[3].name, "editor.history.entry.action");
    EXPECT_EQ(e[4].name, "AI: Build layout");
    // A missing function is reported as an error that names the action, in place of calling an
    // empty std::function.
    EXPECT_EQ(editor.runAction("editor.layer.add", nullptr).error(),
              "Undo action editor.layer.add requires an editor reducer");
}

TEST(HistoryPageEditor, BatchesCommitOnce) {
    DocumentPtr original = threeRects();
    PageEditor editor(original);
    editor.history().beginBatch();
    // The page changes at each step, y going from 1 to 5, while the open batch keeps these edits
    // out of the history.
    for (int i = 0; i < 5; ++i) editor.updateNode("c", {{"y", i + 1}});
    editor.history().endBatch();
    // Records the five moves as one entry; without it the history would know nothing of them. It
    // follows endBatch because the store ignores pushes while a batch is open.
    ASSERT_TRUE(editor.commit("AI: Build layout").value());
    ASSERT_EQ(editor.getHistoryEntries().size(), 2u);
    EXPECT_EQ(editor.doc()->find("c")->y(), 5);
    editor.undo();
    EXPECT_EQ(editor.doc(), original);
}

TEST(HistoryPageEditor, AFailingFilterLeavesDocumentAndHistoryAlone) {
    DocumentPtr original = threeRects();
    PageEditor editor(original);
    bool fail = false;
    // The filter can refuse a document by returning an error. It reads fail by reference, so the
    // test can switch it between calls.
    editor.setDocumentFilter([&](const DocumentPtr& d) -> Result<DocumentPtr> {
        if (fail) return Error{"auto-layout-cycle:g"};
        return d;
    });
    editor.setSelection({"a"});
    fail = true;
    // The refused edit is dropped as a whole: the editor keeps its previous document object and
    // passes the filter's error on.
    EXPECT_EQ(editor.updateNode("a", {{"x", 7}}).error(), "auto-layout-cycle:g");
    EXPECT_EQ(editor.doc(), original);

    // A gesture whose final layout fails rolls back and leaves no entry.
    fail = false;
    ASSERT_TRUE(editor.beginGesture("drag", {"editor.pointer.transform", ""}).value());
    ASSERT_TRUE(editor.updateNode("a", {{"x", 30}}, {false, {}}).value());
    // Switched on only now, so the page already holds x = 30 and it is the commit that meets the
    // error and has to take the move back.
    fail = true;
    EXPECT_EQ(editor.commitGesture("drag").error(), "auto-layout-cycle:g");
    EXPECT_EQ(editor.doc(), original);
    // The gesture is closed even though its commit failed. Left pending, it would make the store
    // refuse a gesture with another key.
    EXPECT_EQ(editor.history().getPendingGesture(), nullptr);
    EXPECT_EQ(editor.getHistoryEntries().size(), 1u);
    EXPECT_FALSE(editor.canUndo());
}

TEST(HistoryPageEditor, VanishedIdsLeaveTheSelectionWithoutAnEntry) {
    PageEditor editor(threeRects());
    editor.setSelection({"a", "b"}, "a");
    // The current document is shared with the history and must not change, so the edit is made on
    // a copy whose node pointers are still shared.
    PageDocument next = *editor.doc();
    next.nodes.erase(next.nodes.begin()); // delete "a"
    ASSERT_TRUE(editor.setDoc(std::move(next), {true, "editor.history.entry.delete"}).value());
    EXPECT_EQ(editor.selection().ids, (std::vector<std::string>{"b"}));
    // The group id was a as well, so it is cleared together with the selected id.
    EXPECT_FALSE(editor.selection().groupId);
    EXPECT_EQ(editor.getHistoryEntries().size(), 2u);
    // The opening entry kept the selection from before the deletion, and going back to it restores
    // both ids along with the node.
    editor.undo();
    EXPECT_EQ(editor.selection().ids, (std::vector<std::string>{"a", "b"}));
}

TEST(HistoryPageEditor, PreviewsSkipTheFilterAndAddNoEntry) {
    PageEditor editor(threeRects());
    int filtered = 0;
    editor.setDocumentFilter([&](const DocumentPtr& d) -> Result<DocumentPtr> {
        ++filtered;
        return d;
    });
    PageDocument next = *editor.doc();
    next.nodes[0] = next.nodes[0]->with({{"x", 3}});
    // The third option marks a preview and outweighs the first: a commit is asked for, yet no
    // entry appears. The page itself does change, so true comes back.
    ASSERT_TRUE(editor.setDoc(std::move(next), {true, {}, true}).value());
    EXPECT_EQ(filtered, 0);
    EXPECT_EQ(editor.getHistoryEntries().size(), 1u);
    EXPECT_EQ(xOf(editor, "a"), 3);
}

TEST(HistoryPageEditor, DirtyStateFollowsTheAppliedDocument) {
    PageEditor editor(threeRects());
    EXPECT_FALSE(editor.isDirty());
    editor.updateNode("a", {{"x", 1}});
    EXPECT_TRUE(editor.isDirty());
    editor.markApplied();
    EXPECT_FALSE(editor.isDirty());
    // Dirty is judged against the document marked as applied and is not a flag raised by edits.
    // Stepping back from that document makes the editor dirty, and stepping forward to it clears
    // the state again.
    editor.undo();
    EXPECT_TRUE(editor.isDirty());
    editor.redo();
    EXPECT_FALSE(editor.isDirty());
    // A new object with equal records is not a change.
    PageDocument copy = *editor.doc();
    copy.nodes[0] = Node::make(copy.nodes[0]->json());
    // The first option is false, so the equal copy goes in without being committed.
    editor.setDoc(std::move(copy), {false, {}, false});
    EXPECT_FALSE(editor.isDirty());
}

TEST(HistoryPageEditor, SessionsAndRetainedDocuments) {
    DocumentPtr original = threeRects();
    PageEditor editor(original);
    editor.updateNode("a", {{"x", 1}});
    editor.updateNode("a", {{"x", 2}});
    editor.setSelection({"a"});
    DocumentSession saved = editor.captureDocumentSession();
    // The history holds three documents, the opening one and the two edits. The current page is
    // the newest of these and is listed once, at the front.
    EXPECT_EQ(editor.getAssetRetentionNodes().size(), 3u);
    EXPECT_EQ(editor.getAssetRetentionNodes().front(), editor.doc());

    // Opening a document replaces the whole history with a single open entry, so what follows must
    // come from the saved session.
    editor.open(threeRects());
    EXPECT_EQ(editor.getHistoryEntries().size(), 1u);
    EXPECT_EQ(editor.getHistoryEntries()[0].name, kOpenEntry);
    editor.restoreDocumentSession(saved);
    EXPECT_EQ(editor.getHistoryEntries().size(), 3u);
    EXPECT_EQ(xOf(editor, "a"), 2);
    EXPECT_EQ(editor.selection().ids, (std::vector<std::string>{"a"}));
    editor.jumpToHistory(0);
    // The session kept the document objects themselves, so even the opening page is the same
    // object after the round trip.
    EXPECT_EQ(editor.doc(), original);
}

// A patch is merged with the update rules: a direct paint breaks its variable binding, a
// node made a pen path loses the shape-only fields, and the removal marker removes a key.
TEST(PageEditorPatch, UpdateRulesFollowTheMerge) {
    auto doc = pageWith({Node::make({{"id", "s"}, {"kind", "rect"}, {"x", 0}, {"y", 0}, {"width", 10},
                                     {"height", 10}, {"fill", "#ff0000"}, {"fillVariableId", "v1"},
                                     {"stroke", "#000000"}, {"strokeVariableId", "v2"},
                                     {"cornerRadius", 4}, {"sides", 5}, {"name", "star"}})});
    PageEditor editor(doc);
    ASSERT_TRUE(editor.updateNode("s", {{"fill", "#00ff00"}}).value());
    // Points into the version current at this moment. An update makes a new version instead of
    // altering this node, so the node is looked up again after each one.
    const Node* s = editor.doc()->find("s");
    // The broken binding stays as a key holding null, so get still finds it; it is not removed
    // like the shape fields further down.
    EXPECT_TRUE(s->get("fillVariableId")->is_null());
    EXPECT_EQ(*s->get("strokeVariableId"), "v2"); // not mentioned: kept
    // Naming the binding in the same patch as the paint keeps it: the given v3 wins over the rule
    // that would clear it.
    ASSERT_TRUE(editor.updateNode("s", {{"stroke", "#111111"}, {"strokeVariableId", "v3"}}).value());
    EXPECT_EQ(*editor.doc()->find("s")->get("strokeVariableId"), "v3"); // named: as given
    ASSERT_TRUE(editor.updateNode("s", {{"pen", true}, {"kind", "path"}, {"points", Json::array()}}).value());
    s = editor.doc()->find("s");
    EXPECT_FALSE(s->has("cornerRadius"));
    EXPECT_FALSE(s->has("sides"));
    EXPECT_EQ(s->kind(), NodeKind::Path);
    ASSERT_TRUE(editor.updateNode("s", {{"name", kRemoveKey}}).value());
    EXPECT_FALSE(editor.doc()->find("s")->has("name"));
    // Each was one entry, and undo walks them back exactly.
    for (int i = 0; i < 4; ++i) editor.undo();
    // The whole node is compared, so the cleared binding and the removed cornerRadius, sides and
    // name all have to be back after the four undos.
    EXPECT_EQ(editor.doc()->find("s")->json(), doc->find("s")->json());
}
