// Arbitrary text as the project library's profile records: the recent-files list, and a
// crash-draft row beside a valid one. Neither reader may crash, and the valid draft must
// still be found whatever the other row holds.
#include "shell/library/crash_drafts.h"
#include "shell/library/recent_files.h"
#include "shell/settings/sqlite_statement.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zuv::shell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        setStorageErrorHandler([](const QString&, const QString&) {});
        return true;
    }();
    (void)quiet;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    auto storage = LocalStorage::openInMemory();
    storage->set(kRecentFilesKey, text);
    RecentFiles recents(*storage, nullptr, [] { return int64_t(1); });
    for (const RecentFile& f : recents.list()) {
        if (f.id.empty()) std::abort(); // entries without an id are dropped on read
        if (!f.preview.empty() && f.preview.rfind("data:image/", 0) != 0) std::abort();
    }
    CrashDraftStore drafts(*storage);
    drafts.save({"valid", 1, "v.zuv", R"({"version":2,"nodes":[]})"});
    storage->withConnection([&](sqlite3* db) {
        Statement put(db, "INSERT OR REPLACE INTO crash_drafts(id, savedAt, record) "
                          "VALUES('fuzzed', 0, ?1)");
        put.bind(1, text);
        return put.step();
    });
    bool found = false;
    for (const CrashDraft& d : drafts.loadAll())
        found |= d.id == "valid";
    if (!found) std::abort();
    return 0;
}
