/*
 * Turns a file path and an optional page name into one page document with its images and its
 * expanded canvas instances. loadPage() sends SVG files, project files and plain JSON down
 * separate branches, and each ends in a LoadedPage or an error text. The project and JSON branches
 * share choosePage(), so a page name means the same in both. Functions return a Result and keep no
 * state between calls. JSON records are moved through the steps, so whatever needs the whole
 * record has to read it before the page is picked out.
 */
#include "page_source.h"

#include "document/ascii.h"
#include "document/file/container.h"
#include "document/file/open.h"
#include "document/json_text.h"
#include "document/serialise.h"
#include "io/svg/svg_raster.h"

#include <QGuiApplication>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

namespace zuv::app {

namespace {

// Returns a pointer into `entry`, valid only as long as the entry is. `sceneDoc` wins when both
// keys hold objects; a key with a value of another type is passed over, not treated as an error.
const doc::Json* pageDocumentOf(const doc::Json& entry) {
    if (const doc::Json* scene = doc::field(entry, "sceneDoc"); scene && scene->is_object())
        return scene;
    if (const doc::Json* inner = doc::field(entry, "document"); inner && inner->is_object())
        return inner;
    return nullptr;
}

// Turns a number counted from 1 into an index: "3" gives 2. The whole text has to be digits, so
// "3a" and "" give none, and "0" is refused because n - 1 would wrap round to the largest size_t.
std::optional<size_t> pageNumber(const std::string& text) {
    size_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n == 0) return std::nullopt;
    return n - 1;
}

// Index of the page named by id or number, else of the focused page, else 0; none when a
// named page does not exist. `idOf(i)` is page i's id (null when it has none).
template <class IdOf>
std::optional<size_t> choosePage(size_t count, IdOf idOf, const std::string& focused,
                                 const std::optional<std::string>& page) {
    const std::string& wanted = page ? *page : focused;
    // Ids are tried before numbers: with a page whose id is "2", asking for "2" picks that page
    // wherever it stands, and only otherwise the second page.
    for (size_t i = 0; i < count; ++i)
        if (const std::string* id = idOf(i); id && *id == wanted) return i;
    // A focused id that matches no page falls back to the first page and is not read as a number.
    // Index 0 is valid only because both callers turn away an empty page list first.
    if (!page) return 0;
    if (auto index = pageNumber(*page); index && *index < count) return index;
    return std::nullopt;
}

// Picks from the pages in the project's order, with `editingNodeId` as the focused page. Instances
// are resolved against the whole project, not just the picked page, since a source may lie on
// another page.
Result<LoadedPage> pageOfProject(const doc::file::OpenedProject& opened,
                                 const std::optional<std::string>& page) {
    const auto& pages = opened.project.pages;
    if (pages.empty()) return Error{kPageNotFound};
    auto chosen = choosePage(
        pages.size(), [&](size_t i) { return &pages[i].id; }, opened.project.editingNodeId, page);
    if (!chosen) return Error{kPageNotFound};
    const doc::PageDocument& picked = pages[*chosen].document;
    return LoadedPage{picked, opened.images,
                      doc::expandInstances(picked, doc::CanvasResolver(opened.project))};
}

// Every page document of a record with `pages`, for resolving instances; pages that do not
// read are left out.
std::vector<doc::PageDocument> pagesOfRecord(const doc::Json& record) {
    std::vector<doc::PageDocument> out;
    const doc::Json* pages = doc::field(record, "pages");
    // The inner `document` is looked at only when the record has no `pages` of its own.
    if (const doc::Json* inner = doc::field(record, "document"); !pages && inner)
        pages = doc::field(*inner, "pages"); // a project record around the design document
    if (!pages || !pages->is_array()) return out;
    for (const doc::Json& entry : *pages)
        if (const doc::Json* scene = pageDocumentOf(entry))
            if (auto page = doc::deserialiseDocument(*scene)) out.push_back(std::move(page).value());
    return out;
}

} // namespace

Result<doc::Json> readJsonFile(std::string_view bytes, const std::string& path) {
    auto parsed = doc::parseOutsideJson(bytes);
    if (parsed) return parsed;
    // Excess nesting keeps its own error code in front of the path, so a caller can tell it from
    // text that is not JSON.
    if (parsed.error() == doc::kJsonTooDeep) return Error{parsed.error() + ": " + path};
    return Error{"not JSON: " + path};
}

Result<doc::PageDocument> readPageDocumentFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{"cannot read " + path};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Error{"cannot read " + path};
    auto parsed = readJsonFile(bytes, path);
    if (!parsed) return Error{parsed.error()};
    doc::Json data = std::move(parsed).value();
    // A project record carries its page document under `document`.
    if (data.is_object() && !data.contains("nodes") && data.contains("document") &&
        data["document"].is_object()) {
        // The inner object is lifted into a local first, so that overwriting `data`, which owns
        // it, no longer touches the source of the move.
        doc::Json inner = std::move(data["document"]);
        data = std::move(inner);
    }
    return doc::deserialiseDocument(std::move(data));
}

std::optional<double> parseFiniteNumber(const std::string& text) {
    double v = 0;
    // from_chars ignores the locale and skips no leading space. It stops at the first character it
    // cannot use, so "1.5px" is caught by the end check, and it accepts "inf" and "nan", which
    // isfinite turns away.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

Result<doc::PageDocument> pageFromRecord(doc::Json record, const std::optional<std::string>& page) {
    // A project record carries its design document under `document`.
    if (record.is_object() && !record.contains("nodes") && !record.contains("pages")) {
        // Unwrapping happens before any pointer into `record` is taken, because replacing the
        // record would leave such pointers dangling.
        if (doc::Json* inner = record.contains("document") ? &record["document"] : nullptr;
            inner && inner->is_object()) {
            doc::Json moved = std::move(*inner);
            record = std::move(moved);
        }
    }
    const doc::Json* pages = doc::field(record, "pages");
    // An empty `pages` array is handled like a missing one: the record itself is then read as the
    // page.
    if (!pages || !pages->is_array() || pages->empty()) {
        // A single page: only its own id or number 1 names it.
        const std::string* id = doc::stringField(record, "canvasId");
        if (page && *page != "1" && !(id && *id == *page)) return Error{kPageNotFound};
        return doc::deserialiseDocument(std::move(record));
    }
    const std::string* focused = doc::stringField(record, "editingNodeId");
    auto index = choosePage(
        pages->size(), [&](size_t i) { return doc::stringField((*pages)[i], "id"); },
        focused ? *focused : std::string(), page);
    if (!index) return Error{kPageNotFound};
    const doc::Json* scene = pageDocumentOf((*pages)[*index]);
    // The page exists but holds no object under `sceneDoc` or `document`, which is reported as
    // unreadable rather than as not found.
    if (!scene) return Error{doc::kDocumentUnreadable};
    return doc::deserialiseDocument(*scene);
}

Result<io::svg::SvgProjectFile> readSvgProject(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{"cannot read " + path};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Error{"cannot read " + path};
    io::svg::SvgReadOptions options;
    // The cast gives null under a plain QCoreApplication or with no application at all. Qt's fonts
    // need a QGuiApplication, so without one the options keep their default measuring.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        options.measure = io::svg::qtTextMeasure();
    return io::svg::svgBytesToZuvFile(bytes, options);
}

Result<LoadedPage> loadPage(const std::string& path, const std::optional<std::string>& page) {
    if (io::svg::isSvgFileName(path)) {
        // The SVG's own page: only number 1 names it.
        if (page && *page != "1") return Error{kPageNotFound};
        auto svg = readSvgProject(path);
        if (!svg) return Error{svg.error()};
        auto read = doc::deserialiseDocument(svg->file.document());
        if (!read) return Error{read.error()};
        LoadedPage loaded{std::move(read).value(), svg->file.assets, nullptr};
        // Runs once the page sits in `loaded`, because the resolver is given that page's address
        // and `read` has already been moved from.
        loaded.instances = doc::expandInstances(loaded.page, doc::CanvasResolver({&loaded.page}));
        return loaded;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{"cannot read " + path};
    auto bytes = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                     std::istreambuf_iterator<char>());
    if (in.bad()) return Error{"cannot read " + path};
    // Either the name or the content is enough: a container under another extension still goes to
    // the project reader, and so does a .zuv file that is not a container.
    if (doc::endsWithNoCase(path, ".zuv") || doc::endsWithNoCase(path, ".zip") ||
        doc::file::isContainer(*bytes)) {
        auto opened = doc::file::openProjectFile(path, bytes, nullptr);
        if (!opened) return Error{opened.error()};
        return pageOfProject(opened.value(), page);
    }
    auto data = readJsonFile(*bytes, path);
    if (!data) return Error{data.error()};
    // Has to come before pageFromRecord(), which takes the record by move and leaves nothing to
    // read the other pages from.
    std::vector<doc::PageDocument> others = pagesOfRecord(data.value());
    auto picked = pageFromRecord(std::move(data).value(), page);
    if (!picked) return Error{picked.error()};
    LoadedPage loaded{std::move(picked).value(), {}, nullptr};
    // The picked page first, so that its own id resolves to it.
    std::vector<const doc::PageDocument*> all{&loaded.page};
    // `others` is complete by now and no longer grows, so the addresses of its elements stay valid
    // while the resolver is built.
    for (const doc::PageDocument& p : others)
        all.push_back(&p);
    loaded.instances = doc::expandInstances(loaded.page, doc::CanvasResolver(all));
    return loaded;
}

} // namespace zuv::app
