/*
 * Exercises the on-disk image store and the hydration step that moves assets from opened project
 * files into it. The store keeps rows in an SQLite database and the image bytes in a folder beside
 * it, and the tests look at both sides, including damaged, orphaned and leftover files. Stored ids
 * are never overwritten; a put reports whether it inserted, matched or conflicted. Hydration fills
 * a table in memory as well as the store, and its report is what a later rollback works from.
 */
#include "document/file/hydrate.h"
#include "document/file/image_store.h"

#include "file_test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace zuv::doc::file {
namespace {

namespace fs = std::filesystem;
using testing::bytesAsset;
using testing::pngBytes;
using Ids = std::vector<std::string>;

// Gives each test its own folder, named after the process id and the test, so that parallel runs
// do not share a database.
class ImageStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("zuv-images-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A crashed run with the same process id may have left files behind, and old rows would
        // turn an expected Inserted into something else.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "profile.sqlite").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    // Each call opens another connection to the same path. EXPECT is used because the ASSERT
    // macros need a function returning void.
    std::unique_ptr<ImageStore> open() {
        auto store = ImageStore::open(path);
        EXPECT_TRUE(store.ok()) << store.error();
        return store.ok() ? std::move(store).value() : nullptr;
    }
    fs::path dir;
    std::string path;
};

TEST_F(ImageStoreTest, KeepsBytesAcrossReopening) {
    const Asset a = bytesAsset("image/png", pngBytes(std::string(100000, 'a')));
    {
        // The scope closes the first store before the next one opens, so the later read has to
        // come from disk.
        auto store = open();
        EXPECT_EQ(store->put("img-a", a).value(), PutResult::Inserted);
        EXPECT_TRUE(store->contains("img-a"));
    }
    auto store = open();
    auto read = store->readAsset("img-a");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, a);
    EXPECT_FALSE(store->readAsset("img-b").has_value());
}

TEST_F(ImageStoreTest, NeverRewritesAnId) {
    auto store = open();
    const Asset a = bytesAsset("image/png", pngBytes("a"));
    const Asset other = bytesAsset("image/png", pngBytes("other"));
    // The same bytes under a known id are harmless and give AlreadyStored, while different bytes
    // give Conflict. Both are successful results rather than errors, so callers have to look at
    // the value.
    EXPECT_EQ(store->put("img", a).value(), PutResult::Inserted);
    EXPECT_EQ(store->put("img", a).value(), PutResult::AlreadyStored);
    EXPECT_EQ(store->put("img", other).value(), PutResult::Conflict);
    EXPECT_EQ(store->readAsset("img")->bytes.view(), pngBytes("a"));
}

TEST_F(ImageStoreTest, SharedBetweenConnections) {
    auto first = open();
    auto second = open();
    ASSERT_TRUE(first->put("img", bytesAsset("image/png", pngBytes())).ok());
    EXPECT_TRUE(second->contains("img"));
    // Four threads make 20 puts each. Threads 1 and 3 use the first store, 0 and 2 the second,
    // which tests sharing one object between threads and two connections writing to one database
    // at once.
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
                EXPECT_TRUE((t % 2 ? first : second)
                                ->put("img-" + std::to_string(t) + "-" + std::to_string(i),
                                      bytesAsset("image/png", pngBytes()))
                                .ok());
        });
    for (auto& w : writers)
        w.join();
    EXPECT_TRUE(first->contains("img-3-19"));
}

TEST_F(ImageStoreTest, UnwritableLocationIsAnError) {
    // The temporary stream closes at the end of the statement, so the file exists before the open.
    // A file in place of a folder fails even for a privileged user, which a folder without write
    // permission would not.
    std::ofstream(dir / "plain") << "a file where a folder is needed";
    auto store = ImageStore::open((dir / "plain" / "db.sqlite").string());
    ASSERT_FALSE(store.ok());
    // rfind with position 0 is a prefix test, since details may follow the code.
    EXPECT_EQ(store.error().rfind(kImageStoreUnavailable, 0), 0u) << store.error();
}

// Counts regular files directly inside the folder; subfolders are neither counted nor entered.
int filesIn(const fs::path& folder) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        n += e.is_regular_file();
    return n;
}

TEST_F(ImageStoreTest, BytesLiveInFilesBesideTheDatabase) {
    auto store = open();
    EXPECT_EQ(store->folder(), dir / kImageStoreFolder);
    const std::string bytes = pngBytes(std::string(5000, 'z'));
    ASSERT_TRUE(store->put("logo-id", bytesAsset("image/png", bytes)).ok());
    ASSERT_EQ(filesIn(store->folder()), 1);
    // The count above is asserted to be 1, so the first directory entry must be this image.
    const fs::path blob = fs::directory_iterator(store->folder())->path();
    EXPECT_EQ(fs::file_size(blob), bytes.size());
    EXPECT_EQ(blob.filename().string().find("logo-id"), std::string::npos)
        << "file names are not made from ids";

    // A file cut short (a damaged disk, a hand edit) reads as missing, not as an image.
    fs::resize_file(blob, 100);
    EXPECT_FALSE(store->readAsset("logo-id").has_value());
    fs::remove(blob);
    EXPECT_FALSE(store->readAsset("logo-id").has_value());

    ASSERT_TRUE(store->put("other", bytesAsset("image/png", bytes)).ok());
    // An id that was never stored does not make the removal fail.
    ASSERT_TRUE(store->removeAll({"other", "never-stored"}).ok());
    EXPECT_FALSE(store->contains("other"));
    // The file of logo-id was deleted by hand above, so zero means that the file of "other" is
    // gone as well.
    EXPECT_EQ(filesIn(store->folder()), 0) << "removing an id removes its file";
}

// A crash between writing an image file and committing its row leaves a file no row names.
TEST_F(ImageStoreTest, SweepsOrphanedFilesButNotRecentOrNamedOnes) {
    auto store = open();
    ASSERT_TRUE(store->put("kept", bytesAsset("image/png", pngBytes("kept"))).ok());
    // Only names of this form, 32 hex digits and .img, are treated as image files by the sweep;
    // the text file is just as old and has to stay.
    const fs::path old = store->folder() / "0123456789abcdef0123456789abcdef.img";
    const fs::path fresh = store->folder() / "fedcba9876543210fedcba9876543210.img";
    const fs::path other = store->folder() / "notes.txt";
    for (const fs::path& p : {old, fresh, other})
        std::ofstream(p) << "x";
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(old, hourAgo);
    fs::last_write_time(other, hourAgo);
    // This also ages the file behind "kept", so it can survive only because a row names it, not
    // because it is recent.
    for (const auto& entry : fs::directory_iterator(store->folder()))
        if (entry.path() != fresh) fs::last_write_time(entry.path(), hourAgo);

    auto swept = store->sweepOrphans(std::chrono::minutes(10));
    ASSERT_TRUE(swept.ok()) << swept.error();
    // With a limit of ten minutes, one of the four files qualifies: old enough, named like an
    // image and without a row.
    EXPECT_EQ(swept.value(), 1u);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh)) << "a write in progress elsewhere may own it";
    EXPECT_TRUE(fs::exists(other)) << "only stored-image files are swept";
    EXPECT_TRUE(store->readAsset("kept").has_value());
}

TEST_F(ImageStoreTest, IdsThatLookLikePathsStayInside) {
    auto store = open();
    // Joined to the store folder, this id would climb two levels and land beside the test
    // directory, which is where the check below looks.
    const std::string id = "../../escape";
    ASSERT_EQ(store->put(id, bytesAsset("image/png", pngBytes())).value(), PutResult::Inserted);
    EXPECT_EQ(store->readAsset(id)->bytes.view(), pngBytes());
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escape"));
    EXPECT_EQ(filesIn(store->folder()), 1);
}

TEST_F(ImageStoreTest, InMemoryStoreCleansUp) {
    // Declared outside the scope so that the path can still be checked once the store is
    // destroyed.
    fs::path folder;
    {
        auto store = ImageStore::openInMemory();
        ASSERT_TRUE(store);
        folder = store->folder();
        ASSERT_TRUE(store->put("a", bytesAsset("image/png", pngBytes())).ok());
        EXPECT_TRUE(fs::exists(folder));
    }
    EXPECT_FALSE(fs::exists(folder));
}

// Assets and references are passed separately, so a file can refer to an id it has no bytes for.
ProjectFile fileWith(std::vector<std::pair<std::string, std::string>> assets, Ids referenced) {
    ProjectFile file;
    Json nodes = Json::array();
    for (const auto& id : referenced)
        nodes.push_back(testing::imageNode("n-" + id, id));
    file.record = {{"format", "zuv-editor"},
                   {"version", 2},
                   {"kind", "design"},
                   {"document", testing::pageDoc(nodes)}};
    for (auto& [id, bytes] : assets)
        file.assets.insert(id, bytesAsset("image/png", pngBytes(bytes)));
    return file;
}

TEST_F(ImageStoreTest, HydrationReportsAndRollsBack) {
    auto store = open();
    ASSERT_TRUE(store->put("kept", bytesAsset("image/png", pngBytes("kept"))).ok());
    ASSERT_TRUE(store->put("clash", bytesAsset("image/png", pngBytes("stored"))).ok());
    // Each id stands for one outcome: new is unknown to the store, kept matches it, clash differs
    // from it, and absent has bytes nowhere. The second file offers new again with other bytes,
    // which must lose.
    const ProjectFile first = fileWith({{"new", "n"}, {"kept", "kept"}, {"clash", "file"}},
                                       {"new", "kept", "clash", "absent"});
    const ProjectFile second = fileWith({{"new", "later"}, {"more", "m"}}, {"more"});

    AssetMap table;
    auto report = hydrateAssets({&first, &second}, table, store.get());
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->missing, Ids{"absent"});
    EXPECT_EQ(report->inserted, (Ids{"new", "more"}));
    EXPECT_EQ(report->alreadyStored, Ids{"kept"});
    EXPECT_EQ(report->conflicts, Ids{"clash"});
    EXPECT_EQ(table.find("new")->bytes.view(), pngBytes("n")) << "an earlier file wins";
    EXPECT_EQ(table.find("clash")->bytes.view(), pngBytes("file")) << "the project draws its own";
    EXPECT_EQ(store->readAsset("clash")->bytes.view(), pngBytes("stored")) << "never rewritten";

    // Only the ids reported as inserted are removed. Entries for kept and clash were there before
    // the hydration, and other projects may depend on them.
    ASSERT_TRUE(rollbackHydration(*store, report.value()).ok());
    EXPECT_FALSE(store->contains("new"));
    EXPECT_FALSE(store->contains("more"));
    EXPECT_TRUE(store->contains("kept"));
    EXPECT_TRUE(store->contains("clash"));
}

TEST_F(ImageStoreTest, FailedHydrationStoresNothing) {
    // The short wait makes the write give up on the locked database after about 50 ms, which keeps
    // the test fast.
    auto store = ImageStore::open(path, std::chrono::milliseconds(50));
    ASSERT_TRUE(store.ok());
    // Another connection holding the write lock makes the hydration's transaction fail.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const ProjectFile file = fileWith({{"a", "a"}}, {"a"});
    AssetMap table;
    auto report = hydrateAssets({&file}, table, store.value().get());
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(report.error().rfind(kImageStoreWriteFailed, 0), 0u) << report.error();
    EXPECT_TRUE(table.empty()) << "the table is filled only after the store succeeded";
    // Ends the competing transaction, so the checks below see what the failed hydration left
    // behind and no open handle remains when the folder is deleted.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_FALSE(store.value()->contains("a"));
    EXPECT_EQ(filesIn(store.value()->folder()), 0) << "the written files are removed again";
}

} // namespace
} // namespace zuv::doc::file
