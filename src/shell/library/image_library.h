#pragma once
// The profile's image store and document store, opened together.
//
// Images: doc::file::ImageStore on the profile database file (its index table beside local
// storage, the bytes in the "image-store" folder next to it). Documents: the table
// "image_store_documents" {id (default "default"), doc (JSON text), updatedAt (ms)} on the
// profile's connection. Only when the profile database truly cannot be opened (the profile
// fell back to memory, or the image store's own open failed) do both live in memory for the
// session; that is logged once as kImageFallbackLog followed by the error.
//
// At opening, image files that no index row names and that are older than the sweep age are
// removed: a crash between writing an image file and committing its row leaves such files.

#include "document/file/image_store.h"
#include "shell/settings/local_storage.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zuv::shell {

inline constexpr const char* kImageFallbackLog =
    "Failed to open IndexedDB, falling back to in-memory store:";
inline constexpr const char* kDocumentStoreFailed = "document-store-failed";

class DocumentStore {
  public:
    // `persistent` false: records live in memory only (the profile's fallback).
    DocumentStore(LocalStorage& storage, bool persistent);
    bool saveDocument(const nlohmann::json& doc, const std::string& id = "default",
                      int64_t updatedAt = 0);
    std::optional<nlohmann::json> loadDocument(const std::string& id = "default") const;

  private:
    LocalStorage& storage_;
    bool persistent_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> memory_; // "doc:" + id -> JSON text
};

struct ImageLibrary {
    std::unique_ptr<doc::file::ImageStore> images; // never null
    std::unique_ptr<DocumentStore> documents;      // never null
    bool persistent = false;
    std::string fallbackError; // set when the memory fallback is in use
    std::size_t sweptOrphans = 0;
};

// `storage` must outlive the result.
ImageLibrary openImageLibrary(LocalStorage& storage,
                              std::chrono::seconds sweepMinAge = std::chrono::minutes(10));

} // namespace zuv::shell
