#pragma once
// SVG into the editor: recognising SVG, opening an SVG file as a project, and inserting or
// re-reading markup on a page through the page editor (one history entry each).

#include "svg_reader.h"

#include "document/file/project_file.h"
#include "document/geometry.h"
#include "document/history/page_editor.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::io::svg {

inline constexpr const char* kInvalidSvgFile = "invalid-svg-file";
inline constexpr const char* kNoRenderableShapes = "No renderable shapes found in SVG";
inline constexpr const char* kInsertEntry = "editor.layer.add";
inline constexpr const char* kUpdateEntry = "editor.layer.settings";
// Pages without a size count as this large when centring an insertion.
inline constexpr double kFallbackPageWidth = 800, kFallbackPageHeight = 600;

// Names ending in ".svg", any case.
bool isSvgFileName(std::string_view name);

// After a byte-order mark, white space, comments, processing instructions (the XML
// declaration) and a DOCTYPE: the text starts with "<svg" and contains "</svg>".
bool isSvgString(std::string_view text);

// Bytes as UTF-8 text: a UTF-8 mark dropped, UTF-16 (by its mark) converted, invalid
// sequences replaced by U+FFFD.
std::string decodeSvgBytes(std::string_view bytes);

struct SvgProjectFile {
    doc::file::ProjectFile file;  // format tag, version 1, the page, its images
    std::vector<std::string> warnings;
};

// A one-page project: a transparent page of the SVG's size holding the read nodes. Images
// (data URLs) move into the file's image table under new ids. Errors: kInvalidSvgFile when
// the bytes are not SVG or the size is not positive; kInvalidSvgFile + ":" + the reader's
// code when the markup passes a limit (nesting, element count).
Result<SvgProjectFile> svgBytesToZuvFile(std::string_view bytes, const SvgReadOptions& options = {});

struct PreparedSvg {
    std::vector<doc::NodePtr> nodes; // moved into place, with the target parent
    std::vector<std::string> selection;
    std::vector<std::string> warnings;
};

// Reads `text` and moves it so that its bounds' centre lands on `at` (the page centre when
// absent). With `parentId`, top-level nodes get it as parent. Errors: kNoRenderableShapes,
// and the reader's.
Result<PreparedSvg> prepareSvgInsertion(const doc::PageDocument& page, std::string_view text,
                                        std::optional<doc::Point> at = std::nullopt,
                                        const std::string& parentId = {},
                                        const SvgReadOptions& options = {});

// Adds the prepared nodes on top as one entry (kInsertEntry) and selects every new
// non-group node when there are several, else the first node. Answers the new ids.
Result<std::vector<std::string>> insertPreparedSvg(doc::history::PageEditor& editor,
                                                   const PreparedSvg& prepared);

Result<std::vector<std::string>> insertSvg(doc::history::PageEditor& editor, std::string_view text,
                                           std::optional<doc::Point> at = std::nullopt,
                                           const std::string& parentId = {},
                                           const SvgReadOptions& options = {});

// Replaces node `id` with `text`, its bounds' top-left at the node's x, y: one resulting
// shape replacing a non-group node keeps the node's id and parent; otherwise the new nodes
// take the node's place in the paint order (a group goes with its members). One entry
// (kUpdateEntry). Errors: "node-not-found", kNoRenderableShapes, the reader's; the page is
// then unchanged.
Result<bool> updateNodeFromSvg(doc::history::PageEditor& editor, const std::string& id,
                               std::string_view text, const SvgReadOptions& options = {});

} // namespace zuv::io::svg
