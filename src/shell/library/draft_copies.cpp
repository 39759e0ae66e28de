/*
 * Stores whole projects as blobs in one table, found again by id or by a normalised name. Each
 * operation first goes through ready, which creates the table if that has not worked yet and
 * remembers success in an atomic flag. A save commits its row before it calls the update callback,
 * so the callback can already load the new copy. The mutex protects the callback only, not the
 * database work.
 */
#include "shell/library/draft_copies.h"

#include "shell/settings/sqlite_statement.h"

namespace zuv::shell {
namespace {

bool reportIf(const QString& failure) {
    if (!failure.isEmpty()) reportStorageError(QLatin1String(kDraftCopyFailed), failure);
    return failure.isEmpty();
}

// Lower-casing comes before the suffix test, so " Poster.ZUV " and "poster" both give "poster".
// Only one suffix is cut: "a.zuv.zuv" gives "a.zuv". The result is stored in each row, so changing
// this rule would leave existing rows under their old keys.
QString nameKey(const std::string& name) {
    QString n = QString::fromStdString(name).trimmed().toLower();
    if (n.endsWith(QLatin1String(".zuv"))) n.chop(4);
    return n;
}

} // namespace

DraftCopyStore::DraftCopyStore(LocalStorage& storage) : storage_(storage) {
    // The answer can be ignored because each operation asks again.
    ready();
}

bool DraftCopyStore::ready() const {
    if (ready_) return true;
    // Two threads may both get here; IF NOT EXISTS makes the second creation harmless. A failure
    // leaves the flag false, so the next call tries, and may report, again.
    ready_ = reportIf(storage_.withConnection([](sqlite3* db) {
        return inWriteTransaction(db, QStringLiteral("creating the draft copy table"), [&] {
            return sqlite3_exec(db,
                                "CREATE TABLE IF NOT EXISTS unsaved_drafts(id TEXT PRIMARY KEY "
                                "NOT NULL, name TEXT NOT NULL, nameKey TEXT NOT NULL, savedAt "
                                "INTEGER NOT NULL, bytes BLOB NOT NULL) WITHOUT ROWID",
                                nullptr, nullptr, nullptr);
        });
    }));
    return ready_;
}

void DraftCopyStore::setOnUpdated(std::function<void(const std::string&, const std::string&)> fn) {
    std::lock_guard lock(mutex_);
    onUpdated_ = std::move(fn);
}

bool DraftCopyStore::save(const std::string& id, const QByteArray& bytes, const std::string& name,
                          int64_t savedAt) {
    // An empty id is refused without a report.
    if (id.empty() || !ready()) return false;
    const bool ok = reportIf(storage_.withConnection([&](sqlite3* db) {
        return inWriteTransaction(db, QStringLiteral("saving a draft copy"), [&] {
            Statement put(db, "INSERT OR REPLACE INTO unsaved_drafts(id, name, nameKey, savedAt, "
                              "bytes) VALUES(?1, ?2, ?3, ?4, ?5)");
            put.bind(1, QString::fromStdString(id));
            put.bind(2, QString::fromStdString(name));
            // Must be built by the same function as the key in loadByName, which compares for
            // equality.
            put.bind(3, nameKey(name));
            put.bind(4, savedAt);
            put.bindBlob(5, bytes.constData(), bytes.size());
            return put.step() == SQLITE_DONE ? SQLITE_OK : put.rc();
        });
    }));
    if (ok) {
        // The callback is copied under the lock and called after its release, so it may itself
        // call save or setOnUpdated without locking the mutex twice.
        std::function<void(const std::string&, const std::string&)> fn;
        {
            std::lock_guard lock(mutex_);
            fn = onUpdated_;
        }
        if (fn) fn(id, name);
    }
    return ok;
}

std::optional<DraftCopy> DraftCopyStore::load(const std::string& id) const {
    if (!ready()) return std::nullopt;
    std::optional<DraftCopy> out;
    storage_.withConnection([&](sqlite3* db) {
        Statement select(db, "SELECT name, savedAt, bytes FROM unsaved_drafts WHERE id = ?1");
        select.bind(1, QString::fromStdString(id));
        // The fields are filled in the order of DraftCopy, where bytes come before savedAt, so
        // column 2 is read ahead of column 1.
        if (select.step() == SQLITE_ROW)
            out = DraftCopy{id, select.columnText(0).toStdString(), select.columnBlob(2),
                            select.columnInt(1)};
        return 0;
    });
    return out;
}

std::optional<DraftCopy> DraftCopyStore::loadByName(const std::string& name) const {
    if (!ready()) return std::nullopt;
    std::optional<DraftCopy> out;
    storage_.withConnection([&](sqlite3* db) {
        // Several ids may share a name key: with "Poster" saved at 100 and "poster.zuv" at 200,
        // either name finds the one from 200.
        Statement select(db, "SELECT id, name, savedAt, bytes FROM unsaved_drafts WHERE "
                             "nameKey = ?1 ORDER BY savedAt DESC LIMIT 1");
        select.bind(1, nameKey(name));
        if (select.step() == SQLITE_ROW)
            out = DraftCopy{select.columnText(0).toStdString(), select.columnText(1).toStdString(),
                            select.columnBlob(3), select.columnInt(2)};
        return 0;
    });
    return out;
}

// Deleting an id that has no row also ends in SQLITE_DONE and answers true.
bool DraftCopyStore::remove(const std::string& id) {
    if (!ready()) return false;
    return reportIf(storage_.withConnection([&](sqlite3* db) {
        return inWriteTransaction(db, QStringLiteral("deleting a draft copy"), [&] {
            Statement del(db, "DELETE FROM unsaved_drafts WHERE id = ?1");
            del.bind(1, QString::fromStdString(id));
            return del.step() == SQLITE_DONE ? SQLITE_OK : del.rc();
        });
    }));
}

} // namespace zuv::shell
