/*
 * Finds the message entry for an export failure, given a bare code or a full error text.
 * exportErrorEntry() cuts the text down with exportErrorCode(), then scans a constant table and
 * falls back to a general entry. The returned references point at static data and stay valid for
 * the whole run.
 */
#include "export_errors.h"

#include <array>

namespace zuv::io::exporting {

namespace {

constexpr const char* kGeneralKey = "export.error.general";
constexpr const char* kGeneral = "The export could not be completed";

// Keep the array size equal to the number of rows: a spare element would have a null code, which
// the lookup must not compare.
constexpr std::array<ExportErrorEntry, 15> kTable{{
    {kExportTooLarge, "export.error.tooLarge", "Export dimensions exceed maximum canvas size",
     true},
    {kExportFormatUnsupported, "export.error.formatUnsupported",
     "Selected export format is not supported", true},
    {kExportDocumentInvalid, "export.error.documentInvalid", "Document data is invalid for export",
     true},
    {kExportSelectionEmpty, "export.error.selectionEmpty",
     "No layers selected for selection export", true},
    {kExportDataInvalid, kGeneralKey, kGeneral, false},
    {kExportRendererUnavailable, kGeneralKey, kGeneral, false},
    {kExportComponentCycle, kGeneralKey, kGeneral, false},
    {kExportComponentSourceMissing, kGeneralKey, kGeneral, false},
    {kExportComponentUnsupported, kGeneralKey, kGeneral, false},
    {kExportEncodeFailed, kGeneralKey, kGeneral, false},
    {kExportAborted, kGeneralKey, kGeneral, false},
    {kExportWriteFailed, kGeneralKey, kGeneral, false},
    {kCompressionStreamUnavailable, kGeneralKey, kGeneral, false},
    {kCanvasUnavailable, kGeneralKey, kGeneral, false},
    {kCanvasContextUnavailable, kGeneralKey, kGeneral, false},
}};

// The code is empty, so a caller wanting to log an unknown code must keep its own text.
constexpr ExportErrorEntry kGeneralEntry{"", kGeneralKey, kGeneral, false};

} // namespace

const ExportErrorEntry& exportErrorEntry(std::string_view code) {
    code = exportErrorCode(code);
    for (const ExportErrorEntry& e : kTable)
        if (code == e.code) return e;
    return kGeneralEntry;
}

std::string_view exportErrorCode(std::string_view error) {
    size_t colon = error.find(':');
    // The result is a view into the caller's text and must not outlive it.
    return colon == std::string_view::npos ? error : error.substr(0, colon);
}

} // namespace zuv::io::exporting
