#pragma once
// The layer clipboard: what a copy holds (the copied nodes, the page they came from, the
// SVG text written beside them), its byte form for the system clipboard under our own MIME
// type, and the placing of pasted copies.
//
// Decoding is for bytes from outside the program (another instance, another program, a
// hostile clipboard owner): it refuses oversized, too deep, truncated or foreign payloads
// with a code, repairs nodes through the page reader, and drops every reference to local
// files, so a paste never makes the program read a file.

#include "edit_types.h"

#include "document/geometry.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc::edit {

inline constexpr const char* kLayersMimeType = "application/x-zuv-layers+json";
inline constexpr const char* kLayersFormat = "zuv-layers";
inline constexpr int kLayersVersion = 1;

inline constexpr size_t kMaxClipboardBytes = 64u << 20; // the payload text
inline constexpr size_t kMaxClipboardNodes = 100000;
inline constexpr size_t kMaxClipboardImageBytes = 48u << 20; // all image data URLs together

// Decode refusals.
inline constexpr const char* kClipboardTooLarge = "clipboard-too-large";
inline constexpr const char* kClipboardMalformed = "clipboard-malformed"; // not JSON, truncated, too deep
inline constexpr const char* kClipboardForeign = "clipboard-foreign";     // another format or version
inline constexpr const char* kClipboardEmpty = "clipboard-empty";         // no usable node

struct LayerClipboard {
    std::vector<NodePtr> nodes;      // the copied nodes, in document order
    std::vector<std::string> setIds; // their ids
    std::string sourceCanvasId;
    std::optional<std::string> svgText; // what was written as SVG to the system clipboard
    bool isPixelSelection = false;
    bool systemWriteSucceeded = false;
    // Image id -> data URL for the images the nodes name, so another project can show them.
    std::map<std::string, std::string> images;
    bool empty() const { return nodes.empty(); }
};

// The dependants of the selection units (the selected group, else the selected ids).
LayerClipboard copyLayers(const PageDocument& doc, const EditSelection& selection);

// {"format": "zuv-layers", "version": 1, "sourceCanvasId", "nodes", "images"}.
std::string encodeLayerClipboard(const LayerClipboard& clip);
Result<LayerClipboard> decodeLayerClipboard(std::string_view bytes);

// Places the copies: into the frame around the one selected node (centred on it), else
// centred on `viewCentre`, else 20 px off their place. New ids, unlocked; links among the
// copies rewritten; a link to a node outside kept only when pasting into the same page and
// it still fits. Regions go last, other top-level copies just below the regions. The pasted
// top-level copies become the selection. "clipboard-empty" for an empty clipboard.
EditOutcome pasteLayers(const PageDocument& doc, const EditSelection& selection,
                        const LayerClipboard& clip, std::optional<Point> viewCentre = {});

} // namespace zuv::doc::edit
