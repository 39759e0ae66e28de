/*
 * Holds two constant tables, one row per export format and a few extra names for file naming, and
 * answers lookups on them by linear search. Ids and file names come in as text and yield an enum
 * value or nothing; that value then selects a row or drives the predicates telling the export code
 * which options apply. The tables never change, so calls can come in any order.
 */
#include "export_formats.h"

#include <array>
#include <cctype>

namespace zuv::io::exporting {

namespace {

using F = ExportFormat;

// exportFormats hands this array out as it stands, so row order is what callers see, and the first
// row doubles as the fallback of formatInfo.
constexpr std::array<ExportFormatInfo, 7> kFormats{{
    {F::Png, "png", "PNG (lossless)", "png", "image/png", "Export as PNG image",
     "export.format.png", "export.format.png.description"},
    {F::Jpeg, "jpeg", "JPEG", "jpg", "image/jpeg", "Export as JPEG image", "export.format.jpeg",
     "export.format.jpeg.description"},
    {F::Webp, "webp", "WebP", "webp", "image/webp", "Export as WebP image", "export.format.webp",
     "export.format.webp.description"},
    {F::Svg, "svg", "SVG", "svg", "image/svg+xml", "Export as SVG vector", "export.format.svg",
     "export.format.svg.description"},
    {F::Psd, "psd", "PSD (layered)", "psd", "image/vnd.adobe.photoshop",
     "Export as Photoshop PSD file", "export.format.psd", "export.format.psd.description"},
    {F::Pdf, "pdf", "PDF (raster)", "pdf", "application/pdf", "Export as PDF document",
     "export.format.pdf", "export.format.pdf.description"},
    {F::Fig, "fig", "Figma (.fig)", "fig", "application/octet-stream", "Export as Figma .fig file",
     "export.format.fig", "export.format.fig.description"},
}};

// A row reachable by namingFormat alone; parseExportFormat does not search these and handles "jpg"
// itself.
struct ExtraName {
    const char* id;
    const char* extension;
    const char* mime;
};
constexpr std::array<ExtraName, 4> kExtraNames{{
    {"jpg", "jpg", "image/jpeg"},
    {"html", "html", "text/html"},
    {"glb", "glb", "model/gltf-binary"},
    {"pptx", "pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
}};

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters for bytes above 0x7F: passing std::tolower a negative char is undefined.
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::span<const ExportFormatInfo> exportFormats() {
    return kFormats;
}

const ExportFormatInfo& formatInfo(ExportFormat format) {
    for (const ExportFormatInfo& f : kFormats)
        if (f.format == format) return f;
    // A value with no row gets the PNG entry, so the reference is valid for any input.
    return kFormats[0];
}

std::optional<ExportFormat> parseExportFormat(std::string_view id) {
    if (id == "jpg") return F::Jpeg;
    for (const ExportFormatInfo& f : kFormats)
        if (id == f.id) return f.format;
    return std::nullopt;
}

std::optional<NamingFormat> namingFormat(std::string_view id) {
    for (const ExportFormatInfo& f : kFormats)
        if (id == f.id) return NamingFormat{f.extension, f.mime};
    for (const ExtraName& e : kExtraNames)
        if (id == e.id) return NamingFormat{e.extension, e.mime};
    return std::nullopt;
}

bool isRasterFormat(ExportFormat f) {
    return f == F::Png || f == F::Jpeg || f == F::Webp;
}
bool usesScale(ExportFormat f) {
    // Pdf counts as scaled because its page is rendered to pixels.
    return f != F::Svg && f != F::Fig && f != F::Psd;
}
bool usesQuality(ExportFormat f) {
    return f == F::Jpeg || f == F::Webp;
}
bool offersTransparency(ExportFormat f) {
    return isRasterFormat(f) || f == F::Svg || f == F::Pdf;
}

std::optional<ExportFormat> formatOfFileName(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    // "Photo.v2.JPEG" splits at the last dot and gives "jpeg"; a trailing dot gives an empty
    // extension, which matches no row.
    std::string ext = lower(name.substr(dot + 1));
    // The table lists JPEG as "jpg", so the longer spelling needs its own test.
    if (ext == "jpeg") return F::Jpeg;
    for (const ExportFormatInfo& f : kFormats)
        if (ext == f.extension) return f.format;
    return std::nullopt;
}

} // namespace zuv::io::exporting
