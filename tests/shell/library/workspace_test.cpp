/*
 * Runs a folder of projects against real files in a temporary directory, together with the
 * resource library that saves into it. Files are addressed by ids, which are paths relative to the
 * projects folder, such as "Work/Poster.zuv". Moving or trashing a file changes its id, so the
 * entry a call returns is what the next call has to use. Stars belong to an id and must move with
 * it. Failures come back as short workspace codes, some of them derived from the operating
 * system's error text, and a replaceable writer produces disk errors that are hard to cause for
 * real.
 */
#include "library_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace zuv::shell {
namespace {

using namespace testing;

// The folder callback goes through `this` to dir, so dir is declared first and outlives ws. No
// settings object is passed; the workspace also works without one.
class Workspace : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    fs::path docs() const { return fs::path(dir.path().toStdString()) / "Documents"; }
    std::unique_ptr<LocalStorage> storage = LocalStorage::open(dir.path() + "/profile");
    WorkspaceFolder ws{*storage, nullptr, [this] { return std::optional<fs::path>(docs()); }};
    fs::path root() const { return docs() / "ZUV" / "Projects"; }
};

TEST_F(Workspace, DefaultFolderIsCreatedAndScanned) {
    EXPECT_EQ(ws.root(), root());
    EXPECT_TRUE(ws.config().isDefault);
    auto empty = ws.scanFiles();
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_TRUE(empty->empty());
    EXPECT_TRUE(fs::is_directory(root()));
    writeAll(root() / "a.zuv", "x");
    // The extension is matched without regard to case, but the id keeps the spelling found on
    // disk.
    writeAll(root() / "B.SVG", "x");
    writeAll(root() / "notes.txt", "x");                  // not a project
    writeAll(root() / "Clients" / "c.psd", "x");          // one level of folders
    writeAll(root() / "Clients" / "deep" / "d.zuv", "x"); // not two
    writeAll(root() / ".hidden" / "h.zuv", "x");
    writeAll(root() / "__zuv_cache" / "k.zuv", "x");
    auto files = ws.scanFiles();
    ASSERT_TRUE(files);
    std::vector<std::string> ids;
    for (const auto& f : *files)
        ids.push_back(f.id);
    // The order of a scan is not promised, so the ids are sorted before comparing. Sorting goes by
    // byte value, which puts capitals before "a.zuv".
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"B.SVG", "Clients/c.psd", "a.zuv"}));
    for (const auto& f : *files)
        if (f.id == "Clients/c.psd") {
            EXPECT_EQ(f.folder, "Clients");
            EXPECT_EQ(f.extension, "psd");
        }
    // Hidden and internal folders are left out here just as in the scan, and a folder inside
    // Clients is not listed either.
    EXPECT_EQ(ws.listFolders().value(), std::vector<std::string>{"Clients"});
}

TEST_F(Workspace, FolderNamesAreChecked) {
    // Refused are an empty name, a leading dot, separators and other characters that are not
    // allowed in file names on Windows, and the program's own "__zuv_" names.
    for (const char* bad :
         {"", ".x", "a/b", "a\\b", "a:b", "a*", "a?", "a\"", "a<", "a>", "a|", "__zuv_trash"})
        EXPECT_EQ(ws.createFolder(bad).error(), kWorkspaceInvalidName) << bad;
    EXPECT_TRUE(ws.createFolder("Clients").value());
    // Success carries a bool: true when the folder was made, false when it was already there. The
    // second is not an error, so callers must look at both layers.
    EXPECT_FALSE(ws.createFolder("Clients").value()); // already there
    writeAll(root() / "Clients" / "c.zuv", "x");
    // A folder that still holds a project is not deleted, so removing a folder cannot take files
    // with it.
    EXPECT_EQ(ws.deleteFolder("Clients").error(), kWorkspaceInvalidOperation);
    EXPECT_TRUE(fs::exists(root() / "Clients" / "c.zuv"));
}

TEST_F(Workspace, TrashRestoreAndStarsFollowTheFile) {
    // The braces hold category and folder. An empty folder means the top level, so the id is just
    // the name with .zuv added.
    auto written = ws.writeFileBytes("Poster", "bytes", {"slides", ""});
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->id, "Poster.zuv");
    EXPECT_EQ(written->category, "slides");
    EXPECT_TRUE(ws.toggleStar("Poster.zuv").value());
    ASSERT_TRUE(ws.createFolder("Work"));
    auto moved = ws.moveToFolder("Poster.zuv", "Work");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->id, "Work/Poster.zuv");
    EXPECT_TRUE(moved->starred); // re-keyed with the file
    // Permanent deletion is refused for a file outside the trash, which makes it a second,
    // deliberate step.
    EXPECT_EQ(ws.deletePermanently("Work/Poster.zuv").error(), kWorkspaceInvalidOperation);
    auto trashed = ws.moveToTrash("Work/Poster.zuv");
    ASSERT_TRUE(trashed);
    EXPECT_TRUE(trashed->trashed);
    EXPECT_TRUE(ws.scanFiles()->empty());
    WorkspaceFilter t;
    // Trashed files appear only when this is asked for; the plain scan above has to come back
    // empty.
    t.trashOnly = true;
    ASSERT_EQ(ws.scanFiles(t)->size(), 1u);
    // The id given is the one the file has in the trash. The folder it came from is remembered, so
    // it returns to Work and not to the top level.
    auto back = ws.restoreFromTrash(trashed->id);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->id, "Work/Poster.zuv");
    EXPECT_EQ(ws.readFileBytes("Work/Poster.zuv").value(), "bytes");
    ws.moveToTrash("Work/Poster.zuv");
    EXPECT_EQ(ws.emptyTrash().value(), 1);
    EXPECT_TRUE(ws.scanFiles(t)->empty());
}

TEST_F(Workspace, IdsCannotLeaveTheFolder) {
    // The file lies two levels above Projects, exactly where "../../secret.zuv" leads. It exists,
    // so "not found" can only come from the refusal of the id.
    writeAll(docs() / "secret.zuv", "outside");
    ws.scanFiles();
    for (const char* id : {"../../secret.zuv", "/etc/passwd", "", "./a.zuv"})
        EXPECT_EQ(ws.readFileBytes(id).error(), kWorkspaceNotFound) << id;
    EXPECT_EQ(ws.writeFileBytes("../x.zuv", "b").error(), kWorkspaceInvalidName);
    // There is no a.zuv, yet the answer is an invalid name and not "not found", so the new name is
    // checked before the file is looked up.
    EXPECT_EQ(ws.renameFile("a.zuv", "../b.zuv").error(), kWorkspaceInvalidName);
}

TEST_F(Workspace, AMissingChosenFolderIsReportedNotRecreated) {
    const fs::path chosen = fs::path(dir.path().toStdString()) / "usb" / "Projects";
    ASSERT_TRUE(ws.setDirectory(chosen));
    writeAll(chosen / "keep.zuv", "x");
    // Renaming the parent folder imitates pulling out a drive: the configured path stays the same
    // and leads nowhere.
    fs::rename(chosen.parent_path(), fs::path(dir.path().toStdString()) / "usb-unplugged");
    EXPECT_EQ(ws.scanFiles().error(), kWorkspaceNotFound);
    EXPECT_FALSE(fs::exists(chosen));
    // A write must not create the folder again either, or the project would land in a new folder
    // at the empty mount point while the old ones seem lost.
    EXPECT_EQ(ws.writeFileBytes("new", "x").error(), kWorkspaceNotFound);
    // With no folder to start in, the name is returned unchanged and not joined to a dead path.
    EXPECT_EQ(ws.resolveWorkspaceDefaultSavePath("a.zuv"), "a.zuv");
}

TEST_F(Workspace, ReadOnlyFolderRefusesWritesAndKeepsFiles) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores permissions";
    writeAll(root() / "old.zuv", "old");
    ::chmod(root().c_str(), 0555);
    auto w = ws.writeFileBytes("new.zuv", "x");
    ::chmod(root().c_str(), 0755);
    EXPECT_EQ(w.error(), kWorkspacePermissionDenied);
    EXPECT_EQ(readAll(root() / "old.zuv"), "old");
    EXPECT_EQ(ws.scanFiles()->size(), 1u); // the rest keeps working
}

TEST_F(Workspace, AReadOnlyFileSystemIsPermissionDenied) {
    // The same refusal as above where permissions cannot be tried (tests running as root).
    writeAll(root() / "old.zuv", "old");
    // The writer returns an error text in place of writing. The old content can therefore survive
    // only if nothing is deleted or emptied before the writer is called.
    ws.setWriterForTesting([](const fs::path&, std::string_view) {
        return std::string("Read-only file system (os error 30)");
    });
    EXPECT_EQ(ws.writeFileBytes("old.zuv", "x").error(), kWorkspacePermissionDenied);
    EXPECT_EQ(readAll(root() / "old.zuv"), "old");
    EXPECT_EQ(ws.scanFiles()->size(), 1u);
}

TEST_F(Workspace, AFullDiskIsQuotaExceededAndLeavesTheOldFile) {
    writeAll(root() / "big.zuv", "previous");
    ws.setWriterForTesting([](const fs::path&, std::string_view) {
        return std::string("No space left on device (os error 28)");
    });
    // A full disk gets a code of its own, so it can be told to the user differently from missing
    // permission.
    EXPECT_EQ(ws.writeFileBytes("big.zuv", "new bytes").error(), kWorkspaceQuotaExceeded);
    EXPECT_EQ(readAll(root() / "big.zuv"), "previous");
}

TEST(WorkspaceErrors, OsTextsMapToCodes) {
    // Errors 13 and 30 share one code, since the user can write in neither case. A text that
    // matches no known error becomes the general I/O code.
    EXPECT_EQ(workspaceCodeForOsError("No space left on device (os error 28)"),
              kWorkspaceQuotaExceeded);
    EXPECT_EQ(workspaceCodeForOsError("Permission denied (os error 13)"),
              kWorkspacePermissionDenied);
    EXPECT_EQ(workspaceCodeForOsError("No such file or directory (os error 2)"),
              kWorkspaceNotFound);
    EXPECT_EQ(workspaceCodeForOsError("Read-only file system (os error 30)"),
              kWorkspacePermissionDenied);
    EXPECT_EQ(workspaceCodeForOsError("something else"), kWorkspaceIoError);
}

TEST_F(Workspace, DefaultSavePathJoinsTheFolder) {
    // The scan creates the folder first; for a folder that is missing the result would be the bare
    // name, as in the test of the unplugged drive.
    ws.scanFiles();
    EXPECT_EQ(ws.resolveWorkspaceDefaultSavePath("a.zuv"), (root() / "a.zuv").string());
}

TEST_F(Workspace, ResourcesAreReKeyedOnRead) {
    ResourceLibrary resources(ws);
    doc::PageDocument page = doc::createDocument(100, 100).value();
    page.nodes.push_back(
        doc::createImageNode(doc::Json{{"imageId", "img-a"}, {"width", 5}, {"height", 5}}));
    // The image is just a few bytes long and still passes through save and read, so neither of
    // them needs a picture that can be decoded.
    doc::file::AssetMap images;
    images.insert("img-a",
                  {"image/png", doc::file::ByteSlice(std::string("\x89PNG\r\n\x1a\n", 8)), {}});
    auto saved = resources.save(page, images, "My: <Logo>.png");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->folder, "Resources");
    // The extension and the characters : < > are dropped, which turns "My: <Logo>.png" into "My
    // Logo". A dash and a suffix follow, and only the part before them is fixed.
    EXPECT_EQ(saved->name.rfind("My Logo-", 0), 0u) << saved->name;
    auto read = resources.read(saved->id);
    ASSERT_TRUE(read) << read.error();
    // Reading gives the image a new id in the node and in the asset map together. A resource can
    // then be placed in a document that already uses "img-a" without the two images being
    // confused.
    const std::string fresh = read->document.nodes[0]->get("imageId")->get<std::string>();
    EXPECT_NE(fresh, "img-a");
    EXPECT_TRUE(read->images.contains(fresh));
    EXPECT_EQ(resources.list()->size(), 1u);

    doc::PageDocument empty = doc::createDocument(10, 10).value();
    auto e = resources.save(empty, {}, "");
    ASSERT_TRUE(e);
    // Saving an empty page succeeds and only reading refuses it, so a successful save does not
    // promise a usable resource.
    EXPECT_EQ(resources.read(e->id).error(), kResourceEmpty);
    doc::PageDocument dangling = page;
    // The page still names img-a but no image is passed along. This gap too shows up only on
    // reading.
    auto d = resources.save(dangling, {}, "dangling");
    ASSERT_TRUE(d);
    EXPECT_EQ(resources.read(d->id).error(), kResourceAssetMissing);
}

TEST(ResourceNames, AreCleaned) {
    // Outer spaces go first, so that ".svg" is at the end and can be cut; the run of inner spaces
    // then shrinks to one, leaving "a b".
    EXPECT_EQ(resourceBaseName("  a   b.svg "), "a b");
    // Forbidden characters are removed and not replaced, so the parts close up to "xyz".
    EXPECT_EQ(resourceBaseName("x/y\\z:*?\"<>|.zuv"), "xyz");
    // Nothing is left after the extension is cut, so a fixed name stands in. The next case cuts
    // 100 characters to the limit of 80.
    EXPECT_EQ(resourceBaseName(".png"), "Resource");
    EXPECT_EQ(resourceBaseName(std::string(100, 'a')).size(), 80u);
}

} // namespace
} // namespace zuv::shell
