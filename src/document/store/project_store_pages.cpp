// ProjectStore: the pages of the active document.

#include "project_store.h"

#include <algorithm>
#include <cctype>

namespace zuv::doc::store {
namespace {

// Manages the pages of the active document: adding, copying, deleting, renaming, reordering,
// focusing and editing them, and taking snapshots. Without such a document the operations return
// false, null, an empty list or an error. Adding and duplicating append the page and then focus it
// through focusExclusive and focusEditorPage, which also switches the shared camera. Page changes
// end in markDirty, while a plain focus change only notifies. Page documents are altered through
// editPage, which compares the editor's state before and after.
std::string trimmedLabel(const std::string& s) {
    std::size_t a = 0, b = s.size();
    // The cast is needed because isspace is undefined for negative char values, which UTF-8 bytes
    // can produce.
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

const StorePage* ProjectStore::page(const std::string& id) const {
    const OpenDocument* doc = active();
    return doc ? doc->page(id) : nullptr;
}

const history::PageEditor* ProjectStore::editor(const std::string& pageId) const {
    const StorePage* p = page(pageId);
    return p ? p->editor.get() : nullptr;
}

// doc must be the active document and id already in its pages, since focusEditorPage looks both up
// itself.
void ProjectStore::focusExclusive(OpenDocument& doc, const std::string& id) {
    FocusOptions options;
    options.exclusive = true;
    // focusEditorPage notifies; the caller's own notice follows.
    focusEditorPage(id, options);
    doc.editingNodeIds = {id};
}

Result<std::string> ProjectStore::addEditorPage(const AddPageOptions& options) {
    OpenDocument* doc = activeMutable();
    if (!doc) return Error{kNoActiveDocument};
    const std::string id = pageId(false);
    Json canvas{{"canvasId", id}};
    if (options.canvasType != "design") canvas["canvasType"] = options.canvasType;
    auto created = createDocument(std::max(options.width, MIN_DOC_SIZE),
                                  std::max(options.height, MIN_DOC_SIZE), "transparent", canvas);
    if (!created) return Error{created.error()};
    PageDocument document = std::move(created).value();
    document.header["isCanvasRoot"] = true;
    doc->pages.push_back(makePage(id, options.label, options.canvasType, std::move(document)));
    focusExclusive(*doc, id);
    markDirty(*doc, kPagesChanged | kFocusChanged, {id});
    return id;
}

std::optional<std::string> ProjectStore::duplicateEditorPage(const std::string& id,
                                                             const DuplicatePageOptions& options) {
    OpenDocument* doc = activeMutable();
    const StorePage* source = doc ? doc->page(id) : nullptr;
    if (!source) return std::nullopt;
    const std::string copyId = pageId(false);
    const std::string base = source->label.empty() ? options.defaultLabel : source->label;
    // Nodes are immutable, so sharing them is a deep copy as far as any edit can tell; the
    // copied header keeps its canvasId.
    PageDocument copy = *source->doc();
    StorePage page =
        makePage(copyId, base + " " + options.copySuffix, source->canvasType, std::move(copy));
    page.extraData = source->extraData;
    // push_back may reallocate the vector and invalidate source, so everything taken from it has
    // been copied by now.
    doc->pages.push_back(std::move(page));
    focusExclusive(*doc, copyId);
    markDirty(*doc, kPagesChanged | kFocusChanged, {copyId});
    return copyId;
}

bool ProjectStore::deleteEditorPage(const std::string& id) {
    OpenDocument* doc = activeMutable();
    if (!doc || doc->pageIndex(id) < 0) return false;
    // Queued panning must reach the camera before takeRememberedCamera may replace it, or it would
    // later shift the next page's view.
    flushCameraUpdates();
    doc->pages.erase(doc->pages.begin() + doc->pageIndex(id));
    doc->editorPageCameras.erase(id);
    doc->editorArtboardLayouts.erase(id);
    std::erase(doc->editingNodeIds, id);
    if (doc->pendingArtboardFitId == id) doc->pendingArtboardFitId.reset();
    // Focus moves only when the focused page goes: to the first page still open, else to the
    // document's first page. With B, C open and B focused, deleting B focuses C. Deleting the last
    // page leaves the focus empty.
    if (doc->editingNodeId == id) {
        std::string next;
        if (!doc->editingNodeIds.empty())
            next = doc->editingNodeIds.front();
        else if (!doc->pages.empty())
            next = doc->pages.front().id;
        doc->editingNodeId = next;
        doc->editingGroupId.reset();
        if (!next.empty()) takeRememberedCamera(*doc, next);
    }
    if (doc->editingNodeIds.empty() && !doc->editingNodeId.empty())
        doc->editingNodeIds = {doc->editingNodeId};
    markDirty(*doc, kPagesChanged | kFocusChanged | kCameraChanged | kLayoutsChanged, {id});
    return true;
}

// A remembered camera is restored and any pending fit dropped; otherwise a fit is requested and
// the camera stays as it is. Saving the old camera and notifying are left to the caller.
void ProjectStore::takeRememberedCamera(OpenDocument& doc, const std::string& id) {
    auto camera = doc.editorPageCameras.find(id);
    if (camera != doc.editorPageCameras.end()) {
        doc.editorCamera = camera->second;
        doc.pendingArtboardFitId.reset();
    } else {
        doc.pendingArtboardFitId = id;
    }
}

bool ProjectStore::renameEditorPage(const std::string& id, const std::string& label) {
    OpenDocument* doc = activeMutable();
    StorePage* p = doc ? doc->page(id) : nullptr;
    const std::string next = trimmedLabel(label);
    if (!p || next.empty() || next == p->label) return false;
    p->label = next;
    markDirty(*doc, kPagesChanged, {id});
    return true;
}

bool ProjectStore::reorderEditorPage(const std::string& id, int direction) {
    OpenDocument* doc = activeMutable();
    if (!doc || (direction != 1 && direction != -1)) return false;
    const int from = doc->pageIndex(id);
    const int to = from + direction;
    // from is tested too, because an unknown id has a negative index: -1 with direction 1 would
    // give a to of 0.
    if (from < 0 || to < 0 || to >= int(doc->pages.size())) return false;
    std::swap(doc->pages[std::size_t(from)], doc->pages[std::size_t(to)]);
    markDirty(*doc, kPagesChanged, {id});
    return true;
}

bool ProjectStore::focusEditorPage(const std::string& id, const FocusOptions& options) {
    OpenDocument* doc = activeMutable();
    if (!doc || !doc->page(id)) return false;
    if (doc->editingNodeId == id) {
        if (options.exclusive && doc->editingNodeIds != std::vector<std::string>{id}) {
            doc->editingNodeIds = {id};
            notify(kFocusChanged, doc->id, {id});
        }
        return true;
    }
    // Pending panning belongs to the page being left, so it is applied before that page's camera
    // is remembered below.
    flushCameraUpdates();
    if (!options.preserveCamera) {
        if (options.rememberCamera && !doc->editingNodeId.empty())
            doc->editorPageCameras[doc->editingNodeId] = doc->editorCamera;
        auto camera = doc->editorPageCameras.find(id);
        if (camera != doc->editorPageCameras.end())
            doc->editorCamera = camera->second;
        else
            doc->pendingArtboardFitId = id;
    }
    doc->editingNodeId = id;
    doc->editingGroupId.reset();
    // A page already open keeps its companions unless the focus is exclusive: with A, B open,
    // focusing B keeps both, while focusing C leaves only C.
    if (options.exclusive || !contains(doc->editingNodeIds, id)) doc->editingNodeIds = {id};
    notify(kFocusChanged | kCameraChanged, doc->id, {id});
    return true;
}

bool ProjectStore::openExistingEditorPage(const std::string& id) {
    OpenDocument* doc = activeMutable();
    if (!doc || !doc->page(id)) return false;
    // Appended before focusing, because focusEditorPage replaces the open list when the id is not
    // in it. With A, B open, opening C gives A, B, C.
    if (!contains(doc->editingNodeIds, id)) doc->editingNodeIds.push_back(id);
    setWelcomeOpen(false);
    focusEditorPage(id, {});
    // focusEditorPage stays silent when the page was already focused, yet the open list may have
    // grown, so a notice is sent here as well.
    notify(kFocusChanged, doc->id, {id});
    return true;
}

bool ProjectStore::updateNodeData(const std::string& id, const Json& patch) {
    OpenDocument* doc = activeMutable();
    StorePage* p = doc ? doc->page(id) : nullptr;
    // A patch holding "editorDoc" is refused whole, before any key is applied; page documents
    // change through editPage.
    if (!p || !patch.is_object() || patch.contains("editorDoc")) return false;
    bool changed = false;
    for (const auto& [key, value] : patch.items()) {
        if (key == "label" && value.is_string()) {
            changed |= p->label != value.get<std::string>();
            p->label = value.get<std::string>();
        } else if (key == "canvasType" && value.is_string()) {
            changed |= p->canvasType != value.get<std::string>();
            p->canvasType = value.get<std::string>();
        } else if (key != "label" && key != "canvasType") {
            // contains must come first: operator[] would insert a null for a missing key, and a
            // patch value of null would then look unchanged.
            changed |= !p->extraData.contains(key) || p->extraData[key] != value;
            p->extraData[key] = value;
        }
    }
    if (changed) markDirty(*doc, kPagesChanged, {id});
    return changed;
}

// Runs edit on the page's editor and judges by the outcome, not by the returned result: an edit
// that fails after altering the document still marks the project dirty.
Result<bool> ProjectStore::editPage(const std::string& pageId,
                                    const std::function<Result<bool>(history::PageEditor&)>& edit) {
    OpenDocument* doc = activeMutable();
    StorePage* p = doc ? doc->page(pageId) : nullptr;
    if (!p) return Error{kPageNotFound};
    history::PageEditor& ed = *p->editor;
    const DocumentPtr before = ed.doc();
    const int historyBefore = ed.getCurrentHistoryIndex();
    const std::size_t entriesBefore = ed.getHistoryEntries().size();
    auto result = edit(ed);
    const bool docChanged = ed.doc() != before;
    // A history step without a new document, such as the index going from 3 to 2, is announced but
    // does not dirty the project.
    if (docChanged || ed.getCurrentHistoryIndex() != historyBefore ||
        ed.getHistoryEntries().size() != entriesBefore) {
        if (docChanged)
            markDirty(*doc, kPageContentChanged, {pageId});
        else
            notify(kPageContentChanged, doc->id, {pageId});
    }
    return result;
}

// Snapshots share each page's document pointer instead of copying the document, which lets
// markSaved later tell whether a page has changed since.
std::vector<PageSnapshot> ProjectStore::pageSnapshots() const {
    std::vector<PageSnapshot> out;
    if (const OpenDocument* doc = active())
        for (const auto& p : doc->pages)
            out.push_back({p.id, p.label, p.canvasType, p.doc()});
    return out;
}

Result<Project> ProjectStore::toProject() const {
    const OpenDocument* doc = active();
    if (!doc) return Error{kNoActiveDocument};
    Project project;
    for (const auto& p : doc->pages)
        project.pages.push_back({p.id, p.label, p.canvasType, *p.doc()});
    project.editingNodeId = doc->editingNodeId;
    project.editingNodeIds = doc->editingNodeIds;
    project.editorArtboardLayouts = doc->editorArtboardLayouts;
    project.editorCamera = doc->editorCamera;
    project.canvasBackgroundColor = doc->canvasBackgroundColor;
    project.fileName = doc->fileName;
    project.filePath = doc->filePath;
    project.isDirty = doc->isDirty;
    return project;
}

} // namespace zuv::doc::store
