/*
 * Looks up the save format for a key or a file name in one constant table, and lists the
 * extensions offered for opening. The lookups share a fallback, the table's first row, so an
 * unknown key or ending gives zuv instead of an error. Results refer to constants that live as
 * long as the program, so callers may keep them.
 */
#include "file_types.h"

#include "document/ascii.h"

#include <array>

namespace zuv::doc::file {
namespace {

// "zuv" must stay in the first row, because saveFormat and saveFormatForName answer row 0 when
// nothing matches.
constexpr std::array<SaveFormat, 5> kSaveFormats = {{
    {"zuv", ".zuv", "application/octet-stream", "ZUV Create Document",
     "ZUV Create Document (*.zuv)", "application/json"},
    {"svg", ".svg", "image/svg+xml", "SVG", "SVG (*.svg)", "image/svg+xml"},
    {"fig", ".fig", "application/octet-stream", "Figma", "Figma (*.fig)",
     "application/octet-stream"},
    {"pen", ".pen", "application/json", "Pen", "Pen (*.pen)", "application/json"},
    {"psd", ".psd", "image/vnd.adobe.photoshop", "Photoshop", "Photoshop (*.psd)",
     "image/vnd.adobe.photoshop"},
}};

constexpr std::array<std::string_view, 15> kOpenable = {"zuv",  "zip", "json", "psd",  "fig",
                                                        "svg",  "pen", "png",  "jpg",  "jpeg",
                                                        "webp", "gif", "bmp",  "avif", "ico"};

} // namespace

std::span<const SaveFormat> saveFormats() {
    return kSaveFormats;
}

const SaveFormat& saveFormat(std::string_view key) {
    for (const auto& format : kSaveFormats)
        if (format.key == key) return format;
    return kSaveFormats[0];
}

const SaveFormat& saveFormatForName(std::string_view fileName) {
    for (const auto& format : kSaveFormats)
        if (format.key != "zuv" && endsWithNoCase(fileName, format.extension)) return format;
    return kSaveFormats[0];
}

std::string withSaveFormat(std::string_view fileName, std::string_view key) {
    std::string name(fileName);
    for (const auto& format : kSaveFormats) {
        if (endsWithNoCase(name, format.extension)) {
            name.resize(name.size() - format.extension.size());
            // At most one ending is removed: "a.psd.svg" saved as fig becomes "a.psd.fig", while
            // without the break ".psd" would go too.
            break;
        }
    }
    return name + std::string(saveFormat(key).extension);
}

std::span<const std::string_view> openableExtensions() {
    return kOpenable;
}

} // namespace zuv::doc::file
