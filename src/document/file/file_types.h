#pragma once
// The file types a project is saved as, and those offered for opening.

#include <span>
#include <string>
#include <string_view>

namespace zuv::doc::file {

struct SaveFormat {
    std::string_view key;       // "zuv", "svg", "fig", "pen", "psd"
    std::string_view extension; // with the dot
    std::string_view mime;
    std::string_view filterName; // native dialog filter, extension without the dot
    std::string_view pickerDescription;
    std::string_view pickerAccept; // the MIME type a browser picker accepts
};

std::span<const SaveFormat> saveFormats();
// By key; the zuv format for an unknown key.
const SaveFormat& saveFormat(std::string_view key);
// By the extension of a file name (any case); zuv when it is none of the others.
const SaveFormat& saveFormatForName(std::string_view fileName);
// Replaces a trailing ".zuv", ".svg", ".psd", ".fig" or ".pen" (any case) by the
// extension of `key`, or appends it.
std::string withSaveFormat(std::string_view fileName, std::string_view key);

inline constexpr std::string_view kOpenFilterName =
    "ZUV Create Document / PSD / Figma / SVG / Pen / Images";
// Extensions without the dot, in the order dialogs list them.
std::span<const std::string_view> openableExtensions();

} // namespace zuv::doc::file
