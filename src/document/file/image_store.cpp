/*
 * Keeps images in two places that must agree: a SQLite table maps an id to its type, size and file
 * name, and a folder holds the bytes. Writing goes file first, row second, and removing goes row
 * first, file second, so a stop in between leaves a file no row names rather than a row without
 * its file; sweepOrphans clears such files later. mutex_ covers work on the shared connection,
 * while readAsset and the first steps of putAll handle files without it. Statement wraps the
 * prepared queries, and put is putAll with one image.
 */
#include "image_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace zuv::doc::file {
namespace {

namespace fs = std::filesystem;

// Remembers the first error of preparing or binding, so callers bind without checking and meet the
// failure in the result of step.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
        prepared_ = rc_ == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return rc_ == SQLITE_OK; }
    void text(int i, std::string_view s) {
        // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the text must outlive
        // the step that uses it.
        if (ok()) rc_ = sqlite3_bind_text(stmt_, i, s.data(), int(s.size()), SQLITE_STATIC);
    }
    void integer(int i, std::int64_t v) {
        if (ok()) rc_ = sqlite3_bind_int64(stmt_, i, v);
    }
    int step() { return ok() ? sqlite3_step(stmt_) : rc_; }
    void reset() {
        // A bind error is cleared for the next round, but a failed prepare stays, as there is no
        // statement to run.
        if (!prepared_) return;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        rc_ = SQLITE_OK;
    }
    std::string column(int i) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return p ? std::string(p, std::size_t(sqlite3_column_bytes(stmt_, i))) : std::string();
    }
    std::int64_t columnInt(int i) const { return sqlite3_column_int64(stmt_, i); }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
    bool prepared_;
};

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

std::string failure(const char* code, const std::string& cause) {
    return std::string(code) + ": " + cause;
}

std::string osText(int code) {
    return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS image_store_index("
    "id TEXT PRIMARY KEY NOT NULL, mime TEXT NOT NULL, size INTEGER NOT NULL, "
    "file TEXT NOT NULL) WITHOUT ROWID";

struct Row {
    std::string mime;
    std::int64_t size;
    std::string file;
};

// Answers nullopt both for an unknown id and for a failed query. Callers hold mutex_.
std::optional<Row> findRow(sqlite3* db, std::string_view id) {
    Statement query(db, "SELECT mime, size, file FROM image_store_index WHERE id = ?1");
    query.text(1, id);
    if (query.step() != SQLITE_ROW) return std::nullopt;
    return Row{query.column(0), query.columnInt(1), query.column(2)};
}

// Stored file names are random, so no id (whatever characters it holds) reaches a path.
std::string newFileName() {
    // One engine per thread, since putAll asks for names without holding the mutex.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    for (int i = 0; i < 32; ++i)
        name.push_back(kHex[engine() % 16]);
    // sweepOrphans recognises stored files by this ending.
    return name + ".img";
}

std::optional<std::string> readBlob(const fs::path& path, std::int64_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // A negative size would turn into a huge one in the cast below.
    if (fd < 0 || size < 0) {
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    char extra;
    // The file must have exactly the size its row gives: for 10 bytes, a file of 9 ends the loop
    // with done at 9, and one of 11 still yields an extra byte.
    const bool exact = done == bytes.size() && ::read(fd, &extra, 1) == 0;
    ::close(fd);
    if (!exact) return std::nullopt;
    return bytes;
}

// Creates a new file (never an existing one, never through a link) and flushes it.
// Answers the error text, empty on success.
std::string writeBlob(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return osText(errno);
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size() && !error) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            error = errno;
        else
            done += static_cast<std::size_t>(n);
    }
    // Flushed before the caller commits the row, so that a row does not come to name a file whose
    // bytes never reached the disk.
    if (!error && ::fdatasync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (error) {
        ::unlink(path.c_str());
        return osText(error);
    }
    return {};
}

// Failed unlinks are ignored: what stays behind is a file no row names, which sweepOrphans can
// remove.
void removeFiles(const fs::path& folder, const std::vector<std::string>& files) {
    for (const auto& name : files)
        ::unlink((folder / name).c_str());
}

} // namespace

ImageStore::ImageStore(sqlite3* db, std::string path, fs::path folder, bool ownsFolder)
    : db_(db), path_(std::move(path)), folder_(std::move(folder)), ownsFolder_(ownsFolder) {}

ImageStore::~ImageStore() {
    sqlite3_close_v2(db_);
    if (ownsFolder_) {
        // With an error_code, a folder that cannot be removed is not reported by an exception,
        // which must not leave a destructor.
        std::error_code error;
        fs::remove_all(folder_, error);
    }
}

Result<std::unique_ptr<ImageStore>> ImageStore::open(const std::string& databasePath,
                                                     std::chrono::milliseconds busyTimeout) {
    // An in-memory database still needs real files for the bytes, so it gets a temporary folder
    // named by process id and a random number, which the destructor deletes.
    const bool memory = databasePath == ":memory:";
    fs::path folder;
    std::error_code error;
    if (memory) {
        static std::mt19937_64 engine{std::random_device{}()};
        folder = fs::temp_directory_path(error) /
                 ("zuv-image-store-" + std::to_string(::getpid()) + "-" + std::to_string(engine()));
    } else {
        folder = fs::path(databasePath).parent_path() / kImageStoreFolder;
    }
    // create_directories answers false for a folder that already exists, so error is tested
    // instead of its result. It is not called when finding the temporary folder failed.
    if (error || (fs::create_directories(folder, error), error))
        return Error{failure(kImageStoreUnavailable, osText(error.value()))};

    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(databasePath.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, int(busyTimeout.count()));
        rc = exec(db, "PRAGMA journal_mode=WAL");
    }
    if (rc == SQLITE_OK) rc = exec(db, "PRAGMA synchronous=NORMAL");
    if (rc == SQLITE_OK) rc = exec(db, kSchema);
    if (rc != SQLITE_OK) {
        // The message is read before closing, which ends the handle it comes from. db is null when
        // SQLite could not allocate it.
        std::string message =
            failure(kImageStoreUnavailable, db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close_v2(db);
        if (memory) fs::remove_all(folder, error);
        return Error{std::move(message)};
    }
    return std::unique_ptr<ImageStore>(new ImageStore(db, databasePath, folder, memory));
}

std::unique_ptr<ImageStore> ImageStore::openInMemory() {
    auto store = open(":memory:");
    return store ? std::move(store).value() : nullptr;
}

std::optional<Asset> ImageStore::readAsset(std::string_view id) const {
    std::optional<Row> row;
    {
        // The lock covers the row alone. If removeAll deletes the file before it is opened, the
        // answer is nullopt, as for an unknown id.
        std::lock_guard lock(mutex_);
        row = findRow(db_, id);
    }
    if (!row) return std::nullopt;
    auto bytes = readBlob(folder_ / row->file, row->size);
    if (!bytes) return std::nullopt;
    return Asset{std::move(row->mime), ByteSlice(std::move(*bytes)), {}};
}

bool ImageStore::contains(std::string_view id) const {
    // Looks at the row alone, so it can be true where readAsset gives nullopt because the file is
    // gone or has another size.
    std::lock_guard lock(mutex_);
    return findRow(db_, id).has_value();
}

Result<ImageStore::PutReport> ImageStore::putAll(const std::vector<Put>& puts) {
    PutReport report;
    // Ids already stored: compared, never written again.
    std::vector<const Put*> fresh;
    for (const Put& put : puts) {
        // An asset without bytes is skipped and appears in none of the lists, which put turns into
        // an error.
        if (!put.asset || !put.asset->hasBytes()) continue;
        std::optional<Row> row;
        {
            std::lock_guard lock(mutex_);
            row = findRow(db_, put.id);
        }
        if (!row) {
            fresh.push_back(&put);
            continue;
        }
        auto stored = readBlob(folder_ / row->file, row->size);
        // The same bytes under another type are a conflict, and so is a stored file that cannot be
        // read.
        const bool same =
            stored && row->mime == put.asset->mime && *stored == put.asset->bytes.view();
        (same ? report.alreadyStored : report.conflicts).push_back(put.id);
    }

    // The files first, outside the database lock; their rows in one transaction after.
    std::vector<std::string> written;
    written.reserve(fresh.size());
    for (const Put* put : fresh) {
        std::string name = newFileName();
        if (std::string error = writeBlob(folder_ / name, put->asset->bytes.view());
            !error.empty()) {
            removeFiles(folder_, written);
            return Error{failure(kImageStoreWriteFailed, error)};
        }
        written.push_back(std::move(name));
    }

    // Held to the end, because sqlite3_changes and sqlite3_errmsg speak of the connection's latest
    // call, and the open transaction would take in statements from other threads.
    std::lock_guard lock(mutex_);
    // cause is taken by value, so the message is copied before ROLLBACK replaces it.
    auto fail = [&](std::string cause) -> Result<PutReport> {
        exec(db_, "ROLLBACK");
        removeFiles(folder_, written);
        return Error{failure(kImageStoreWriteFailed, cause)};
    };
    // Takes the write lock now rather than at the first insert. When this fails no transaction is
    // open, so fail with its ROLLBACK is not used.
    if (exec(db_, "BEGIN IMMEDIATE") != SQLITE_OK) {
        removeFiles(folder_, written);
        return Error{failure(kImageStoreWriteFailed, sqlite3_errmsg(db_))};
    }
    Statement insert(db_, "INSERT OR IGNORE INTO image_store_index(id, mime, size, file) "
                          "VALUES(?1, ?2, ?3, ?4)");
    std::vector<std::string> unused;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        const Put& put = *fresh[i];
        insert.reset();
        insert.text(1, put.id);
        insert.text(2, put.asset->mime);
        insert.integer(3, static_cast<std::int64_t>(put.asset->bytes.size()));
        // written[i] belongs to fresh[i], as the loop above added one name per put in the same
        // order.
        insert.text(4, written[i]);
        if (insert.step() != SQLITE_DONE) return fail(sqlite3_errmsg(db_));
        // OR IGNORE reports success for an id that is already there; zero changed rows tells the
        // two apart.
        if (sqlite3_changes(db_) > 0) {
            report.inserted.push_back(put.id);
            continue;
        }
        // Another writer stored the id in the meantime.
        unused.push_back(written[i]);
        // An id given twice in puts lands here too: the second finds the first's row in the open
        // transaction and is compared with that file.
        const auto row = findRow(db_, put.id);
        const auto stored = row ? readBlob(folder_ / row->file, row->size) : std::nullopt;
        const bool same =
            stored && row->mime == put.asset->mime && *stored == put.asset->bytes.view();
        (same ? report.alreadyStored : report.conflicts).push_back(put.id);
    }
    if (exec(db_, "COMMIT") != SQLITE_OK) return fail(sqlite3_errmsg(db_));
    // Left until after the commit; on an earlier failure, fail removes all of written, which
    // includes these.
    removeFiles(folder_, unused);
    return report;
}

Result<PutResult> ImageStore::put(const std::string& id, const Asset& asset) {
    auto report = putAll({{id, &asset}});
    if (!report) return Error{report.error()};
    // One image lands in at most one of the lists, so the order of these tests does not matter.
    if (!report->inserted.empty()) return PutResult::Inserted;
    if (!report->alreadyStored.empty()) return PutResult::AlreadyStored;
    if (!report->conflicts.empty()) return PutResult::Conflict;
    return Error{failure(kImageStoreWriteFailed, "the asset has no bytes")};
}

Result<bool> ImageStore::removeAll(const std::vector<std::string>& ids) {
    std::lock_guard lock(mutex_);
    if (exec(db_, "BEGIN IMMEDIATE") != SQLITE_OK)
        return Error{failure(kImageStoreWriteFailed, sqlite3_errmsg(db_))};
    std::vector<std::string> files;
    // RETURNING hands back the file names to unlink. An unknown id gives no row and is not an
    // error.
    Statement remove(db_, "DELETE FROM image_store_index WHERE id = ?1 RETURNING file");
    for (const auto& id : ids) {
        remove.reset();
        remove.text(1, id);
        int rc;
        while ((rc = remove.step()) == SQLITE_ROW)
            files.push_back(remove.column(0));
        if (rc != SQLITE_DONE) {
            // Read before ROLLBACK, which replaces it. A failure at the third of five ids also
            // brings back the first two rows, and no file has been touched yet.
            std::string message = failure(kImageStoreWriteFailed, sqlite3_errmsg(db_));
            exec(db_, "ROLLBACK");
            return Error{std::move(message)};
        }
    }
    if (exec(db_, "COMMIT") != SQLITE_OK) {
        std::string message = failure(kImageStoreWriteFailed, sqlite3_errmsg(db_));
        exec(db_, "ROLLBACK");
        return Error{std::move(message)};
    }
    // Only once no row names them.
    removeFiles(folder_, files);
    return true;
}

Result<std::size_t> ImageStore::sweepOrphans(std::chrono::seconds minAge) {
    std::lock_guard lock(mutex_);
    std::set<std::string> named;
    Statement files(db_, "SELECT file FROM image_store_index");
    for (int rc = files.step(); rc == SQLITE_ROW; rc = files.step())
        named.insert(files.column(0));
    // putAll writes files before their rows and outside the lock, so a young unnamed file may
    // belong to a call in progress. With a minAge of 60 seconds, one written 10 seconds ago stays
    // and one of 61 seconds goes. minAge therefore has to exceed the time such a call may take.
    const auto cutoff = fs::file_time_type::clock::now() - minAge;
    std::size_t removed = 0;
    std::error_code listing;
    for (const auto& entry : fs::directory_iterator(folder_, listing)) {
        const std::string name = entry.path().filename().string();
        // The length is tested first, since size() - 4 would wrap around for a shorter name.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".img") != 0) continue;
        std::error_code ec;
        if (named.count(name) || !entry.is_regular_file(ec)) continue;
        auto written = entry.last_write_time(ec);
        if (ec || written > cutoff) continue;
        // remove answers false for a file that is already gone, so the count covers just what this
        // call deleted.
        if (fs::remove(entry.path(), ec)) ++removed;
    }
    // A folder that cannot be opened gives an iterator equal to its end, so the loop does not run
    // and the error shows up here.
    if (listing) return Error{failure(kImageStoreWriteFailed, listing.message())};
    return removed;
}

} // namespace zuv::doc::file
