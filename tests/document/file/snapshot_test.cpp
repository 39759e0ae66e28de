/*
 * Checks the snapshot archive in both directions. What buildSnapshot writes is read back through
 * readSnapshot and compared field by field, while makeZip produces archives by hand for the
 * layouts and names that need refusing or a fallback. withClaimedSize then edits the headers of
 * such an archive so that stated and real sizes differ. Refusals are compared by exact error
 * constant, so a change in which check the reader makes first can turn a case red although the
 * archive is still refused.
 */
#include "document/file/container.h"
#include "document/file/snapshot.h"

#include "file_test_support.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <random>
#include <regex>
#include <vector>

namespace zuv::doc::file {
namespace {

struct Entry {
    std::string name;
    std::string bytes;
    bool encrypt = false;
};

// Builds a ZIP in memory with libzip, for archives the snapshot writer would never make.
std::string makeZip(const std::vector<Entry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The archive takes over one reference to the source and zip_close releases it. This second
    // reference keeps the written bytes readable afterwards and is given back by zip_source_free
    // below.
    zip_source_keep(out);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    for (const auto& e : entries) {
        // The final 0 leaves the bytes owned by the entry, and libzip reads them during zip_close,
        // so entries has to outlive that call.
        zip_source_t* src = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
        const zip_int64_t i = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (e.encrypt) {
            EXPECT_EQ(zip_file_set_encryption(za, zip_uint64_t(i), ZIP_EM_AES_256, "secret"), 0);
        }
    }
    // The archive is written into the buffer by this close, so its size can be asked for only
    // afterwards.
    EXPECT_EQ(zip_close(za), 0);
    std::string bytes;
    zip_stat_t st;
    zip_source_open(out);
    zip_source_stat(out, &st);
    bytes.resize(st.size);
    zip_source_read(out, bytes.data(), bytes.size());
    zip_source_close(out);
    zip_source_free(out);
    return bytes;
}

// Encodes the sample anew at each call; the comparison with read->zuvBytes needs equal projects to
// encode to equal bytes.
std::string sampleZuv() {
    return encodeContainer(testing::sampleFile()).value();
}

TEST(Snapshot, BuildsAndReadsBack) {
    const ProjectFile file = testing::sampleFile();
    auto zip = buildSnapshot(file, {"Poster.zuv", "1.1.0-beta.1", "2026-01-02T03:04:05.006Z"});
    ASSERT_TRUE(zip.ok()) << zip.error();
    // The name has no zip ending, so recognition has to come from the bytes.
    EXPECT_TRUE(looksLikeSnapshot("x.bin", zip.value()));
    auto read = readSnapshot(zip.value());
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->name, "Poster.zuv");
    EXPECT_EQ(read->entryName, "document.zuv");
    EXPECT_EQ(*read->zuvBytes, sampleZuv());
    // The manifest holds the name without its .zuv ending, while read->name carries it. The whole
    // object is compared, so an added manifest key fails here too.
    EXPECT_EQ(read->manifest, Json({{"format", "zuv-snapshot"},
                                    {"version", 1},
                                    {"name", "Poster"},
                                    {"createdAt", "2026-01-02T03:04:05.006Z"},
                                    {"appVersion", "1.1.0-beta.1"}}));
    ASSERT_TRUE(read->previewBytes.has_value());
    EXPECT_EQ(*read->previewBytes, testing::pngBytes("preview"));
}

TEST(Snapshot, ManifestIsIndentedAndDefaultsItsName) {
    ProjectFile file = testing::sampleFile();
    file.preview.reset();
    auto zip = buildSnapshot(file, {"", "", ""});
    ASSERT_TRUE(zip.ok());
    auto read = readSnapshot(zip.value());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->manifest["name"], "Untitled");
    EXPECT_FALSE(read->manifest.contains("appVersion"));
    EXPECT_FALSE(read->previewBytes.has_value()) << "no preview, no preview.png";
    // No time was passed in, so there is no fixed value to compare with and the shape is checked
    // instead, down to the three millisecond digits and the closing Z.
    EXPECT_TRUE(std::regex_match(read->manifest["createdAt"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
    EXPECT_EQ(buildSnapshot(nullptr, {}).error(), kSnapshotNeedsDocument);
}

TEST(Snapshot, EntryNameWhenTheManifestHasNone) {
    // The text entry is passed over, and the name is the last path component: folder/my.zuv gives
    // my.zuv.
    auto read = readSnapshot(makeZip({{"notes.txt", "hi"}, {"folder/my.zuv", sampleZuv()}}));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->name, "my.zuv");
    // An empty name in the manifest counts as no name.
    auto unnamed =
        readSnapshot(makeZip({{"my.zuv", sampleZuv()}, {"manifest.json", R"({"name":""})"}}));
    ASSERT_TRUE(unnamed.ok());
    EXPECT_EQ(unnamed->name, "my.zuv");
    // A manifest that does not parse does not fail the read: it is left as null and the name falls
    // back to the entry's.
    auto brokenManifest =
        readSnapshot(makeZip({{"document.zuv", sampleZuv()}, {"manifest.json", "{"}}));
    ASSERT_TRUE(brokenManifest.ok());
    EXPECT_EQ(brokenManifest->name, "document.zuv");
    EXPECT_TRUE(brokenManifest->manifest.is_null());
}

TEST(Snapshot, RefusesBadArchives) {
    SnapshotLimits small;
    // Caps the project at 1 MiB, an eighth of what the zeros inflate to.
    small.maxDocumentBytes = 1 << 20;
    const std::string zeros(8 << 20, '\0'); // deflates to a few kilobytes
    const std::string good = buildSnapshot(testing::sampleFile(), {"a.zuv", "", ""}).value();
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;
    };
    // The truncated case loses the directory a ZIP keeps at its end. a/../../b.txt goes one level
    // down and two up, so it ends above the root, and it sits beside a good project to show that
    // other entries' names count too.
    const Case cases[] = {
        {"not a zip", "hello, this is not an archive", kInvalidSnapshot},
        {"empty", "", kInvalidSnapshot},
        {"zip magic only", std::string("PK\x03\x04", 4), kInvalidSnapshot},
        {"truncated", good.substr(0, good.size() / 2), kInvalidSnapshot},
        {"no project entry", makeZip({{"manifest.json", "{}"}, {"preview.png", "x"}}),
         kInvalidSnapshot},
        {"climbing entry name", makeZip({{"../evil.zuv", sampleZuv()}}), kSnapshotUnsafeName},
        {"climbing other entry", makeZip({{"document.zuv", sampleZuv()}, {"a/../../b.txt", "x"}}),
         kSnapshotUnsafeName},
        {"absolute entry name", makeZip({{"/tmp/x.zuv", sampleZuv()}}), kSnapshotUnsafeName},
        {"encrypted project", makeZip({{"document.zuv", sampleZuv(), true}}), kSnapshotEncrypted},
        {"inflates past the cap", makeZip({{"document.zuv", zeros}}), kSnapshotEntryTooLarge},
    };
    for (const auto& c : cases) {
        auto read = readSnapshot(c.bytes, small);
        EXPECT_FALSE(read.ok()) << c.name;
        EXPECT_EQ(read.error(), c.error) << c.name;
    }
}

// The first entry's uncompressed size as both its headers state it, for archives whose
// headers lie.
std::string withClaimedSize(std::string zip, std::uint32_t size) {
    // Writes four bytes, lowest first, at a distance from the first match of the signature: 1000
    // becomes E8 03 00 00. Entry data must therefore not contain the signature ahead of the header
    // meant. A failed ASSERT_NE leaves this lambda, not the test.
    auto patch = [&](std::string_view signature, std::size_t offset) {
        const std::size_t at = zip.find(signature);
        ASSERT_NE(at, std::string::npos);
        for (int i = 0; i < 4; ++i)
            zip[at + offset + i] = char((size >> (8 * i)) & 0xFF);
    };
    // In the ZIP layout the uncompressed size lies 22 bytes into a local header and 24 into a
    // directory record, which has one more two-byte version field before it.
    patch(std::string_view("PK\x03\x04", 4), 22);
    patch(std::string_view("PK\x01\x02", 4), 24);
    return zip;
}

std::string noise(std::size_t size) {
    // The fixed seed gives the same bytes on each run.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random() & 0xFF);
    return bytes;
}

// An entry is held to what it can stand for: the archive's claims are checked before any
// memory is taken, and what inflates is held to the entry's cap and to its share of its
// compressed size.
TEST(Snapshot, InflatesOnlyWhatEntriesCanHold) {
    const std::string zeros(40 << 20, '\0'); // deflates about 1000:1
    const std::string oneMiB(1 << 20, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;
    };
    // A claim past the cap is too large, while a smaller claim that does not match the 1048576
    // real bytes makes the archive invalid. The manifest comes to 71691 bytes; unlike one that
    // does not parse, an oversized one fails the read.
    const Case cases[] = {
        {"a few kilobytes claiming 2 GiB",
         withClaimedSize(makeZip({{"document.zuv", oneMiB}}), 0x80000000u), kSnapshotEntryTooLarge},
        {"deflated far past its share", makeZip({{"document.zuv", zeros}}), kSnapshotEntryTooLarge},
        {"claims less than it holds", withClaimedSize(makeZip({{"document.zuv", oneMiB}}), 1000),
         kInvalidSnapshot},
        {"claims more than it holds", withClaimedSize(makeZip({{"document.zuv", oneMiB}}), 2 << 20),
         kInvalidSnapshot},
        {"manifest past its cap",
         makeZip({{"document.zuv", sampleZuv()},
                  {"manifest.json", "{\"name\":\"" + std::string(70 << 10, 'n') + "\"}"}}),
         kSnapshotEntryTooLarge},
    };
    for (const auto& c : cases) {
        auto read = readSnapshot(c.bytes);
        EXPECT_FALSE(read.ok()) << c.name;
        EXPECT_EQ(read.error(), c.error) << c.name;
    }

    // The share tells bytes that do not compress (images) from a run of zeros of the same size.
    SnapshotLimits limits;
    // Noise stays near 3 MiB when deflated, far inside a ratio of 10. The zeros shrink to about 3
    // KiB, and ten times that, even with the 1 MiB allowance on top, is well short of 3 MiB.
    limits.inflateAllowanceBytes = 1 << 20;
    limits.maxInflateRatio = 10;
    const std::string image = noise(3 << 20);
    auto photo = readSnapshot(makeZip({{"document.zuv", image}}), limits);
    ASSERT_TRUE(photo.ok()) << photo.error();
    // Noise is no project, yet the read succeeds: readSnapshot hands the entry's bytes back
    // without decoding them.
    EXPECT_EQ(*photo->zuvBytes, image);
    EXPECT_EQ(readSnapshot(makeZip({{"document.zuv", std::string(3 << 20, '\0')}}), limits).error(),
              kSnapshotEntryTooLarge);
}

TEST(Snapshot, Recognition) {
    EXPECT_TRUE(looksLikeSnapshot("backup.ZIP", ""));
    EXPECT_TRUE(looksLikeSnapshot("x.zuv", std::string("PK\x03\x04rest", 8)));
    EXPECT_FALSE(looksLikeSnapshot("x.zuv", "ZUVBIN01"));
    // Neither a bare "zip" without its dot nor the first two signature bytes are enough.
    EXPECT_FALSE(looksLikeSnapshot("zip", "PK"));
}

} // namespace
} // namespace zuv::doc::file
