/*
 * Keeps crash drafts in the first of three places that accepts them: the SQL table, local storage
 * under a prefixed key, or the map in memory. Since successive saves of one page may land in
 * different places, remove clears all three and loadAll gathers from all three, leaving loadNewest
 * to choose by time. The mutex guards the map alone; tableReady_ is set in the constructor and
 * only read afterwards.
 */
#include "shell/library/crash_drafts.h"

#include "shell/settings/sqlite_statement.h"

#include <nlohmann/json.hpp>

namespace zuv::shell {
namespace {

using Json = nlohmann::json;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The document text is spliced in as it is: it is the serialiser's JSON already, and
// parsing a large page again only to embed it would double the autosave's work.
std::string recordText(const CrashDraft& d) {
    // For id "p1", label "A" and savedAt 5 this gives {"id":"p1","label":"A","savedAt":5}, and the
    // document is then added as a last member before a new closing brace.
    std::string text = Json{{"id", d.id}, {"savedAt", d.savedAt}, {"label", d.label}}.dump();
    text.pop_back(); // the closing brace
    text += ",\"document\":";
    // An empty document would leave a member without a value and break the JSON. With null the
    // record still parses, but draftOf refuses it because the document must be an object.
    text += d.document.empty() ? std::string("null") : d.document;
    text += '}';
    return text;
}

// The id and an object document are required; a missing or mistyped savedAt becomes 0 and a label
// becomes empty. Parsing does not throw: bad text gives a discarded value, which fails is_object.
std::optional<CrashDraft> draftOf(const std::string& text) {
    Json r = Json::parse(text, nullptr, false);
    if (!r.is_object() || !r.contains("id") || !r["id"].is_string() || !r.contains("document") ||
        !r["document"].is_object())
        return std::nullopt;
    CrashDraft d;
    d.id = r["id"];
    d.savedAt = r.contains("savedAt") && r["savedAt"].is_number() ? r["savedAt"].get<int64_t>() : 0;
    d.label = r.contains("label") && r["label"].is_string() ? r["label"].get<std::string>() : "";
    d.document = r["document"].dump();
    return d;
}

// An empty failure text means success, so the answer is true when there was nothing to report.
bool reportIf(const QString& failure) {
    if (!failure.isEmpty()) reportStorageError(QLatin1String(kCrashDraftFailed), failure);
    return failure.isEmpty();
}

} // namespace

// The table is tried once, here. If that fails, every later save of this store goes on to local
// storage.
CrashDraftStore::CrashDraftStore(LocalStorage& storage) : storage_(storage) {
    tableReady_ = reportIf(storage_.withConnection([](sqlite3* db) {
        return inWriteTransaction(db, QStringLiteral("creating the crash draft table"), [&] {
            return sqlite3_exec(db,
                                "CREATE TABLE IF NOT EXISTS crash_drafts(id TEXT PRIMARY KEY "
                                "NOT NULL, savedAt INTEGER NOT NULL, record TEXT NOT NULL) "
                                "WITHOUT ROWID",
                                nullptr, nullptr, nullptr);
        });
    }));
}

CrashDraftStore::Saved CrashDraftStore::save(const CrashDraft& draft) {
    const std::string text = recordText(draft);
    // The size counts the UTF-8 bytes of the whole record, not only the document: 2,000,000 still
    // fits, one more does not. A row saved earlier for the page stays in the table, and loadNewest
    // prefers the copy with the later savedAt.
    if (text.size() > kMaxCrashDraftChars) {
        std::lock_guard lock(mutex_);
        memory_[draft.id] = draft;
        return {CrashDraftWhere::Memory, kCrashDraftTooLarge};
    }
    {
        // A record that fits replaces any oversized one kept earlier.
        std::lock_guard lock(mutex_);
        memory_.erase(draft.id);
    }
    if (tableReady_) {
        const bool ok = reportIf(storage_.withConnection([&](sqlite3* db) {
            return inWriteTransaction(db, QStringLiteral("saving a crash draft"), [&] {
                Statement put(db, "INSERT OR REPLACE INTO crash_drafts(id, savedAt, record) "
                                  "VALUES(?1, ?2, ?3)");
                put.bind(1, qs(draft.id));
                put.bind(2, draft.savedAt);
                put.bind(3, qs(text));
                // The transaction callback answers with an SQLite result code, so the SQLITE_DONE
                // of a finished insert is turned into SQLITE_OK.
                return put.step() == SQLITE_DONE ? SQLITE_OK : put.rc();
            });
        }));
        // A successful write to a database that is not persistent is reported as Memory, because
        // it will not survive the session.
        if (ok)
            return {storage_.isPersistent() ? CrashDraftWhere::Database : CrashDraftWhere::Memory,
                    {}};
    }
    // Reached when the table is unusable or when this one insert failed.
    if (storage_.set(qs(kCrashDraftKeyPrefix + draft.id), qs(text)))
        return {storage_.isPersistent() ? CrashDraftWhere::LocalStorage : CrashDraftWhere::Memory,
                {}};
    // The last resort is not an error to the caller: the error text stays empty and only the place
    // tells that the draft is held in memory.
    std::lock_guard lock(mutex_);
    memory_[draft.id] = draft;
    return {CrashDraftWhere::Memory, {}};
}

void CrashDraftStore::remove(const std::string& pageId) {
    {
        std::lock_guard lock(mutex_);
        memory_.erase(pageId);
    }
    if (tableReady_)
        reportIf(storage_.withConnection([&](sqlite3* db) {
            return inWriteTransaction(db, QStringLiteral("deleting a crash draft"), [&] {
                Statement del(db, "DELETE FROM crash_drafts WHERE id = ?1");
                del.bind(1, qs(pageId));
                return del.step() == SQLITE_DONE ? SQLITE_OK : del.rc();
            });
        }));
    if (storage_.get(qs(kCrashDraftKeyPrefix + pageId)))
        storage_.remove(qs(kCrashDraftKeyPrefix + pageId));
}

// Only the texts are collected inside the connection callback; parsing waits until it has
// returned. A page stored in several places appears several times in the result.
std::vector<CrashDraft> CrashDraftStore::loadAll() const {
    std::vector<CrashDraft> out;
    std::vector<std::string> texts;
    storage_.withConnection([&](sqlite3* db) {
        if (tableReady_) {
            Statement select(db, "SELECT record FROM crash_drafts");
            while (select.step() == SQLITE_ROW)
                texts.push_back(select.columnText(0).toStdString());
        }
        // Records written to local storage while the table was unusable.
        Statement legacy(db, "SELECT value FROM local_storage WHERE substr(key, 1, ?2) = ?1");
        legacy.bind(1, QString::fromLatin1(kCrashDraftKeyPrefix));
        // The prefix has 15 characters, so the first 15 of each key are compared. Unlike LIKE,
        // this equality has no wildcards and respects case.
        legacy.bind(2, int64_t(std::string(kCrashDraftKeyPrefix).size()));
        while (legacy.step() == SQLITE_ROW)
            texts.push_back(legacy.columnText(0).toStdString());
        return 0;
    });
    int unreadable = 0;
    for (const std::string& text : texts) {
        if (auto d = draftOf(text))
            out.push_back(std::move(*d));
        else
            ++unreadable;
    }
    if (unreadable > 0)
        reportStorageError(QLatin1String(kCrashDraftFailed),
                           QStringLiteral("%1 unreadable crash draft(s) skipped").arg(unreadable));
    std::lock_guard lock(mutex_);
    for (const auto& [id, d] : memory_)
        out.push_back(d);
    return out;
}

// The strict comparison keeps the first of equal times, in loadAll's order: table, local storage,
// memory. With savedAt 100 in the table and 250 in memory, the memory copy wins.
std::optional<CrashDraft> CrashDraftStore::loadNewest() const {
    std::optional<CrashDraft> best;
    for (CrashDraft& d : loadAll())
        if (!best || d.savedAt > best->savedAt) best = std::move(d);
    return best;
}

} // namespace zuv::shell
