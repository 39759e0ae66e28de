#pragma once
// Every failure code of raster, PDF and vector export, in one table. The four codes with
// their own message are shown to the user as is; the rest show the editor's general
// apply-error message and are logged ("export failed").

#include <string_view>

namespace zuv::io::exporting {

// The export would need a surface larger than the platform allocates (16384 pixels a side,
// kMaxExportPixels in all), or the surface could not be allocated.
inline constexpr const char* kExportTooLarge = "EXPORT_TOO_LARGE";
// A format id outside the format table, or a format the chosen range does not offer
// (slices are PNG, JPEG or WebP; PSD and Figma have no writer here yet).
inline constexpr const char* kExportFormatUnsupported = "EXPORT_FORMAT_UNSUPPORTED";
// The page has no finite positive width and height (or export box), or no node list.
inline constexpr const char* kExportDocumentInvalid = "EXPORT_DOCUMENT_INVALID";
// Nothing paintable to export: an empty or all-hidden selection, a page without slices.
inline constexpr const char* kExportSelectionEmpty = "EXPORT_SELECTION_EMPTY";
// Encoded bytes that are not what they claim (a JPEG without a frame size, an image that
// does not decode, a data URL that does not start with "data:").
inline constexpr const char* kExportDataInvalid = "EXPORT_DATA_INVALID";
// No raster painter is available for this page.
inline constexpr const char* kExportRendererUnavailable = "EXPORT_RENDERER_UNAVAILABLE";
// A canvas instance whose source is already on its nesting path (or nests past the
// expansion limits, which only loops reach).
inline constexpr const char* kExportComponentCycle = "EXPORT_COMPONENT_CYCLE";
// A canvas instance whose source page exists nowhere in the project.
inline constexpr const char* kExportComponentSourceMissing = "EXPORT_COMPONENT_SOURCE_MISSING";
// A canvas instance of a page that is not a design page (a 3D page).
inline constexpr const char* kExportComponentUnsupported = "EXPORT_COMPONENT_UNSUPPORTED";
// The image encoder refused the pixels or ran out of memory.
inline constexpr const char* kExportEncodeFailed = "EXPORT_ENCODE_FAILED";
// The user cancelled the running export; nothing is shown for it.
inline constexpr const char* kExportAborted = "EXPORT_ABORTED";
// The file could not be written (the operating system's text follows after ": ").
inline constexpr const char* kExportWriteFailed = "EXPORT_WRITE_FAILED";
// PDF writer: deflate could not be started.
inline constexpr const char* kCompressionStreamUnavailable = "COMPRESSION_STREAM_UNAVAILABLE";
// PDF writer: no surface to decode the page picture into.
inline constexpr const char* kCanvasUnavailable = "CANVAS_UNAVAILABLE";
inline constexpr const char* kCanvasContextUnavailable = "CANVAS_CONTEXT_UNAVAILABLE";

struct ExportErrorEntry {
    const char* code;
    // Dictionary key of the message shown; the general apply-error key for the others.
    const char* messageKey;
    // The English message, for logs and the command line.
    const char* message;
    bool ownMessage; // false: the general message is shown and the failure is logged
};

// The table above with its messages; unknown codes give the general entry.
const ExportErrorEntry& exportErrorEntry(std::string_view code);

// The code part of an error text "CODE: cause" (the whole text when it has no colon).
std::string_view exportErrorCode(std::string_view error);

} // namespace zuv::io::exporting
