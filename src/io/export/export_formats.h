#pragma once
// The export formats in the order the dialog lists them, and the wider table file names
// are built from.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zuv::io::exporting {

enum class ExportFormat { Png, Jpeg, Webp, Svg, Psd, Pdf, Fig };

struct ExportFormatInfo {
    ExportFormat format;
    const char* id;
    const char* label;
    const char* extension; // without the dot
    const char* mime;
    const char* description;
    // Dictionary keys of the label and description.
    const char* labelKey;
    const char* descriptionKey;
};

// The seven formats, dialog order.
std::span<const ExportFormatInfo> exportFormats();
const ExportFormatInfo& formatInfo(ExportFormat format);

// A format id of the dialog's table, "jpg" as jpeg; none for anything else.
std::optional<ExportFormat> parseExportFormat(std::string_view id);

// Extension and MIME type of any id the naming table knows: the seven formats, "jpg",
// "html", "glb" and "pptx". None for the rest (EXPORT_FORMAT_UNSUPPORTED).
struct NamingFormat {
    std::string extension, mime;
};
std::optional<NamingFormat> namingFormat(std::string_view id);

// Rasters drawn by the scene painter (the pixel size and the quality apply).
bool isRasterFormat(ExportFormat f);
// The scale applies: not for svg, fig and psd.
bool usesScale(ExportFormat f);
// The quality applies: JPEG and WebP.
bool usesQuality(ExportFormat f);
// The dialog offers the transparency choice: PNG, JPEG (always off), WebP, SVG and PDF.
bool offersTransparency(ExportFormat f);
// The format of an output name's extension (".jpeg" and ".jpg" both JPEG); any case.
std::optional<ExportFormat> formatOfFileName(std::string_view name);

} // namespace zuv::io::exporting
