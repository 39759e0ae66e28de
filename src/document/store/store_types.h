#pragma once
// Records the project store takes and announces: options of its operations, the pages and
// documents it holds, and the change notices its subscribers receive.

#include "document/document.h"
#include "document/file/asset.h"
#include "document/history/page_editor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuv::doc::store {

inline constexpr const char* kDefaultProjectLabel = "Design 1";
inline constexpr const char* kDefaultFileName = "Untitled.zuv";
inline constexpr const char* kNewPageLabel = "Untitled";
inline constexpr const char* kNewProjectPageBackground = "#171717";
inline constexpr double kDefaultPageWidth = 1200;
inline constexpr double kDefaultPageHeight = 800;

// Error codes of the store's operations.
inline constexpr const char* kNoActiveDocument = "store-no-active-document";
inline constexpr const char* kPageNotFound = "store-page-not-found";
inline constexpr const char* kProjectHasNoPages = "store-project-has-no-pages";

// One page of an open document. The store owns the editor; the page's document changes only
// through it (ProjectStore::editPage).
struct StorePage {
    std::string id;
    std::string label;
    std::string canvasType = "design";
    // Other keys of the page's data record, kept for round trips (updateNodeData).
    Json extraData = Json::object();
    std::unique_ptr<history::PageEditor> editor; // never null
    const DocumentPtr& doc() const { return editor->doc(); }
};

// One open project ("document"): what the store saves and restores when switching.
struct OpenDocument {
    std::string id; // "document-" + running counter
    std::vector<StorePage> pages;
    std::string editingNodeId;                 // the focused page, empty when none
    std::vector<std::string> editingNodeIds;   // the open pages
    std::optional<std::string> editingGroupId; // group being edited in the focused page
    std::optional<std::string> editingPresentationId;
    std::map<std::string, ArtboardLayout> editorArtboardLayouts; // workspace units
    Camera editorCamera;                                         // the shared workspace camera
    std::map<std::string, Camera> editorPageCameras;             // remembered per page
    std::optional<std::string> pendingArtboardFitId;
    std::uint64_t editorPageSession = 0;
    file::AssetMap images; // image id -> bytes, the project's image table
    std::string fileName = kDefaultFileName;
    std::string filePath; // empty: never saved to a file
    std::string canvasBackgroundColor = DEFAULT_CANVAS_BACKGROUND;
    bool isDirty = false;
    // Id of the project's entry in the recent files while it has no path (its draft copy).
    std::string draftId;
    // Grows with every change that makes the project dirty; a save compares it to know
    // whether the project changed while it was being written.
    std::uint64_t revision = 0;

    const StorePage* page(const std::string& id) const;
    StorePage* page(const std::string& id);
    int pageIndex(const std::string& id) const;
};

struct NewProjectOptions {
    std::string label = kDefaultProjectLabel;
    double width = kDefaultPageWidth, height = kDefaultPageHeight;
    std::string canvasType = "design";
};

// A project read from a file (see file::openProjectFile), to be held by the store.
struct LoadProjectRequest {
    Project project;
    file::AssetMap images;
    std::string filePath;
    std::string fileName = kDefaultFileName;
};

struct AddPageOptions {
    std::string label = kNewPageLabel;
    std::string canvasType = "design";
    double width = kDefaultPageWidth, height = kDefaultPageHeight;
};

struct DuplicatePageOptions {
    std::string copySuffix = "Copy";
    std::string defaultLabel = "Page";
};

struct FocusOptions {
    bool rememberCamera = true;
    bool exclusive = false;
    bool preserveCamera = false;
};

struct CameraPatch {
    std::optional<double> panX, panY, zoom;
};

struct LayoutPatch {
    std::optional<double> x, y, width, height;
};

// moveEditorArtboard: absolute x / y win over the deltas.
struct ArtboardMove {
    std::optional<double> x, y;
    double dx = 0, dy = 0;
};

// What changed, as bit flags; a notice may carry several.
enum ChangeFlag : std::uint32_t {
    kDocumentsChanged = 1u << 0, // opened, closed, switched
    kPagesChanged = 1u << 1,     // added, removed, reordered, renamed
    kFocusChanged = 1u << 2,     // focused or open pages
    kCameraChanged = 1u << 3,    // workspace camera or remembered cameras
    kLayoutsChanged = 1u << 4,
    kPageContentChanged = 1u << 5, // a page document or its history
    kFileChanged = 1u << 6,        // file name, path, draft id
    kDirtyChanged = 1u << 7,
    kViewStateChanged = 1u << 8, // welcome screen, loading message, background, editing group
    kImagesChanged = 1u << 9,
};

struct StoreChange {
    std::uint32_t flags = 0;
    std::string documentId;           // the document concerned
    std::vector<std::string> pageIds; // pages concerned, when known
};

using ChangeListener = std::function<void(const StoreChange&)>;
using SubscriptionId = std::uint64_t;

// A page document handed to autosave or a save: immutable, safe to read on any thread.
struct PageSnapshot {
    std::string pageId, label, canvasType;
    DocumentPtr doc;
};

} // namespace zuv::doc::store
