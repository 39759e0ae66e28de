/*
 * Opens the image store and the JSON document store that goes with it, on the profile database
 * when possible and in memory otherwise. openImageLibrary settles the images first and passes the
 * outcome to DocumentStore, so documents are not written to disk while their images live in
 * memory. DocumentStore then picks the table or its map by one flag, fixed once its constructor
 * ends, and the mutex guards only the map.
 */
#include "shell/library/image_library.h"

#include "shell/settings/sqlite_statement.h"

#include <QDateTime>
#include <QtDebug>

namespace zuv::shell {
namespace {

bool reportIf(const QString& failure) {
    if (!failure.isEmpty()) reportStorageError(QLatin1String(kDocumentStoreFailed), failure);
    return failure.isEmpty();
}

} // namespace

DocumentStore::DocumentStore(LocalStorage& storage, bool persistent)
    : storage_(storage), persistent_(persistent) {
    if (!persistent_) return;
    // If the table cannot be created, the flag turns false and this store works from memory for
    // the rest of its life.
    persistent_ = reportIf(storage_.withConnection([](sqlite3* db) {
        return inWriteTransaction(db, QStringLiteral("creating the document table"), [&] {
            return sqlite3_exec(db,
                                "CREATE TABLE IF NOT EXISTS image_store_documents(id TEXT "
                                "PRIMARY KEY NOT NULL, doc TEXT NOT NULL, updatedAt INTEGER "
                                "NOT NULL) WITHOUT ROWID",
                                nullptr, nullptr, nullptr);
        });
    }));
}

bool DocumentStore::saveDocument(const nlohmann::json& doc, const std::string& id,
                                 int64_t updatedAt) {
    // Both branches keep the same serialised text, so loadDocument can parse either one in the
    // same way.
    const std::string text = doc.dump();
    // Zero stands for the current time. The time is kept only in the table; the map holds just the
    // text.
    if (updatedAt == 0) updatedAt = QDateTime::currentMSecsSinceEpoch();
    if (!persistent_) {
        std::lock_guard lock(mutex_);
        // The "doc:" prefix belongs to the map's keys only and must match the lookup in
        // loadDocument; the table uses the bare id.
        memory_["doc:" + id] = text;
        return true;
    }
    return reportIf(storage_.withConnection([&](sqlite3* db) {
        return inWriteTransaction(db, QStringLiteral("saving a document"), [&] {
            Statement put(db, "INSERT OR REPLACE INTO image_store_documents(id, doc, updatedAt) "
                              "VALUES(?1, ?2, ?3)");
            put.bind(1, QString::fromStdString(id));
            put.bind(2, QString::fromStdString(text));
            put.bind(3, updatedAt);
            return put.step() == SQLITE_DONE ? SQLITE_OK : put.rc();
        });
    }));
}

std::optional<nlohmann::json> DocumentStore::loadDocument(const std::string& id) const {
    std::optional<std::string> text;
    if (!persistent_) {
        std::lock_guard lock(mutex_);
        // The text is copied out so that parsing happens after the lock is released.
        if (auto it = memory_.find("doc:" + id); it != memory_.end()) text = it->second;
    } else {
        storage_.withConnection([&](sqlite3* db) {
            Statement select(db, "SELECT doc FROM image_store_documents WHERE id = ?1");
            select.bind(1, QString::fromStdString(id));
            if (select.step() == SQLITE_ROW) text = select.columnText(0).toStdString();
            return 0;
        });
    }
    if (!text) return std::nullopt;
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    // Unparsable text is answered like a missing document. A stored JSON null is a valid value and
    // is returned as such.
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

ImageLibrary openImageLibrary(LocalStorage& storage, std::chrono::seconds sweepMinAge) {
    ImageLibrary lib;
    std::string error;
    if (storage.isPersistent()) {
        auto opened = doc::file::ImageStore::open(storage.filePath().toStdString());
        if (opened) {
            lib.images = std::move(opened).value();
            lib.persistent = true;
        } else {
            error = opened.error();
        }
    } else {
        error = "the profile database could not be opened";
    }
    // Covers both ways of having no store yet: a database that is not persistent and an image
    // store that failed to open. The error kept above says which it was.
    if (!lib.images) {
        lib.images = doc::file::ImageStore::openInMemory();
        lib.fallbackError = error;
        qWarning().noquote() << kImageFallbackLog << QString::fromStdString(error);
    }
    // Must come after the fallback, when lib.persistent has its final value.
    lib.documents = std::make_unique<DocumentStore>(storage, lib.persistent);
    if (lib.persistent) {
        // A failed sweep does not stop the library from opening; sweptOrphans just keeps its
        // initial value.
        if (auto swept = lib.images->sweepOrphans(sweepMinAge)) lib.sweptOrphans = swept.value();
    }
    return lib;
}

} // namespace zuv::shell
