// Named project versions in the profile database: saved and listed newest first per
// document, automatic versions pruned to the newest twenty, kept across a reopening of the
// profile, unreadable rows skipped and reported while the rest stay usable, and hostile
// names stored as text.

#include "../settings/settings_test_support.h"

#include "shell/versions/version_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace zuv::shell {
namespace {

using testing::ErrorRecorder;
using Json = nlohmann::ordered_json;

// Runs the version store against a real SQLite profile, on disk where the database is reopened or
// damaged and in memory for the pruning test. Times are passed in as small numbers, so the order
// of the list never depends on the clock. The number given to projectFile() ends up inside the
// document, which makes the saved files distinguishable. A VersionStore is built on a LocalStorage
// it does not own, so the storage has to stay open while the store is in use.
Json projectFile(int nodes) {
    return {{"format", "zuv-editor"},
            {"version", 2},
            {"document", {{"version", 2}, {"nodes", Json::array()}, {"n", nodes}}}};
}

TEST(VersionStore, SavesListsAndDeletesPerDocument) {
    QTemporaryDir dir;
    auto storage = LocalStorage::open(dir.path());
    VersionStore store(*storage);
    auto a = store.save("/work/a.zuv", "  First draft  ", projectFile(1), "data:image/png;base64,AA",
                        3, false, 1000);
    auto b = store.save("/work/a.zuv", "", projectFile(2), "", 4, false, 2000);
    auto c = store.save("/work/b.zuv", "Other", projectFile(3), "", 1, false, 1500);
    ASSERT_TRUE(a && b && c);
    // Spaces around a name are trimmed, and an empty name gets a default text.
    EXPECT_EQ(a->name, "First draft");
    EXPECT_EQ(b->name, "Untitled version");
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(a->id.rfind("ver-", 0), 0u);
    EXPECT_NE(a->id, b->id);

    std::vector<ProjectVersion> listed = store.list("/work/a.zuv");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, b->id); // newest first
    EXPECT_EQ(listed[1].zuvFile, projectFile(1));
    EXPECT_EQ(listed[1].preview, "data:image/png;base64,AA");
    EXPECT_EQ(listed[1].layerCount, 3);
    EXPECT_EQ(store.list("/work/b.zuv").size(), 1u);

    EXPECT_TRUE(store.remove(a->id));
    EXPECT_EQ(store.list("/work/a.zuv").size(), 1u);
    EXPECT_FALSE(store.find(a->id).has_value());
    EXPECT_EQ(store.find(b->id)->name, "Untitled version");

    // Kept across a reopening of the profile.
    storage.reset();
    auto again = LocalStorage::open(dir.path());
    VersionStore reopened(*again);
    EXPECT_EQ(reopened.list("/work/a.zuv").size(), 1u);
    EXPECT_EQ(reopened.list("/work/b.zuv")[0].name, "Other");
}

TEST(VersionStore, KeepsTheNewestTwentyAutomaticVersions) {
    auto storage = LocalStorage::openInMemory();
    VersionStore store(*storage);
    // Older than every automatic version below, so it would be the first to go if pruning went by
    // age alone.
    ASSERT_TRUE(store.save("doc", "Mine", projectFile(0), "", 0, false, 1));
    // The times run from 100 to 124, five more than the limit of twenty.
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(store.save("doc", "", projectFile(i), "", i, true, 100 + i));
    // Its time of 50 is older than those of all the automatic versions of the first document, yet
    // it stays, because the limit applies to each document separately.
    ASSERT_TRUE(store.save("other", "", projectFile(0), "", 0, true, 50));
    std::vector<ProjectVersion> listed = store.list("doc");
    ASSERT_EQ(listed.size(), size_t(kMaxAutoVersions) + 1); // the manual one stays
    EXPECT_EQ(listed.front().createdAt, 124);
    EXPECT_EQ(listed.front().name, "Autosave");
    EXPECT_EQ(listed[kMaxAutoVersions - 1].createdAt, 105); // 100..104 pruned
    EXPECT_EQ(listed.back().name, "Mine");
    EXPECT_EQ(store.list("other").size(), 1u);
}

TEST(VersionStore, UnreadableRowsAreSkippedAndReported) {
    QTemporaryDir dir;
    {
        // The block ends the storage's life before the database file is opened directly below.
        auto storage = LocalStorage::open(dir.path());
        VersionStore store(*storage);
        // The second name is shaped like SQL. It has to come back letter for letter, with the
        // table still there.
        ASSERT_TRUE(store.save("doc", "good", projectFile(1), "", 1, false, 10));
        ASSERT_TRUE(store.save("doc", "'); DROP TABLE document_versions; --", projectFile(2), "",
                               1, false, 20));
    }
    // Damage rows behind the store's back: text that is no JSON, and a record with a wrong type.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() + "/profile.sqlite").toUtf8().constData(), &db), SQLITE_OK);
    // Both damaged rows carry later times than the sound ones, so the listing has to get past them
    // to reach the rest.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO document_versions VALUES('ver-bad', 'doc', 30, 0, '{not json');"
                           "INSERT INTO document_versions VALUES('ver-type', 'doc', 40, 0, "
                           "'{\"id\":\"ver-type\",\"documentId\":\"doc\",\"name\":7}');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // Created before the profile is opened again, so that it is in place when the reading errors
    // are reported.
    ErrorRecorder errors;
    auto storage = LocalStorage::open(dir.path());
    VersionStore store(*storage);
    std::vector<ProjectVersion> listed = store.list("doc");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "'); DROP TABLE document_versions; --");
    EXPECT_EQ(listed[1].name, "good");
    // One report for each damaged row, from the single listing above.
    EXPECT_EQ(errors.codes().count(kVersionUnreadable), 2);
    EXPECT_TRUE(errors.details().contains("ver-bad"));
    // Saving goes on after the bad rows.
    EXPECT_TRUE(store.save("doc", "later", projectFile(3), "", 1, false, 50));
    EXPECT_EQ(store.list("doc").front().name, "later");
}

// The path wins when there is one, so files with the same name in different folders keep separate
// versions. Without a path or a name, a fixed id is used.
TEST(VersionStore, DocumentIdFollowsThePathThenTheName) {
    EXPECT_EQ(versionDocumentId("/p/a.zuv", "a.zuv"), "/p/a.zuv");
    EXPECT_EQ(versionDocumentId("", "a.zuv"), "a.zuv");
    EXPECT_EQ(versionDocumentId("", ""), "untitled-doc");
}

} // namespace
} // namespace zuv::shell
