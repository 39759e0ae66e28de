// Opening a large project shows the read moving: the host reads in chunks and reports each,
// read_file_bytes keeps its answer, and the library's open passes the fractions to the UI
// thread and can be canceled mid-read.
#include "library_test_support.h"

#include "document/file/build.h"
#include "document/file/container.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include <thread>

#include <unistd.h>

namespace zuv::shell {
namespace {

using namespace testing;

// A file of `bytes` bytes without writing them: the file system keeps it sparse.
fs::path largeFile(const QTemporaryDir& dir, const char* name, std::uint64_t bytes) {
    // The name must exist before it can be resized, so a short file is written first and then
    // grown. "head" stays at offset 0 as a marker the reader can look for; the added part reads as
    // zeros.
    const fs::path p = fs::path(dir.path().toStdString()) / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement. That
    // has to happen before resize_file changes the length.
    std::ofstream(p, std::ios::binary) << "head";
    fs::resize_file(p, bytes);
    return p;
}

TEST(ChunkedRead, ReportsIncreasingProgressEndingAtTheWholeFile) {
    QTemporaryDir dir;
    // 128 MiB, a whole number of chunks, so the division further down gives the exact count of
    // reports with no short tail to add.
    const std::uint64_t size = std::uint64_t(128) << 20;
    const fs::path p = largeFile(dir, "big.bin", size);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    auto bytes = host::readFileInChunks(p, [&](std::uint64_t done, std::uint64_t total) {
        seen.emplace_back(done, total);
        return true;
    });
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(bytes.value().size(), size);
    EXPECT_EQ(std::string(bytes.value().begin(), bytes.value().begin() + 4), "head");
    // One report after each chunk and none before the first. The test of the command below pins
    // the chunk at 1 MiB (8 MiB and 123 bytes make 9 reports), which gives 128 here.
    ASSERT_EQ(seen.size(), size / host::kReadChunkBytes);
    // Starting at 1 gives each report a predecessor. The comparison is strict, so a repeated value
    // would fail as well as one that goes back.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i].first, seen[i - 1].first) << i;
    for (const auto& [done, total] : seen)
        EXPECT_EQ(total, size);
    EXPECT_EQ(seen.back().first, size);
}

TEST(ChunkedRead, SmallEmptyAndMissingFiles) {
    QTemporaryDir dir;
    const fs::path small = fs::path(dir.path().toStdString()) / "small";
    writeAll(small, "abc");
    std::vector<std::uint64_t> seen;
    auto three = host::readFileInChunks(small, [&](std::uint64_t d, std::uint64_t t) {
        EXPECT_EQ(t, 3u);
        seen.push_back(d);
        return true;
    });
    ASSERT_TRUE(three);
    EXPECT_EQ(std::string(three.value().begin(), three.value().end()), "abc");
    // Three bytes fit in the first chunk, so the only report is already the final one, 3 of 3.
    EXPECT_EQ(seen, std::vector<std::uint64_t>{3});

    const fs::path empty = fs::path(dir.path().toStdString()) / "empty";
    writeAll(empty, "");
    // The vector is shared by both callbacks; without clearing it the 3 from the small file would
    // precede the 0 expected next.
    seen.clear();
    auto none = host::readFileInChunks(empty, [&](std::uint64_t d, std::uint64_t t) {
        EXPECT_EQ(t, 0u);
        seen.push_back(d);
        return true;
    });
    ASSERT_TRUE(none);
    EXPECT_TRUE(none.value().empty());
    EXPECT_EQ(seen, std::vector<std::uint64_t>{0}); // one report, so a bar can finish

    // An empty callback is allowed for callers that want only the bytes. The error keeps the "(os
    // error N)" ending because workspaceCodeForOsError picks its code from such texts.
    auto missing = host::readFileInChunks(empty.parent_path() / "nope", {});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("(os error 2)"), std::string::npos) << missing.error();
}

TEST(ChunkedRead, StopsWhenTheCallbackSaysSo) {
    QTemporaryDir dir;
    // 16 MiB is well over three chunks, so the third report falls before the end of the file and
    // there is still something left to stop.
    const fs::path p = largeFile(dir, "big.bin", std::uint64_t(16) << 20);
    int calls = 0;
    // The answer is true for calls 1 and 2 and false for call 3. A count that stays at 3 shows the
    // callback is not asked again after it has said stop.
    auto r = host::readFileInChunks(p, [&](std::uint64_t, std::uint64_t) { return ++calls < 3; });
    ASSERT_FALSE(r);
    // A canceled read is an error with its own fixed text, so callers can tell it from a failing
    // disk; the chunks already read are not handed out.
    EXPECT_EQ(r.error(), host::kReadCanceled);
    EXPECT_EQ(calls, 3);
}

TEST(ChunkedRead, TheCommandKeepsItsAnswerAndReportsBesideIt) {
    QTemporaryDir dir;
    // The odd 123 bytes force a short last chunk, which must be reported like the others and bring
    // the count up to the full size.
    const std::uint64_t size = (std::uint64_t(8) << 20) + 123;
    const fs::path p = largeFile(dir, "doc.zuv", size);
    host::NativeDialogsSlot slot;
    host::CommandTable table(1);
    ASSERT_TRUE(host::registerFileCommands(table, slot));
    std::vector<std::uint64_t> seen;
    {
        // The scope brings the callback to the read without an extra command argument, so the
        // request and its reply keep their shape. Its reach ends with the enclosing braces, which
        // is why the later call reports nothing.
        host::ReadProgressScope scope([&](std::uint64_t d, std::uint64_t t) {
            EXPECT_EQ(t, size);
            seen.push_back(d);
            return true;
        });
        auto reply = table.callBlocking("read_file_bytes", {{"filePath", p.string()}});
        ASSERT_TRUE(reply.handled);
        ASSERT_TRUE(reply.result) << reply.result.error();
        // The bytes travel as a JSON binary value, so get_binary below is valid only once this has
        // held.
        ASSERT_TRUE(reply.result.value().is_binary());
        EXPECT_EQ(reply.result.value().get_binary().size(), size);
    }
    ASSERT_EQ(seen.size(), 9u); // eight whole chunks and the tail
    EXPECT_EQ(seen.back(), size);
    // Without a scope nothing is reported, and another thread's scope is not this one's.
    std::atomic<int> elsewhere = 0;
    std::thread other([&] {
        host::ReadProgressScope scope([&](std::uint64_t, std::uint64_t) {
            ++elsewhere;
            return true;
        });
    });
    other.join();
    // Cleared so that the emptiness check speaks for the second call alone and not for the nine
    // reports above.
    seen.clear();
    auto again = table.callBlocking("read_file_bytes", {{"filePath", p.string()}});
    ASSERT_TRUE(again.result);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(elsewhere.load(), 0);
    // A scope that says stop fails the command with the cancel text.
    host::ReadProgressScope stop([](std::uint64_t, std::uint64_t) { return false; });
    // The stopping scope lives to the end of the test, so a call that should succeed has to come
    // before it.
    auto stopped = table.callBlocking("read_file_bytes", {{"filePath", p.string()}});
    ASSERT_FALSE(stopped.result);
    EXPECT_EQ(stopped.result.error(), host::kReadCanceled);
}

// LibraryFixture brings the store, the library and the root folder; gtest's base makes them fresh
// for each test.
class OpenProgressFlow : public ::testing::Test, public LibraryFixture {
  protected:
    // An SVG project padded with a comment to `bytes`: a real file to open, cheap to decode.
    fs::path largeSvg(std::size_t bytes) {
        const fs::path p = root() / "Large.svg";
        std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><!--)";
        const std::string tail = R"(--><rect width="10" height="10" fill="#f00"/></svg>)";
        // The padding is what remains after the opening and closing text, so the file is exactly
        // `bytes` long. `bytes` must be at least the length of those two, since the subtraction is
        // unsigned and would wrap.
        text.append(bytes - text.size() - tail.size(), 'x');
        text += tail;
        writeAll(p, text);
        return p;
    }
};

TEST_F(OpenProgressFlow, ProgressMovesWhileTheBytesAreReadAndEndsAtOne) {
    const fs::path p = largeSvg(std::size_t(24) << 20);
    std::vector<OpenProgress> events;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // A zero interval fires whenever the event loop has nothing else to do, so ticks grow only if
    // the loop keeps turning while the file is being read and decoded.
    ticker.start(0);
    // waitFor gives the flow its completion callback and returns the result once it has been
    // called, so the lambdas can capture locals of the test by reference.
    auto r = waitFor([&](FlowDone d) {
        library->openProjectPath(p.string(), d, [&](const OpenProgress& e) {
            // Listeners update widgets, which Qt allows only on the UI thread. The unlocked push
            // into events relies on the same promise.
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            events.push_back(e);
        });
    });
    ticker.stop();
    ASSERT_TRUE(r.success) << r.error;
    EXPECT_GT(ticks, 0); // the UI thread's loop ran during the open
    std::vector<double> reads;
    for (const auto& e : events)
        if (e.stage == "read") reads.push_back(e.stageFraction);
    ASSERT_GE(reads.size(), 10u); // one per chunk at least for a file of 24 chunks
    for (std::size_t i = 1; i < reads.size(); ++i)
        EXPECT_GT(reads[i], reads[i - 1]) << i;
    // The 0 comes from the open itself: the chunked reader makes its first report for a file with
    // content only after the first chunk. It lets a bar appear before any byte has arrived.
    EXPECT_DOUBLE_EQ(reads.front(), 0);
    EXPECT_DOUBLE_EQ(reads.back(), 1);
    // The overall fraction may stand still between events, so equality passes here, while the
    // read's own fraction above must rise each time.
    for (std::size_t i = 1; i < events.size(); ++i)
        EXPECT_GE(events[i].fraction, events[i - 1].fraction) << events[i].stage;
    EXPECT_EQ(events.back().stage, "done");
    EXPECT_DOUBLE_EQ(events.back().fraction, 1);
    // The read is the first share of the whole open; decoding comes after it.
    for (const auto& e : events) {
        // stageFraction runs from 0 to 1 within the read, while fraction is the place in the whole
        // open and stays within the read's share. The small margin absorbs floating-point
        // rounding.
        if (e.stage == "read") {
            EXPECT_LE(e.fraction, kOpenReadShare + 1e-9);
        }
    }
}

TEST_F(OpenProgressFlow, CancelingMidReadAnswersCanceledAndLoadsNothing) {
    // Larger than the file above, so that plenty of chunks are left when the cancel reaches the
    // reader.
    const fs::path p = largeSvg(std::size_t(64) << 20);
    const std::size_t before = store.documents().size();
    bool canceledOnce = false;
    auto r = waitFor([&](FlowDone d) {
        library->openProjectPath(p.string(), d, [&](const OpenProgress& e) {
            // The report at 0 is skipped so that the cancel lands after real bytes have been read.
            // The flag keeps further reports that still arrive from canceling again.
            if (e.stage == "read" && e.stageFraction > 0 && !canceledOnce) {
                canceledOnce = true;
                library->cancelOpen();
            }
        });
    });
    // Without this check the test could end without a cancel ever having been sent.
    EXPECT_TRUE(canceledOnce);
    EXPECT_TRUE(r.canceled) << r.error;
    EXPECT_FALSE(r.success);
    // The document count and the loading text must both be as they were before the open: no
    // half-loaded document, and no overlay left standing.
    EXPECT_EQ(store.documents().size(), before);
    EXPECT_FALSE(store.documentLoading().has_value());
    // A later open is not canceled by the earlier request.
    auto again = waitFor([&](FlowDone d) { library->openProjectPath(p.string(), d); });
    EXPECT_TRUE(again.success) << again.error;
}

TEST_F(OpenProgressFlow, AMissingFileFailsWithoutProgressPastTheStart) {
    std::vector<OpenProgress> events;
    auto r = waitFor([&](FlowDone d) {
        library->openProjectPath((root() / "gone.zuv").string(), d,
                                 [&](const OpenProgress& e) { events.push_back(e); });
    });
    EXPECT_FALSE(r.success);
    EXPECT_FALSE(r.canceled);
    // rfind with position 0 is a prefix test: the code comes first and the detail after it may
    // vary.
    EXPECT_EQ(r.error.rfind("open-read-failed", 0), 0u) << r.error;
    // The single event is the 0 sent at the start of an open. A failure adds no "done", so a
    // listener must take the end from the completion callback and not wait for a last event.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].stage, "read");
    EXPECT_DOUBLE_EQ(events[0].fraction, 0);
}

TEST(OpenWorkspaceFile, AVirtualFileOpensWithoutAPathAndAFolderFileByItsPath) {
    LibraryFixture f;
    // The projects folder is blocked by a file: the virtual workspace stands in.
    f.library.reset();
    // The projects belong in ZUV/Projects, so a plain file named ZUV makes that path impossible.
    // The library settles on its workspace when it is built, hence the old one is dropped first
    // and a new one made afterwards.
    writeAll(f.documents() / "ZUV", "in the way");
    f.library = f.makeLibrary(60000, 60000);
    ASSERT_EQ(f.library->workspace().config().type, kWorkspaceVirtual);

    doc::store::ProjectStore scratch;
    // The bytes have to be a real container, because opening decodes them. A project is therefore
    // created, built and encoded in a store of its own, which leaves the fixture's store untouched
    // until the open.
    ASSERT_TRUE(scratch.newZuvProject({"Plan.zuv", 300, 200}));
    auto built = doc::file::buildProjectFile(scratch.toProject().value(), nullptr, nullptr);
    ASSERT_TRUE(built.ok());
    const std::string bytes = doc::file::encodeContainer(built.value().file).value();
    // The braces hold the category, left empty, and then the folder, so the entry's id becomes
    // "Work/Plan.zuv".
    auto entry = f.library->workspace().writeFileBytes("Plan.zuv", bytes, {"", "Work"});
    ASSERT_TRUE(entry) << entry.error();

    std::vector<OpenProgress> events;
    auto r = waitFor([&](FlowDone d) {
        f.library->openWorkspaceFile(entry.value(), d,
                                     [&](const OpenProgress& e) { events.push_back(e); });
    });
    ASSERT_TRUE(r.success) << r.error;
    EXPECT_EQ(r.fileName, "Plan.zuv");
    // An entry of the virtual workspace has no place on disk, so both the result and the active
    // document carry an empty path and keep only the name.
    EXPECT_EQ(r.filePath, "");
    EXPECT_EQ(f.store.active()->filePath, "");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().stage, "done");
    for (std::size_t i = 1; i < events.size(); ++i)
        EXPECT_GE(events[i].fraction, events[i - 1].fraction);

    WorkspaceEntry gone = entry.value();
    // Only the id is changed and the rest still describes the existing file, so the failure shows
    // that the bytes are looked up by id.
    gone.id = "Work/Gone.zuv";
    auto missing = waitFor([&](FlowDone d) { f.library->openWorkspaceFile(gone, d); });
    EXPECT_FALSE(missing.success);
    // The prefix is the same as for a missing path on disk, but here the detail is a workspace
    // code and not the system's text.
    EXPECT_EQ(missing.error, std::string("open-read-failed: ") + kWorkspaceNotFound);
    EXPECT_FALSE(f.store.documentLoading().has_value());

    // A folder workspace opens the file where it lies, keeping its path.
    f.library.reset();
    // With the blocking file gone the next library can use the real folder again. The same bytes
    // then open with the path the entry carries.
    fs::remove(f.documents() / "ZUV");
    f.library = f.makeLibrary(60000, 60000);
    auto onDisk = f.library->workspace().writeFileBytes("Disk.zuv", bytes);
    ASSERT_TRUE(onDisk) << onDisk.error();
    auto opened = waitFor([&](FlowDone d) { f.library->openWorkspaceFile(onDisk.value(), d); });
    ASSERT_TRUE(opened.success) << opened.error;
    EXPECT_EQ(opened.filePath, onDisk->path);
}

} // namespace
} // namespace zuv::shell
