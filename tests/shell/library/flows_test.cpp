/*
 * Runs whole user flows of the project library against real files and a real profile store: save,
 * open, export, recover, close and cover loading. The flows report through callbacks, which
 * waitFor turns into a returned FlowResult, and file dialogs are answered from a value set
 * beforehand. Tests then compare the places a project can live: the open store, the target file,
 * the recent files, the draft copies and the crash drafts. Several check that a failed or declined
 * step leaves the earlier state in place.
 */
#include "library_test_support.h"

#include "document/file/build.h"
#include "document/file/container.h"
#include "document/file/open.h"
#include "document/serialise.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace zuv::shell {
namespace {

using namespace testing;

class Flows : public ::testing::Test, public LibraryFixture {
  protected:
    // The dialog answer must be set before the flow starts, because the save asks for its path
    // while it runs.
    FlowResult saveAs(const fs::path& path) {
        dialogs->answer(path.string());
        SaveOptions o;
        o.saveAs = true;
        return waitFor([&](FlowDone d) { library->save(o, d); });
    }
    // Sets no dialog answer, so it suits projects that already have a path; a test with an unsaved
    // project has to give the answer itself.
    FlowResult save(SaveOptions o = {}) {
        return waitFor([&](FlowDone d) { library->save(o, d); });
    }
    FlowResult open(const fs::path& path) {
        return waitFor([&](FlowDone d) { library->openProjectPath(path.string(), d); });
    }
};

TEST_F(Flows, SaveAsWritesAFileThatOpensAgain) {
    ASSERT_TRUE(library->newProject({}));
    addRect("a");
    addRect("b");
    const fs::path target = root() / "out" / "Design.zuv";
    auto r = saveAs(target);
    ASSERT_TRUE(r.success) << r.error;
    EXPECT_EQ(r.fileName, "Design.zuv");
    EXPECT_FALSE(store.active()->isDirty);
    EXPECT_EQ(store.active()->filePath, target.string());
    ASSERT_EQ(dialogs->suggested.size(), 1u);
    EXPECT_EQ(dialogs->suggested[0], "Design 1.zuv");
    ASSERT_TRUE(doc::file::isContainer(readAll(target)));

    std::vector<OpenProgress> steps;
    auto opened = waitFor([&](FlowDone d) {
        library->openProjectPath(target.string(), d,
                                 [&](const OpenProgress& p) { steps.push_back(p); });
    });
    ASSERT_TRUE(opened.success) << opened.error;
    // Opening a path that is already open adds a second document here, so the count goes from 1 to
    // 2.
    EXPECT_EQ(store.documents().size(), 2u);
    EXPECT_EQ(nodeCount(), 2u);
    EXPECT_FALSE(store.documentLoading());
    // Progress must arrive in at least three steps, end with "done" and never move backwards.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps.back().stage, "done");
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_GE(steps[i].fraction, steps[i - 1].fraction);
    // The saved file is in the recent files with a cover; its draft entry became it.
    auto recents = library->recents().list();
    ASSERT_FALSE(recents.empty());
    EXPECT_EQ(recents[0].path, target.string());
    // rfind with position 0 can only match at the start, so a result of 0 means the cover begins
    // with this prefix.
    EXPECT_EQ(recents[0].preview.rfind("data:image/png;base64,", 0), 0u);
    for (const auto& e : recents)
        EXPECT_FALSE(e.isDraft) << e.id;
}

TEST_F(Flows, CancelledDialogChangesNothing) {
    ASSERT_TRUE(library->newProject({}));
    addRect();
    // An empty answer is a dialog closed without a choice. The new project has no path, so even a
    // plain save has to ask.
    dialogs->answer(std::nullopt);
    auto r = save();
    EXPECT_TRUE(r.canceled);
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(store.active()->isDirty);
    EXPECT_TRUE(store.active()->filePath.empty());
    auto o = waitFor([&](FlowDone d) { library->openWithDialog(d); });
    EXPECT_TRUE(o.canceled);
}

TEST_F(Flows, SaveRefusesWhenImagesCannotBeReadAndKeepsTheOldFile) {
    ASSERT_TRUE(library->newProject({}));
    const fs::path target = root() / "img.zuv";
    // The first save gives the project a path, so the later ones need no dialog, and leaves known
    // bytes to compare against.
    ASSERT_TRUE(saveAs(target).success);
    const std::string before = readAll(target);
    const std::string page = store.active()->editingNodeId;
    store.editPage(page, [](doc::history::PageEditor& ed) {
        doc::PageDocument next = *ed.doc();
        // The node refers to an image id that nothing in this test has stored, so the save cannot
        // find its bytes.
        next.nodes.push_back(doc::createImageNode(
            doc::Json{{"imageId", "img-gone"}, {"width", 10}, {"height", 10}}));
        return ed.setDoc(std::move(next));
    });
    auto r = save();
    EXPECT_FALSE(r.success);
    // The message is a fixed prefix followed by the missing id; missingImages carries the same id
    // separately, so callers need not parse the text.
    EXPECT_EQ(r.error, std::string(doc::file::kAssetsUnavailable) + "img-gone");
    EXPECT_EQ(r.missingImages, std::vector<std::string>{"img-gone"});
    EXPECT_EQ(readAll(target), before);
    EXPECT_TRUE(store.active()->isDirty);
    // Once the user agrees, the file is written without the image and says which.
    SaveOptions anyway;
    anyway.allowMissingImages = true;
    auto written = save(anyway);
    ASSERT_TRUE(written.success) << written.error;
    EXPECT_EQ(written.missingImages, std::vector<std::string>{"img-gone"});
    // The old bytes held the project without the image node, so a difference shows that the second
    // save really wrote.
    EXPECT_NE(readAll(target), before);
}

TEST_F(Flows, AFileReplacedOnDiskIsNotOverwrittenSilently) {
    ASSERT_TRUE(library->newProject({}));
    const fs::path target = root() / "shared.zuv";
    ASSERT_TRUE(saveAs(target).success);
    // Plays another program replacing the file between two saves of this project.
    writeAll(target, "someone else's bytes, longer than before ............");
    addRect();
    auto r = save();
    EXPECT_EQ(r.error, kFileChangedOnDisk);
    EXPECT_EQ(readAll(target), "someone else's bytes, longer than before ............");
    SaveOptions force;
    // The permission travels in the options of this one save, so a later save with default options
    // does not carry it.
    force.overwriteChanged = true;
    EXPECT_TRUE(save(force).success);
    EXPECT_TRUE(doc::file::isContainer(readAll(target)));
}

TEST_F(Flows, BadFilesFailTheOpenAndLeaveTheProjectAlone) {
    ASSERT_TRUE(library->newProject({}));
    addRect();
    const auto before = store.documents().size();
    // Each error is compared as a prefix, since a message may add details after it. The truncated
    // case gives its length because the literal contains zero bytes: 8 letters, 4 bytes and a
    // brace make 13, while a plain C string would end after 9.
    const struct {
        const char* name;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"empty.zuv", "", doc::kJsonSyntaxError},
        {"truncated.zuv", std::string("ZUVBIN01\xff\x00\x00\x00{", 13),
         doc::file::kHeaderOutOfRange},
        {"foreign.zuv", "{\"format\":\"other\",\"version\":2}", doc::file::kInvalidProjectFile},
        {"broken.zip", "PK\x03\x04garbage", doc::file::kInvalidSnapshot},
        {"photo.png", "\x89PNG", "bitmap-import-needs-editor"},
    };
    // All rows run against the same open project, so every failure must leave the document count,
    // the single rectangle and the loading flag as they were before the next row starts.
    for (const auto& c : cases) {
        const fs::path p = root() / c.name;
        writeAll(p, c.bytes);
        auto r = open(p);
        EXPECT_FALSE(r.success) << c.name;
        EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << c.name << ": " << r.error;
        EXPECT_EQ(store.documents().size(), before);
        EXPECT_EQ(nodeCount(), 1u);
        EXPECT_FALSE(store.documentLoading());
    }
    auto missing = open(root() / "nowhere.zuv");
    EXPECT_EQ(missing.error.rfind("open-read-failed", 0), 0u) << missing.error;
}

TEST_F(Flows, RecentEntriesWhoseFilesVanishedAreKept) {
    ASSERT_TRUE(library->newProject({}));
    const fs::path target = root() / "gone.zuv";
    ASSERT_TRUE(saveAs(target).success);
    // Only the file goes; the recent entry must outlive it, even after a failed attempt to open
    // it.
    fs::remove(target);
    const std::string id = library->recents().list()[0].id;
    auto r = waitFor([&](FlowDone d) { library->openRecent(id, d); });
    EXPECT_EQ(r.error, kRecentFileMissing);
    EXPECT_TRUE(library->recents().find(id));
}

TEST_F(Flows, NewProjectSurvivesAReloadThroughItsDraftCopy) {
    doc::store::NewProjectOptions options;
    options.label = "Poster";
    ASSERT_TRUE(library->newProject(options));
    // Lets the draft write started by newProject finish, so the later check concerns the edit and
    // not the first, empty copy.
    EXPECT_TRUE(library->unsavedDrafts().wait());
    // One id ties the open document, its recent entry and its draft copy together, and is used
    // below to look up all three.
    const std::string draftId = store.active()->draftId;
    ASSERT_FALSE(draftId.empty());
    addRect("kept");
    // The 50 ms draft timer writes the changed project.
    QTRY_VERIFY_WITH_TIMEOUT(library->draftCopies().load(draftId) &&
                                 library->draftCopies().load(draftId)->bytes.size() > 0 &&
                                 doc::file::openProjectFile(
                                     "x.zuv",
                                     std::make_shared<const std::string>(
                                         library->draftCopies().load(draftId)->bytes.toStdString()),
                                     nullptr)
                                         ->project.pages[0]
                                         .document.nodes.size() == 1,
                             5000);
    auto entry = library->recents().find(draftId);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isDraft);
    EXPECT_EQ(entry->name, "Poster.zuv");

    // Another session of the same profile opens the entry from its draft copy.
    doc::store::ProjectStore other;
    // The second library shares the storage but has its own store, so the rectangle can only reach
    // it through the profile.
    LibraryOptions o;
    o.storage = storage.get();
    o.commands = commands.get();
    ProjectLibrary second(other, o);
    auto r = waitFor([&](FlowDone d) { second.openRecent(draftId, d); });
    ASSERT_TRUE(r.success) << r.error;
    EXPECT_EQ(other.active()->pages[0].doc()->nodes.size(), 1u);
    EXPECT_EQ(other.active()->draftId, draftId);
    // Opened from a draft copy, the project has no file path yet but keeps its draftId.
    EXPECT_TRUE(other.active()->filePath.empty());
}

TEST_F(Flows, CorruptDraftBytesGiveAnErrorAndKeepTheEntry) {
    ASSERT_TRUE(library->newProject({}));
    // The pending draft write must end first, or it could replace the broken bytes stored next.
    library->unsavedDrafts().wait();
    const std::string id = store.active()->draftId;
    // Saving under the same id replaces the good copy. The length 10 is needed because the data
    // ends in a zero byte, where a plain C string would stop short.
    ASSERT_TRUE(library->draftCopies().save(id, QByteArray("ZUVBIN01\x05\x00", 10), "x.zuv", 1));
    const auto before = store.documents().size();
    auto r = waitFor([&](FlowDone d) { library->openRecent(id, d); });
    EXPECT_FALSE(r.success);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(store.documents().size(), before);
    EXPECT_TRUE(library->recents().find(id));
    // Loading a copy only returns its stored bytes, so it still works for content that cannot be
    // opened as a project.
    EXPECT_TRUE(library->draftCopies().load(id));
}

TEST_F(Flows, RecoveryDeletesTheCrashDraftOnlyOnceHeldElsewhere) {
    doc::PageDocument page = doc::createDocument(300, 200).value();
    page.nodes.push_back(doc::createRectNode());
    const std::string text = doc::serialiseDocument(page).value().dump();
    // Stored directly, with no project open, like a draft left behind by an earlier session.
    library->crashDrafts().save({"page-crashed", 50, "Lost.zuv", text});
    auto pending = library->pendingRecovery();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->label, "Lost.zuv");
    auto id = library->restoreRecovery();
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(store.active()->fileName, "Lost.zuv");
    EXPECT_TRUE(store.active()->isDirty);
    EXPECT_EQ(nodeCount(), 1u);
    // By now the project is held as a draft copy, which is what allows the crash draft to go.
    EXPECT_FALSE(library->pendingRecovery());
    auto copy = library->draftCopies().load(store.active()->draftId);
    ASSERT_TRUE(copy);
    // The crash draft was the JSON text of one page; the copy that takes its place is a full
    // project container.
    EXPECT_TRUE(doc::file::isContainer(copy->bytes.toStdString()));
}

TEST_F(Flows, RecoveryKeepsTheCrashDraftWhenTheCopyCannotBeWritten) {
    doc::PageDocument page = doc::createDocument(300, 200).value();
    library->crashDrafts().save(
        {"page-x", 50, "Lost.zuv", doc::serialiseDocument(page).value().dump()});
    // Break the draft copy table so the copy cannot be written.
    storage->withConnection([](sqlite3* db) {
        // SQLite refuses writes to a view without triggers, and the view keeps the name taken, so
        // a table cannot simply be created again under it.
        return sqlite3_exec(db, "DROP TABLE unsaved_drafts; CREATE VIEW unsaved_drafts AS SELECT 1",
                            nullptr, nullptr, nullptr);
    });
    auto id = library->restoreRecovery();
    // An error here means the project is not held elsewhere, not that it failed to open: the store
    // does have it, as the node count below shows.
    EXPECT_EQ(id.error(), kRecoveryNotHeld);
    EXPECT_TRUE(library->pendingRecovery()); // still there for the next start
    EXPECT_EQ(nodeCount(), 0u);              // the restored project is open regardless
}

TEST_F(Flows, SnapshotExportWritesAZipThatOpens) {
    ASSERT_TRUE(library->newProject({}));
    addRect();
    const fs::path target = root() / "snap.zip";
    dialogs->answer(target.string());
    auto r = waitFor([&](FlowDone d) { library->exportSnapshot(d); });
    ASSERT_TRUE(r.success) << r.error;
    // The suggested name swaps the project's extension for .zip.
    EXPECT_EQ(dialogs->suggested.back(), "Design 1.zip");
    auto opened = open(target);
    ASSERT_TRUE(opened.success) << opened.error;
    // The name comes from the project inside the archive, so it is "Design 1.zuv" and not derived
    // from snap.zip.
    EXPECT_EQ(opened.fileName, "Design 1.zuv");
    EXPECT_EQ(nodeCount(), 1u);
}

TEST_F(Flows, ClosingADocumentDropsItsCrashDraftsOnlyWhenClosed) {
    ASSERT_TRUE(library->newProject({}));
    addRect("unsaved work");
    // Puts a crash draft in the profile first, so both the declined and the accepted close have
    // something to keep or drop.
    library->autosave().flush();
    ASSERT_TRUE(library->autosave().wait());
    const std::string id = store.activeDocumentId().value();
    // The callback is the user's answer to the close question; false leaves the document open and
    // makes closeDocument return false.
    EXPECT_FALSE(library->closeDocument(id, [] { return false; }));
    EXPECT_TRUE(library->pendingRecovery()); // declined: the work stays recoverable
    EXPECT_TRUE(library->closeDocument(id, [] { return true; }));
    EXPECT_FALSE(library->pendingRecovery());
    // The never-saved project is still in the recent files through its draft copy.
    auto recents = library->recents().list();
    ASSERT_EQ(recents.size(), 1u);
    auto copy = library->draftCopies().load(recents[0].id);
    ASSERT_TRUE(copy);
    auto opened = doc::file::openProjectFile(
        "c.zuv", std::make_shared<const std::string>(copy->bytes.toStdString()), nullptr);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->project.pages[0].document.nodes.size(), 1u);
}

TEST_F(Flows, CoversComeFromDraftsFilesAndTheCache) {
    ASSERT_TRUE(library->newProject({}));
    addRect();
    // Stores the draft copy at once instead of relying on the timer, so the cover has bytes to be
    // drawn from.
    library->unsavedDrafts().writeNow(false);
    ASSERT_TRUE(library->unsavedDrafts().wait());
    const RecentFile draft = *library->recents().find(store.active()->draftId);
    // The outer optional tells "no answer yet" from an answer that is an error, and is reset
    // before each new request.
    std::optional<Result<std::string>> got;
    auto collect = [&](const std::string&, const Result<std::string>& r) { got = r; };
    library->loadCover(draft, collect);
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 5000);
    ASSERT_TRUE(*got) << got->error();
    EXPECT_EQ(got->value().rfind("data:image/png;base64,", 0), 0u);

    const fs::path target = root() / "covered.zuv";
    ASSERT_TRUE(saveAs(target).success);
    RecentFile saved = library->recents().list()[0];
    // Without its ready-made preview, the entry's cover has to be worked out from the saved file.
    saved.preview.clear();
    got.reset();
    library->loadCover(saved, collect);
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 5000);
    ASSERT_TRUE(*got) << got->error();
    // Asked again with the same key, the answer comes from the cache at once.
    got.reset();
    library->loadCover(saved, collect);
    // Checked without running the event loop, so the callback must have run inside loadCover
    // itself.
    EXPECT_TRUE(got.has_value());

    fs::remove(target);
    // updatedAt is part of the cache key; left unchanged, the cached cover would hide that the
    // file is gone.
    saved.updatedAt += 1; // a new key, so no cached answer
    got.reset();
    library->loadCover(saved, collect);
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 5000);
    EXPECT_EQ(got->error(), kRecentFileMissing);
    EXPECT_LE(library->covers().running(), 2);
}

TEST_F(Flows, OtherFormatsAreRefusedByName) {
    ASSERT_TRUE(library->newProject({}));
    // Only the name changes, so the refusal follows from the .svg extension and not from the
    // project's content.
    store.setFileName("Poster.svg");
    auto r = save();
    EXPECT_EQ(r.error, kUnsupportedSaveFormat);
}

} // namespace
} // namespace zuv::shell
