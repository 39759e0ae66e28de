#include "image_store.h"

#include <sqlite3.h>

namespace zuv::doc::file {
namespace {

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
        if (ok()) rc_ = sqlite3_bind_text(stmt_, i, s.data(), int(s.size()), SQLITE_STATIC);
    }
    void blob(int i, std::string_view b) {
        if (ok()) rc_ = sqlite3_bind_blob64(stmt_, i, b.data(), b.size(), SQLITE_STATIC);
    }
    int step() { return ok() ? sqlite3_step(stmt_) : rc_; }
    void reset() {
        if (!prepared_) return;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        rc_ = SQLITE_OK;
    }
    std::string_view column(int i) const {
        const void* p = sqlite3_column_blob(stmt_, i);
        const int n = sqlite3_column_bytes(stmt_, i);
        return p ? std::string_view(static_cast<const char*>(p), std::size_t(n))
                 : std::string_view();
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
    bool prepared_;
};

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

std::string failure(const char* code, sqlite3* db) {
    return std::string(code) + ": " + sqlite3_errmsg(db);
}

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS image_store("
    "id TEXT PRIMARY KEY NOT NULL, mime TEXT NOT NULL, bytes BLOB NOT NULL)";

// Compares the stored bytes with `bytes` without copying them out.
std::optional<bool> storedEquals(sqlite3* db, const std::string& id, const Asset& asset) {
    Statement query(db, "SELECT mime, bytes FROM image_store WHERE id = ?1");
    query.text(1, id);
    if (query.step() != SQLITE_ROW) return std::nullopt;
    return query.column(0) == asset.mime && query.column(1) == asset.bytes.view();
}

} // namespace

ImageStore::ImageStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

ImageStore::~ImageStore() {
    sqlite3_close_v2(db_);
}

Result<std::unique_ptr<ImageStore>> ImageStore::open(const std::string& databasePath,
                                                     std::chrono::milliseconds busyTimeout) {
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
        std::string message = db ? failure(kImageStoreUnavailable, db)
                                 : std::string(kImageStoreUnavailable) + ": out of memory";
        sqlite3_close_v2(db);
        return Error{std::move(message)};
    }
    return std::unique_ptr<ImageStore>(new ImageStore(db, databasePath));
}

std::unique_ptr<ImageStore> ImageStore::openInMemory() {
    auto store = open(":memory:");
    return store ? std::move(store).value() : nullptr;
}

std::optional<Asset> ImageStore::readAsset(std::string_view id) const {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT mime, bytes FROM image_store WHERE id = ?1");
    query.text(1, id);
    if (query.step() != SQLITE_ROW) return std::nullopt;
    return Asset{std::string(query.column(0)), ByteSlice(std::string(query.column(1))), {}};
}

bool ImageStore::contains(std::string_view id) const {
    std::lock_guard lock(mutex_);
    Statement query(db_, "SELECT 1 FROM image_store WHERE id = ?1");
    query.text(1, id);
    return query.step() == SQLITE_ROW;
}

Result<ImageStore::PutReport> ImageStore::putAll(const std::vector<Put>& puts) {
    std::lock_guard lock(mutex_);
    if (exec(db_, "BEGIN IMMEDIATE") != SQLITE_OK)
        return Error{failure(kImageStoreWriteFailed, db_)};
    PutReport report;
    Statement insert(db_, "INSERT OR IGNORE INTO image_store(id, mime, bytes) VALUES(?1, ?2, ?3)");
    for (const auto& [id, asset] : puts) {
        if (!asset || !asset->hasBytes()) continue;
        insert.reset();
        insert.text(1, id);
        insert.text(2, asset->mime);
        insert.blob(3, asset->bytes.view());
        if (insert.step() != SQLITE_DONE) {
            std::string message = failure(kImageStoreWriteFailed, db_);
            exec(db_, "ROLLBACK");
            return Error{std::move(message)};
        }
        if (sqlite3_changes(db_) > 0) {
            report.inserted.push_back(id);
            continue;
        }
        // Already there: the same image, or another under a colliding id.
        const auto same = storedEquals(db_, id, *asset);
        (same.value_or(false) ? report.alreadyStored : report.conflicts).push_back(id);
    }
    if (exec(db_, "COMMIT") != SQLITE_OK) {
        std::string message = failure(kImageStoreWriteFailed, db_);
        exec(db_, "ROLLBACK");
        return Error{std::move(message)};
    }
    return report;
}

Result<PutResult> ImageStore::put(const std::string& id, const Asset& asset) {
    auto report = putAll({{id, &asset}});
    if (!report) return Error{report.error()};
    if (!report->inserted.empty()) return PutResult::Inserted;
    if (!report->alreadyStored.empty()) return PutResult::AlreadyStored;
    if (!report->conflicts.empty()) return PutResult::Conflict;
    return Error{std::string(kImageStoreWriteFailed) + ": the asset has no bytes"};
}

Result<bool> ImageStore::removeAll(const std::vector<std::string>& ids) {
    std::lock_guard lock(mutex_);
    if (exec(db_, "BEGIN IMMEDIATE") != SQLITE_OK)
        return Error{failure(kImageStoreWriteFailed, db_)};
    Statement remove(db_, "DELETE FROM image_store WHERE id = ?1");
    for (const auto& id : ids) {
        remove.reset();
        remove.text(1, id);
        if (remove.step() != SQLITE_DONE) {
            std::string message = failure(kImageStoreWriteFailed, db_);
            exec(db_, "ROLLBACK");
            return Error{std::move(message)};
        }
    }
    if (exec(db_, "COMMIT") != SQLITE_OK) {
        std::string message = failure(kImageStoreWriteFailed, db_);
        exec(db_, "ROLLBACK");
        return Error{std::move(message)};
    }
    return true;
}

} // namespace zuv::doc::file
