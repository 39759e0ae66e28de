/*
 * Keeps a workspace as rows of a SQLite database: a file is an id, a JSON record of its flags and
 * times, and its bytes. Which of two tables holds the row, files or trash, decides whether the
 * file is trashed; the record does not say so. Operations check names and ready_ first, make their
 * change inside transact() on the connection lent by storage_, and announce it only after the
 * commit. Renaming, moving, trashing and restoring all go through moveRow, which carries a row to
 * a new id. Reads run without an explicit transaction.
 */
#include "shell/library/workspace_virtual.h"

#include "shell/library/recent_files.h"
#include "shell/settings/sqlite_statement.h"

#include <nlohmann/json.hpp>

#include <set>

namespace zuv::shell {
namespace {

using Json = nlohmann::json;

// The two tables have the same columns, so one query text serves both through sql(), and moveRow
// can copy rows from one to the other.
constexpr const char* kFiles = "virtual_workspace_files";
constexpr const char* kTrash = "virtual_workspace_trash";

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

std::string codeOfSqlite(int rc) {
    // Extended result codes keep the primary code in the low byte, so masking lets one case cover
    // a whole family: SQLITE_READONLY_DBMOVED is 1032, and 1032 & 0xff is 8, SQLITE_READONLY.
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return kWorkspaceQuotaExceeded;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return kWorkspacePermissionDenied;
    default:
        return kWorkspaceIoError;
    }
}

// "" when `rc` is the answer wanted, else the workspace code for it.
std::string expect(int rc, int wanted) {
    return rc == wanted ? std::string() : codeOfSqlite(rc);
}

// Runs `body` (answering "" or a workspace code) in one write transaction, rolled back
// unless it answered "". SQLite failures are reported to the storage error handler.
template <class Body> std::string transact(sqlite3* db, const char* what, Body&& body) {
    // IMMEDIATE takes the write lock before the body reads anything, so what it checks (a row
    // exists, an id is free) still holds when it writes. Calls must not be nested: SQLite refuses
    // a BEGIN inside a transaction, and the ROLLBACK below would then end the outer one.
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::string code = rc == SQLITE_OK ? body() : codeOfSqlite(rc);
    // A commit can fail too, for instance on a full disk; the code is then set and the path below
    // reports it and rolls back like any other failure.
    if (code.empty()) {
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return code;
        code = codeOfSqlite(rc);
    }
    // Refusals (a missing id, the wrong state) are answers, not storage failures.
    if (code != kWorkspaceNotFound && code != kWorkspaceInvalidOperation)
        reportStorageError(QLatin1String(kVirtualWorkspaceFailed),
                           QString::fromUtf8(what) + QStringLiteral(": ") +
                               describeSqlite(db, sqlite3_errcode(db)));
    // This comes after the report because a further statement on the connection replaces the error
    // text that describeSqlite reads. It also ends the transaction of a mere refusal, which would
    // otherwise keep the write lock.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return code;
}

// SQLite cannot bind a table name as a parameter, so it is spliced into the text. Pass only the
// constants above as `table`; ids and other values go through bind. Only the first $T is replaced,
// which is why moveRow appends its second table name.
std::string sql(const char* text, const char* table) {
    std::string s = text;
    const auto at = s.find("$T");
    if (at != std::string::npos) s.replace(at, 2, table);
    return s;
}

// A stored id: one name, or a folder and a name; a trash id is one name under the trash.
bool validId(const std::string& id, bool trash) {
    if (trash) return isTrashId(id) && isPlainWorkspaceFileName(id.substr(id.find('/') + 1));
    // The split is at the first slash, so for "a/b/c.zuv" the folder is "a" and "b/c.zuv" goes to
    // the file name check as a whole.
    const auto slash = id.find('/');
    if (slash == std::string::npos) return isPlainWorkspaceFileName(id);
    return isValidWorkspaceFolderName(id.substr(0, slash)) &&
           isPlainWorkspaceFileName(id.substr(slash + 1));
}

// The three field readers never throw: a field that is missing or of another type reads as 0, ""
// or false, so a damaged record cannot stop a scan. `r` must be an object.
int64_t intField(const Json& r, const char* key) {
    const auto it = r.find(key);
    return it != r.end() && it->is_number() ? it->get<int64_t>() : 0;
}

std::string textField(const Json& r, const char* key) {
    const auto it = r.find(key);
    return it != r.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool boolField(const Json& r, const char* key) {
    const auto it = r.find(key);
    return it != r.end() && it->is_boolean() && it->get<bool>();
}

std::optional<WorkspaceEntry> entryOf(const std::string& id, const std::string& recordText,
                                      int64_t size, bool trash) {
    // Nothing is answered for a row whose id does not have the stored form: scanFiles leaves it
    // out and entryById reports an error.
    if (!validId(id, trash)) return std::nullopt;
    // The bytes are the user's file; a record that cannot be read only loses its flags.
    Json r = Json::parse(recordText, nullptr, false);
    if (!r.is_object()) r = Json::object();
    WorkspaceEntry e;
    e.id = id;
    e.path = id;
    // A trashed file is shown under the name it had before, while id and path keep the trash id
    // that later calls need. "Logos/a.fig" in the files table gives name "a.fig" and folder
    // "Logos"; in the trash the folder is left empty.
    const std::string shown = trash ? originalIdOfTrashed(id) : id;
    const auto slash = shown.find('/');
    e.name = slash == std::string::npos ? shown : shown.substr(slash + 1);
    e.folder = trash || slash == std::string::npos ? std::string() : shown.substr(0, slash);
    e.extension = workspaceExtensionOf(e.name);
    e.size = size;
    e.updatedAt = intField(r, "updatedAt");
    e.createdAt = intField(r, "createdAt");
    e.starred = boolField(r, "starred");
    e.trashed = trash;
    e.trashedAt = trash ? intField(r, "trashedAt") : 0;
    e.category = textField(r, "category");
    // The category guessed from the name is not written back, so a file without a stored one can
    // change category when it is renamed.
    if (e.category.empty()) e.category = categoryForName(e.name);
    return e;
}

// The row's record and whether it exists; a record that is not an object reads as {}.
std::optional<Json> recordOf(sqlite3* db, const char* table, const std::string& id) {
    Statement select(db, sql("SELECT record FROM $T WHERE id = ?1", table).c_str());
    select.bind(1, qs(id));
    if (select.step() != SQLITE_ROW) return std::nullopt;
    // With exceptions turned off, parse answers a discarded value for bad text, which is not an
    // object and so becomes {}.
    Json r = Json::parse(select.columnText(0).toStdString(), nullptr, false);
    return r.is_object() ? r : Json::object();
}

bool rowExists(sqlite3* db, const char* table, const std::string& id) {
    Statement select(db, sql("SELECT 1 FROM $T WHERE id = ?1", table).c_str());
    select.bind(1, qs(id));
    return select.step() == SQLITE_ROW;
}

// Answers "" or a workspace code, and must run inside the caller's transaction so that the folder
// row and the file row are kept or dropped together. An empty folder means the top level, which
// has no row.
std::string ensureFolderRow(sqlite3* db, const std::string& folder) {
    if (folder.empty()) return {};
    // OR IGNORE keeps an existing row with its creation time and then counts no change, which is
    // how createFolder tells a new folder from an old one.
    Statement put(db, "INSERT OR IGNORE INTO virtual_workspace_folders(id, record) VALUES(?1, ?2)");
    put.bind(1, qs(folder));
    put.bind(2, qs(Json{{"name", folder}, {"createdAt", workspaceNowMs()}}.dump()));
    return expect(put.step(), SQLITE_DONE);
}

// Together with baseOfId this splits an id at its first slash: "Logos/a.fig" gives "Logos" and
// "a.fig", while "a.fig" gives "" and "a.fig".
std::string folderOfId(const std::string& id) {
    const auto slash = id.find('/');
    return slash == std::string::npos ? std::string() : id.substr(0, slash);
}

std::string baseOfId(const std::string& id) {
    const auto slash = id.find('/');
    return slash == std::string::npos ? id : id.substr(slash + 1);
}

// A free function rather than a method, so that detachedReader can use it without holding on to
// the workspace object. The result leaves through the captured `out`; the 0 returned to
// withConnection carries no meaning.
Result<std::string> readBytes(LocalStorage& storage, const std::string& id) {
    Result<std::string> out = Error{kWorkspaceNotFound};
    storage.withConnection([&](sqlite3* db) {
        // The files table is tried first and then the trash, so a trashed file can be read by its
        // trash id. When neither has the row, the not_found set at the start stands.
        for (const char* table : {kFiles, kTrash}) {
            Statement select(db, sql("SELECT bytes FROM $T WHERE id = ?1", table).c_str());
            select.bind(1, qs(id));
            const int rc = select.step();
            if (rc == SQLITE_ROW) {
                const QByteArray b = select.columnBlob(0);
                out = std::string(b.constData(), std::size_t(b.size()));
                return 0;
            }
            if (rc != SQLITE_DONE) {
                out = Error{codeOfSqlite(rc)};
                return 0;
            }
        }
        return 0;
    });
    return out;
}

} // namespace

// Creates the tables if they are missing. Schema and version are one transaction, so a failure
// leaves neither half done. The object still exists after a failure, but ready_ stays false:
// operations then answer io_error, and config() answers the defaults.
VirtualWorkspace::VirtualWorkspace(LocalStorage& storage) : storage_(storage) {
    const std::string failure = storage_.withConnection([](sqlite3* db) {
        return transact(db, "creating the virtual workspace tables", [&] {
            const char* schema =
                "CREATE TABLE IF NOT EXISTS local_databases(name TEXT PRIMARY KEY NOT NULL, "
                "version INTEGER NOT NULL);"
                "CREATE TABLE IF NOT EXISTS virtual_workspace_files(id TEXT PRIMARY KEY NOT "
                "NULL, record TEXT NOT NULL, bytes BLOB);"
                "CREATE TABLE IF NOT EXISTS virtual_workspace_trash(id TEXT PRIMARY KEY NOT "
                "NULL, record TEXT NOT NULL, bytes BLOB);"
                "CREATE TABLE IF NOT EXISTS virtual_workspace_folders(id TEXT PRIMARY KEY NOT "
                "NULL, record TEXT NOT NULL);"
                "CREATE TABLE IF NOT EXISTS virtual_workspace_meta(key TEXT PRIMARY KEY NOT "
                "NULL, value TEXT NOT NULL);";
            if (int rc = sqlite3_exec(db, schema, nullptr, nullptr, nullptr); rc != SQLITE_OK)
                return codeOfSqlite(rc);
            // Version 1 had no folders table; the statements above made it, so an older
            // database is brought up by recording the version.
            Statement version(db, "INSERT INTO local_databases(name, version) VALUES(?1, ?2) "
                                  "ON CONFLICT(name) DO UPDATE SET version = max(version, ?2)");
            // max() in the upsert keeps a higher version that is already recorded, so opening the
            // database here never lowers it.
            version.bind(1, QLatin1String(kVirtualWorkspaceDb));
            version.bind(2, int64_t(kVirtualWorkspaceDbVersion));
            return expect(version.step(), SQLITE_DONE);
        });
    });
    ready_ = failure.empty();
}

WorkspaceConfig VirtualWorkspace::config() const {
    WorkspaceConfig c;
    c.type = kWorkspaceVirtual;
    c.path = kVirtualWorkspacePath;
    if (!ready_) return c;
    storage_.withConnection([&](sqlite3* db) {
        Statement select(db, "SELECT value FROM virtual_workspace_meta WHERE key = 'config'");
        if (select.step() != SQLITE_ROW) return 0;
        const Json j = Json::parse(select.columnText(0).toStdString(), nullptr, false);
        if (!j.is_object()) return 0; // unreadable: the default stands
        if (const std::string p = textField(j, "path"); !p.empty()) c.path = p;
        // boolField is not used here because it would turn a missing or mistyped value into false
        // instead of keeping the default of WorkspaceConfig.
        if (j.contains("isDefault") && j["isDefault"].is_boolean()) c.isDefault = j["isDefault"];
        c.isConfigured = boolField(j, "isConfigured");
        return 0;
    });
    return c;
}

Result<WorkspaceConfig> VirtualWorkspace::setDirectory(const std::filesystem::path& folder) {
    if (!ready_) return Error{kWorkspaceIoError};
    // The path is only a label here: it is stored and shown, but no folder is opened and no row
    // moves, so the same files are listed after the change. An empty path goes back to the default
    // label.
    const std::string name = folder.empty() ? kVirtualWorkspacePath : folder.string();
    const Json value = {{"type", kWorkspaceVirtual},
                        {"path", name},
                        {"isDefault", name == kVirtualWorkspacePath},
                        {"isConfigured", true}};
    const std::string code = storage_.withConnection([&](sqlite3* db) {
        return transact(db, "saving the virtual workspace configuration", [&] {
            Statement put(db, "INSERT OR REPLACE INTO virtual_workspace_meta(key, value) "
                              "VALUES('config', ?1)");
            put.bind(1, qs(value.dump()));
            return expect(put.step(), SQLITE_DONE);
        });
    });
    if (!code.empty()) return Error{code};
    announce(kWorkspaceChangedEvent);
    // Read back from the database, so the caller gets the configuration as it was stored.
    return config();
}

Result<std::vector<WorkspaceEntry>> VirtualWorkspace::scanFiles(const WorkspaceFilter& filter) {
    if (!ready_) return Error{kWorkspaceIoError};
    std::vector<WorkspaceEntry> out;
    std::string code;
    const bool withTrash = filter.trashOnly || filter.includeTrashed;
    storage_.withConnection([&](sqlite3* db) {
        for (const char* table : {kFiles, kTrash}) {
            // Comparing pointers is enough because the loop takes its values from these same two
            // constants.
            const bool trash = table == kTrash;
            if (trash && !withTrash) continue;
            if (!trash && filter.trashOnly) continue;
            // length() of a blob is read from the row header: no project bytes are loaded.
            Statement select(db, sql("SELECT id, record, length(bytes) FROM $T", table).c_str());
            int rc;
            while ((rc = select.step()) == SQLITE_ROW)
                if (auto e =
                        entryOf(select.columnText(0).toStdString(),
                                select.columnText(1).toStdString(), select.columnInt(2), trash))
                    out.push_back(std::move(*e));
            // A failure in one table is remembered even if the other reads well, and the whole
            // scan then answers an error. A short list would look as if files had vanished.
            if (rc != SQLITE_DONE) code = codeOfSqlite(rc);
        }
        return 0;
    });
    if (!code.empty()) return Error{code};
    filterAndSortWorkspaceEntries(out, filter);
    return out;
}

Result<std::vector<std::string>> VirtualWorkspace::listFolders() {
    if (!ready_) return Error{kWorkspaceIoError};
    // The set drops the duplicates that arise when a folder has both its own row and files in it,
    // and leaves the names in byte order.
    std::set<std::string> names;
    storage_.withConnection([&](sqlite3* db) {
        Statement folders(db, "SELECT id FROM virtual_workspace_folders");
        while (folders.step() == SQLITE_ROW)
            names.insert(folders.columnText(0).toStdString());
        // A file's folder counts even when its folder row is gone.
        Statement files(db, "SELECT id FROM virtual_workspace_files WHERE instr(id, '/') > 0");
        while (files.step() == SQLITE_ROW)
            if (const std::string id = files.columnText(0).toStdString(); validId(id, false))
                names.insert(folderOfId(id));
        return 0;
    });
    std::vector<std::string> out;
    // Names from folder rows have not been checked yet, unlike those taken from file ids, so the
    // check is made here for both.
    for (const std::string& n : names)
        if (isValidWorkspaceFolderName(n)) out.push_back(n);
    return out;
}

Result<bool> VirtualWorkspace::createFolder(const std::string& name) {
    if (!isValidWorkspaceFolderName(name)) return Error{kWorkspaceInvalidName};
    if (!ready_) return Error{kWorkspaceIoError};
    bool made = false;
    const std::string code = storage_.withConnection([&](sqlite3* db) {
        return transact(db, "creating a virtual workspace folder", [&] {
            if (auto c = ensureFolderRow(db, name); !c.empty()) return c;
            // False when the folder was already there: that is a successful answer, not an error.
            // The count must be read before another statement changes it.
            made = sqlite3_changes(db) > 0;
            return std::string();
        });
    });
    if (!code.empty()) return Error{code};
    announce(kWorkspaceRescanEvent);
    return made;
}

Result<bool> VirtualWorkspace::deleteFolder(const std::string& name) {
    if (!isValidWorkspaceFolderName(name)) return Error{kWorkspaceInvalidName};
    if (!ready_) return Error{kWorkspaceIoError};
    const std::string code = storage_.withConnection([&](sqlite3* db) {
        return transact(db, "deleting a virtual workspace folder", [&]() -> std::string {
            // The comparison takes in the slash, so "Logo" is tested as "Logo/" and does not match
            // "Logos/a.fig". Unlike LIKE, it gives "%" and "_" in a folder name no special
            // meaning.
            Statement files(db, "SELECT 1 FROM virtual_workspace_files WHERE substr(id, 1, "
                                "length(?1) + 1) = ?1 || '/' LIMIT 1");
            files.bind(1, qs(name));
            const int rc = files.step();
            if (rc == SQLITE_ROW) return kWorkspaceInvalidOperation;
            if (rc != SQLITE_DONE) return codeOfSqlite(rc);
            // Reached only when no file is left in the folder. Trashed files do not hold it back,
            // since moveRow makes the folder row again when one of them is restored there.
            Statement del(db, "DELETE FROM virtual_workspace_folders WHERE id = ?1");
            del.bind(1, qs(name));
            if (auto c = expect(del.step(), SQLITE_DONE); !c.empty()) return c;
            return sqlite3_changes(db) > 0 ? "" : kWorkspaceNotFound;
        });
    });
    if (!code.empty()) return Error{code};
    announce(kWorkspaceRescanEvent);
    return true;
}

Result<std::string> VirtualWorkspace::readFileBytes(const std::string& id) const {
    if (!ready_) return Error{kWorkspaceIoError};
    return readBytes(storage_, id);
}

std::function<Result<std::string>()> VirtualWorkspace::detachedReader(const std::string& id) const {
    if (!ready_) return [] { return Result<std::string>(Error{kWorkspaceIoError}); };
    // Captures the storage and a copy of the id, not `this`: the reader may outlive the workspace,
    // but the LocalStorage must outlive the reader. The bytes are read when it is called, so it
    // sees the row as it is then.
    return [storage = &storage_, id] { return readBytes(*storage, id); };
}

// Used after a commit to build the answer from what was stored. It answers io_error when the row
// is gone or its id does not have the stored form.
Result<WorkspaceEntry> VirtualWorkspace::entryById(const std::string& id, bool trash) const {
    Result<WorkspaceEntry> out = Error{kWorkspaceIoError};
    storage_.withConnection([&](sqlite3* db) {
        const char* table = trash ? kTrash : kFiles;
        Statement select(db,
                         sql("SELECT record, length(bytes) FROM $T WHERE id = ?1", table).c_str());
        select.bind(1, qs(id));
        if (select.step() == SQLITE_ROW)
            if (auto e =
                    entryOf(id, select.columnText(0).toStdString(), select.columnInt(1), trash))
                out = std::move(*e);
        return 0;
    });
    return out;
}

Result<WorkspaceEntry> VirtualWorkspace::writeFileBytes(const std::string& name,
                                                        std::string_view bytes,
                                                        const WriteOptions& options) {
    if (!isPlainWorkspaceFileName(name)) return Error{kWorkspaceInvalidName};
    if (!options.folder.empty() && !isValidWorkspaceFolderName(options.folder))
        return Error{kWorkspaceInvalidName};
    if (!ready_) return Error{kWorkspaceIoError};
    std::string fileName = name;
    // "logo" becomes "logo.zuv", while "logo.svg" stays as it is. This comes before the id is
    // built, so writing "logo" again replaces the same row.
    if (std::filesystem::path(fileName).extension().empty()) fileName += ".zuv";
    const std::string id = options.folder.empty() ? fileName : options.folder + "/" + fileName;
    const std::string code = storage_.withConnection([&](sqlite3* db) {
        return transact(db, "writing a virtual workspace file", [&] {
            if (auto c = ensureFolderRow(db, options.folder); !c.empty()) return c;
            // A replaced file keeps its star, category and creation time.
            Json record = recordOf(db, kFiles, id).value_or(Json::object());
            const int64_t now = workspaceNowMs();
            if (!record.contains("createdAt") || !record["createdAt"].is_number())
                record["createdAt"] = now;
            record["updatedAt"] = now;
            // An empty category in the options means "leave it alone", not "clear it".
            if (!options.category.empty()) record["category"] = options.category;
            Statement put(db, "INSERT OR REPLACE INTO virtual_workspace_files(id, record, bytes) "
                              "VALUES(?1, ?2, ?3)");
            put.bind(1, qs(id));
            put.bind(2, qs(record.dump()));
            put.bindBlob(3, bytes.data(), int64_t(bytes.size()));
            return expect(put.step(), SQLITE_DONE);
        });
    });
    if (!code.empty()) return Error{code};
    announce(kWorkspaceRescanEvent);
    return entryById(id, false);
}

// Gives a row a new id, in the same table or the other one, keeping its bytes. `change` may be
// empty; otherwise it edits the record before it is stored. Copy and delete share one transaction,
// so the file is never lost or left in both places.
Result<WorkspaceEntry> VirtualWorkspace::moveRow(const std::string& from, bool fromTrash,
                                                 const std::string& to, bool toTrash,
                                                 const std::function<void(Json&)>& change) {
    if (!ready_) return Error{kWorkspaceIoError};
    const char* source = fromTrash ? kTrash : kFiles;
    const char* target = toTrash ? kTrash : kFiles;
    const std::string code = storage_.withConnection([&](sqlite3* db) {
        return transact(db, "moving a virtual workspace file", [&]() -> std::string {
            auto record = recordOf(db, source, from);
            if (!record) {
                // Named in the other table: the wrong operation for its state.
                return rowExists(db, fromTrash ? kFiles : kTrash, from) ? kWorkspaceInvalidOperation
                                                                        : kWorkspaceNotFound;
            }
            // This also covers `to` equal to `from` in the same table: renaming a file to its
            // present name, or moving it to the folder it is in, answers invalid_operation.
            // Without the check the copy would fail on the primary key and be reported as a
            // storage failure.
            if (rowExists(db, target, to)) return kWorkspaceInvalidOperation; // never overwrite
            // A trash id has a slash as well, but the part before it is not a user's folder and
            // must not get a row.
            if (!toTrash)
                if (auto c = ensureFolderRow(db, folderOfId(to)); !c.empty()) return c;
            if (change) change(*record);
            // The bytes are copied from table to table by SQLite itself and are not loaded into a
            // string here; only the record passes through this code, since it may have been
            // edited.
            Statement copy(
                db, sql("INSERT INTO $T(id, record, bytes) SELECT ?1, ?2, bytes FROM ", target)
                        .append(source)
                        .append(" WHERE id = ?3")
                        .c_str());
            copy.bind(1, qs(to));
            copy.bind(2, qs(record->dump()));
            copy.bind(3, qs(from));
            if (auto c = expect(copy.step(), SQLITE_DONE); !c.empty()) return c;
            Statement del(db, sql("DELETE FROM $T WHERE id = ?1", source).c_str());
            del.bind(1, qs(from));
            return expect(del.step(), SQLITE_DONE);
        });
    });
    if (!code.empty()) return Error{code};
    announce(kWorkspaceRescanEvent);
    return entryById(to, toTrash);
}

Result<WorkspaceEntry> VirtualWorkspace::moveToFolder(const std::string& id,
                                                      const std::string& folder) {
    if (!folder.empty() && !isValidWorkspaceFolderName(folder)) return Error{kWorkspaceInvalidName};
    if (isTrashId(id)) return Error{kWorkspaceInvalidOperation}; // restore it first
    // "Logos/a.fig" moved to "Icons" becomes "Icons/a.fig", and moved to "" becomes "a.fig" at the
    // top level. No change function is passed, so updatedAt stays as it was.
    const std::string to = folder.empty() ? baseOfId(id) : folder + "/" + baseOfId(id);
    return moveRow(id, false, to, false, {});
}

Result<WorkspaceEntry> VirtualWorkspace::renameFile(const std::string& id,
                                                    const std::string& newName) {
    if (!isPlainWorkspaceFileName(newName)) return Error{kWorkspaceInvalidName};
    if (isTrashId(id)) return Error{kWorkspaceInvalidOperation};
    std::string n = newName;
    // A new name without an extension takes the old one: renaming "Logos/a.fig" to "b" gives
    // "Logos/b.fig". An extension given in the new name wins.
    if (std::filesystem::path(n).extension().empty())
        n += std::filesystem::path(baseOfId(id)).extension().string();
    const std::string folder = folderOfId(id);
    return moveRow(id, false, folder.empty() ? n : folder + "/" + n, false,
                   [](Json& r) { r["updatedAt"] = workspaceNowMs(); });
}

Result<WorkspaceEntry> VirtualWorkspace::moveToTrash(const std::string& id) {
    if (isTrashId(id)) return Error{kWorkspaceInvalidOperation};
    if (!ready_) return Error{kWorkspaceIoError};
    std::string trashId;
    storage_.withConnection([&](sqlite3* db) {
        // The id is picked before moveRow opens its transaction. Should it be taken in between,
        // moveRow finds the row and refuses, so no trashed file is overwritten.
        trashId = trashIdFor(id, [&](const std::string& c) { return rowExists(db, kTrash, c); });
        return 0;
    });
    const int64_t now = workspaceNowMs();
    return moveRow(id, false, trashId, true, [now](Json& r) { r["trashedAt"] = now; });
}

Result<WorkspaceEntry> VirtualWorkspace::restoreFromTrash(const std::string& id) {
    if (!isTrashId(id)) return Error{kWorkspaceInvalidOperation};
    if (!ready_) return Error{kWorkspaceIoError};
    std::string back;
    storage_.withConnection([&](sqlite3* db) {
        // If another file has taken the original id in the meantime, the callback lets a free one
        // be looked for instead, and the restored file may come back under a different name.
        back = freeIdLike(originalIdOfTrashed(id),
                          [&](const std::string& c) { return rowExists(db, kFiles, c); });
        return 0;
    });
    // The original id is derived from the trash id, so it is checked before it becomes a file id
    // again. When it does not pass, the file stays in the trash.
    if (!validId(back, false)) return Error{kWorkspaceInvalidOperation};
    return moveRow(id, true, back, false, [](Json& r) { r.erase("trashedAt"); });
}

Result<bool> VirtualWorkspace::deletePermanently(const std::string& id) {
    // Only what is in the trash can be deleted: a slip of the UI never loses a project.
    if (!isTrashId(id)) return Error{kWorkspaceInvalidOperation};
    if (!ready_) return Error{kWorkspaceIoError};
    const std::string code = storage_.withConnection([&](sqlite3* db) {
        return transact(db, "deleting a trashed virtual workspace file", [&]() -> std::string {
            Statement del(db, "DELETE FROM virtual_workspace_trash WHERE id = ?1");
            del.bind(1, qs(id));
            if (auto c = expect(del.step(), SQLITE_DONE); !c.empty()) return c;
            // Deleting no rows is a success for SQLite, so the change count is what tells a
            // missing id from a deleted one.
            return sqlite3_changes(db) > 0 ? "" : kWorkspaceNotFound;
        });
    });
    if (!code.empty()) return Error{code};
    announce(kWorkspaceRescanEvent);
    return true;
}

// Each file is deleted in a transaction of its own, with its own rescan event. A failure does not
// stop the rest or undo earlier deletions: if one of five fails, the answer is 4 and that file
// stays in the trash.
Result<int> VirtualWorkspace::emptyTrash() {
    WorkspaceFilter filter;
    filter.trashOnly = true;
    auto trashed = scanFiles(filter);
    if (!trashed) return Error{trashed.error()};
    int removed = 0;
    for (const auto& e : trashed.value())
        if (deletePermanently(e.id)) ++removed;
    return removed;
}

Result<bool> VirtualWorkspace::toggleStar(const std::string& id) {
    if (!ready_) return Error{kWorkspaceIoError};
    bool starred = false;
    // The form of the id tells which table to look in, so trashed files can be starred too.
    const char* table = isTrashId(id) ? kTrash : kFiles;
    const std::string code = storage_.withConnection([&](sqlite3* db) {
        return transact(db, "starring a virtual workspace file", [&]() -> std::string {
            auto record = recordOf(db, table, id);
            if (!record) return kWorkspaceNotFound;
            // Reading and writing happen under one write lock, so two toggles cannot both start
            // from the same old value. A record without the flag counts as not starred, so its
            // first toggle answers true.
            starred = !boolField(*record, "starred");
            (*record)["starred"] = starred;
            Statement put(db, sql("UPDATE $T SET record = ?1 WHERE id = ?2", table).c_str());
            put.bind(1, qs(record->dump()));
            put.bind(2, qs(id));
            return expect(put.step(), SQLITE_DONE);
        });
    });
    if (!code.empty()) return Error{code};
    announce(kWorkspaceRescanEvent);
    return starred;
}

} // namespace zuv::shell
