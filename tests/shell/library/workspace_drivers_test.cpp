// Every workspace driver through the same table of operations: the desktop folder, a chosen
// folder and the virtual workspace must answer alike, ids and error codes included.
#include "library_test_support.h"

#include "shell/library/workspace_folder.h"
#include "shell/library/workspace_virtual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace zuv::shell {
namespace {

using namespace testing;

struct DriverKind {
    const char* type;
};

// The members are set up in the order written: make() needs both the folder and the storage, so ws
// comes last and is destroyed first. Every test gets a new fixture, and with it an empty
// workspace.
class Drivers : public ::testing::TestWithParam<DriverKind> {
  protected:
    QTemporaryDir dir;
    fs::path base() const { return fs::path(dir.path().toStdString()); }
    std::unique_ptr<LocalStorage> storage = LocalStorage::open(dir.path() + "/profile");
    std::unique_ptr<WorkspaceDriver> ws = make();

    std::unique_ptr<WorkspaceDriver> make() {
        // Held as a std::string so that the comparisons below look at the text and not at
        // pointers.
        const std::string type = GetParam().type;
        if (type == kWorkspaceVirtual) return std::make_unique<VirtualWorkspace>(*storage);
        if (type == kWorkspaceChosenFolder) {
            // This driver starts without a folder, so it has to be given an existing one before a
            // test can use it.
            auto chosen = WorkspaceFolder::chosen(*storage, nullptr);
            fs::create_directories(base() / "Picked");
            EXPECT_TRUE(chosen->setDirectory(base() / "Picked"));
            return chosen;
        }
        // Any type not matched above ends up here, so a new driver needs a branch of its own.
        const fs::path docs = base() / "Documents";
        return std::make_unique<WorkspaceFolder>(*storage, nullptr,
                                                 [docs] { return std::optional<fs::path>(docs); });
    }
};

// An operation's answer as text: the id of an entry, true/false, a count, or "error:<code>".
template <class T> std::string show(const Result<T>& r) {
    if (!r) return "error:" + r.error();
    // Only the branch that fits T is compiled. The last one returns the value itself, so T must
    // then convert to a string, as file contents do.
    if constexpr (std::is_same_v<T, WorkspaceEntry>)
        return r->id;
    else if constexpr (std::is_same_v<T, bool>)
        return *r ? "true" : "false";
    else if constexpr (std::is_same_v<T, int>)
        return std::to_string(*r);
    else
        return *r;
}

// A starred entry gets a "*" after its id, so one string checks both ids and stars. An empty
// result gives an empty string.
std::string ids(const Result<std::vector<WorkspaceEntry>>& r) {
    if (!r) return "error:" + r.error();
    std::vector<std::string> v;
    for (const auto& e : *r)
        v.push_back(e.id + (e.starred ? "*" : ""));
    // Sorted, so drivers may list files in different orders and still answer alike. Order
    // therefore has to be checked elsewhere, as the size sort in ScanEntriesCarryTheirFields does.
    std::sort(v.begin(), v.end());
    std::string out;
    for (const auto& s : v)
        out += (out.empty() ? "" : ",") + s;
    return out;
}

WorkspaceFilter trashOnly() {
    WorkspaceFilter f;
    f.trashOnly = true;
    return f;
}

WorkspaceFilter starredOnly() {
    WorkspaceFilter f;
    f.starredOnly = true;
    return f;
}

// A trashed file's id is the trash folder, a slash, the original folder, the character 1f and the
// name; restoring finds its way back from it. The literal is split because the F of "Flyer" is a
// hex digit and would otherwise be read as part of the escape.
const std::string kTrashed = std::string(kTrashFolder) + "/Clients\x1f"
                                                         "Flyer.zuv";
// The id given when kTrashed is already taken: a number and the character 1e come before the
// original folder. The split after 1e is needed too, as C is a hex digit.
const std::string kTrashed2 = std::string(kTrashFolder) + "/2\x1e"
                                                          "Clients\x1f"
                                                          "Flyer.zuv";

TEST_P(Drivers, AnswerTheTableOfOperations) {
    using Op = std::function<std::string(WorkspaceDriver&)>;
    // The rows run in order on one workspace, and each builds on what the earlier ones left, so a
    // row added or moved changes the answers after it. The star set on Poster.zuv, for example,
    // follows the file through the move and the rename, and still shows on its entry in the trash.
    // Clients can be deleted near the end only because its files have been trashed by then; the
    // earlier attempt fails.
    const std::vector<std::tuple<const char*, Op, std::string>> table = {
        {"write at the top",
         [](auto& w) {
             // The braces hold the category, then the folder. A name without an extension gets
             // ".zuv".
             return show(w.writeFileBytes("Poster", "P1", {"slides", ""}));
         },
         "Poster.zuv"},
        {"write into a new folder",
         [](auto& w) {
             // An extension already there is kept, and the write creates the missing folder.
             return show(w.writeFileBytes("Notes.svg", "<svg/>", {"", "Work"}));
         },
         "Work/Notes.svg"},
        {"scan", [](auto& w) { return ids(w.scanFiles()); }, "Poster.zuv,Work/Notes.svg"},
        {"read", [](auto& w) { return show(w.readFileBytes("Poster.zuv")); }, "P1"},
        {"read a missing id", [](auto& w) { return show(w.readFileBytes("Nope.zuv")); },
         "error:not_found"},
        {"create a folder", [](auto& w) { return show(w.createFolder("Clients")); }, "true"},
        {"create it again", [](auto& w) { return show(w.createFolder("Clients")); }, "false"},
        {"list folders",
         [](auto& w) {
             // Not sorted here, unlike in ids(), so every driver must itself list the folders in
             // this order.
             auto f = w.listFolders();
             std::string out;
             for (const auto& n : f.value())
                 out += n + ";";
             return out;
         },
         "Clients;Work;"},
        {"star", [](auto& w) { return show(w.toggleStar("Poster.zuv")); }, "true"},
        {"move into a folder",
         [](auto& w) { return show(w.moveToFolder("Poster.zuv", "Clients")); },
         "Clients/Poster.zuv"},
        {"the star moved along", [](auto& w) { return ids(w.scanFiles(starredOnly())); },
         "Clients/Poster.zuv*"},
        {"move onto itself",
         [](auto& w) { return show(w.moveToFolder("Clients/Poster.zuv", "Clients")); },
         "error:invalid_operation"},
        {"move a missing id", [](auto& w) { return show(w.moveToFolder("Gone.zuv", "Clients")); },
         "error:not_found"},
        {"rename keeps the extension",
         [](auto& w) { return show(w.renameFile("Clients/Poster.zuv", "Flyer")); },
         "Clients/Flyer.zuv"},
        {"write a neighbour",
         [](auto& w) {
             // The next rows need this second file: as the target a rename must not overwrite, and
             // as the file that keeps Clients from being deleted.
             return show(w.writeFileBytes("Other.zuv", "O", {"", "Clients"}));
         },
         "Clients/Other.zuv"},
        {"rename over a neighbour",
         [](auto& w) { return show(w.renameFile("Clients/Flyer.zuv", "Other.zuv")); },
         "error:invalid_operation"},
        {"the neighbour is untouched",
         [](auto& w) { return show(w.readFileBytes("Clients/Other.zuv")); }, "O"},
        {"rename out of the folder",
         [](auto& w) { return show(w.renameFile("Clients/Flyer.zuv", "../Flyer.zuv")); },
         "error:invalid_name"},
        {"a folder with files stays", [](auto& w) { return show(w.deleteFolder("Clients")); },
         "error:invalid_operation"},
        {"delete outside the trash",
         [](auto& w) { return show(w.deletePermanently("Clients/Other.zuv")); },
         "error:invalid_operation"},
        {"trash", [](auto& w) { return show(w.moveToTrash("Clients/Flyer.zuv")); }, kTrashed},
        {"trash a trashed file", [](auto& w) { return show(w.moveToTrash(kTrashed)); },
         "error:invalid_operation"},
        {"scans leave the trash out", [](auto& w) { return ids(w.scanFiles()); },
         "Clients/Other.zuv,Work/Notes.svg"},
        {"the trash lists it", [](auto& w) { return ids(w.scanFiles(trashOnly())); },
         kTrashed + "*"},
        {"rename in the trash", [](auto& w) { return show(w.renameFile(kTrashed, "X")); },
         "error:invalid_operation"},
        {"restore a file that is not trashed",
         [](auto& w) { return show(w.restoreFromTrash("Clients/Other.zuv")); },
         "error:invalid_operation"},
        {"restore", [](auto& w) { return show(w.restoreFromTrash(kTrashed)); },
         "Clients/Flyer.zuv"},
        {"the bytes came back", [](auto& w) { return show(w.readFileBytes("Clients/Flyer.zuv")); },
         "P1"},
        {"trash again", [](auto& w) { return show(w.moveToTrash("Clients/Flyer.zuv")); }, kTrashed},
        {"a new file of that name",
         [](auto& w) {
             // Takes the original name while the old file is in the trash, so the restore that
             // follows has to pick "Flyer 2.zuv" instead of overwriting it.
             return show(w.writeFileBytes("Flyer", "new", {"", "Clients"}));
         },
         "Clients/Flyer.zuv"},
        {"restore beside it", [](auto& w) { return show(w.restoreFromTrash(kTrashed)); },
         "Clients/Flyer 2.zuv"},
        {"trash both",
         [](auto& w) {
             // The two moves touch different files, so it does not matter which runs first. With
             // "Flyer 2.zuv" trashed next, the trash holds three files; one is deleted for good,
             // which is why emptying it then answers 2.
             return show(w.moveToTrash("Clients/Flyer.zuv")) + " " +
                    show(w.moveToTrash("Clients/Other.zuv"));
         },
         kTrashed + " " + std::string(kTrashFolder) +
             "/Clients\x1f"
             "Other.zuv"},
        {"the same name trashed twice",
         [](auto& w) { return show(w.moveToTrash("Clients/Flyer 2.zuv")); },
         std::string(kTrashFolder) + "/Clients\x1f"
                                     "Flyer 2.zuv"},
        {"delete one for good", [](auto& w) { return show(w.deletePermanently(kTrashed)); },
         "true"},
        {"it is gone", [](auto& w) { return show(w.readFileBytes(kTrashed)); }, "error:not_found"},
        {"delete it again", [](auto& w) { return show(w.deletePermanently(kTrashed)); },
         "error:not_found"},
        {"empty the trash", [](auto& w) { return show(w.emptyTrash()); }, "2"},
        {"the trash is empty", [](auto& w) { return ids(w.scanFiles(trashOnly())); }, ""},
        {"an empty folder goes", [](auto& w) { return show(w.deleteFolder("Clients")); }, "true"},
        {"a missing folder", [](auto& w) { return show(w.deleteFolder("Clients")); },
         "error:not_found"},
        {"what is left", [](auto& w) { return ids(w.scanFiles()); }, "Work/Notes.svg"},
    };
    // A failed row does not stop the loop, and may make later rows fail as well, so start with the
    // first failure reported.
    for (const auto& [what, run, expected] : table)
        EXPECT_EQ(run(*ws), expected) << what;
}

TEST_P(Drivers, TrashingTheSameNameTwiceNumbersIt) {
    ASSERT_TRUE(ws->writeFileBytes("Flyer", "a", {"", "Clients"}));
    ASSERT_EQ(show(ws->moveToTrash("Clients/Flyer.zuv")), kTrashed);
    // The name is free again, since the first file is in the trash. Trashing this one would
    // collide with kTrashed, so it gets the number 2.
    ASSERT_TRUE(ws->writeFileBytes("Flyer", "b", {"", "Clients"}));
    EXPECT_EQ(show(ws->moveToTrash("Clients/Flyer.zuv")), kTrashed2);
    auto back = ws->restoreFromTrash(kTrashed2);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->id, "Clients/Flyer.zuv"); // the number is not part of the name
    // The second file's bytes came back, not the "a" still held under kTrashed.
    EXPECT_EQ(ws->readFileBytes("Clients/Flyer.zuv").value(), "b");
}

TEST_P(Drivers, RefuseInvalidNames) {
    for (const char* bad :
         {"", ".x", "a/b", "a\\b", "a:b", "a*", "a?", "a\"", "a<", "a>", "a|", "__zuv_trash"}) {
        // The names cover an empty one, a leading dot, each forbidden character and a reserved
        // word. Deleting must refuse them as invalid too, and not answer that the folder is
        // missing.
        EXPECT_EQ(show(ws->createFolder(bad)), "error:invalid_name") << bad;
        if (*bad) { // no folder is the top level
            EXPECT_EQ(show(ws->writeFileBytes("f.zuv", "x", {"", bad})), "error:invalid_name")
                << bad;
        }
        EXPECT_EQ(show(ws->deleteFolder(bad)), "error:invalid_name") << bad;
    }
    // A file that exists, so a refused rename below can only be due to the new name.
    ASSERT_TRUE(ws->writeFileBytes("f.zuv", "x"));
    for (const char* bad : {"", ".", "..", "../up.zuv", "a/b.zuv", "a\\b.zuv"}) {
        EXPECT_EQ(show(ws->writeFileBytes(bad, "x")), "error:invalid_name") << bad;
        EXPECT_EQ(show(ws->renameFile("f.zuv", bad)), "error:invalid_name") << bad;
    }
    EXPECT_EQ(show(ws->moveToFolder("f.zuv", "a/b")), "error:invalid_name");
    // None of the refused calls left a file behind or renamed this one.
    EXPECT_EQ(ids(ws->scanFiles()), "f.zuv");
}

TEST_P(Drivers, ScanEntriesCarryTheirFields) {
    // Written without a category, so it is derived from the name. The other file brings its own,
    // which has to win over whatever its name suggests.
    ASSERT_TRUE(ws->writeFileBytes("Mobile app", "12345", {"", "Work"}));
    ASSERT_TRUE(ws->writeFileBytes("Deck.zuv", "1", {"dashboard", ""}));
    auto files = ws->scanFiles();
    ASSERT_TRUE(files) << files.error();
    ASSERT_EQ(files->size(), 2u);
    // The default order is not assumed; each entry is told apart by its id.
    for (const auto& e : *files) {
        EXPECT_EQ(e.extension, "zuv");
        EXPECT_GT(e.updatedAt, 0);
        EXPECT_FALSE(e.trashed);
        if (e.id == "Work/Mobile app.zuv") {
            EXPECT_EQ(e.name, "Mobile app.zuv");
            EXPECT_EQ(e.folder, "Work");
            EXPECT_EQ(e.size, 5);
            EXPECT_EQ(e.category, "mobile"); // from the name
        } else {
            EXPECT_EQ(e.category, "dashboard"); // as written
            EXPECT_EQ(e.folder, "");
        }
    }
    WorkspaceFilter f;
    f.folder = "Work";
    EXPECT_EQ(ids(ws->scanFiles(f)), "Work/Mobile app.zuv");
    // Cleared before each new criterion, as the fields of one filter would otherwise combine.
    f = {};
    // Upper case, to show that the search ignores case.
    f.search = "DECK";
    EXPECT_EQ(ids(ws->scanFiles(f)), "Deck.zuv");
    f = {};
    f.sortBy = "size";
    f.descending = false;
    // Ascending by size puts the 1-byte file before the 5-byte one.
    EXPECT_EQ(ws->scanFiles(f)->front().id, "Deck.zuv");
}

TEST_P(Drivers, ReplacingAFileKeepsItsStarAndCategory) {
    ASSERT_TRUE(ws->writeFileBytes("A", "one", {"slides", ""}));
    // toggleStar answers with the new state: true here, and false when it is called again below.
    ASSERT_TRUE(ws->toggleStar("A.zuv").value());
    // Neither category nor star is passed, so both must come from the entry being replaced.
    auto again = ws->writeFileBytes("A", "two");
    ASSERT_TRUE(again) << again.error();
    EXPECT_TRUE(again->starred);
    EXPECT_EQ(again->category, "slides");
    EXPECT_EQ(ws->readFileBytes("A.zuv").value(), "two");
    EXPECT_FALSE(ws->toggleStar("A.zuv").value());
    EXPECT_EQ(show(ws->toggleStar("Missing.zuv")), "error:not_found");
}

TEST_P(Drivers, AnnounceRescansAndConfigurationChanges) {
    std::vector<std::pair<std::string, std::string>> heard;
    // The callback holds a reference to heard, so the list has to outlive the subscription.
    const int id = ws->subscribe(
        [&](const std::string& e, const WorkspaceConfig& c) { heard.emplace_back(e, c.type); });
    ASSERT_TRUE(ws->writeFileBytes("A", "x"));
    ASSERT_TRUE(ws->toggleStar("A.zuv"));
    const fs::path next = base() / "Next";
    fs::create_directories(next);
    ASSERT_TRUE(ws->setDirectory(next));
    const std::string type = GetParam().type;
    // One rescan for the write and one for the star, then a single configuration change for the
    // new directory. The virtual workspace has to accept a directory and announce it just as the
    // folders do.
    EXPECT_EQ(heard,
              (std::vector<std::pair<std::string, std::string>>{{kWorkspaceRescanEvent, type},
                                                                {kWorkspaceRescanEvent, type},
                                                                {kWorkspaceChangedEvent, type}}));
    ws->unsubscribe(id);
    ws->writeFileBytes("B", "x");
    // Still three: the write after unsubscribing is not heard.
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_TRUE(ws->config().isConfigured);
}

TEST_P(Drivers, DetachedReadersRunOnAnotherThread) {
    ASSERT_TRUE(ws->writeFileBytes("A", std::string(100000, 'z')));
    // The reader is made on this thread and run on another, so it has to carry what it needs to
    // read the file.
    auto read = ws->detachedReader("A.zuv");
    // Starts as an error, so a reader that never delivered would fail the check below.
    Result<std::string> got = Error{"unset"};
    // Joining at once means got is written before it is read, with no lock needed.
    std::thread([&] { got = read(); }).join();
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->size(), 100000u);
    // Asking for a reader of a missing file still gives one; the error comes when it is run.
    EXPECT_EQ(show(ws->detachedReader("B.zuv")()), "error:not_found");
}

// Runs each TEST_P above once for every driver listed; a new driver has to be added here as well
// as in make().
INSTANTIATE_TEST_SUITE_P(EveryDriver, Drivers,
                         ::testing::Values(DriverKind{kWorkspaceDesktop},
                                           DriverKind{kWorkspaceChosenFolder},
                                           DriverKind{kWorkspaceVirtual}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // dashes in a type are replaced.
                             std::string n = info.param.type;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

} // namespace
} // namespace zuv::shell
