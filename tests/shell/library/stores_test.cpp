/*
 * Exercises the stores that keep library data in a profile: recent files, crash drafts, draft
 * copies and the image library. Each test opens its own temporary profile, and several open a
 * second store over the same storage to tell what was persisted from what was only held in memory.
 * Damaged input is written past the stores, straight into the storage, the database or the image
 * folder, to check that reading skips or sweeps it and keeps the good entries.
 */
#include "library_test_support.h"

#include "../settings/settings_test_support.h"

#include "shell/settings/sqlite_statement.h"

#include <gtest/gtest.h>

namespace zuv::shell {
namespace {

using namespace testing;

// The folder must be declared before the storage: it is needed to open it, and has to outlive it.
struct Profile {
    QTemporaryDir dir;
    std::unique_ptr<LocalStorage> storage = LocalStorage::open(dir.path());
};

TEST(RecentFiles, KeepsFiftyNewestFirst) {
    Profile p;
    // The injected clock moves on with each call, so later additions are strictly newer and the
    // order does not depend on real time.
    int64_t now = 1000;
    RecentFiles recents(*p.storage, nullptr, [&] { return now++; });
    for (int i = 0; i < 51; ++i) {
        RecentUpdate u;
        u.name = "f" + std::to_string(i) + ".zuv";
        u.path = "/p/f" + std::to_string(i) + ".zuv";
        ASSERT_TRUE(recents.addOrUpdate(u));
    }
    auto list = recents.list();
    ASSERT_EQ(list.size(), 50u);
    EXPECT_EQ(list.front().name, "f50.zuv");
    EXPECT_EQ(list.back().name, "f1.zuv"); // f0, the oldest, was dropped
    // Adding an existing path moves it to the front instead of duplicating it.
    RecentUpdate again;
    again.path = "/p/f10.zuv";
    again.name = "f10.zuv";
    recents.addOrUpdate(again);
    list = recents.list();
    EXPECT_EQ(list.size(), 50u);
    EXPECT_EQ(list.front().path, "/p/f10.zuv");
}

TEST(RecentFiles, CategoriesFollowTheName) {
    const std::pair<const char*, const char*> cases[] = {
        {"Hero banner.zuv", "landing"}, {"iOS screens", "mobile"}, {"Pitch Deck", "slides"},
        {"Admin metrics", "dashboard"}, {"Blog", "web"},           {"Home app", "landing"}};
    for (const auto& [name, category] : cases)
        EXPECT_EQ(categoryForName(name), category) << name;
}

TEST(RecentFiles, PathlessEntriesAndTheirDraftCopies) {
    Profile p;
    DraftCopyStore drafts(*p.storage);
    // With the draft store passed in, removing an entry can also remove its stored copy.
    RecentFiles recents(*p.storage, &drafts);
    RecentUpdate u;
    u.name = "Poster.zuv";
    u.isDraft = true;
    auto entry = recents.addOrUpdate(u);
    ASSERT_TRUE(entry);
    // A generated id is the prefix, a run of digits and five characters from 0-9 and a-z.
    EXPECT_TRUE(QString::fromStdString(entry->id).contains(
        QRegularExpression("^zuv_doc_\\d+_[0-9a-z]{5}$")));
    EXPECT_TRUE(entry->isDraft);
    ASSERT_TRUE(drafts.save(entry->id, "bytes", "Poster.zuv", 5));
    // The new name has no extension, so the entry keeps its own.
    EXPECT_TRUE(recents.rename(entry->id, "Flyer"));
    EXPECT_EQ(recents.find(entry->id)->name, "Flyer.zuv");
    // Trashing hides the entry from the default list but keeps it; only a trashOnly filter shows
    // it until it is restored.
    EXPECT_TRUE(recents.moveToTrash(entry->id));
    EXPECT_TRUE(recents.list().empty());
    RecentFilter trash;
    trash.trashOnly = true;
    EXPECT_EQ(recents.list(trash).size(), 1u);
    EXPECT_TRUE(recents.restore(entry->id));
    EXPECT_EQ(recents.list().size(), 1u);
    EXPECT_TRUE(recents.remove(entry->id));
    EXPECT_FALSE(drafts.load(entry->id)); // removing a pathless entry drops its copy
}

TEST(RecentFiles, UnreadableStoredTextIsAnEmptyList) {
    Profile p;
    p.storage->set(kRecentFilesKey, "{not json");
    RecentFiles recents(*p.storage, nullptr);
    EXPECT_TRUE(recents.list().empty());
    // Of the three elements, the number and the object without an id are dropped. The third stays,
    // but loses its preview.
    p.storage->set(kRecentFilesKey, R"J([1, {"name": "no id"}, {"id": "x", "name": "ok",
        "preview": "javascript:alert(1)"}])J");
    auto list = recents.list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].preview, ""); // only data:image/ URLs are kept
}

TEST(CrashDrafts, NewestWinsAndSizeBudgetKeepsInMemory) {
    Profile p;
    CrashDraftStore store(*p.storage);
    EXPECT_EQ(store.save({"page-a", 10, "A.zuv", R"({"version":2,"nodes":[]})"}).where,
              CrashDraftWhere::Database);
    store.save({"page-b", 20, "B.zuv", R"({"version":2,"nodes":[]})"});
    auto newest = store.loadNewest();
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->id, "page-b");
    EXPECT_EQ(newest->label, "B.zuv");

    // The padding alone is as long as the limit, so the JSON around it pushes the record over.
    const std::string big =
        R"({"version":2,"nodes":[],"pad":")" + std::string(kMaxCrashDraftChars, 'x') + "\"}";
    auto saved = store.save({"page-c", 30, "C.zuv", big});
    EXPECT_EQ(saved.where, CrashDraftWhere::Memory);
    EXPECT_EQ(saved.error, kCrashDraftTooLarge);
    EXPECT_EQ(store.loadNewest()->id, "page-c"); // kept for the session
    // A second store over the same storage has none of the first one's memory, so it shows what
    // reached the database.
    CrashDraftStore reopened(*p.storage);
    EXPECT_EQ(reopened.loadNewest()->id, "page-b"); // but not in the database
    // The removal goes through the first store, yet the second sees it, since both read the same
    // rows. The newest one left is page-a, saved at 10.
    store.remove("page-b");
    EXPECT_EQ(reopened.loadNewest()->id, "page-a");
}

TEST(CrashDrafts, CorruptRowsAreSkippedAndReported) {
    Profile p;
    CrashDraftStore store(*p.storage);
    store.save({"good", 5, "G.zuv", R"({"version":2,"nodes":[]})"});
    p.storage->withConnection([](sqlite3* db) {
        // One record is cut off, one is an array instead of an object, and one has a number as its
        // document. Their savedAt of 99 makes them newer than the good row's 5, so a search for
        // the newest has to get past them.
        for (const char* bad : {"{truncated", "[1,2]", "{\"id\":\"x\",\"document\":3}"}) {
            // The bad text serves as both id and record, which gives each row its own id.
            Statement s(db, "INSERT INTO crash_drafts(id, savedAt, record) VALUES(?1, 99, ?1)");
            s.bind(1, QString::fromUtf8(bad));
            s.step();
        }
        return 0;
    });
    // Has to exist before loadNewest, or the report would be missed.
    ErrorRecorder errors;
    auto newest = store.loadNewest();
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->id, "good");
    EXPECT_TRUE(errors.codes().contains(kCrashDraftFailed));
}

TEST(DraftCopies, LoadByNameIgnoresCaseAndExtension) {
    Profile p;
    DraftCopyStore drafts(*p.storage);
    std::vector<std::string> events;
    drafts.setOnUpdated([&](const std::string& id, const std::string&) { events.push_back(id); });
    ASSERT_TRUE(drafts.save("a", QByteArray("old", 3), "Poster.zuv", 1));
    ASSERT_TRUE(drafts.save("b", QByteArray("n\0ew", 4), "poster", 2));
    // Both saved names match; "b" wins because it was saved at 2 and "a" at 1.
    auto byName = drafts.loadByName("POSTER.zuv");
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->id, "b");
    EXPECT_EQ(byName->bytes, QByteArray("n\0ew", 4)); // binary bytes survive
    EXPECT_EQ(events, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(drafts.remove("b"));
    // With the newer match gone, the lookup falls back to the older one.
    EXPECT_EQ(drafts.loadByName("poster")->id, "a");
    EXPECT_FALSE(drafts.load("nope"));
}

TEST(ImageLibrary, OpensAtTheProfileAndSweepsCrashLeftovers) {
    Profile p;
    {
        // The inner scope closes this library, so the later open acts like the next start of the
        // program.
        auto lib = openImageLibrary(*p.storage);
        ASSERT_TRUE(lib.persistent);
        doc::file::Asset a{"image/png", doc::file::ByteSlice(std::string("\x89PNG....", 8)), {}};
        ASSERT_TRUE(lib.images->put("img-1", a));
        ASSERT_TRUE(lib.documents->saveDocument({{"k", 1}}));
    }
    // A file written just before a crash, whose index row was never committed.
    const fs::path folder = fs::path(p.dir.path().toStdString()) / doc::file::kImageStoreFolder;
    ASSERT_TRUE(fs::is_directory(folder));
    const fs::path orphan = folder / "orphan-0001.img";
    writeAll(orphan, "half an image");
    // Dated an hour back, so that it looks left over from an earlier run and not like a write in
    // progress.
    fs::last_write_time(orphan, fs::file_time_type::clock::now() - std::chrono::hours(1));
    auto lib = openImageLibrary(*p.storage);
    // Exactly one: the committed image's file is not counted as an orphan.
    EXPECT_EQ(lib.sweptOrphans, 1u);
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_TRUE(lib.images->contains("img-1")); // what was committed stays
    EXPECT_EQ(lib.documents->loadDocument()->at("k"), 1);
}

TEST(ImageLibrary, FallsBackToMemoryOnlyWithoutADatabase) {
    auto storage = LocalStorage::openInMemory();
    // Storage in memory has no profile folder to keep images in. The library still opens and
    // works, but says it is not persistent and gives the reason in fallbackError.
    auto lib = openImageLibrary(*storage);
    EXPECT_FALSE(lib.persistent);
    EXPECT_FALSE(lib.fallbackError.empty());
    ASSERT_NE(lib.images, nullptr);
    EXPECT_TRUE(lib.documents->saveDocument({{"x", 2}}, "d"));
    EXPECT_EQ(lib.documents->loadDocument("d")->at("x"), 2);
}

} // namespace
} // namespace zuv::shell
