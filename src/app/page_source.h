#pragma once
// Picks one page out of a file named on the command line, for commands that work on a page
// (query, render): a page document, a project record carrying one under `document`, a
// composite design document with `pages`, or a .zuv / .zip project file.

#include "document/components/resolve.h"
#include "document/document.h"
#include "document/file/asset.h"
#include "document/result.h"
#include "io/svg/svg_import.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zuv::app {

inline constexpr const char* kPageNotFound = "page-not-found";

// The bytes of a JSON file named on the command line, parsed with the nesting limit that
// every reader of outside JSON keeps. Errors: "zuv-json-too-deep: PATH" for nesting past
// that limit, "not JSON: PATH" for anything else that is not JSON.
Result<doc::Json> readJsonFile(std::string_view bytes, const std::string& path);

// The page document of a JSON file: a page document, or a project record carrying one under
// `document`, read through deserialiseDocument. Errors: "cannot read PATH", those of
// readJsonFile, and the reader's.
Result<doc::PageDocument> readPageDocumentFile(const std::string& path);

// A whole finite number in `text` and nothing else; none otherwise.
std::optional<double> parseFiniteNumber(const std::string& text);

// `page` is a page id or a page number counting from 1 in page order; none picks the focused
// page (`editingNodeId`), else the first. Errors: the reader's error for unreadable or
// malformed files, kPageNotFound when the page named does not exist.
Result<doc::PageDocument> pageFromRecord(doc::Json record, const std::optional<std::string>& page);

struct LoadedPage {
    doc::PageDocument page;
    doc::file::AssetMap images; // the project's images; empty for JSON files
    // The page's canvas instances expanded over every page of the file (and the pages'
    // components maps), so that they draw their sources.
    std::shared_ptr<const doc::CanvasExpansion> instances;
};

// An SVG file read as the editor opens one: a one-page project with the SVG's page (text
// measured by Qt's shaper when a QGuiApplication runs). Errors: "cannot read PATH",
// "invalid-svg-file" (with the reader's cause after a colon for markup past a limit).
Result<io::svg::SvgProjectFile> readSvgProject(const std::string& path);

// Reads `path` once and picks the page as above: an .svg file through readSvgProject, a .zuv project (container or JSON text
// form) or a .zip snapshot through the project reader (as the editor opens it), any other
// JSON through
// pageFromRecord. Errors: "cannot read PATH", those of readJsonFile, the project reader's
// errors, and those of pageFromRecord.
Result<LoadedPage> loadPage(const std::string& path, const std::optional<std::string>& page);

} // namespace zuv::app
