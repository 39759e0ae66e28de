/*
 * Reads and writes snapshots, ZIP archives that hold a project file with a manifest and an
 * optional preview, entirely in memory through libzip. Reading checks the entry count and every
 * name before inflating anything, then reads the chosen entries under size limits, and takes the
 * project name from the manifest or the entry. Writing encodes the project, adds the entries to an
 * archive over a memory buffer and reads the finished buffer back. Much of the care goes into
 * libzip's ownership rules: a source belongs to the archive only once the call that takes it has
 * succeeded.
 */
#include "snapshot.h"

#include "document/ascii.h"

#include "container.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

namespace zuv::doc::file {
namespace {

// Discarding closes the archive without writing, which suits one opened read-only.
struct ArchiveCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// A name that could leave the folder it is unpacked into.
bool unsafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return true;
    if (name.size() >= 2 && name[1] == ':') return true; // a drive letter
    // Walks the name component by component, splitting at both kinds of slash. "a/../b" is refused
    // because a whole component is "..", while "a..b" passes.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// Returns a view into `entry`, so the result must not outlive that string.
std::string_view baseName(std::string_view entry) {
    const std::size_t slash = entry.find_last_of("/\\");
    return slash == std::string_view::npos ? entry : entry.substr(slash + 1);
}

// The most an entry may inflate to: its cap, and no more than its share of what its
// compressed bytes (never more than the archive holds) can stand for.
std::uint64_t inflateLimit(const zip_stat_t& st, std::uint64_t cap, std::uint64_t archiveBytes,
                           const SnapshotLimits& limits) {
    std::uint64_t compressed = archiveBytes;
    // The claimed compressed size can only lower the figure; a claim larger than the archive is
    // ignored.
    if ((st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size < compressed) compressed = st.comp_size;
    // At least 1, which also keeps the division below from dividing by zero.
    const std::uint64_t ratio = std::max<std::uint64_t>(limits.maxInflateRatio, 1);
    // The division tests for overflow without causing it, and saturates instead of wrapping to a
    // small limit. With an allowance of 1000, a ratio of 10 and 500 compressed bytes, the share is
    // 6000, and the lower of that and the cap applies.
    const std::uint64_t share = compressed > (UINT64_MAX - limits.inflateAllowanceBytes) / ratio
                                    ? UINT64_MAX
                                    : limits.inflateAllowanceBytes + compressed * ratio;
    return std::min(cap, share);
}

// Reads a whole entry. The size the archive claims is checked against the limit first and
// bounds the read, but memory follows the bytes that actually arrive: reserving the claim
// takes address space only, and a claim smaller than the data stops the read one byte past it.
Result<std::string> readEntry(zip_t* za, zip_uint64_t index, std::uint64_t cap,
                              std::uint64_t archiveBytes, const SnapshotLimits& limits) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0) return Error{kInvalidSnapshot};
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        return Error{kSnapshotEncrypted};
    // Without a claimed size there is nothing to check against the limit or to bound the read, so
    // the entry is refused.
    if (!(st.valid & ZIP_STAT_SIZE)) return Error{kInvalidSnapshot};
    const std::uint64_t limit = inflateLimit(st, cap, archiveBytes, limits);
    if (st.size > limit) return Error{kSnapshotEntryTooLarge};
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(za, index, 0));
    if (!entry) return Error{kInvalidSnapshot};

    constexpr std::uint64_t kChunk = 64 << 10;
    // One byte more than claimed, so an entry that holds too much is noticed rather than silently
    // cut off at the claimed size.
    const std::uint64_t stopAt = st.size + 1;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(stopAt));
    while (bytes.size() < stopAt) {
        const std::size_t done = bytes.size();
        // For a claim of 100000 bytes stopAt is 100001, so the first request is 65536 bytes and,
        // if that is filled, the next is 34465.
        const auto want = static_cast<std::size_t>(std::min(kChunk, stopAt - done));
        bytes.resize(done + want);
        const zip_int64_t n = zip_fread(entry.get(), bytes.data() + done, want);
        if (n < 0) return Error{kInvalidSnapshot};
        // Trims the buffer to what arrived, since a read may return less than asked. This must
        // precede the end test, or the unused tail would count as data.
        bytes.resize(done + static_cast<std::size_t>(n));
        if (n == 0) break;
    }
    // Fewer or more bytes than claimed: the headers lie about this entry.
    if (bytes.size() != st.size) return Error{kInvalidSnapshot};
    return bytes;
}

Json manifestFor(const SnapshotInfo& info) {
    std::string name = info.projectFileName;
    // The extension is removed because readSnapshot adds ".zuv" to the manifest name: "Poster.zuv"
    // is stored as "Poster" and comes back whole. A bare ".zuv" leaves nothing and becomes
    // "Untitled".
    if (endsWithNoCase(name, ".zuv")) name.resize(name.size() - 4);
    if (name.empty()) name = "Untitled";
    Json manifest = Json::object();
    manifest["format"] = kSnapshotFormat;
    manifest["version"] = 1;
    manifest["name"] = name;
    manifest["createdAt"] = info.createdAt.empty() ? isoTimeNow() : info.createdAt;
    if (!info.appVersion.empty()) manifest["appVersion"] = info.appVersion;
    return manifest;
}

std::string zipError(zip_error_t* error) {
    return std::string("snapshot-write-failed: ") + zip_error_strerror(error);
}

// Adds one entry whose bytes stay owned by the caller until the archive is closed.
bool addEntry(zip_t* za, const char* name, std::string_view bytes, bool compress) {
    // The final 0 tells libzip not to free the buffer. It is not copied either, so the bytes must
    // stay alive until zip_close has written them.
    zip_source_t* source = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    if (!source) return false;
    const zip_int64_t index = zip_file_add(za, name, source, ZIP_FL_ENC_UTF_8);
    // zip_file_add takes over the source only on success, so a failed call leaves it to be freed
    // here.
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    // Images are compressed already; the fastest deflate level still shrinks the header.
    return zip_set_file_compression(za, static_cast<zip_uint64_t>(index),
                                    compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                    compress ? 1 : 0) == 0;
}

} // namespace

// Either sign is enough, so a renamed archive is still recognised by its bytes. The magic is that
// of a first entry; an archive without entries starts differently and is recognised by name only.
bool looksLikeSnapshot(std::string_view fileName, std::string_view bytes) {
    return endsWithNoCase(fileName, ".zip") ||
           bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

Result<Snapshot> readSnapshot(std::string_view bytes, const SnapshotLimits& limits) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) return Error{kInvalidSnapshot};
    // The archive borrows `bytes`, which must outlive it. ZIP_CHECKCONS asks for stricter
    // consistency checks and turns away archives whose headers disagree.
    Archive za(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!za) {
        // The failed open did not take the source, so it is released here; after a successful open
        // the archive owns it.
        zip_source_free(source);
        return Error{kInvalidSnapshot};
    }
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    // Checked before the loop so that the number of entries visited stays bounded.
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.maxEntries)
        return Error{kInvalidSnapshot};

    std::optional<zip_uint64_t> documentIndex, firstZuv, manifestIndex, previewIndex;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const char* raw = zip_get_name(za.get(), i, 0);
        if (!raw) return Error{kInvalidSnapshot};
        const std::string_view name(raw);
        // One bad name refuses the whole archive, even if that entry would not be read.
        if (unsafeName(name)) return Error{kSnapshotUnsafeName};
        // The first entry with a given name wins and later duplicates are ignored.
        if (name == kSnapshotDocumentEntry && !documentIndex)
            documentIndex = i;
        else if (name == kSnapshotManifestEntry && !manifestIndex)
            manifestIndex = i;
        else if (name == kSnapshotPreviewEntry && !previewIndex)
            previewIndex = i;
        // Kept outside the chain above so that each name is considered. The first ".zuv" entry, in
        // any letter case, stands in when the expected document entry is absent.
        if (!firstZuv && endsWithNoCase(name, ".zuv")) firstZuv = i;
    }
    if (!documentIndex) documentIndex = firstZuv;
    if (!documentIndex) return Error{kInvalidSnapshot};

    Snapshot snapshot;
    snapshot.entryName = zip_get_name(za.get(), *documentIndex, 0);
    auto document =
        readEntry(za.get(), *documentIndex, limits.maxDocumentBytes, bytes.size(), limits);
    if (!document) return Error{document.error()};
    snapshot.zuvBytes = std::make_shared<const std::string>(std::move(document).value());

    if (manifestIndex) {
        auto text =
            readEntry(za.get(), *manifestIndex, limits.maxManifestBytes, bytes.size(), limits);
        // An entry that cannot be read or breaks its limit fails the snapshot; only a manifest
        // that reads well but does not parse to an object is tolerated.
        if (!text) return Error{text.error()};
        auto manifest = parseJsonText(text.value());
        // A damaged manifest only loses the name; the project itself is intact.
        if (manifest && manifest->is_object()) snapshot.manifest = std::move(manifest).value();
    }
    if (previewIndex) {
        auto preview =
            readEntry(za.get(), *previewIndex, limits.maxPreviewBytes, bytes.size(), limits);
        if (!preview) return Error{preview.error()};
        snapshot.previewBytes = std::move(preview).value();
    }
    const std::string* manifestName = stringField(snapshot.manifest, "name");
    // A manifest name "Poster" gives "Poster.zuv". Without one, an entry "files/Draft.zuv" gives
    // "Draft.zuv".
    snapshot.name = manifestName && !manifestName->empty()
                        ? *manifestName + ".zuv"
                        : std::string(baseName(snapshot.entryName));
    return snapshot;
}

// Lets callers pass a project that may be absent; null becomes an error instead of a dereference.
Result<std::string> buildSnapshot(const ProjectFile* file, const SnapshotInfo& info) {
    if (!file) return Error{kSnapshotNeedsDocument};
    return buildSnapshot(*file, info);
}

Result<std::string> buildSnapshot(const ProjectFile& file, const SnapshotInfo& info) {
    auto zuv = encodeContainer(file);
    if (!zuv) return Error{zuv.error()};
    // Held in a local because addEntry only borrows the text; like the encoded project, it has to
    // live past zip_close.
    const std::string manifest = manifestFor(info).dump(2);

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!out) {
        std::string message = zipError(&error);
        zip_error_fini(&error);
        return Error{std::move(message)};
    }
    zip_source_keep(out); // survives zip_close so the archive can be read back
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    if (!za) {
        std::string message = zipError(&error);
        zip_error_fini(&error);
        // Two references are dropped: the one from creating the source, which the failed open did
        // not take, and the one added by zip_source_keep.
        zip_source_free(out);
        zip_source_free(out);
        return Error{std::move(message)};
    }
    zip_error_fini(&error);

    bool added = addEntry(za, kSnapshotDocumentEntry, zuv.value(), true) &&
                 addEntry(za, kSnapshotManifestEntry, manifest, true);
    // The preview is optional and is added only if the earlier entries went in, so the first
    // failure is the one reported.
    if (added && file.preview && file.preview->hasBytes())
        added = addEntry(za, kSnapshotPreviewEntry, file.preview->bytes.view(), false);
    // A successful zip_close frees `za`, but a failed one leaves it valid. That is why the message
    // can still be read from it, and it must be read before zip_discard releases it. The kept
    // reference to `out` is then dropped separately.
    if (!added || zip_close(za) != 0) {
        std::string message = std::string("snapshot-write-failed: ") + zip_strerror(za);
        zip_discard(za);
        zip_source_free(out);
        return Error{std::move(message)};
    }

    std::string archive;
    zip_stat_t st;
    zip_stat_init(&st);
    bool ok = zip_source_open(out) == 0;
    if (ok && zip_source_stat(out, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        archive.resize(static_cast<std::size_t>(st.size));
        // A short read counts as a failure, so a truncated archive is never returned.
        ok = zip_source_read(out, archive.data(), archive.size()) ==
             static_cast<zip_int64_t>(archive.size());
    } else {
        ok = false;
    }
    zip_source_close(out);
    // Drops the reference added by zip_source_keep; the archive's own went with zip_close.
    zip_source_free(out);
    if (!ok) return Error{"snapshot-write-failed: the archive could not be read back"};
    return archive;
}

std::string isoTimeNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // Only the part below one second is kept, so 5042 ms ends in ".042". It comes from the same
    // clock reading as the seconds, which keeps the two in step.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    // Fills the caller's own struct, unlike gmtime with its shared buffer, so concurrent calls do
    // not disturb each other.
    gmtime_r(&seconds, &utc);
    char text[64];
    // tm counts years from 1900 and months from 0, hence the two offsets.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(ms));
    return text;
}

} // namespace zuv::doc::file
