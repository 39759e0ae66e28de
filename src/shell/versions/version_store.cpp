/*
 * Stores, lists, finds and deletes project versions as JSON records in an SQLite table. Writes run
 * through transaction(), which answers a failure text or an empty string, and reported() turns
 * that into a bool after the storage lock is gone. Reads take the record text out under the lock
 * and rebuild it with versionOf(), which accepts just what recordOf() writes, so the two must
 * change together. The constructor has to create the table first: if that fails, ready_ stays
 * false and the other methods return at once with nothing.
 */
#include "shell/versions/version_store.h"

#include "shell/settings/sqlite_statement.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cctype>

namespace zuv::shell {

namespace {

using Json = nlohmann::ordered_json;

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Narrows the half-open range [a, b) from both ends, so a blank string ends with a == b and gives
// "". The casts are needed because std::isspace is undefined for negative values, which the bytes
// of non-ASCII UTF-8 can be where char is signed.
std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

std::string base36(int digits) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    for (int i = 0; i < digits; ++i)
        out.push_back(kDigits[QRandomGenerator::global()->bounded(36)]);
    return out;
}

Json recordOf(const ProjectVersion& v) {
    return {{"id", v.id},           {"documentId", v.documentId}, {"name", v.name},
            {"createdAt", v.createdAt}, {"zuvFile", v.zuvFile},   {"preview", v.preview},
            {"layerCount", v.layerCount}, {"autoSave", v.autoSave}};
}

// A stored record as a version; none when a field is missing or of the wrong type.
std::optional<ProjectVersion> versionOf(const QString& text) {
    const std::string utf8 = text.toStdString();
    // With exceptions switched off, malformed text comes back as a discarded value instead of
    // throwing.
    Json r = Json::parse(utf8, nullptr, false);
    if (r.is_discarded() || !r.is_object()) return std::nullopt;
    // contains() has to come first, because operator[] on a non-const object would insert a null
    // under a missing key.
    auto str = [&](const char* k) { return r.contains(k) && r[k].is_string(); };
    // Once these checks pass, the conversions below cannot throw a type error. Extra fields are
    // ignored.
    if (!str("id") || !str("documentId") || !str("name") || !str("preview") ||
        !r.contains("createdAt") || !r["createdAt"].is_number_integer() ||
        !r.contains("layerCount") || !r["layerCount"].is_number_integer() ||
        !r.contains("autoSave") || !r["autoSave"].is_boolean() || !r.contains("zuvFile") ||
        !r["zuvFile"].is_object())
        return std::nullopt;
    ProjectVersion v;
    v.id = r["id"];
    v.documentId = r["documentId"];
    v.name = r["name"];
    v.createdAt = r["createdAt"];
    v.zuvFile = std::move(r["zuvFile"]);
    v.preview = r["preview"];
    v.layerCount = r["layerCount"];
    v.autoSave = r["autoSave"];
    return v;
}

QString failure(const QString& what, sqlite3* db, int rc) {
    return what + QStringLiteral(": ") + describeSqlite(db, rc);
}

// Runs `body` (answering an SQLite code) in one write transaction; the failure text, or
// empty when it committed.
template <class Body> QString transaction(sqlite3* db, const QString& what, Body&& body) {
    // IMMEDIATE takes the write lock at the start, so a busy database shows up here and not
    // halfway through the body. From here on the first code other than SQLITE_OK skips the
    // remaining steps.
    int rc = exec(db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) rc = body();
    if (rc == SQLITE_OK) rc = exec(db, "COMMIT");
    if (rc == SQLITE_OK) return {};
    // Built before the ROLLBACK, since another call on the connection replaces the error it holds.
    QString text = failure(what, db, rc);
    exec(db, "ROLLBACK");
    return text;
}

// Storage errors are reported once the storage lock is released.
bool reported(const QString& failureText) {
    if (!failureText.isEmpty()) reportStorageError(QLatin1String(kVersionsFailed), failureText);
    return failureText.isEmpty();
}

} // namespace

std::string versionDocumentId(const std::string& filePath, const std::string& fileName) {
    if (!filePath.empty()) return filePath;
    if (!fileName.empty()) return fileName;
    return "untitled-doc";
}

VersionStore::VersionStore(LocalStorage& storage) : storage_(storage) {
    ready_ = reported(storage_.withConnection([](sqlite3* db) {
        return transaction(db, QStringLiteral("creating the version table"), [&] {
            // documentId, createdAt and autoSave repeat what the record holds, so that list() and
            // the pruning can filter and sort in SQL without parsing JSON.
            int rc = exec(db, "CREATE TABLE IF NOT EXISTS document_versions("
                              "id TEXT PRIMARY KEY NOT NULL, documentId TEXT NOT NULL, "
                              "createdAt INTEGER NOT NULL, autoSave INTEGER NOT NULL, "
                              "record TEXT NOT NULL) WITHOUT ROWID");
            if (rc == SQLITE_OK)
                rc = exec(db, "CREATE INDEX IF NOT EXISTS by_document "
                              "ON document_versions(documentId)");
            if (rc == SQLITE_OK)
                rc = exec(db, "CREATE INDEX IF NOT EXISTS by_created "
                              "ON document_versions(createdAt)");
            return rc;
        });
    }));
}

std::optional<ProjectVersion> VersionStore::save(const std::string& documentId,
                                                 const std::string& name, Json zuvFile,
                                                 std::string preview, int layerCount,
                                                 bool autoSave, int64_t nowMs) {
    // versionOf() rejects a record whose zuvFile is not an object, so such a version is refused
    // before it is stored.
    if (!ready_ || !zuvFile.is_object()) return std::nullopt;
    ProjectVersion v;
    // The counter separates saves of this store within one millisecond, and the random tail
    // separates ids made by different stores. With nowMs 1000 and the counter at 3 the id starts
    // "ver-1003-", while createdAt stays 1000.
    v.id = "ver-" + std::to_string(nowMs + int64_t(counter_++)) + "-" + base36(6);
    v.documentId = documentId;
    v.name = trimmed(name);
    if (v.name.empty()) v.name = autoSave ? "Autosave" : "Untitled version";
    v.createdAt = nowMs;
    v.zuvFile = std::move(zuvFile);
    v.preview = std::move(preview);
    v.layerCount = std::max(0, layerCount);
    v.autoSave = autoSave;
    // Serialised before the connection is taken, so the storage lock is not held meanwhile.
    const QString record = QString::fromStdString(recordOf(v).dump());
    const bool ok = reported(storage_.withConnection([&](sqlite3* db) {
        return transaction(db, QStringLiteral("saving a version"), [&] {
            Statement insert(db, "INSERT INTO document_versions(id, documentId, createdAt, "
                                 "autoSave, record) VALUES(?1, ?2, ?3, ?4, ?5)");
            insert.bind(1, QString::fromStdString(v.id));
            insert.bind(2, QString::fromStdString(v.documentId));
            insert.bind(3, v.createdAt);
            insert.bind(4, int64_t(v.autoSave ? 1 : 0));
            insert.bind(5, record);
            if (insert.step() != SQLITE_DONE) return SQLITE_ERROR;
            // Versions saved by hand are neither counted nor deleted by the pruning below.
            if (!autoSave) return SQLITE_OK;
            // Only the newest automatic versions of the document are kept.
            Statement prune(db, "DELETE FROM document_versions WHERE documentId = ?1 AND "
                                "autoSave = 1 AND id NOT IN (SELECT id FROM document_versions "
                                "WHERE documentId = ?1 AND autoSave = 1 "
                                "ORDER BY createdAt DESC, id DESC LIMIT ?2)");
            // ?1 stands in the statement twice but is bound once. The row just inserted counts
            // too: with 20 automatic versions stored before, this save makes 21 and the last in
            // the order goes. Equal createdAt values are ordered by id, as in list().
            prune.bind(1, QString::fromStdString(v.documentId));
            prune.bind(2, int64_t(kMaxAutoVersions));
            return prune.step() == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        });
    }));
    if (!ok) return std::nullopt;
    return v;
}

std::vector<ProjectVersion> VersionStore::list(const std::string& documentId) const {
    std::vector<ProjectVersion> out;
    if (!ready_) return out;
    std::vector<QString> unreadable;
    reported(storage_.withConnection([&](sqlite3* db) {
        Statement select(db, "SELECT id, record FROM document_versions WHERE documentId = ?1 "
                             "ORDER BY createdAt DESC, id DESC");
        select.bind(1, QString::fromStdString(documentId));
        int rc;
        while ((rc = select.step()) == SQLITE_ROW) {
            auto v = versionOf(select.columnText(1));
            // The record's own documentId must agree with the column the query matched, otherwise
            // the row is treated as unreadable.
            if (v && v->documentId == documentId)
                out.push_back(std::move(*v));
            else
                unreadable.push_back(select.columnText(0));
        }
        // Any code but SQLITE_ROW ends the loop, and only SQLITE_DONE means the end of the rows.
        // Versions read before an error remain in the result.
        return rc == SQLITE_DONE ? QString() : failure(QStringLiteral("listing versions"), db, rc);
    }));
    // Reported outside the storage lock, as the error handler requires.
    for (const QString& id : unreadable)
        reportStorageError(QLatin1String(kVersionUnreadable), id);
    return out;
}

std::optional<ProjectVersion> VersionStore::find(const std::string& id) const {
    if (!ready_) return std::nullopt;
    std::optional<QString> text;
    storage_.withConnection([&](sqlite3* db) {
        Statement select(db, "SELECT record FROM document_versions WHERE id = ?1");
        select.bind(1, QString::fromStdString(id));
        if (select.step() == SQLITE_ROW) text = select.columnText(0);
        return 0;
    });
    // An unknown id is an ordinary answer and is not reported here, unlike a row that exists but
    // does not parse. Parsing waits until the lock is released, because it may have to report.
    if (!text) return std::nullopt;
    auto v = versionOf(*text);
    if (!v) reportStorageError(QLatin1String(kVersionUnreadable), QString::fromStdString(id));
    return v;
}

// True means that the deletion committed, not that a row was there: deleting an unknown id also
// ends in SQLITE_DONE.
bool VersionStore::remove(const std::string& id) {
    if (!ready_) return false;
    return reported(storage_.withConnection([&](sqlite3* db) {
        return transaction(db, QStringLiteral("deleting a version"), [&] {
            Statement del(db, "DELETE FROM document_versions WHERE id = ?1");
            del.bind(1, QString::fromStdString(id));
            return del.step() == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        });
    }));
}

} // namespace zuv::shell
