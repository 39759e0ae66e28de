// Which driver the library picks, and what happens to a desktop folder that cannot be used:
// the virtual workspace stands in, the user is told, and no file of the folder is touched.
#include "library_test_support.h"

#include "shell/library/workspace_folder.h"
#include "shell/library/workspace_select.h"
#include "shell/library/workspace_virtual.h"
#include "shell/settings/settings_store.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <sys/stat.h>
#include <unistd.h>

namespace zuv::shell {
namespace {

using namespace testing;

TEST(WorkspaceChoice, FollowsTheOrderOfDrivers) {
    // The first four fields go into WorkspaceChoiceInput in this order. An empty desktopUnusable
    // means the desktop folder works; otherwise it is the reason it does not.
    struct Case {
        bool host;
        const char* type;
        const char* desktopUnusable;
        bool chosenUsable;
        WorkspaceChoice expected;
    };
    // The reason speaks only of the desktop folder. With a host, "web-fsa", "not_found" and a
    // usable chosen folder, the chosen one is taken and "not_found" is kept; without a host, an
    // unusable chosen folder leads to the virtual workspace with an empty reason.
    const Case cases[] = {
        // The desktop driver whenever the host offers it and its folder works.
        {true, "", "", false, {kWorkspaceDesktop, ""}},
        {true, "web-fsa", "", true, {kWorkspaceDesktop, ""}},
        {true, "web-idb", "", false, {kWorkspaceDesktop, ""}},
        // Its folder cannot be used: the next driver, with the reason.
        {true, "", "permission_denied", false, {kWorkspaceVirtual, "permission_denied"}},
        {true, "web-fsa", "not_found", true, {kWorkspaceChosenFolder, "not_found"}},
        {true, "web-fsa", "type_mismatch", false, {kWorkspaceVirtual, "type_mismatch"}},
        // No host workspace: the chosen folder only when set and usable.
        {false, "web-fsa", "", true, {kWorkspaceChosenFolder, ""}},
        {false, "web-fsa", "", false, {kWorkspaceVirtual, ""}},
        {false, "web-idb", "", true, {kWorkspaceVirtual, ""}},
        {false, "", "", true, {kWorkspaceVirtual, ""}},
        {false, "electron", "", true, {kWorkspaceVirtual, ""}},
    };
    for (const Case& c : cases) {
        // The inputs are printed on failure because the cases share one assertion and its line
        // alone does not tell which of them failed.
        WorkspaceChoiceInput in{c.host, c.type, c.desktopUnusable, c.chosenUsable};
        EXPECT_EQ(chooseWorkspaceDriver(in), c.expected)
            << c.host << " " << c.type << " " << c.desktopUnusable << " " << c.chosenUsable;
    }
}

// The order of the members matters: the storage is opened inside the temporary folder and the
// settings refer to the storage, so they are built in this order and destroyed in reverse.
class Selection : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    fs::path base() const { return fs::path(dir.path().toStdString()); }
    fs::path docs() const { return base() / "Documents"; }
    std::unique_ptr<LocalStorage> storage = LocalStorage::open(dir.path() + "/profile");
    SettingsStore settings{*storage};

    WorkspaceSelection select(bool host = true) {
        // The path is copied into the lambda, so the driver may ask for the Documents folder after
        // this method has returned.
        const fs::path d = docs();
        return selectWorkspace(
            *storage, &settings, [d] { return std::optional<fs::path>(d); }, host);
    }
};

TEST_F(Selection, TheDesktopFolderByDefaultCreatedOnlyOnUse) {
    // Only Documents is made here. A missing ZUV/Projects below it counts as usable, since the
    // default folder can be created when it is first needed.
    fs::create_directories(docs());
    auto s = select();
    EXPECT_EQ(s.driver->config().type, kWorkspaceDesktop);
    EXPECT_EQ(s.fallbackReason, "");
    EXPECT_FALSE(fs::exists(docs() / "ZUV")); // choosing made nothing
    // The first scan is what creates the folder, so merely starting the program leaves nothing in
    // the user's Documents.
    ASSERT_TRUE(s.driver->scanFiles());
    EXPECT_TRUE(fs::is_directory(docs() / "ZUV" / "Projects"));
}

TEST_F(Selection, NoDocumentsFolderFallsBackToTheVirtualWorkspace) {
    auto s = selectWorkspace(
        *storage, &settings, [] { return std::optional<fs::path>(); }, true);
    EXPECT_EQ(s.driver->config().type, kWorkspaceVirtual);
    // An unknown Documents folder is given the same reason as a folder that has gone missing.
    EXPECT_EQ(s.fallbackReason, kWorkspaceNotFound);
    auto written = s.driver->writeFileBytes("Kept", "bytes");
    ASSERT_TRUE(written) << written.error();
    // A name without an extension is stored as a .zuv file, so it is read back under the longer
    // name.
    EXPECT_EQ(s.driver->readFileBytes("Kept.zuv").value(), "bytes");
}

TEST_F(Selection, AFileInTheWayFallsBackAndIsLeftAlone) {
    writeAll(docs() / "ZUV", "a file of the user's");
    auto s = select();
    EXPECT_EQ(s.driver->config().type, kWorkspaceVirtual);
    EXPECT_EQ(s.fallbackReason, kWorkspaceTypeMismatch);
    // passedOver names the folder that was wanted, not the file that blocked it, so the message
    // can tell the user which folder was refused.
    EXPECT_EQ(s.passedOver, docs() / "ZUV" / "Projects");
    // A write after the fallback must go to the virtual workspace and leave the blocking file as
    // it was.
    ASSERT_TRUE(s.driver->writeFileBytes("P", "x"));
    EXPECT_EQ(readAll(docs() / "ZUV"), "a file of the user's");
}

TEST_F(Selection, AReadOnlyFolderFallsBackAndKeepsItsFiles) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores permissions";
    const fs::path projects = docs() / "ZUV" / "Projects";
    writeAll(projects / "mine.zuv", "saved before");
    ::chmod(projects.c_str(), 0555);
    // The folder is judged during this call, so it needs to be read-only only here. The
    // permissions come back right after it, which also lets the temporary folder be removed.
    auto s = select();
    ::chmod(projects.c_str(), 0755);
    EXPECT_EQ(s.driver->config().type, kWorkspaceVirtual);
    EXPECT_EQ(s.fallbackReason, kWorkspacePermissionDenied);
    EXPECT_EQ(readAll(projects / "mine.zuv"), "saved before");
}

TEST_F(Selection, ANotCreatableDefaultFolderFallsBack) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores permissions";
    fs::create_directories(docs());
    ::chmod(docs().c_str(), 0555);
    // Projects does not exist yet and choosing creates nothing, so the verdict has to come from
    // whether its existing parent can be written to.
    auto s = select();
    ::chmod(docs().c_str(), 0755);
    EXPECT_EQ(s.driver->config().type, kWorkspaceVirtual);
    EXPECT_EQ(s.fallbackReason, kWorkspacePermissionDenied);
    EXPECT_FALSE(fs::exists(docs() / "ZUV"));
}

TEST_F(Selection, AMissingChosenDesktopFolderFallsBackWithoutRecreatingIt) {
    const fs::path usb = base() / "usb" / "Projects";
    // A path from the settings is treated differently from the default: if it is missing, it is
    // reported and not counted as something that can still be created.
    settings.setSetting(kWorkspacePathSetting, usb.string());
    auto s = select();
    EXPECT_EQ(s.driver->config().type, kWorkspaceVirtual);
    EXPECT_EQ(s.fallbackReason, kWorkspaceNotFound);
    EXPECT_FALSE(fs::exists(base() / "usb")); // it may be an unplugged drive
}

TEST_F(Selection, TheChosenFolderWithoutAHostWorkspace) {
    const fs::path picked = base() / "Picked";
    fs::create_directories(picked);
    {
        // This object lives only within the braces. The selection below has to find the folder
        // again from what setDirectory saved, as it would after a restart.
        auto chosen = WorkspaceFolder::chosen(*storage, &settings);
        EXPECT_FALSE(chosen->isConfigured());
        // A folder never picked and one that has vanished give the same reason.
        EXPECT_EQ(chosen->unusableReason(), kWorkspaceNotFound);
        ASSERT_TRUE(chosen->setDirectory(picked));
    }
    EXPECT_EQ(settings.getSetting(kWorkspaceTypeSetting), kWorkspaceChosenFolder);
    auto s = select(false);
    const WorkspaceConfig c = s.driver->config();
    EXPECT_EQ(c.type, kWorkspaceChosenFolder);
    EXPECT_EQ(c.path, picked.string());
    EXPECT_TRUE(c.isConfigured);
    // A picked folder is never the default one, even though it is configured and in use.
    EXPECT_FALSE(c.isDefault);
    ASSERT_TRUE(s.driver->writeFileBytes("A", "x"));
    EXPECT_TRUE(fs::exists(picked / "A.zuv"));
    // Its own metadata: a star there is not a star of the desktop workspace.
    ASSERT_TRUE(s.driver->toggleStar("A.zuv").value());
    EXPECT_TRUE(storage->get(QLatin1String(kWorkspaceFsaMetaKey)).has_value());
    EXPECT_FALSE(storage->get(QLatin1String(kWorkspaceMetaKey)).has_value());
    // The desktop driver still wins when the host offers it.
    fs::create_directories(docs());
    // The setting still says that the chosen folder is in use, yet the host's workspace wins.
    // Documents had to be made first so that the desktop folder counts as usable.
    EXPECT_EQ(select(true).driver->config().type, kWorkspaceDesktop);
    // A chosen folder that went away: the virtual workspace.
    fs::remove_all(picked);
    EXPECT_EQ(select(false).driver->config().type, kWorkspaceVirtual);
}

TEST_F(Selection, ChosenFoldersMustExist) {
    auto chosen = WorkspaceFolder::chosen(*storage, &settings);
    // A folder picked for this driver must already exist, whereas the desktop driver also takes
    // one that does not. After the refusal the object stays without a folder, so the scan and the
    // write below give the same code.
    EXPECT_EQ(chosen->setDirectory(base() / "nowhere").error(), kWorkspaceNotFound);
    EXPECT_FALSE(fs::exists(base() / "nowhere"));
    EXPECT_EQ(chosen->scanFiles().error(), kWorkspaceNotFound);
    EXPECT_EQ(chosen->writeFileBytes("a", "x").error(), kWorkspaceNotFound);
}

TEST(WorkspaceConfigJson, CarriesTheFourFields) {
    // The order is type, path, isDefault, isConfigured. The two flags differ so that mixing them
    // up would be noticed.
    const QJsonObject j = workspaceConfigJson({"web-idb", "Virtual Workspace", true, false});
    EXPECT_EQ(j.value("type").toString(), "web-idb");
    EXPECT_EQ(j.value("path").toString(), "Virtual Workspace");
    EXPECT_TRUE(j.value("isDefault").toBool());
    EXPECT_FALSE(j.value("isConfigured").toBool());
}

// Here ProjectLibrary makes the choice itself from its options. Storage, settings and store belong
// to the fixture and outlive the library each test holds.
class LibraryWorkspace : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    fs::path base() const { return fs::path(dir.path().toStdString()); }
    std::unique_ptr<LocalStorage> storage = LocalStorage::open(dir.path() + "/profile");
    SettingsStore settings{*storage};
    doc::store::ProjectStore store;

    std::unique_ptr<ProjectLibrary> library(const fs::path& docs) {
        LibraryOptions o;
        o.storage = storage.get();
        o.settings = &settings;
        // Only the Documents folder is replaced. It is captured by value because the library calls
        // this after the method has returned.
        o.documentsFolder = [docs] { return std::optional<fs::path>(docs); };
        return std::make_unique<ProjectLibrary>(store, o);
    }
};

TEST_F(LibraryWorkspace, AnUnusableFolderIsReportedAndTheVirtualOneKeepsProjects) {
    writeAll(base() / "Documents" / "ZUV", "in the way");
    auto lib = library(base() / "Documents");
    ASSERT_TRUE(lib->workspaceFallback().has_value());
    EXPECT_EQ(lib->workspaceFallback()->reason, kWorkspaceTypeMismatch);
    EXPECT_EQ(lib->workspaceFallback()->folder,
              (base() / "Documents" / "ZUV" / "Projects").string());
    EXPECT_EQ(lib->workspace().config().type, kWorkspaceVirtual);
    ASSERT_TRUE(lib->workspace().writeFileBytes("Plan", "bytes"));
    // The default save path is a bare name: there is no folder to start in.
    EXPECT_EQ(lib->workspace().resolveWorkspaceDefaultSavePath("Plan.zuv"), "Plan.zuv");
    // Resources live in the workspace that is in use.
    EXPECT_TRUE(lib->resources().list());
    // The first library is destroyed before another one is built on the same storage and store.
    lib.reset();
    // The next start, with the folder usable again, is the desktop one; the virtual
    // workspace keeps what was written there.
    fs::remove(base() / "Documents" / "ZUV");
    lib = library(base() / "Documents");
    EXPECT_FALSE(lib->workspaceFallback().has_value());
    EXPECT_EQ(lib->workspace().config().type, kWorkspaceDesktop);
    // A separate object over the same storage finds the bytes, so virtual projects live in the
    // local storage and survive both the library and the return to the desktop folder.
    EXPECT_EQ(VirtualWorkspace(*storage).readFileBytes("Plan.zuv").value(), "bytes");
}

TEST_F(LibraryWorkspace, ChangesAreAnnouncedAsWindowEventsWithTheConfiguration) {
    auto lib = library(base() / "Documents");
    // The spy is attached after the library is built, so that the count below covers only the two
    // calls that follow.
    QSignalSpy events(&settings, &SettingsStore::windowEvent);
    const fs::path next = base() / "Elsewhere";
    // The folder does not exist yet and the desktop driver has to make it: the write that follows
    // would be refused in a chosen folder that is missing.
    ASSERT_TRUE(lib->workspace().setDirectory(next));
    ASSERT_TRUE(lib->workspace().writeFileBytes("A", "x"));
    ASSERT_EQ(events.count(), 2);
    EXPECT_EQ(events[0][0].toString(), kWorkspaceChangedEvent);
    // The first argument of the signal is the event's name and the second its detail, here the
    // configuration after the change. The write causes only a rescan event, since the folder stays
    // the same.
    const QJsonObject detail = events[0][1].toJsonObject();
    EXPECT_EQ(detail.value("type").toString(), kWorkspaceDesktop);
    EXPECT_EQ(detail.value("path").toString().toStdString(), next.string());
    EXPECT_FALSE(detail.value("isDefault").toBool());
    EXPECT_EQ(events[1][0].toString(), kWorkspaceRescanEvent);
    EXPECT_EQ(settings.getSetting(kWorkspacePathSetting), next.string());
}

} // namespace
} // namespace zuv::shell
