#pragma once
// The project store: the editor's one state object for open designs. It holds several open
// projects ("documents"), each with its pages, the focused and open pages, a remembered
// camera per page, the shared workspace camera, page layouts, the image table, the file
// identity and the dirty flag. The UI observes it (subscribe) and never edits a node itself.
//
// Ownership: the store owns every OpenDocument and, through each StorePage, the page's
// history::PageEditor. Pointers and references it hands out (active(), document(), page(),
// editor()) stay valid until the document is closed or the page deleted, or the store is
// destroyed; a later load or new project does not invalidate other documents.
//
// Page documents change only through PageEditor, and only via editPage(), which marks the
// project dirty and notifies when the document changed. Every other change goes through the
// operations below.
//
// Threading: one thread (the UI thread). Listeners run synchronously on it after the change,
// over a copy of the listener list, so they may subscribe or unsubscribe; they must not throw.
// PageSnapshot documents are immutable and may be handed to worker threads.
//
// Errors are the codes of store_types.h plus those of createDocument and of the page editor.
// Page and document operations given an unknown id (focus, delete, rename, ...) change
// nothing and return false or nothing instead of an error.

#include "store_types.h"

#include "document/layout/text_layout_pass.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuv::doc::store {

class ProjectStore {
  public:
    // Time source for page ids (ms since the epoch) and the page editors' history.
    explicit ProjectStore(history::Clock clock = history::systemClockMs);
    ~ProjectStore();
    ProjectStore(const ProjectStore&) = delete;
    ProjectStore& operator=(const ProjectStore&) = delete;

    // Text is measured with `measurer` by the text-and-layout pass every page editor runs on
    // each accepted document (layout/text_layout_pass.h); null: the estimate from character
    // widths. Applies to the pages open now and to every page made later.
    void setTextMeasurer(std::shared_ptr<const layout::TextMeasurer> measurer);

    // --- Documents --------------------------------------------------------------------
    // The listed documents in opening order. The start-up state (one empty "Design 1"
    // page, "Untitled.zuv", welcome open) is shown but not listed: it is replaced by the
    // first load or new project.
    std::vector<const OpenDocument*> documents() const;
    // Empty while no listed document is active (start-up state, or all closed).
    std::optional<std::string> activeDocumentId() const;
    // The shown document: the active one, the start-up state, or null after the last close.
    const OpenDocument* active() const;
    const OpenDocument* document(const std::string& id) const;

    // Lists a fresh empty document and makes it active (the previous one is put aside with
    // its pending camera pans flushed). Answers its id.
    std::string beginDocument();
    // False for an unknown id; the active id only closes the welcome screen.
    bool switchDocument(const std::string& id);
    // A dirty document closes only when `confirm` answers true (no confirm: refused).
    // Closing the active one of several activates the last remaining one; closing the last
    // leaves no document (welcome open). False when nothing was closed.
    bool closeDocument(const std::string& id, const std::function<bool()>& confirm = {});
    bool closeProject(const std::function<bool()>& confirm = {});
    // Moves a listed document to `toIndex` (past the end: last) in the opening order the
    // tabs follow. False for an unknown id or when it stays where it is.
    bool moveDocument(const std::string& id, size_t toIndex);

    // --- Projects ---------------------------------------------------------------------
    // A new listed, active document with one empty canvas-root page. The file name is the
    // label with ".zuv" added unless it already ends so (an empty label: "Design 1").
    // Errors: those of createDocument (a non-positive size gives the minimum page size).
    Result<std::string> newZuvProject(const NewProjectOptions& options = {});
    // A new listed, active document holding `request.project` (clean, its file name and
    // path). A project without pages gets one empty page. Answers the document id.
    Result<std::string> loadZuvProject(LoadProjectRequest request);
    // A crash draft: one page document loaded as a project named `label` (default
    // "Untitled.zuv"), dirty, with an empty image table.
    Result<std::string> restoreCrashDraft(PageDocument document, std::string label,
                                          std::string pageId = {});
    // Counts loads and new projects; per-page caches belong to one session.
    std::uint64_t pageSession() const { return pageSession_; }

    // --- Pages (of the active document) -------------------------------------------------
    // Errors: kNoActiveDocument, those of createDocument.
    Result<std::string> addEditorPage(const AddPageOptions& options = {});
    // Nothing for an unknown id.
    std::optional<std::string> duplicateEditorPage(const std::string& id,
                                                   const DuplicatePageOptions& options = {});
    bool deleteEditorPage(const std::string& id);
    // Trims the label; empty or unchanged does nothing (false).
    bool renameEditorPage(const std::string& id, const std::string& label);
    // Swaps with the neighbour; direction other than +1/-1 or past an end does nothing.
    bool reorderEditorPage(const std::string& id, int direction);
    bool focusEditorPage(const std::string& id, const FocusOptions& options = {});
    bool openExistingEditorPage(const std::string& id);
    // Merges `patch` into the page's data: "label" and "canvasType" (strings) set those
    // fields, any other key is kept in extraData; "editorDoc" is refused (use editPage).
    bool updateNodeData(const std::string& id, const Json& patch);

    const StorePage* page(const std::string& id) const;
    // Read access to a page's editor (history, selection); null for an unknown page.
    const history::PageEditor* editor(const std::string& pageId) const;
    // The one way to change a page document: runs `edit` on the page's editor; when the
    // document object or the history position changed, the project becomes dirty and
    // subscribers hear kPageContentChanged. Errors: kPageNotFound, or the edit's own.
    Result<bool> editPage(const std::string& pageId,
                          const std::function<Result<bool>(history::PageEditor&)>& edit);
    // Every page's current document, in page order, for autosave and saves.
    std::vector<PageSnapshot> pageSnapshots() const;
    // The active document as a project record (documents shared, not copied) for
    // file::buildProjectFile. Errors: kNoActiveDocument.
    Result<Project> toProject() const;

    // --- Workspace ----------------------------------------------------------------------
    bool setEditorArtboardLayout(const std::string& id, const LayoutPatch& patch);
    void setEditorArtboardLayouts(std::map<std::string, ArtboardLayout> layouts);
    // Rounds x and y to whole units. False for a page that does not exist.
    bool moveEditorArtboard(const std::string& id, const ArtboardMove& move);
    // Flushes pending pans, then merges the patch.
    void setEditorCamera(const CameraPatch& patch);
    void setEditorCamera(const std::function<Camera(const Camera&)>& update);
    void setEditorViewport(const CameraPatch& patch);
    // Accumulates; applied at the next frame (see setFrameScheduler), or at once when no
    // scheduler is set. Non-finite values count as 0.
    void panEditorCamera(double dx, double dy);
    // Applies accumulated pans now. True when the camera moved.
    bool flushCameraUpdates();
    // Called once per burst of pans to ask for a frame; the frame must call
    // flushCameraUpdates(). Empty: pans apply at once.
    void setFrameScheduler(std::function<void()> requestFrame);
    void setCanvasBackgroundColor(const std::string& color);

    // --- File identity and view state -----------------------------------------------
    void setFileName(const std::string& name);
    void setFilePath(const std::string& path);
    void setDraftId(const std::string& id);
    void setIsDirty(bool dirty);
    // After a save: the path and name, clean, and every page editor marked applied.
    void markSaved(const std::string& filePath, const std::string& fileName);
    // After a save that ran while editing went on: `documentId` takes the path and name;
    // pages whose document is still the saved one are marked applied, and the project is
    // clean only when its revision is still `savedRevision`. False for a closed document.
    bool markSaved(const std::string& documentId, const std::string& filePath,
                   const std::string& fileName, std::uint64_t savedRevision,
                   const std::vector<PageSnapshot>& saved);
    // The page documents of every listed document (the active one included), for autosave.
    std::vector<std::pair<const OpenDocument*, std::vector<PageSnapshot>>> allPageSnapshots() const;
    void setEditingGroupId(std::optional<std::string> id);
    void setDocumentLoading(std::optional<std::string> message);
    const std::optional<std::string>& documentLoading() const { return documentLoading_; }
    // Closing the welcome screen is ignored while no document is shown.
    void setWelcomeOpen(bool open);
    bool welcomeOpen() const { return welcomeOpen_; }
    // Replaces or adds image table entries of the active document.
    void putImages(const file::AssetMap& images);

    // --- Change notices -----------------------------------------------------------------
    SubscriptionId subscribe(ChangeListener listener);
    // Unknown or already removed ids are ignored.
    void unsubscribe(SubscriptionId id);

  private:
    OpenDocument* activeMutable();
    OpenDocument* documentMutable(const std::string& id);
    std::unique_ptr<OpenDocument> makeDocument();
    StorePage makePage(std::string id, std::string label, std::string canvasType,
                       PageDocument document);
    std::string pageId(bool decimalCounter);
    void suspendActive();
    void markDirty(OpenDocument& doc, std::uint32_t flags, std::vector<std::string> pages = {});
    void notify(std::uint32_t flags, const std::string& documentId,
                std::vector<std::string> pageIds = {});
    void focusExclusive(OpenDocument& doc, const std::string& id);
    void takeRememberedCamera(OpenDocument& doc, const std::string& id);

    void installLayoutPass(StorePage& page);

    history::Clock clock_;
    std::shared_ptr<const layout::TextMeasurer> measurer_;
    std::vector<std::unique_ptr<OpenDocument>> documents_;
    std::unique_ptr<OpenDocument> startup_; // shown until the first load or new project
    std::string activeId_;
    std::uint64_t documentCounter_ = 0;
    std::uint64_t pageCounter_ = 0;
    std::uint64_t pageSession_ = 0;
    std::optional<std::string> documentLoading_;
    bool welcomeOpen_ = true;
    double pendingPanX_ = 0, pendingPanY_ = 0;
    bool panPending_ = false;
    std::function<void()> requestFrame_;
    struct Listener {
        SubscriptionId id;
        std::shared_ptr<ChangeListener> fn;
    };
    std::vector<Listener> listeners_;
    SubscriptionId nextListener_ = 1;
};

// "name" with ".zuv" added unless it already ends so (any case); empty: "Design 1.zuv".
std::string projectFileNameForLabel(const std::string& label);

} // namespace zuv::doc::store
