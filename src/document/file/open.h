#pragma once
// From the bytes of a file to an open project: the decode pipeline.

#include "container.h"
#include "hydrate.h"
#include "snapshot.h"

#include "document/document.h"

#include <memory>
#include <string>
#include <string_view>

namespace zuv::doc::file {

// Followed by the kind of file ("svg", "pen", "psd", "fig", "image"): formats read by
// importers other than this one.
inline constexpr const char* kImportUnavailable = "project-import-unavailable:";

enum class FileForm { Container, JsonText, Snapshot };

struct ReadOptions {
    SnapshotLimits snapshot;
    DecodeOptions decode;
};

struct ReadResult {
    ProjectFile file;
    // The project's file name: the manifest's name + ".zuv" for a snapshot, else the final
    // component of the given name.
    std::string name;
    FileForm form = FileForm::Container;
    // The container form of the file: set when it was read from a container (directly or
    // inside a snapshot), so saving it unchanged needs no encoding.
    std::shared_ptr<const std::string> containerBytes;
};

// A snapshot (".zip" name or ZIP magic) is unpacked first; then a container is decoded,
// anything else read as UTF-8 JSON text; the legacy format tag is renamed and the record
// validated. Errors: those of readSnapshot, decodeContainer and parseJsonForm, and
// kImportUnavailable for file types other importers handle.
Result<ReadResult> readProjectFile(std::string_view fileName,
                                   std::shared_ptr<const std::string> bytes,
                                   const ReadOptions& options = {});

// The project store's view of a file: pages with defaulted ids and labels, each page
// document read by deserialiseDocument and promoted to a canvas root, the focused page,
// camera, layouts and background. Errors: a page document that cannot be read at all.
Result<Project> projectFromFile(const ProjectFile& file, std::string fileName);

struct OpenedProject {
    Project project;
    AssetMap images; // the project's image table
    HydrationReport hydration;
};

// readProjectFile, hydrateAssets into `store` (may be null), projectFromFile. When the
// project cannot be built the hydration is rolled back.
Result<OpenedProject> openProjectFile(std::string_view fileName,
                                      std::shared_ptr<const std::string> bytes, ImageStore* store,
                                      const ReadOptions& options = {});
// The same for a file already decoded (an importer's project file), named `name`.
Result<OpenedProject> openDecodedProject(const ProjectFile& file, const std::string& name,
                                         ImageStore* store);

} // namespace zuv::doc::file
