#pragma once
// The project library: where projects and their images live on this machine and how they
// move in and out of the project store. One object for the root screen to hold:
//
//   images()       the image store (profile database + "image-store" folder)
//   documents()    the document store (table in the profile database)
//   crashDrafts()  crash-recovery page drafts, written by autosave()
//   draftCopies()  whole-project copies of never-saved projects, written by unsavedDrafts()
//   recents()      the recent-files list, covers() draws their pictures
//   workspace()    the workspace of projects: the folder on disk, or the virtual one in the
//                  profile when that folder cannot be used (workspaceFallback() says why)
//   resources()    reusable layers in the workspace's "Resources" folder
//
// Flows (open, save, save as, snapshot export, new project, recovery) read and write files
// through the host's file commands (read_file_bytes, write_file_bytes, pick_open_file,
// pick_save_file), so dialogs are the installed native ones. Every flow is asynchronous:
// reading, decoding, encoding and writing run on the library's worker, and `done` runs
// later on the thread that owns the library (the UI thread), never inside the call.
//
// Ownership: the library does not own the store, the local storage, the settings or the
// command table; they must outlive it. It owns every store listed above.

#include "document/file/open.h"
#include "document/store/project_store.h"
#include "host/command_table.h"
#include "host/worker_pool.h"
#include "shell/library/autosave.h"
#include "shell/library/covers.h"
#include "shell/library/crash_drafts.h"
#include "shell/library/draft_copies.h"
#include "shell/library/image_library.h"
#include "shell/library/recent_files.h"
#include "shell/library/resource_library.h"
#include "shell/library/workspace_folder.h"
#include "shell/library/workspace_select.h"

#include <QObject>

#include <atomic>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuv::shell {

class SettingsStore;

// The project an SVG file opens as: its name with ".zuv" for the extension.
std::string svgProjectName(const std::string& svgName);

// Codes of the flows besides those of the decoders, the host commands and the workspace.
inline constexpr const char* kOpeningDocumentMessage = "Opening document…";
inline constexpr const char* kUnsupportedSaveFormat = "unsupported-save-format";
inline constexpr const char* kNoProjectOpen = "no-project-open";
inline constexpr const char* kFileChangedOnDisk = "file-changed-on-disk";
inline constexpr const char* kRecentFileMissing = "recent-file-missing";
inline constexpr const char* kNoRecoveryDraft = "no-recovery-draft";
inline constexpr const char* kRecoveryNotHeld = "recovery-not-held";
inline constexpr const char* kNoFileCommands = "file-commands-unavailable";

struct OpenProgress {
    std::string stage;   // "read", "decode", "images", "pages", "done"
    double fraction = 0; // 0..1 over the whole open, never decreasing
    // 0..1 within the stage: the share of the file's bytes read while reading (reported as
    // the chunks land, at least every 1 %), 0 at the start of the later stages, 1 when done.
    double stageFraction = 0;
};
// The share of the whole open that reading the bytes stands for.
inline constexpr double kOpenReadShare = 0.4;
using ProgressFn = std::function<void(const OpenProgress&)>;

struct FlowResult {
    bool success = false, canceled = false;
    std::string error; // a code; empty on success and cancel
    std::string filePath, fileName, documentId;
    // A save refused because these images could not be read (nothing was written); or an
    // open whose file lacks them (drawn as placeholders).
    std::vector<std::string> missingImages;
};
using FlowDone = std::function<void(const FlowResult&)>;

struct SaveOptions {
    bool saveAs = false;
    // Write even though some images cannot be read (after the user agreed to lose them).
    bool allowMissingImages = false;
    // Overwrite a file changed on disk since it was opened or last saved.
    bool overwriteChanged = false;
    std::string pageTitle;
};

struct LibraryOptions {
    LocalStorage* storage = nullptr;        // required
    SettingsStore* settings = nullptr;      // optional: the workspace folder setting
    host::CommandTable* commands = nullptr; // required for the file flows
    std::function<std::optional<std::filesystem::path>()> documentsFolder;
    int autosaveDelayMs = EDITOR_AUTOSAVE_DELAY_MS;
    int draftDelayMs = UNSAVED_DRAFT_DELAY_MS;
    // The host offers the desktop workspace (this program's host always does).
    bool desktopWorkspace = true;
    std::chrono::seconds orphanSweepAge = std::chrono::minutes(10);
};

class ProjectLibrary : public QObject {
    Q_OBJECT
  public:
    ProjectLibrary(doc::store::ProjectStore& store, LibraryOptions options,
                   QObject* parent = nullptr);
    ~ProjectLibrary() override;

    doc::file::ImageStore& images() { return *imageLibrary_.images; }
    DocumentStore& documents() { return *imageLibrary_.documents; }
    bool storageIsPersistent() const { return imageLibrary_.persistent; }
    std::size_t sweptOrphanImages() const { return imageLibrary_.sweptOrphans; }
    CrashDraftStore& crashDrafts() { return *crashDrafts_; }
    DraftCopyStore& draftCopies() { return *draftCopies_; }
    RecentFiles& recents() { return *recents_; }
    WorkspaceDriver& workspace() { return *workspace_; }
    // Set when the desktop folder could not be used and the virtual workspace stands in:
    // the code (not_found, permission_denied, type_mismatch) and the folder passed over.
    struct WorkspaceFallback {
        std::string reason;
        std::string folder;
    };
    const std::optional<WorkspaceFallback>& workspaceFallback() const { return fallback_; }
    ResourceLibrary& resources() { return *resources_; }
    CoverQueue& covers() { return *covers_; }
    EditorDraftSaver& autosave() { return *autosave_; }
    UnsavedDraftSaver& unsavedDrafts() { return *unsavedDrafts_; }

    // A new project (store.newZuvProject) with its draft recent entry and draft copy.
    Result<std::string> newProject(const doc::store::NewProjectOptions& options = {});
    // Opens a file by path; progress on the UI thread. Errors: those of read_file_bytes
    // and of the decode pipeline; the current project is untouched on failure.
    void openProjectPath(const std::string& path, FlowDone done, ProgressFn progress = {});
    // Stops every open started so far: a read stops at its next chunk and the flow answers
    // {canceled} without touching the open projects. Safe at any time, from the UI thread.
    void cancelOpen();
    // The native open dialog first; cancel answers {canceled}.
    void openWithDialog(FlowDone done, ProgressFn progress = {});
    // A recent entry: a pathless one from its draft copy (or the draft of the same name),
    // else its file. kRecentFileMissing when its file is gone (the entry is kept).
    void openRecent(const std::string& id, FlowDone done, ProgressFn progress = {});
    // A workspace file: by its path from a folder; from the virtual workspace through the
    // driver, opened without a path (saving then asks where it goes).
    void openWorkspaceFile(const WorkspaceEntry& entry, FlowDone done, ProgressFn progress = {});
    // Saves the active project: the dialog when saving as or without a path; writes
    // through write_file_bytes; marks the project saved, adds it to the recent files and
    // removes its crash drafts. kFileChangedOnDisk when the file was replaced on disk since
    // it was opened or saved (unless overwriteChanged). Images that cannot be read refuse
    // the save (kAssetsUnavailable with missingImages) unless allowMissingImages.
    void save(const SaveOptions& options, FlowDone done);
    // The active project as a snapshot archive "<name>.zip" through the save dialog.
    void exportSnapshot(FlowDone done);

    // The cover of a recent entry: a pathless entry's draft copy drawn, else its stored
    // preview (unless `ignoreEmbedded`), else its file drawn; a file over 100 MiB gives the
    // stored preview or kCoverFileTooLarge. Through covers(): two jobs at a time, results
    // cached by id, update time and size. `done` runs on the UI thread.
    void loadCover(const RecentFile& entry, CoverQueue::Done done, bool ignoreEmbedded = false);
    // The cover of a workspace file, drawn from its bytes (its embedded preview first).
    void loadCover(const WorkspaceEntry& entry, CoverQueue::Done done);

    // Crash recovery at start: the newest crash draft, if any.
    std::optional<CrashDraft> pendingRecovery() const;
    // Loads the newest draft as a project and writes its draft copy; the crash draft is
    // deleted only after both succeeded (kRecoveryNotHeld otherwise, the draft is kept).
    Result<std::string> restoreRecovery();
    // The user declined: the drafts are removed.
    void discardRecovery();

    // Removes the crash drafts of a document's pages (after it is saved or closed clean).
    void forgetCrashDrafts(const doc::store::OpenDocument& document);
    // store.closeDocument, then the closed document's crash drafts go (the user saved it or
    // chose to discard it). A pending draft copy of a pathless project is written first, so
    // a never-saved project stays in the recent files. False when nothing was closed.
    bool closeDocument(const std::string& id, const std::function<bool()>& confirm = {});

    host::WorkerPool& worker() { return *worker_; }

  private:
    struct DiskStamp {
        int64_t size = -1;
        int64_t mtimeNs = 0;
    };
    struct Decoded {
        std::string name; // an SVG's is the project's, ending in .zuv
        Result<doc::file::OpenedProject> opened;
    };
    static std::shared_ptr<Decoded> decodeForOpen(const std::string& name, std::string bytes,
                                                  doc::file::ImageStore* images);
    void deliver(std::function<void()> fn);
    void loadOpened(const std::string& path, const std::string& name,
                    Result<doc::file::OpenedProject> opened, FlowDone done, ProgressFn progress);
    void writeProject(const std::string& documentId, const std::string& path,
                      const std::string& fileName, const SaveOptions& options, FlowDone done);
    DiskStamp stampOf(const std::string& path) const;

    doc::store::ProjectStore& store_;
    LibraryOptions options_;
    ImageLibrary imageLibrary_;
    std::unique_ptr<CrashDraftStore> crashDrafts_;
    std::unique_ptr<DraftCopyStore> draftCopies_;
    std::unique_ptr<RecentFiles> recents_;
    std::unique_ptr<WorkspaceDriver> workspace_;
    std::optional<WorkspaceFallback> fallback_;
    std::unique_ptr<ResourceLibrary> resources_;
    std::unique_ptr<CoverQueue> covers_;
    std::unique_ptr<EditorDraftSaver> autosave_;
    std::unique_ptr<UnsavedDraftSaver> unsavedDrafts_;
    std::map<std::string, DiskStamp> stamps_; // path -> state when opened or last saved
    // Raised by cancelOpen; an open started at generation g is canceled once it passes g.
    std::shared_ptr<std::atomic<uint64_t>> openGeneration_ =
        std::make_shared<std::atomic<uint64_t>>(0);
    std::unique_ptr<host::WorkerPool> worker_; // last: drained first
};

} // namespace zuv::shell
