// ProjectStore: layouts, the workspace camera, file identity and view state.

#include "project_store.h"

#include <cmath>

namespace zuv::doc::store {
namespace {

// Changes the active document's artboard layouts, shared camera, file identity and view state, and
// records saves. Panning gathers in pendingPanX_ and pendingPanY_ until flushCameraUpdates adds it
// to the camera, so code that needs the current camera has to flush first. Layout and background
// changes mark the project dirty; camera, file name and path changes only notify. Of the two
// markSaved forms, the one given a revision clears the dirty state only if the document is still
// at it.
double finiteOr0(double v) {
    return std::isfinite(v) ? v : 0;
}

// Unusable values are skipped rather than zeroed: a patch with panX NaN and zoom 0 leaves both as
// they were.
void merge(Camera& camera, const CameraPatch& patch) {
    if (patch.panX && std::isfinite(*patch.panX)) camera.panX = *patch.panX;
    if (patch.panY && std::isfinite(*patch.panY)) camera.panY = *patch.panY;
    if (patch.zoom && std::isfinite(*patch.zoom) && *patch.zoom > 0) camera.zoom = *patch.zoom;
}

} // namespace

bool ProjectStore::setEditorArtboardLayout(const std::string& id, const LayoutPatch& patch) {
    OpenDocument* doc = activeMutable();
    if (!doc || !doc->page(id)) return false;
    // operator[] creates a layout for a page that has none. Fields absent from the patch keep
    // their value, and a non-finite number is stored as 0.
    ArtboardLayout& layout = doc->editorArtboardLayouts[id];
    if (patch.x) layout.x = finiteOr0(*patch.x);
    if (patch.y) layout.y = finiteOr0(*patch.y);
    if (patch.width) layout.width = finiteOr0(*patch.width);
    if (patch.height) layout.height = finiteOr0(*patch.height);
    markDirty(*doc, kLayoutsChanged, {id});
    return true;
}

void ProjectStore::setEditorArtboardLayouts(std::map<std::string, ArtboardLayout> layouts) {
    OpenDocument* doc = activeMutable();
    if (!doc) return;
    doc->editorArtboardLayouts = std::move(layouts);
    markDirty(*doc, kLayoutsChanged);
}

bool ProjectStore::moveEditorArtboard(const std::string& id, const ArtboardMove& move) {
    OpenDocument* doc = activeMutable();
    if (!doc || !doc->page(id)) return false;
    ArtboardLayout& layout = doc->editorArtboardLayouts[id];
    // An absolute x wins over dx. From x 10.4 with dx 5.2 the sum 15.6 is stored as 16; std::round
    // takes halves away from zero, so -2.5 becomes -3.
    const double x = move.x ? finiteOr0(*move.x) : layout.x + finiteOr0(move.dx);
    const double y = move.y ? finiteOr0(*move.y) : layout.y + finiteOr0(move.dy);
    layout.x = std::round(x);
    layout.y = std::round(y);
    markDirty(*doc, kLayoutsChanged, {id});
    return true;
}

void ProjectStore::setEditorCamera(const CameraPatch& patch) {
    // Flushing first gives the patch the last word: with 30 pending and panX set to 100 the camera
    // ends at 100, not at 130 after a later flush.
    flushCameraUpdates();
    if (OpenDocument* doc = activeMutable()) {
        merge(doc->editorCamera, patch);
        notify(kCameraChanged, doc->id);
    }
}

void ProjectStore::setEditorCamera(const std::function<Camera(const Camera&)>& update) {
    flushCameraUpdates();
    OpenDocument* doc = activeMutable();
    if (!doc || !update) return;
    const Camera next = update(doc->editorCamera);
    merge(doc->editorCamera, {next.panX, next.panY, next.zoom});
    notify(kCameraChanged, doc->id);
}

void ProjectStore::setEditorViewport(const CameraPatch& patch) {
    if (OpenDocument* doc = activeMutable()) {
        merge(doc->editorCamera, patch);
        notify(kCameraChanged, doc->id);
    }
}

void ProjectStore::panEditorCamera(double dx, double dy) {
    pendingPanX_ += finiteOr0(dx);
    pendingPanY_ += finiteOr0(dy);
    if (!requestFrame_) {
        panPending_ = true;
        flushCameraUpdates();
        return;
    }
    // One frame request covers the batch: deltas of 3, 4 and 5 before the frame cause one request
    // and a single shift of 12.
    if (!panPending_) {
        panPending_ = true;
        requestFrame_();
    }
}

bool ProjectStore::flushCameraUpdates() {
    if (!panPending_) return false;
    // Flag and sums are cleared before notify, so a listener calling back in does not apply the
    // same panning twice. The shift goes to whichever document is active now, so flush before
    // switching.
    panPending_ = false;
    const double dx = pendingPanX_, dy = pendingPanY_;
    pendingPanX_ = pendingPanY_ = 0;
    OpenDocument* doc = activeMutable();
    if (!doc || (dx == 0 && dy == 0)) return false;
    doc->editorCamera.panX += dx;
    doc->editorCamera.panY += dy;
    notify(kCameraChanged, doc->id);
    return true;
}

void ProjectStore::setFrameScheduler(std::function<void()> requestFrame) {
    requestFrame_ = std::move(requestFrame);
}

void ProjectStore::setCanvasBackgroundColor(const std::string& color) {
    OpenDocument* doc = activeMutable();
    if (!doc || doc->canvasBackgroundColor == color) return;
    doc->canvasBackgroundColor = color;
    markDirty(*doc, kViewStateChanged);
}

void ProjectStore::setFileName(const std::string& name) {
    OpenDocument* doc = activeMutable();
    if (!doc || doc->fileName == name) return;
    doc->fileName = name;
    notify(kFileChanged, doc->id);
}

void ProjectStore::setFilePath(const std::string& path) {
    OpenDocument* doc = activeMutable();
    if (!doc || doc->filePath == path) return;
    doc->filePath = path;
    notify(kFileChanged, doc->id);
}

void ProjectStore::setDraftId(const std::string& id) {
    OpenDocument* doc = activeMutable();
    if (!doc || doc->draftId == id) return;
    doc->draftId = id;
    notify(kFileChanged, doc->id);
}

void ProjectStore::setIsDirty(bool dirty) {
    OpenDocument* doc = activeMutable();
    if (!doc || doc->isDirty == dirty) return;
    doc->isDirty = dirty;
    notify(kDirtyChanged, doc->id);
}

// Marks the active document clean without comparing revisions, so it fits a save during which
// nothing could change. An empty fileName keeps the old name.
void ProjectStore::markSaved(const std::string& filePath, const std::string& fileName) {
    OpenDocument* doc = activeMutable();
    if (!doc) return;
    doc->filePath = filePath;
    if (!fileName.empty()) doc->fileName = fileName;
    doc->isDirty = false;
    for (auto& p : doc->pages)
        p.editor->markApplied();
    notify(kFileChanged | kDirtyChanged, doc->id);
}

bool ProjectStore::markSaved(const std::string& documentId, const std::string& filePath,
                             const std::string& fileName, std::uint64_t savedRevision,
                             const std::vector<PageSnapshot>& saved) {
    OpenDocument* doc = documentMutable(documentId);
    if (!doc) return false;
    doc->filePath = filePath;
    if (!fileName.empty()) doc->fileName = fileName;
    // Only pages still holding the very document that was written are marked applied; a page
    // edited meanwhile is passed over.
    for (const PageSnapshot& s : saved)
        if (StorePage* p = doc->page(s.pageId); p && p->doc() == s.doc) p->editor->markApplied();
    // If the save started at revision 7 and an edit made it 8, the new path is kept but the
    // project stays dirty.
    const bool clean = doc->revision == savedRevision;
    std::uint32_t flags = kFileChanged;
    if (clean && doc->isDirty) flags |= kDirtyChanged;
    if (clean) doc->isDirty = false;
    notify(flags, doc->id);
    return true;
}

// Covers every open document, not just the active one. The OpenDocument pointers are owned by
// documents_ and must not outlive their entries there.
std::vector<std::pair<const OpenDocument*, std::vector<PageSnapshot>>>
ProjectStore::allPageSnapshots() const {
    std::vector<std::pair<const OpenDocument*, std::vector<PageSnapshot>>> out;
    for (const auto& d : documents_) {
        std::vector<PageSnapshot> pages;
        for (const auto& p : d->pages)
            pages.push_back({p.id, p.label, p.canvasType, p.doc()});
        out.emplace_back(d.get(), std::move(pages));
    }
    return out;
}

void ProjectStore::setEditingGroupId(std::optional<std::string> id) {
    OpenDocument* doc = activeMutable();
    if (!doc || doc->editingGroupId == id) return;
    doc->editingGroupId = std::move(id);
    notify(kViewStateChanged, doc->id);
}

void ProjectStore::setDocumentLoading(std::optional<std::string> message) {
    if (documentLoading_ == message) return;
    documentLoading_ = std::move(message);
    notify(kViewStateChanged, activeId_);
}

void ProjectStore::setWelcomeOpen(bool open) {
    // The welcome screen cannot be closed while no document is active.
    if (!open && activeId_.empty()) return;
    if (welcomeOpen_ == open) return;
    welcomeOpen_ = open;
    notify(kViewStateChanged, activeId_);
}

void ProjectStore::putImages(const file::AssetMap& images) {
    OpenDocument* doc = activeMutable();
    if (!doc || images.empty()) return;
    for (const auto& [id, asset] : images)
        doc->images.insertOrAssign(id, asset);
    // One notice covers the whole batch; the dirty state is not touched.
    notify(kImagesChanged, doc->id);
}

} // namespace zuv::doc::store
