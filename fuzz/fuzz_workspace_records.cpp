// Arbitrary bytes as rows of the virtual workspace that it did not write: lines of the input
// become ids and records of files, trash, folders and the configuration. Whatever they hold,
// scans list only well-formed ids, the configuration stays a valid one, and no operation
// removes a row outside the trash.
#include "shell/library/workspace_virtual.h"
#include "shell/settings/sqlite_statement.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zuv::shell;

namespace {

// Answers the first column of the statement's first row, or -1 when it yields no row.
int64_t rows(LocalStorage& storage, const char* sql) {
    int64_t n = -1;
    storage.withConnection([&](sqlite3* db) {
        Statement s(db, sql);
        if (s.step() == SQLITE_ROW) n = s.columnInt(0);
        return 0;
    });
    return n;
}

// Binds the two texts as ?1 and ?2. The step's result goes unchecked, so a row the table refuses
// is simply absent.
void put(LocalStorage& storage, const char* sql, const QString& a, const QString& b) {
    storage.withConnection([&](sqlite3* db) {
        Statement s(db, sql);
        s.bind(1, a);
        s.bind(2, b);
        return s.step();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs once, so the first input installs the silent handler for the whole
    // process.
    static const bool quiet = [] {
        setStorageErrorHandler([](const QString&, const QString&) {});
        return true;
    }();
    (void)quiet;
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
    auto storage = LocalStorage::openInMemory();
    VirtualWorkspace ws(*storage);
    if (!ws.ready()) std::abort();
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const QString& id = lines[i];
        const QString& record = lines[i + 1];
        switch (i / 2 % 4) {
        case 0:
            put(*storage,
                "INSERT OR IGNORE INTO virtual_workspace_files(id, record, bytes) "
                "VALUES(?1, ?2, x'00')",
                id, record);
            break;
        case 1:
            put(*storage,
                "INSERT OR IGNORE INTO virtual_workspace_trash(id, record, bytes) "
                "VALUES(?1, ?2, x'00')",
                id, record);
            break;
        case 2:
            put(*storage,
                "INSERT OR IGNORE INTO virtual_workspace_folders(id, record) "
                "VALUES(?1, ?2)",
                id, record);
            break;
        default:
            // Both lines are joined into one value under a single key, so a later pair takes the
            // place of an earlier one.
            put(*storage,
                "INSERT OR REPLACE INTO virtual_workspace_meta(key, value) "
                "VALUES('config', ?1 || ?2)",
                id, record);
        }
    }
    // Counted from the table, not from the pairs, because ignored inserts add no row.
    const int64_t files = rows(*storage, "SELECT count(*) FROM virtual_workspace_files");
    WorkspaceFilter all;
    all.includeTrashed = true;
    auto scanned = ws.scanFiles(all);
    if (!scanned) std::abort();
    for (const WorkspaceEntry& e : *scanned) {
        // The two kinds of id must not mix: a trashed entry needs a trash id, and any other entry
        // must not have one.
        if (e.trashed ? !isTrashId(e.id) : isTrashId(e.id)) std::abort();
        if (!isPlainWorkspaceFileName(e.name)) std::abort();
        if (!e.folder.empty() && !isValidWorkspaceFolderName(e.folder)) std::abort();
        // These edits may be refused, so their results are not looked at; the row count at the end
        // covers them.
        if (!e.trashed) {
            ws.toggleStar(e.id);
            ws.renameFile(e.id, "renamed " + e.name);
        }
    }
    auto folders = ws.listFolders();
    if (!folders) std::abort();
    for (const std::string& f : *folders)
        if (!isValidWorkspaceFolderName(f)) std::abort();
    // This must hold even when the stored configuration is arbitrary text.
    const WorkspaceConfig c = ws.config();
    if (c.type != kWorkspaceVirtual || c.path.empty()) std::abort();
    ws.emptyTrash();
    // Compared after starring, renaming and emptying the trash, so a file row lost or added by one
    // of them shows up here.
    if (rows(*storage, "SELECT count(*) FROM virtual_workspace_files") != files) std::abort();
    return 0;
}
