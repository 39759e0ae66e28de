// The virtual workspace's own concerns: its configuration record, its version, and rows it
// did not write (corrupt, foreign) that it must survive without deleting any.
#include "library_test_support.h"

#include "shell/library/workspace_virtual.h"
#include "shell/settings/sqlite_statement.h"

#include <gtest/gtest.h>

namespace zuv::shell {
namespace {

using namespace testing;

class Virtual : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // Declared after dir and before ws: members are destroyed in reverse, so the driver goes
    // first, then the storage, and the directory is removed last.
    std::unique_ptr<LocalStorage> storage = LocalStorage::open(dir.path() + "/profile");
    VirtualWorkspace ws{*storage};
    // Installed after storage and ws are built, so errors from opening them are not collected. The
    // call returns the handler it replaces, which is kept for the destructor.
    StorageErrorHandler previous = setStorageErrorHandler(
        [this](const QString& code, const QString&) { reported.push_back(code.toStdString()); });
    std::vector<std::string> reported;
    // The handler captures this, so it must be replaced while the members still live; a destructor
    // body runs before they are destroyed.
    ~Virtual() override { setStorageErrorHandler(previous); }

    // Failing SQL marks the test as failed but does not stop it. SQLite allocates the message,
    // which stays null on success; sqlite3_free accepts null.
    void exec(const std::string& sql) {
        storage->withConnection([&](sqlite3* db) {
            char* message = nullptr;
            const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
            EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (message ? message : "");
            sqlite3_free(message);
            return rc;
        });
    }
    // A query that gives no row leaves -1, so it cannot pass for an empty table's 0. The table
    // name is pasted in because SQL cannot bind an identifier.
    int64_t count(const char* table) {
        int64_t n = -1;
        storage->withConnection([&](sqlite3* db) {
            Statement s(db, (std::string("SELECT count(*) FROM ") + table).c_str());
            if (s.step() == SQLITE_ROW) n = s.columnInt(0);
            return 0;
        });
        return n;
    }
};

TEST_F(Virtual, HasTheDefaultConfigurationUntilOneIsSet) {
    ASSERT_TRUE(ws.ready());
    EXPECT_EQ(ws.config(), (WorkspaceConfig{"web-idb", "Virtual Workspace", true, false}));
    auto set = ws.setDirectory("My Projects");
    ASSERT_TRUE(set) << set.error();
    // The two flags swap: true and false by default, false and true once a directory is set.
    EXPECT_EQ(set.value(), (WorkspaceConfig{"web-idb", "My Projects", false, true}));
    // Kept in the profile: a second driver over it reads the same.
    EXPECT_EQ(VirtualWorkspace(*storage).config(), set.value());
    EXPECT_EQ(ws.resolveWorkspaceDefaultSavePath("a.zuv"), "a.zuv"); // nothing on disk
}

TEST_F(Virtual, AnUnreadableConfigurationGivesTheDefault) {
    // Three kinds of damage: text that is not JSON, JSON that is not an object, and an object
    // whose fields have the wrong types. Each round replaces the same key.
    for (const char* value : {"not json", "[1,2]", R"({"path":5,"isConfigured":"yes"})"}) {
        exec(std::string("INSERT OR REPLACE INTO virtual_workspace_meta(key, value) VALUES("
                         "'config', '") +
             value + "')");
        EXPECT_EQ(ws.config(), (WorkspaceConfig{"web-idb", "Virtual Workspace", true, false}))
            << value;
    }
}

TEST_F(Virtual, RecordsItsVersionAndUpgradesTheFirstOne) {
    QTemporaryDir other;
    auto old = LocalStorage::open(other.path() + "/profile");
    // The tables are made by hand before a driver sees this profile, so the constructor below
    // meets a store marked version 1 that already holds a row.
    old->withConnection([](sqlite3* db) {
        return sqlite3_exec(db,
                            "CREATE TABLE local_databases(name TEXT PRIMARY KEY NOT NULL, "
                            "version INTEGER NOT NULL);"
                            "INSERT INTO local_databases VALUES('zuv_virtual_workspace_db', 1);"
                            "CREATE TABLE virtual_workspace_files(id TEXT PRIMARY KEY NOT NULL, "
                            "record TEXT NOT NULL, bytes BLOB);"
                            "INSERT INTO virtual_workspace_files VALUES('Old.zuv', '{}', x'4142');",
                            nullptr, nullptr, nullptr);
    });
    VirtualWorkspace upgraded(*old);
    ASSERT_TRUE(upgraded.ready());
    int64_t version = 0;
    old->withConnection([&](sqlite3* db) {
        Statement s(db, "SELECT version FROM local_databases WHERE name = "
                        "'zuv_virtual_workspace_db'");
        if (s.step() == SQLITE_ROW) version = s.columnInt(0);
        return 0;
    });
    EXPECT_EQ(version, kVirtualWorkspaceDbVersion);
    // x'4142' is "AB": the upgrade keeps the bytes of rows it finds.
    EXPECT_EQ(upgraded.readFileBytes("Old.zuv").value(), "AB");
    EXPECT_TRUE(upgraded.createFolder("New").value()); // the store version 2 added
}

TEST_F(Virtual, CorruptRowsAreSkippedOrReadWithDefaultsAndNeverDeleted) {
    ASSERT_TRUE(ws.writeFileBytes("Good", "good"));
    // Of these seven rows Broken, Typed and Null can be listed; with Good that makes the four
    // expected below.
    exec("INSERT INTO virtual_workspace_files(id, record, bytes) VALUES"
         "('../escape.zuv', '{}', x'00'),"      // not a workspace id
         "('a/b/c.zuv', '{}', x'00'),"          // two levels
         "('', '{}', x'00'),"                   // empty id
         "('.hidden/x.zuv', '{}', x'00'),"      // a folder name that is not allowed
         "('Broken.zuv', 'not json', x'4142')," // unreadable record, bytes intact
         "('Typed.zuv', '{\"starred\":\"yes\",\"updatedAt\":\"soon\",\"category\":5}', x'43'),"
         "('Null.zuv', '{}', NULL)");
    exec("INSERT INTO virtual_workspace_trash(id, record, bytes) VALUES"
         "('not-trash.zuv', '{}', x'00'), ('__zuv_trash/', '{}', x'00')");
    // Counted before the driver reads anything, so the same counts at the end show that no odd row
    // was dropped: 8 files and 2 trash rows.
    const int64_t files = count("virtual_workspace_files");
    const int64_t trash = count("virtual_workspace_trash");

    WorkspaceFilter all;
    // With trashed files included, a planted trash row taken for an entry would push the result
    // past four.
    all.includeTrashed = true;
    auto scanned = ws.scanFiles(all);
    ASSERT_TRUE(scanned) << scanned.error();
    std::map<std::string, WorkspaceEntry> byId;
    for (const auto& e : *scanned)
        byId[e.id] = e;
    EXPECT_EQ(byId.size(), 4u);
    ASSERT_TRUE(byId.count("Broken.zuv"));
    // The size comes from the two stored bytes, since the record cannot be read.
    EXPECT_EQ(byId["Broken.zuv"].size, 2);
    EXPECT_FALSE(byId["Broken.zuv"].starred);
    ASSERT_TRUE(byId.count("Typed.zuv"));
    EXPECT_FALSE(byId["Typed.zuv"].starred);
    EXPECT_EQ(byId["Typed.zuv"].updatedAt, 0);
    EXPECT_EQ(byId["Typed.zuv"].category, "web"); // from the name instead
    EXPECT_TRUE(byId.count("Null.zuv"));
    EXPECT_EQ(ws.readFileBytes("Broken.zuv").value(), "AB");
    // A NULL blob reads as an empty file, not as an error.
    EXPECT_EQ(ws.readFileBytes("Null.zuv").value(), "");

    // A broken record can still be starred, renamed and trashed: it is rewritten whole.
    EXPECT_TRUE(ws.toggleStar("Broken.zuv").value());
    EXPECT_EQ(ws.renameFile("Broken.zuv", "Fixed").value().id, "Fixed.zuv");
    EXPECT_EQ(ws.emptyTrash().value(), 0); // the odd trash rows are not its entries
    EXPECT_EQ(count("virtual_workspace_files"), files);
    EXPECT_EQ(count("virtual_workspace_trash"), trash);
    auto folders = ws.listFolders();
    ASSERT_TRUE(folders);
    EXPECT_TRUE(folders->empty()) << folders->front(); // no folder of a row that is not listed
}

TEST_F(Virtual, AFullDatabaseIsQuotaExceededAndKeepsTheOldBytes) {
    ASSERT_TRUE(ws.writeFileBytes("Big", "previous"));
    int64_t pages = 0;
    storage->withConnection([&](sqlite3* db) {
        Statement s(db, "PRAGMA page_count");
        if (s.step() == SQLITE_ROW) pages = s.columnInt(0);
        return 0;
    });
    // Room for two more pages cannot hold the 1 MiB write below, so SQLite runs full in the middle
    // of it. The result is kept in w and the limit lifted before the checks read the database
    // again.
    exec("PRAGMA max_page_count = " + std::to_string(pages + 2));
    auto w = ws.writeFileBytes("Big", std::string(1 << 20, 'x'));
    exec("PRAGMA max_page_count = 1073741823");
    EXPECT_EQ(w.error(), kWorkspaceQuotaExceeded);
    EXPECT_EQ(ws.readFileBytes("Big.zuv").value(), "previous");
    EXPECT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), kVirtualWorkspaceFailed);
}

TEST_F(Virtual, AReadOnlyDatabaseIsPermissionDenied) {
    ASSERT_TRUE(ws.writeFileBytes("Kept", "kept"));
    // SQLite now refuses writes on this connection but still reads. The three writing calls must
    // each give the same error.
    exec("PRAGMA query_only = 1");
    EXPECT_EQ(ws.writeFileBytes("New", "x").error(), kWorkspacePermissionDenied);
    EXPECT_EQ(ws.moveToTrash("Kept.zuv").error(), kWorkspacePermissionDenied);
    EXPECT_EQ(ws.createFolder("F").error(), kWorkspacePermissionDenied);
    exec("PRAGMA query_only = 0");
    EXPECT_EQ(ws.readFileBytes("Kept.zuv").value(), "kept");
    // One entry: the refused write left no row and the refused trashing did not take Kept away.
    EXPECT_EQ(ws.scanFiles()->size(), 1u);
}

TEST_F(Virtual, MovingTakesTheWholeRowInOneStep) {
    ASSERT_TRUE(ws.writeFileBytes("A", std::string(300000, 'q'), {"slides", ""}));
    auto moved = ws.moveToFolder("A.zuv", "Work");
    ASSERT_TRUE(moved) << moved.error();
    // Size and category both survive, so bytes and record travelled together, and the count of one
    // shows that no copy stayed under the old id.
    EXPECT_EQ(moved->size, 300000);
    EXPECT_EQ(moved->category, "slides");
    EXPECT_EQ(count("virtual_workspace_files"), 1);
    EXPECT_EQ(ws.listFolders().value(), std::vector<std::string>{"Work"});
}

} // namespace
} // namespace zuv::shell
