#pragma once
// One export from options to encoded files: the page raster, the selection raster, slices,
// the raster PDF and SVG, each with its name. Writing the files is the caller's (the
// request saves through the host; the command line writes into a folder).

#include "export_formats.h"
#include "export_raster.h"
#include "image_encoders.h"

#include "document/result.h"

#include <string>
#include <vector>

namespace zuv::io::exporting {

enum class ExportRange { Frame, Selection, Slices };

// "frame", "selection", "slices"; none for anything else.
std::optional<ExportRange> parseExportRange(std::string_view id);

struct ExportOptions {
    ExportFormat format = ExportFormat::Png;
    double quality = 0.92; // 0 ... 1, JPEG and WebP only
    double scale = 1;      // pixels per unit; ignored for svg, fig and psd
    ExportRange range = ExportRange::Frame;
    bool transparent = false;
    std::vector<std::string> selectedIds;
    int threads = 1; // painter threads
};

struct ExportFile {
    std::string name; // the file name (export naming rules)
    std::string mime;
    std::string bytes;
    int width = 0, height = 0; // pixels (0 for SVG)
};

struct ExportOutput {
    std::vector<ExportFile> files; // one, or one per slice in page order
    std::vector<std::string> warnings;
};

// Progress 0 ... 1 and cancellation (EXPORT_ABORTED) through `control`.
// Errors: every code of export_errors.h that applies.
Result<ExportOutput> runExport(const ExportSource& source, const ExportOptions& options,
                               const EncodeControl& control = {});

// The base of the file name: the page title for "frame", the selection's name for
// "selection" and the page title for slices.
std::string exportBaseName(const ExportSource& source, const ExportOptions& options);

// The pixel size shown as the dialog's "Resolution": the export box (the selection box for
// "selection") at the scale, with scale 1 for svg, fig, psd and pdf. None when no size can
// be computed.
std::optional<PixelSize> resolutionOf(const ExportSource& source, const ExportOptions& options);

} // namespace zuv::io::exporting
