#pragma once
// Named versions of whole projects, kept in the profile database beside local storage: the
// table "document_versions" (key id; indexes on documentId and on createdAt). A record is
// {id, documentId, name, createdAt, zuvFile, preview, layerCount, autoSave}: zuvFile is the
// project file record, preview a data URL of the cover. At most kMaxAutoVersions automatic
// versions survive per document, the newest. On the in-memory profile fallback the versions
// last as long as the store.
//
// Every write is one transaction with bound values. Failures are reported through the
// storage error handler (kVersionsFailed) and answered with nothing saved or an empty list;
// a row that does not read back as a version is skipped and reported (kVersionUnreadable),
// the others stay usable.

#include "shell/settings/local_storage.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zuv::shell {

inline constexpr const char* kVersionsFailed = "version-history-failed";
inline constexpr const char* kVersionUnreadable = "version-history-row-unreadable";
inline constexpr int kMaxAutoVersions = 20;

struct ProjectVersion {
    std::string id, documentId, name;
    int64_t createdAt = 0; // ms since the epoch
    nlohmann::ordered_json zuvFile;
    std::string preview;
    int layerCount = 0;
    bool autoSave = false;
};

// The project's file path, else its file name, else "untitled-doc".
std::string versionDocumentId(const std::string& filePath, const std::string& fileName);

class VersionStore {
  public:
    // Creates the table and its indexes when missing. `storage` must outlive the store.
    explicit VersionStore(LocalStorage& storage);

    // Saves a version taken at `nowMs`; the name is trimmed, and an empty one becomes
    // "Autosave" or "Untitled version". Automatic versions beyond the newest
    // kMaxAutoVersions of the document are deleted in the same transaction.
    std::optional<ProjectVersion> save(const std::string& documentId, const std::string& name,
                                       nlohmann::ordered_json zuvFile, std::string preview,
                                       int layerCount, bool autoSave, int64_t nowMs);
    // The document's versions, newest first.
    std::vector<ProjectVersion> list(const std::string& documentId) const;
    std::optional<ProjectVersion> find(const std::string& id) const;
    bool remove(const std::string& id);

  private:
    LocalStorage& storage_;
    bool ready_ = false;
    uint64_t counter_ = 0;
};

} // namespace zuv::shell
