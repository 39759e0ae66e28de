// `export`: a page, a selection or the page's slices written as PNG, JPEG, WebP, SVG or PDF
// through the export pipeline, with the export's error codes.

#include "cli_commands.h"
#include "cli_render.h"
#include "page_source.h"
#include "safe_write.h"

#include "canvas/render/asset_images.h"
#include "canvas/render/banded_paint.h"
#include "document/ascii.h"
#include "document/file/container.h"
#include "document/file/open.h"
#include "io/export/export_errors.h"
#include "io/export/export_job.h"
#include "io/svg/svg_import.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>

namespace zuv::app {

namespace {

namespace ex = io::exporting;
namespace fs = std::filesystem;

// Parses the `export` arguments into one record, settles the format, loads the page and has the
// export pipeline turn it into files held in memory. The record then supplies the range, scale,
// quality and ids of the export as well as the place of its output. Only the last step writes at
// OUT, so a failed parse, load or export leaves what was there alone. The helpers answer with an
// empty optional or a fallback, and the command's entry point turns a failure into a message and
// an exit status.
struct Arguments {
    std::string file, out;
    std::optional<std::string> page, format;
    ex::ExportRange range = ex::ExportRange::Frame;
    std::vector<std::string> ids;
    double scale = 1, quality = 0.92;
    bool transparent = false;
};

void usage(std::ostream& err) {
    err << "usage: zuv-create export FILE --out OUT [--format png|jpeg|webp|svg|pdf] [--page N]\n"
           "         [--range frame|selection|slices] [--ids ID,ID...] [--scale S] [--quality Q]\n"
           "         [--transparent]\n";
}

// Empty pieces are dropped, so "a,,b," gives a and b and an empty text gives no ids. Spaces are
// kept as part of an id.
std::vector<std::string> splitIds(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // `start` may equal the size, after a trailing comma or for an empty text; that round adds
    // nothing and sets `start` past the end, which stops the loop.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) out.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

// Malformed arguments print why and give none.
std::optional<Arguments> parse(const std::vector<std::string>& args, std::ostream& err) {
    Arguments a;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option in last place has no value, so its branch is passed over and it ends in the
        // final else as malformed.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--transparent") {
            a.transparent = true;
        } else if (arg == "--out" && hasValue) {
            a.out = args[++i];
        } else if (arg == "--page" && hasValue) {
            a.page = args[++i];
        } else if (arg == "--format" && hasValue) {
            a.format = args[++i];
        } else if (arg == "--ids" && hasValue) {
            // A second --ids replaces the first list; it does not add to it.
            a.ids = splitIds(args[++i]);
        } else if (arg == "--range" && hasValue) {
            auto range = ex::parseExportRange(args[++i]);
            if (!range) {
                err << "--range must be frame, selection or slices\n";
                return std::nullopt;
            }
            a.range = *range;
        } else if (arg == "--scale" && hasValue) {
            // The pipeline reads a scale that is not a positive number as 1; a script that
            // passes one has made a mistake worth saying.
            auto s = parseFiniteNumber(args[++i]);
            if (!s || !(*s > 0)) {
                err << "--scale must be a number above 0\n";
                return std::nullopt;
            }
            a.scale = *s;
        } else if (arg == "--quality" && hasValue) {
            auto q = parseFiniteNumber(args[++i]);
            // Both ends are allowed: 0 and 1 pass, 1.01 is refused.
            if (!q || *q < 0 || *q > 1) {
                err << "--quality must be a number from 0 to 1\n";
                return std::nullopt;
            }
            a.quality = *q;
        } else if (arg.rfind("--", 0) != 0 && a.file.empty()) {
            // The first bare word is FILE. A second one, or an option not known here, falls to the
            // else below, and the caller prints the usage.
            a.file = arg;
        } else {
            return std::nullopt;
        }
    }
    // An empty string counts as missing, for FILE as for OUT.
    if (a.file.empty() || a.out.empty()) return std::nullopt;
    return a;
}

// --format, else OUT's extension; a folder of slices without one is PNG.
std::optional<ex::ExportFormat> chooseFormat(const Arguments& a) {
    // A format that is named but not recognised gives none; OUT's extension is not tried in its
    // place.
    if (a.format) return ex::parseExportFormat(*a.format);
    if (auto f = ex::formatOfFileName(fs::path(a.out).filename().string())) return f;
    // For a single file an extension that names no format gives none, while one without any
    // extension is PNG. With slices OUT is a folder, so a dot in its name does not matter.
    if (a.range == ex::ExportRange::Slices || fs::path(a.out).extension().empty())
        return ex::ExportFormat::Png;
    return std::nullopt;
}

std::optional<std::string> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses round the first iterator keep this from being read as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.bad() ? std::nullopt : std::optional(std::move(bytes));
}

// The label of the page whose document has `canvasId` among `labels` (canvas id, label),
// else of the page named by number.
std::optional<std::string> labelOf(const std::vector<std::pair<std::string, std::string>>& labels,
                                   const std::string& canvasId,
                                   const std::optional<std::string>& page) {
    // Entries stored without an id are listed with an empty one, so an empty `canvasId` must not
    // be compared: it would match the first of them.
    for (const auto& [id, label] : labels)
        if (!canvasId.empty() && id == canvasId) return label;
    // Pages count from 1 and are compared as text: "2" picks labels[1], "02" picks nothing.
    if (page)
        for (size_t i = 0; i < labels.size(); ++i)
            if (std::to_string(i + 1) == *page) return labels[i].second;
    // A lone page needs no match. With several and no match there is no label, and the title
    // becomes the file's stem.
    return labels.size() == 1 ? std::optional(labels[0].second) : std::nullopt;
}

// The page's title: its label in a project or design document, else the file's stem.
std::string pageTitle(const std::string& path, const std::optional<std::string>& page,
                      const doc::PageDocument& picked) {
    // The title is never a reason to fail: each step below that cannot go on answers with this
    // stem, so "poster.json" becomes "poster".
    const std::string stem = fs::path(path).stem().string();
    if (io::svg::isSvgFileName(path)) return stem;
    auto bytes = readBytes(path);
    if (!bytes) return stem;
    std::vector<std::pair<std::string, std::string>> labels;
    // The bytes are tested as well as the name, so a container under another extension is still
    // opened as a project.
    if (doc::endsWithNoCase(path, ".zuv") || doc::endsWithNoCase(path, ".zip") ||
        doc::file::isContainer(*bytes)) {
        auto shared = std::make_shared<const std::string>(std::move(*bytes));
        auto opened = doc::file::openProjectFile(path, shared, nullptr);
        if (!opened) return stem;
        for (const doc::PageRecord& p : opened->project.pages)
            labels.emplace_back(p.document.canvasId(), p.label);
    } else {
        auto json = readJsonFile(*bytes, path);
        if (!json) return stem;
        const doc::Json* pages = doc::field(json.value(), "pages");
        // A `pages` list at the top level wins; the one inside `document` is used only when there
        // is none.
        if (const doc::Json* inner = doc::field(json.value(), "document"); !pages && inner)
            pages = doc::field(*inner, "pages");
        if (!pages || !pages->is_array()) return stem;
        for (size_t i = 0; i < pages->size(); ++i) {
            const doc::Json& entry = (*pages)[i];
            const doc::Json* scene = doc::field(entry, "sceneDoc");
            if (!scene) scene = doc::field(entry, "document");
            const std::string* id = scene ? doc::stringField(*scene, "canvasId") : nullptr;
            // An entry without an id is still added, so that positions in `labels` stay equal to
            // page numbers less one.
            labels.emplace_back(id ? *id : std::string(), doc::pageEntryLabel(entry, int(i)));
        }
    }
    return labelOf(labels, picked.canvasId(), page).value_or(stem);
}

// The decoder together with the image table it reads.
struct OwnedImages : canvas::ImageSource {
    // `images` is handed the address of this object's own `assets`, so the object is built in
    // place and shared by pointer, not copied about.
    explicit OwnedImages(doc::file::AssetMap map) : assets(std::move(map)), images(&assets) {}
    QImage bitmapOf(const doc::Node& node) const override { return images.bitmapOf(node); }
    QImage imageFor(std::string_view idOrUrl) const override { return images.imageFor(idOrUrl); }
    QImage maskOf(const doc::Node& node) const override { return images.maskOf(node); }
    // Has to stay above `images`: members are built in this order and destroyed in reverse, so the
    // table is there for as long as its reader.
    doc::file::AssetMap assets;
    canvas::AssetImages images;
};

// OUT given as a bare file name has an empty parent path, which stands for the current folder. The
// error-code overload makes a missing or unreadable folder answer false instead of throwing.
bool folderExists(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder.empty() ? fs::path(".") : folder, error);
}

// Returns the exit status for a failed write, so callers can return its result directly.
int writeFailure(std::ostream& err, const std::string& path, const std::string& why) {
    err << ex::kExportWriteFailed << ": cannot write " << path << ": " << why << "\n";
    return 1;
}

// Every file or none: files this run created are removed again when a later one fails
// (files it replaced keep their new, complete contents).
int writeFiles(const Arguments& a, const ex::ExportOutput& output, std::ostream& out,
               std::ostream& err) {
    const bool slices = a.range == ex::ExportRange::Slices;
    // For slices OUT is itself the folder; otherwise "shots/a.png" needs "shots" to be there.
    const fs::path folder = slices ? fs::path(a.out) : fs::path(a.out).parent_path();
    // The export writes into a folder that is there; it does not make one up from a typo.
    if (!folderExists(folder)) return writeFailure(err, a.out, "no such folder");
    std::vector<std::string> created;
    for (const ex::ExportFile& f : output.files) {
        const std::string path = slices ? (folder / f.name).string() : a.out;
        std::error_code ignored;
        // Asked before the write, since afterwards the path exists either way and a replaced file
        // could not be told from a new one.
        const bool existed = fs::exists(path, ignored);
        // safeWriteFile answers with an empty string on success and the reason on failure.
        if (std::string e = safeWriteFile(path, f.bytes); !e.empty()) {
            // Errors while removing are ignored, so the message reports the write that failed.
            for (const std::string& c : created)
                fs::remove(c, ignored);
            return writeFailure(err, path, e);
        }
        if (!existed) created.push_back(path);
    }
    // Nothing is reported until every file is written. A file with width 0 is listed without its
    // size.
    for (const ex::ExportFile& f : output.files) {
        out << "exported ";
        if (f.width > 0) out << f.width << "x" << f.height << " ";
        out << "to " << (slices ? (folder / f.name).string() : a.out) << "\n";
    }
    return 0;
}

} // namespace

int runExportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Comes before loading and exporting, which may need the fonts it registers.
    ensureHeadlessGui();
    auto parsed = parse(args, err);
    if (!parsed) {
        usage(err);
        return kUsageStatus;
    }
    Arguments& a = *parsed;
    auto format = chooseFormat(a);
    // Checked before the file is opened. The answer is the export's own code with status 2, not
    // the usage text.
    if (!format) {
        err << ex::kExportFormatUnsupported << "\n";
        return kBadInputStatus;
    }
    auto loaded = loadPage(a.file, a.page);
    if (!loaded) {
        // An unknown page prints its code alone; any other load error follows the invalid-document
        // code on the same line.
        err << (loaded.error() == kPageNotFound
                    ? std::string(kPageNotFound)
                    : std::string(ex::kExportDocumentInvalid) + ": " + loaded.error())
            << "\n";
        return kBadInputStatus;
    }
    ex::ExportSource source;
    source.page = loaded.value().page;
    source.title = pageTitle(a.file, a.page, source.page);
    source.instances = loaded.value().instances;
    // Moves the image table out of `loaded`, which must not be asked for its images after this.
    source.images = std::make_shared<OwnedImages>(std::move(loaded.value().images));
    ex::ExportOptions options;
    options.format = *format;
    options.quality = a.quality;
    options.scale = a.scale;
    options.range = a.range;
    options.transparent = a.transparent;
    options.selectedIds = a.ids;
    options.threads = canvas::frameThreads();
    auto output = ex::runExport(source, options);
    if (!output) {
        err << output.error() << "\n";
        return kBadInputStatus;
    }
    return writeFiles(a, output.value(), out, err);
}

} // namespace zuv::app
