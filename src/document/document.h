#pragma once
// Page documents and projects.
//
// A page document is a header (every stored field but `nodes`, kept as a JSON record in
// stored order) plus the flat paint-ordered node list, first node at the bottom. Both are
// values: copying a PageDocument copies pointers to the shared, immutable nodes.

#include "node.h"
#include "result.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace zuv::doc {

inline constexpr int DOC_VERSION = 2;
inline constexpr int LEGACY_DOC_VERSION = 1;
inline constexpr double MIN_DOC_SIZE = 64;
inline constexpr const char* DEFAULT_PAGE_BACKGROUND = "#262626";
inline constexpr const char* DEFAULT_CANVAS_BACKGROUND = "#525252";
inline constexpr double MAX_SHEAR_DEG = 80;

struct PageDocument {
    Json header = Json::object();
    std::vector<NodePtr> nodes;

    double width() const { return finiteNumber(header, "width").value_or(0); }
    double height() const { return finiteNumber(header, "height").value_or(0); }
    bool isCanvasRoot() const { return isTrue(header, "isCanvasRoot"); }
    std::string canvasId() const {
        const std::string* s = stringField(header, "canvasId");
        return s ? *s : std::string();
    }
    // Linear search; build a NodeIndex for repeated lookups.
    const Node* find(std::string_view id) const;
    int indexOf(std::string_view id) const;
};

using DocumentPtr = std::shared_ptr<const PageDocument>;

// Id -> position in `nodes`, for documents queried many times.
class NodeIndex {
  public:
    explicit NodeIndex(const PageDocument& doc);
    const Node* find(const std::string& id) const;
    int indexOf(const std::string& id) const;

  private:
    const PageDocument* doc_;
    std::unordered_map<std::string, int> positions_;
};

// Errors: "Canvas options must be an object", "Unsupported canvas type",
// "Canvas ID must be a non-empty string".
Result<PageDocument> createDocument(double width, double height,
                                    const std::string& backgroundColor = "transparent",
                                    const Json& options = Json::object());

struct PageRecord {
    std::string id;
    std::string label;
    std::string canvasType = "design";
    PageDocument document;
};

struct ArtboardLayout {
    double x = 0, y = 0, width = 0, height = 0;
};

struct Camera {
    double panX = 0, panY = 0, zoom = 1;
};

struct Project {
    std::vector<PageRecord> pages;
    std::string editingNodeId;
    std::vector<std::string> editingNodeIds;
    std::map<std::string, ArtboardLayout> editorArtboardLayouts;
    Camera editorCamera;
    std::string canvasBackgroundColor = DEFAULT_CANVAS_BACKGROUND;
    std::map<std::string, std::string> images; // image id -> data URL
    std::string fileName = "Untitled.zuv";
    std::string filePath;
    bool isDirty = false;
};

// "page-" + creation time in base 36 + "-" + a process-wide counter.
std::string newPageId();
// Default page label: "Design " + the 1-based position.
std::string defaultPageLabel(int index);
// The label of the stored page entry at `index` (0-based) of a project's `pages`: its
// `label` when that is a non-empty string, else defaultPageLabel(index). Every reader of
// page entries (the project store, `info`, exports) names pages through this.
std::string pageEntryLabel(const Json& entry, int index);

} // namespace zuv::doc
