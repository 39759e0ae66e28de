/*
 * Exercises the undo store on its own, without an editor. Snapshots go in through reset and push,
 * and undo, redo and jumpTo hand back the one that becomes current. A push lands right after the
 * current entry, unless muting, an open batch or an unchanged snapshot makes the store ignore it.
 * Most checks read the entry list or compare document pointers, since the store treats a new
 * document object as a change even when its content is equal.
 */
#include "document/history/history_store.h"

#include "history_fixture.h"

#include <gtest/gtest.h>

using namespace zuv::doc;
using namespace zuv::doc::history;
using namespace zuv::doc::testing;

namespace {

// Leaves the pixel selection null and the group unset, so two of these differ by document object
// or by ids.
Snapshot snap(DocumentPtr doc, std::vector<std::string> ids = {}) {
    return {std::move(doc), nullptr, std::move(ids), std::nullopt};
}

// Each push gets a fresh document object, so no two snapshots are equal.
DocumentPtr freshDoc(int i) {
    return pageWith({rectNode("n", i, 0)});
}

} // namespace

TEST(HistoryStore, ResetMakesOneOpenEntry) {
    ManualClock clock;
    HistoryStore h(clock.fn());
    h.reset(snap(freshDoc(0)));
    auto entries = h.getEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "editor.history.entry.open");
    // The id joins the clock's 1000 with a running number that starts at 0 for the open entry.
    EXPECT_EQ(entries[0].id, "h_1000_0");
    EXPECT_TRUE(entries[0].active);
    EXPECT_FALSE(h.canUndo());
    EXPECT_FALSE(h.canRedo());
}

TEST(HistoryStore, PushesThatAddNothingAreIgnored) {
    DocumentPtr doc = freshDoc(0);
    auto withPixels = [&](std::string ref, std::string mode, bool inverted) {
        Snapshot s = snap(doc, {"n"});
        s.pixelSelection = std::make_shared<PixelSelection>(PixelSelection{ref, mode, inverted});
        return s;
    };
    struct Case {
        const char* what;
        Snapshot first, second;
        bool added;
    };
    // Documents are compared by object and pixel selections by value. Two freshDoc(0) pages hold
    // the same node and still count as different, while two separate PixelSelection objects with
    // the same fields count as equal.
    const std::vector<Case> cases = {
        {"same document and selection", snap(doc, {"n"}), snap(doc, {"n"}), false},
        {"other selection", snap(doc, {"n"}), snap(doc, {}), true},
        {"other document object", snap(doc), snap(freshDoc(0)), true},
        {"equal pixel selections", withPixels("contours-1", "add", false),
         withPixels("contours-1", "add", false), false},
        {"inverted pixel selection", withPixels("contours-1", "add", false),
         withPixels("contours-1", "add", true), true},
        {"other contours", withPixels("contours-1", "add", false),
         withPixels("contours-2", "add", false), true},
        {"pixel selection dropped", withPixels("contours-1", "add", false), snap(doc, {"n"}),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second snapshot is measured against the current entry, so each case needs a store
        // whose current entry is its first snapshot.
        HistoryStore h;
        h.reset(c.first);
        auto pushed = h.push(c.second, "editor.history.entry.fill");
        ASSERT_TRUE(pushed.ok()) << pushed.error();
        EXPECT_EQ(pushed.value(), c.added);
        EXPECT_EQ(h.getEntries().size(), c.added ? 2u : 1u);
    }
}

TEST(HistoryStore, PushAfterUndoDropsTheRedoBranch) {
    HistoryStore h;
    h.reset(snap(freshDoc(0)));
    std::vector<DocumentPtr> docs;
    for (int i = 1; i <= 3; ++i) {
        docs.push_back(freshDoc(i));
        ASSERT_TRUE(h.push(snap(docs.back()), "editor.history.entry.shape").value());
    }
    // Three pushes left the index at 3; two undos bring it to 1. The open entry holds index 0, so
    // index 1 is docs[0].
    ASSERT_TRUE(h.undo());
    auto back = h.undo();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->doc, docs[0]);
    auto entries = h.getEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[1].active);
    EXPECT_TRUE(entries[2].future && entries[3].future);

    DocumentPtr branch = freshDoc(9);
    // Pushing from index 1 removes the entries at 2 and 3 and puts the new one at 2, which leaves
    // three.
    ASSERT_TRUE(h.push(snap(branch), "editor.history.entry.fill").value());
    entries = h.getEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].name, "editor.history.entry.fill");
    EXPECT_FALSE(h.canRedo());
    EXPECT_EQ(h.undo()->doc, docs[0]);
    EXPECT_EQ(h.redo()->doc, branch);
}

TEST(HistoryStore, TheFiftyFirstPushDropsTheOpenEntry) {
    ManualClock clock;
    HistoryStore h(clock.fn());
    h.reset(snap(freshDoc(0)));
    // Together with the open entry these 49 pushes fill the store to its limit of 50.
    for (int i = 1; i <= 49; ++i) ASSERT_TRUE(h.push(snap(freshDoc(i))).value());
    EXPECT_EQ(h.getEntries().size(), 50u);
    EXPECT_EQ(h.getEntries().front().name, kOpenEntry);
    ASSERT_TRUE(h.push(snap(freshDoc(50))).value());
    auto entries = h.getEntries();
    ASSERT_EQ(entries.size(), 50u);
    EXPECT_NE(entries.front().name, kOpenEntry);
    EXPECT_EQ(entries.front().id, "h_1000_1"); // the first push after the open entry
    // Dropping the front entry moves the others down by one, so the newest stays in the last slot.
    EXPECT_EQ(h.getCurrentIndex(), 49);
}

TEST(HistoryStore, MutingAndBatchingIgnorePushes) {
    HistoryStore h;
    h.reset(snap(freshDoc(0)));
    // An ignored push is a success holding false, not an error. The mute is over once the call
    // returns.
    h.mute([&] { EXPECT_FALSE(h.push(snap(freshDoc(1))).value()); });
    EXPECT_FALSE(h.isMuted());
    h.beginBatch();
    h.beginBatch();
    EXPECT_FALSE(h.push(snap(freshDoc(2))).value());
    // Takes the depth from 2 to 1, so the next push is still ignored.
    h.endBatch();
    EXPECT_FALSE(h.push(snap(freshDoc(3))).value());
    h.endBatch();
    h.endBatch(); // an extra end does not go negative
    // At -1 the next beginBatch would only bring the depth to 0, the value at which pushes count.
    EXPECT_EQ(h.batchDepth(), 0);
    EXPECT_TRUE(h.push(snap(freshDoc(4)), "AI: Build layout").value());
    ASSERT_EQ(h.getEntries().size(), 2u);
    EXPECT_EQ(h.getEntries()[1].name, "AI: Build layout");
}

TEST(HistoryStore, NamesFallBackToTheResolverThenAction) {
    HistoryStore h;
    h.reset(snap(freshDoc(0)));
    // With neither a name nor a resolver the entry is called action. Names are settled at push
    // time: the resolver set next does not rename this one.
    h.push(snap(freshDoc(1)));
    h.setDefaultNameResolver([] { return std::string("editor.history.entry.pen"); });
    h.push(snap(freshDoc(2)));
    h.push(snap(freshDoc(3)), "editor.history.entry.text");
    auto e = h.getEntries();
    EXPECT_EQ(e[1].name, "editor.history.entry.action");
    EXPECT_EQ(e[2].name, "editor.history.entry.pen");
    EXPECT_EQ(e[3].name, "editor.history.entry.text");
}

TEST(HistoryStore, GestureKeysAndErrors) {
    HistoryStore h;
    h.reset(snap(freshDoc(0)));
    EXPECT_EQ(h.beginGesture("", {}).error(), kGestureKeyRequired);
    EXPECT_TRUE(h.beginGesture("drag", {"editor.pointer.transform", ""}).value());
    // Starting the same key again is a harmless false, while a different key during an open
    // gesture is an error.
    EXPECT_FALSE(h.beginGesture("drag", {}).value());
    EXPECT_EQ(h.beginGesture("other", {}).error(), kGestureAlreadyActive);
    ASSERT_NE(h.getPendingGesture(), nullptr);
    EXPECT_EQ(h.getPendingGesture()->key, "drag");
    EXPECT_FALSE(h.commitGesture("other", snap(freshDoc(1))).value());

    // Unchanged: no entry.
    EXPECT_FALSE(h.commitGesture("drag", snap(freshDoc(1))).value());
    EXPECT_EQ(h.getPendingGesture(), nullptr);
    EXPECT_EQ(h.getEntries().size(), 1u);

    // Changed: one entry named by the action's label.
    ASSERT_TRUE(h.beginGesture("drag", {"editor.pointer.transform", ""}).value());
    h.markGestureChanged("drag");
    EXPECT_TRUE(h.commitGesture("drag", snap(freshDoc(2))).value());
    // The gesture was given no name of its own, so the entry takes the label registered for
    // editor.pointer.transform.
    EXPECT_EQ(h.getEntries().back().name, "editor.history.entry.transform");

    // Cancelled: no entry.
    ASSERT_TRUE(h.beginGesture("crop", {"", "editor.history.entry.crop"}).value());
    h.markGestureChanged("crop");
    // A cancel with the wrong key leaves the gesture pending, which is why the next line can still
    // cancel it.
    EXPECT_FALSE(h.cancelGesture("other"));
    EXPECT_TRUE(h.cancelGesture("crop"));
    EXPECT_EQ(h.getEntries().size(), 2u);
}

TEST(HistoryStore, JumpTagAndSelectionRewrite) {
    HistoryStore h;
    DocumentPtr first = freshDoc(0);
    h.reset(snap(first, {"n"}));
    h.push(snap(freshDoc(1)));
    h.push(snap(freshDoc(2)));
    h.tagLastEntry("duplicate_selected", {{"count", 2}});
    EXPECT_EQ(h.getEntries()[2].commandId, "duplicate_selected");
    EXPECT_EQ(h.getEntries()[2].args["count"], 2);
    EXPECT_FALSE(h.jumpTo(7));
    EXPECT_FALSE(h.jumpTo(2)); // already current
    auto s = h.jumpTo(0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->doc, first);
    // Rewrites the entry that is current after the jump, index 0, in place. A push would have cut
    // the two later entries; here all three stay.
    h.updateCurrentSelection({"x", "y"}, "g");
    EXPECT_EQ(h.getEntries().size(), 3u);
    EXPECT_EQ(h.getSnapshots()[0].selectedIds, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(h.getSnapshots()[0].selectedGroupId, "g");
    EXPECT_FALSE(h.undo());
}

TEST(HistoryStore, SessionsRoundTrip) {
    HistoryStore h;
    h.reset(snap(freshDoc(0)));
    h.push(snap(freshDoc(1)));
    h.push(snap(freshDoc(2)));
    h.undo();
    // Taken one step back from the end, so the session has to carry the position and the redo
    // entry as well as the past.
    HistorySession saved = h.captureSession();
    h.reset(snap(freshDoc(5)));
    EXPECT_EQ(h.getEntries().size(), 1u);
    h.restoreSession(saved);
    EXPECT_EQ(h.getCurrentIndex(), 1);
    ASSERT_EQ(h.getEntries().size(), 3u);
    // Restoring brings back the same document objects and not copies of them.
    EXPECT_EQ(h.getSnapshots()[2].doc, saved.entries[2].snapshot.doc);
    EXPECT_TRUE(h.canRedo());
}

TEST(HistoryStore, ValidationRefusesSnapshotsWithoutADocument) {
    HistoryStore h;
    h.reset(snap(freshDoc(0)));
    auto bad = h.push(snap(nullptr));
    ASSERT_FALSE(bad.ok());
    // rfind with position 0 tests for a prefix, since the rest of the message names what is
    // missing.
    EXPECT_EQ(bad.error().rfind(kSnapshotContractPrefix, 0), 0u) << bad.error();
    EXPECT_EQ(h.getEntries().size(), 1u);
    h.setValidation(false);
    // With validation off a null document is accepted and counts as a change from the current one.
    EXPECT_TRUE(h.push(snap(nullptr)).value());
}
