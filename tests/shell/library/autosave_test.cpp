/*
 * Exercises the crash-draft autosave of a project library: an edit marks the saver as needing a
 * save, its timer or an explicit flush writes the draft, and pendingRecovery reads it back.
 * Writing may still run after flush returns, so tests that check a result spin the event loop or
 * call wait first.
 */
#include "library_test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zuv::shell {
namespace {

using namespace testing;

class Autosave : public ::testing::Test, public LibraryFixture {};

TEST_F(Autosave, AnEditBecomesACrashDraftAfterTheDelay) {
    ASSERT_TRUE(library->newProject({}));
    EXPECT_FALSE(library->pendingRecovery()); // a clean new project has nothing to recover
    addRect("first");
    EXPECT_TRUE(library->autosave().needsSave());
    QSignalSpy saved(&library->autosave(), &EditorDraftSaver::saved);
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 5000);
    // The signal carries the number of drafts written: one edited page gives 1, and a flush that
    // finds nothing new still emits, with 0.
    EXPECT_EQ(saved.at(0).at(0).toInt(), 1);
    auto draft = library->pendingRecovery();
    ASSERT_TRUE(draft);
    // Crash drafts are keyed by the edited page's id, not by the id of the whole document.
    EXPECT_EQ(draft->id, store.active()->editingNodeId);
    EXPECT_EQ(draft->label, "Design 1.zuv");
    EXPECT_NE(draft->document.find("first"), std::string::npos);
    EXPECT_FALSE(library->autosave().needsSave());
    EXPECT_GT(library->autosave().lastTimes().worker.count(), 0);
}

TEST_F(Autosave, ChangesDuringAFlushAreSavedByTheNextOne) {
    ASSERT_TRUE(library->newProject({}));
    QSignalSpy saved(&library->autosave(), &EditorDraftSaver::saved);
    addRect("one");
    library->autosave().flush();
    addRect("two"); // while the first flush may still run
    library->autosave().flush();
    // The macro keeps processing events while it polls, so queued results of the first flush can
    // arrive before the blocking wait.
    QTRY_VERIFY_WITH_TIMEOUT(!library->autosave().hasUnsaved(), 5000);
    ASSERT_TRUE(library->autosave().wait());
    auto draft = library->pendingRecovery();
    ASSERT_TRUE(draft);
    EXPECT_NE(draft->document.find("two"), std::string::npos);
}

TEST_F(Autosave, ADocumentWithTheSameStoredTextIsNotWrittenAgain) {
    ASSERT_TRUE(library->newProject({}));
    QSignalSpy saved(&library->autosave(), &EditorDraftSaver::saved);
    addRect("x");
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 5000);
    const std::string page = store.active()->editingNodeId;
    // Replace the document by an equal copy: a new object with the same stored text.
    store.editPage(page, [](doc::history::PageEditor& ed) {
        doc::PageDocument same = *ed.doc();
        same.header["width"] = same.header["width"];
        return ed.setDoc(std::make_shared<const doc::PageDocument>(same),
                         doc::history::SetDocOptions{false, {}, false});
    });
    library->autosave().flush();
    ASSERT_TRUE(library->autosave().wait());
    // The second signal still comes but reports 0 writes, and the saver counts as up to date
    // afterwards.
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 2, 5000);
    EXPECT_EQ(saved.at(1).at(0).toInt(), 0);
    EXPECT_FALSE(library->autosave().needsSave());
}

TEST_F(Autosave, SavingTheProjectRemovesItsCrashDrafts) {
    ASSERT_TRUE(library->newProject({}));
    addRect();
    library->autosave().flush();
    ASSERT_TRUE(library->autosave().wait());
    ASSERT_TRUE(library->pendingRecovery());
    dialogs->answer((root() / "saved.zuv").string());
    SaveOptions o;
    auto r = waitFor([&](FlowDone d) { library->save(o, d); });
    ASSERT_TRUE(r.success) << r.error;
    EXPECT_FALSE(library->pendingRecovery());
}

TEST_F(Autosave, DisposeStopsScheduling) {
    ASSERT_TRUE(library->newProject({}));
    library->autosave().dispose();
    addRect();
    // Absence needs a fixed wait: events run for 150 ms, giving any timer still active a chance to
    // fire.
    QTest::qWait(150);
    EXPECT_FALSE(library->pendingRecovery());
    library->autosave().resume();
    // No edit follows resume, so the rectangle added while disposed must be picked up by resume
    // itself.
    QTRY_VERIFY_WITH_TIMEOUT(library->pendingRecovery().has_value(), 5000);
}

} // namespace
} // namespace zuv::shell
