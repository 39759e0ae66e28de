/*
 * Checks how an undo or redo key is shared between a page editor's own history and a stack of
 * project-wide steps. Hand-built contexts and editor states first settle which steps concern what
 * is open and which side a key goes to. A longer run then drives a real editor and stack from one
 * clock, because the two histories are merged by timestamp. The last test uses the stack alone,
 * for a step that fails and for redo being dropped.
 */
#include "document/history/page_editor.h"
#include "document/history/project_undo.h"

#include "history_fixture.h"

#include <gtest/gtest.h>

using namespace zuv::doc;
using namespace zuv::doc::history;
using namespace zuv::doc::testing;

namespace {

// Both callbacks succeed and change nothing, so a test that needs an effect or a failure replaces
// them before pushing the entry.
ProjectUndoEntry step(const char* actionId, std::int64_t at) {
    ProjectUndoEntry e;
    e.actionId = actionId;
    e.timestamp = at;
    e.previousEditingNodeIds = {"page-1"};
    e.artboardNodeId = "page-1";
    e.presentationOwnerId = "deck";
    e.undo = e.redo = [] { return true; };
    return e;
}

TEST(ProjectUndo, OnlyStepsOfWhatIsOpenTakeTheKey) {
    UndoRoutingContext open{{"page-1"}, std::string("deck")};
    UndoRoutingContext elsewhere{{"page-9"}, std::string("other")};
    for (const char* id : {kCreateComponentStep, kMoveArtboardStep, kDeleteArtboardStep,
                           kPresentationEditStep}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(concernsOpenPages(step(id, 0), open));
        EXPECT_FALSE(concernsOpenPages(step(id, 0), elsewhere));
    }
    // The page and the presentation both match here, yet an action id outside the four above is
    // still refused.
    EXPECT_FALSE(concernsOpenPages(step("workflow.other", 0), open));
    // Having page-1 open does not help a presentation edit: with no presentation open the step is
    // not taken.
    EXPECT_FALSE(concernsOpenPages(step(kPresentationEditStep, 0), {{"page-1"}, std::nullopt}));
}

TEST(ProjectUndo, RoutesByTheNewerSide) {
    UndoRoutingContext open{{"page-1"}, std::nullopt};
    ProjectUndoEntry top = step(kCreateComponentStep, 5000);
    struct Case {
        const char* what;
        EditorUndoState editor;
        UndoRoute undo, redo;
    };
    // The step is at 5000. Undo takes the newer side, so an editor entry at 6000 wins and one at
    // 4000 loses. Redo runs the other way and takes the older: an editor redo at 4000 goes before
    // the step, one at 7000 waits. With no redo time, the entry's own time decides both keys.
    const Case cases[] = {
        {"editor cannot act", {false, false, true, 0, std::nullopt}, UndoRoute::Project,
         UndoRoute::Project},
        {"editor's entry newer", {true, false, false, 6000, std::nullopt}, UndoRoute::Editor,
         UndoRoute::Editor},
        {"editor's entry older", {true, false, false, 4000, std::nullopt}, UndoRoute::Project,
         UndoRoute::Project},
        {"same time goes to the project", {true, false, false, 5000, std::nullopt},
         UndoRoute::Project, UndoRoute::Project},
        {"editor's redo older", {true, true, false, 3000, 4000}, UndoRoute::Project,
         UndoRoute::Editor},
        {"editor's redo newer", {true, true, false, 3000, 7000}, UndoRoute::Project,
         UndoRoute::Project},
        {"at first entry with older redo", {false, true, true, 9000, 4000}, UndoRoute::Project,
         UndoRoute::Editor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(routeUndo(&top, c.editor, open), c.undo);
        EXPECT_EQ(routeRedo(&top, c.editor, open), c.redo);
    }
    // With no project step, or one from a page that is not open, the key falls to the editor even
    // though it has nothing to undo.
    EXPECT_EQ(routeUndo(nullptr, {false, false, true, 0, std::nullopt}, open), UndoRoute::Editor);
    EXPECT_EQ(routeUndo(&top, {false, false, true, 0, std::nullopt}, {{"page-2"}, {}}),
              UndoRoute::Editor);
}

// A page step between two page edits: each key undoes the newest step on either side.
TEST(ProjectUndo, KeyboardUndoInterleavesThePageAndTheProject) {
    ManualClock clock;
    PageEditor editor(threeRects(), clock.fn());
    ProjectUndoStack stack;
    int dirtied = 0, pageSteps = 0;
    stack.setOnApplied([&] { ++dirtied; });

    clock.advance(100);
    ASSERT_TRUE(editor.updateNode("a", {{"x", 5}}).value());
    // Counting from the clock's start, a's edit is at 100, this move at 150 and b's edit at 300,
    // so the move falls between the two.
    ProjectUndoEntry move = step(kMoveArtboardStep, *clock.now + 50);
    move.undo = [&] { --pageSteps; return true; };
    move.redo = [&] { ++pageSteps; return true; };
    // Pushing records a step that has already been done and does not run its redo, so the test
    // counts the first run itself.
    ++pageSteps;
    stack.push(move);
    clock.advance(200);
    ASSERT_TRUE(editor.updateNode("b", {{"x", 7}}).value());

    UndoRoutingContext open{{"page-1"}, std::nullopt};
    ASSERT_TRUE(keyboardUndo(&editor, stack, open)); // b's edit
    EXPECT_EQ(editor.doc()->find("b")->x(), 20);
    EXPECT_EQ(pageSteps, 1);
    ASSERT_TRUE(keyboardUndo(&editor, stack, open)); // the page move
    EXPECT_EQ(pageSteps, 0);
    // The hook has fired once after a push, an editor undo and a stack undo.
    EXPECT_EQ(dirtied, 1);
    ASSERT_TRUE(keyboardUndo(&editor, stack, open)); // a's edit
    EXPECT_EQ(editor.doc()->find("a")->x(), 0);
    EXPECT_FALSE(keyboardUndo(&editor, stack, open));

    // Redo replays oldest first, so a's edit at 100 comes back before the move at 150.
    ASSERT_TRUE(keyboardRedo(&editor, stack, open)); // a's edit
    EXPECT_EQ(editor.doc()->find("a")->x(), 5);
    ASSERT_TRUE(keyboardRedo(&editor, stack, open)); // the page move
    EXPECT_EQ(pageSteps, 1);
    ASSERT_TRUE(keyboardRedo(&editor, stack, open)); // b's edit
    EXPECT_EQ(editor.doc()->find("b")->x(), 7);
    EXPECT_EQ(dirtied, 2);
}

TEST(ProjectUndo, AFailedStepStaysWhereItWasAndANewStepDropsRedo) {
    ProjectUndoStack stack;
    ProjectUndoEntry broken = step("workflow.other", 1);
    broken.undo = [] { return false; };
    stack.push(broken);
    // A failed undo leaves the entry on the undo side and gives redo nothing.
    EXPECT_FALSE(stack.undo());
    EXPECT_TRUE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());
    stack.push(step("workflow.other", 2));
    // The new step lies above the broken one, so it is undone first and the failure below does not
    // block it.
    ASSERT_TRUE(stack.undo());
    EXPECT_TRUE(stack.canRedo());
    stack.push(step("workflow.other", 3));
    EXPECT_FALSE(stack.canRedo());
}

} // namespace
