/*
 * Turns the bytes of a file into an open project in stages that run in a fixed order. The file
 * type is settled first, a ZIP snapshot is replaced by the project file inside it, and the result
 * is decoded as a container or as JSON text. Embedded assets then go to the project's image table
 * and the optional store, and the decoded record becomes pages, camera and layouts. Failures
 * travel back as Result errors. Because assets reach the store before the project is built, a
 * later failure has to undo that step.
 */
#include "open.h"

#include "document/ids.h"

#include "document/serialise.h"

#include <chrono>

namespace zuv::doc::file {
namespace {

// Only the last path component is searched, so a dot in a folder name never counts.
// "art/Photo.PNG" gives "png", while "a.b/readme", ".zuv" and "name." all give an empty string.
std::string lowerExtension(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string ext(base.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

std::string baseName(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// Three-way answer: null means the extension is itself the kind to report, "image" groups the
// raster formats, and an empty string means the file may be opened here. Callers must test for
// null before looking at the first character.
const char* importKind(const std::string& ext) {
    if (ext == "svg" || ext == "pen" || ext == "psd" || ext == "fig") return nullptr;
    for (const char* image : {"png", "jpg", "jpeg", "webp", "gif", "bmp", "avif", "ico"})
        if (ext == image) return "image";
    return "";
}

std::optional<double> number(const Json& record, std::string_view key) {
    return finiteNumber(record, key);
}

// A page without a stored object becomes an empty 1200 by 800 page, but an object that cannot be
// read is an error. Both routes end in promoteFixedPageToFrame, so callers get the same kind of
// document either way.
Result<PageDocument> pageDocumentOf(const Json* stored) {
    if (!stored || !stored->is_object()) {
        auto empty = createDocument(1200, 800, "transparent");
        if (!empty) return empty;
        return promoteFixedPageToFrame(empty.value());
    }
    auto page = deserialiseDocument(*stored);
    if (!page) return page;
    return promoteFixedPageToFrame(page.value());
}

} // namespace

Result<ReadResult> readProjectFile(std::string_view fileName,
                                   std::shared_ptr<const std::string> bytes,
                                   const ReadOptions& options) {
    // The code below dereferences the pointer freely, so a null one is treated as an empty file.
    if (!bytes) bytes = std::make_shared<const std::string>();
    const std::string ext = lowerExtension(fileName);
    // Runs before the bytes are looked at, so the name alone decides: "logo.svg" fails with the
    // suffix "svg" and "a.jpg" with "image".
    if (const char* kind = importKind(ext); !kind || *kind)
        return Error{kImportUnavailable + (kind ? std::string(kind) : ext)};

    ReadResult result;
    result.name = baseName(fileName);
    if (looksLikeSnapshot(fileName, *bytes)) {
        auto snapshot = readSnapshot(*bytes, options.snapshot);
        if (!snapshot) return Error{snapshot.error()};
        result.name = std::move(snapshot->name);
        // From here on `bytes` is the inner project file, so the container test below applies to
        // that and not to the ZIP. The form stays Snapshot even when the inner file is JSON text.
        bytes = std::move(snapshot->zuvBytes);
        result.form = FileForm::Snapshot;
    } else {
        result.form = isContainer(*bytes) ? FileForm::Container : FileForm::JsonText;
    }

    if (isContainer(*bytes)) {
        // The pointer is passed without a move because the same bytes are kept in containerBytes
        // after a successful decode.
        auto file = decodeContainer(bytes, options.decode);
        if (!file) return Error{file.error()};
        result.file = std::move(file).value();
        result.containerBytes = std::move(bytes);
    } else {
        auto file = parseJsonForm(*bytes);
        if (!file) return Error{file.error()};
        // The check runs here for JSON text only; for a container the same options are handed to
        // decodeContainer.
        if (options.decode.checkAssetMime) {
            if (std::string mismatch = findMimeMismatch(file.value()); !mismatch.empty())
                return Error{std::move(mismatch)};
        }
        result.file = std::move(file).value();
    }
    return result;
}

Result<Project> projectFromFile(const ProjectFile& file, std::string fileName) {
    const Json& document = file.document();
    Project project;
    project.fileName = std::move(fileName);
    const Json* pages = field(document, "pages");
    // Read once per call, so generated page ids share one time stamp and differ by their index.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // An empty array is accepted and yields a project with no pages. Without an array, the whole
    // document is read as a single page.
    if (pages && pages->is_array()) {
        int index = 0;
        for (const Json& entry : *pages) {
            PageRecord page;
            const std::string* id = stringField(entry, "id");
            page.id = id && !id->empty()
                          ? *id
                          : "page-" + toBase36(static_cast<unsigned long long>(now)) + "-" +
                                std::to_string(index);
            page.label = pageEntryLabel(entry, index);
            const std::string* canvasType = stringField(entry, "canvasType");
            if (canvasType && !canvasType->empty()) page.canvasType = *canvasType;
            const Json* stored = field(entry, "sceneDoc");
            // "sceneDoc" wins when it is an object; otherwise "document" is tried, and if that is
            // no object either the page starts empty.
            if (!stored || !stored->is_object()) stored = field(entry, "document");
            auto pageDocument = pageDocumentOf(stored);
            // One unreadable page fails the whole project instead of being dropped.
            if (!pageDocument) return Error{pageDocument.error()};
            page.document = std::move(pageDocument).value();
            project.pages.push_back(std::move(page));
            ++index;
        }
    } else {
        PageRecord page;
        page.id = "page-" + toBase36(static_cast<unsigned long long>(now)) + "-0";
        page.label = defaultPageLabel(0);
        auto pageDocument = pageDocumentOf(&document);
        if (!pageDocument) return Error{pageDocument.error()};
        page.document = std::move(pageDocument).value();
        project.pages.push_back(std::move(page));
    }

    const std::string* editing = stringField(document, "editingNodeId");
    // The first page is the default focus; a stored id replaces it only when it matches a loaded
    // page, so the focus cannot name a page that is not there.
    project.editingNodeId = project.pages.empty() ? std::string() : project.pages.front().id;
    if (editing)
        for (const auto& page : project.pages)
            if (page.id == *editing) project.editingNodeId = *editing;
    if (const std::string* background = stringField(document, "canvasBackgroundColor"))
        project.canvasBackgroundColor = *background;
    if (const Json* camera = field(document, "editorCamera"); camera && camera->is_object()) {
        project.editorCamera.panX = number(*camera, "panX").value_or(0);
        project.editorCamera.panY = number(*camera, "panY").value_or(0);
        // A missing zoom falls back to 1, whereas the pan offsets fall back to 0.
        project.editorCamera.zoom = number(*camera, "zoom").value_or(1);
    }
    if (const Json* layouts = field(document, "editorArtboardLayouts");
        layouts && layouts->is_object()) {
        for (const auto& [id, l] : layouts->items()) {
            // Malformed layouts are skipped one by one, and missing numbers inside a valid one
            // become 0.
            if (!l.is_object()) continue;
            project.editorArtboardLayouts[id] = {
                number(l, "x").value_or(0), number(l, "y").value_or(0),
                number(l, "width").value_or(0), number(l, "height").value_or(0)};
        }
    }
    return project;
}

Result<OpenedProject> openProjectFile(std::string_view fileName,
                                      std::shared_ptr<const std::string> bytes, ImageStore* store,
                                      const ReadOptions& options) {
    auto read = readProjectFile(fileName, std::move(bytes), options);
    if (!read) return Error{read.error()};
    // Only the decoded file and its name go on; the form and the container bytes are dropped, so a
    // caller that needs them must use readProjectFile.
    return openDecodedProject(read->file, read->name, store);
}

Result<OpenedProject> openDecodedProject(const ProjectFile& file, const std::string& name,
                                         ImageStore* store) {
    OpenedProject opened;
    auto hydrated = hydrateAssets({&file}, opened.images, store);
    if (!hydrated) return Error{hydrated.error()};
    opened.hydration = std::move(hydrated).value();
    auto project = projectFromFile(file, name);
    if (!project) {
        // Hydration may already have changed the store, so it is undone before the error is
        // returned. If the undo fails too, both messages are joined with "; " so that neither is
        // lost.
        if (store) {
            if (auto undone = rollbackHydration(*store, opened.hydration); !undone)
                return Error{project.error() + "; " + undone.error()};
        }
        return Error{project.error()};
    }
    opened.project = std::move(project).value();
    return opened;
}

} // namespace zuv::doc::file
