#pragma once
// File names of exported files: characters no file system takes replaced, reserved device
// names escaped, the scale suffix, and the whole name kept within 120 UTF-8 bytes.

#include "export_formats.h"

#include <string>
#include <string_view>

namespace zuv::io::exporting {

inline constexpr size_t kMaxExportNameBytes = 120;

// The name part: < > : " / \ | ? * and U+0000-U+001F, U+007F-U+009F (and bytes that are
// not UTF-8) become "_"; trimmed; trailing dots and spaces removed; one extension of
// .zuv .png .jpg .jpeg .webp .svg .fig .psd .pdf (any case) removed; trailing dots and
// spaces again; "Untitled" when empty; "_" before a reserved device name (con, prn, aux,
// nul, com1-9, lpt1-9, also with the digits ¹ ² ³, alone or before a dot).
std::string sanitizeExportBase(std::string_view base);

// "@{s}x" when s > 1 and the format takes a scale, else empty; s as the shortest decimal.
std::string scaleSuffix(double scale, ExportFormat format);

// The whole file name: the sanitised base, the scale suffix, "." and the extension, with
// the base cut by whole characters so that the name stays within kMaxExportNameBytes.
std::string exportFileName(std::string_view base, ExportFormat format, double scale);

// A slice's own part of its file name: the region's label, else its name, else
// "slice-{id}", with \ / : * ? " < > | each replaced by "_".
std::string sliceLabel(std::string_view label, std::string_view name, std::string_view id);

// A number as the shortest decimal that reads back the same ("2", "1.5", "0.75").
std::string shortestNumber(double v);

} // namespace zuv::io::exporting
