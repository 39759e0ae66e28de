/*
 * Assembles the record that a save writes. composeDesignDocument serialises the pages of a project
 * into one document, buildZuvFile wraps a document with format, version and collected assets, and
 * buildProjectFile runs the two in that order. Assets that cannot be found are reported in the
 * result rather than failing the build; requireAllAssets turns such a report into an error for
 * callers that want one.
 */
#include "build.h"

#include "document/serialise.h"

namespace zuv::doc::file {

BuiltFile buildZuvFile(BuildRequest request) {
    const bool kindKnown = !request.kind.empty();
    // An explicit positive version wins; otherwise the version depends on whether a kind was
    // given.
    const int version = request.version > 0
                            ? request.version
                            : (kindKnown ? kProjectFileVersion : kLegacyProjectFileVersion);
    // The "design" fallback only steers asset collection; the record gets a "kind" key only when
    // the request named one.
    const std::string kind = kindKnown ? request.kind : std::string("design");
    // Has to run before the document is moved into the record below.
    auto collected = collectDocumentAssets(request.document, kind, request.table, request.store);

    BuiltFile built;
    Json& record = built.file.record;
    record["format"] = kFormatTag;
    record["version"] = version;
    if (kindKnown) record["kind"] = kind;
    record["document"] = std::move(request.document);
    built.file.assets = std::move(collected.assets);
    built.file.preview = std::move(request.preview);
    built.droppedAssets = std::move(collected.missing);
    return built;
}

Result<ProjectFile> requireAllAssets(BuiltFile built) {
    if (built.droppedAssets.empty()) return std::move(built.file);
    std::string message = kAssetsUnavailable;
    for (std::size_t i = 0; i < built.droppedAssets.size(); ++i) {
        if (i) message += ',';
        message += built.droppedAssets[i];
    }
    // With ids a and b dropped, the message is "assets-unavailable:a,b".
    return Error{std::move(message)};
}

Result<Json> composeDesignDocument(const Project& project) {
    Json pages = Json::array();
    const Json* primary = nullptr;
    for (const PageRecord& page : project.pages) {
        auto stored = serialiseDocument(page.document);
        // One page that fails to serialise ends the whole composition, so no partial document is
        // returned.
        if (!stored) return Error{stored.error()};
        Json entry = Json::object();
        entry["id"] = page.id;
        entry["label"] = page.label.empty() ? std::string("Page") : page.label;
        entry["canvasType"] = page.canvasType.empty() ? std::string("design") : page.canvasType;
        entry["sceneDoc"] = std::move(stored).value();
        auto layout = project.editorArtboardLayouts.find(page.id);
        if (layout == project.editorArtboardLayouts.end()) {
            entry["layout"] = nullptr;
        } else {
            const ArtboardLayout& l = layout->second;
            entry["layout"] = {{"x", l.x}, {"y", l.y}, {"width", l.width}, {"height", l.height}};
        }
        pages.push_back(std::move(entry));
    }
    // The primary page is looked up only after all pages are added, because push_back can
    // reallocate the array and leave an earlier pointer dangling.
    for (const Json& entry : pages)
        if (entry["id"] == project.editingNodeId) primary = &entry["sceneDoc"];
    if (!primary && !pages.empty()) primary = &pages.front()["sceneDoc"];

    // The primary page is copied, not moved: its content appears both at the top level and in its
    // `pages` entry. The copy must also come before `pages` is moved, since `primary` points into
    // it.
    Json document =
        primary ? *primary
                : Json{{"version", 1}, {"width", 1200}, {"height", 800}, {"nodes", Json::array()}};
    document["pages"] = std::move(pages);
    document["canvasBackgroundColor"] = project.canvasBackgroundColor;
    // Starting from an object makes a project without layouts store {} rather than null. Every
    // layout is written, even one whose id matches no page.
    Json layouts = Json::object();
    for (const auto& [id, l] : project.editorArtboardLayouts)
        layouts[id] = {{"x", l.x}, {"y", l.y}, {"width", l.width}, {"height", l.height}};
    document["editorArtboardLayouts"] = std::move(layouts);
    document["editorCamera"] = {{"panX", project.editorCamera.panX},
                                {"panY", project.editorCamera.panY},
                                {"zoom", project.editorCamera.zoom}};
    document["editingNodeId"] = project.editingNodeId;
    return document;
}

Result<BuiltFile> buildProjectFile(const Project& project, const AssetSource* table,
                                   const AssetSource* store, std::optional<Asset> preview) {
    auto document = composeDesignDocument(project);
    // Only composition errors are returned here; dropped assets travel in BuiltFile, and the
    // caller has to look at them.
    if (!document) return Error{document.error()};
    BuildRequest request;
    request.document = std::move(document).value();
    request.kind = "design";
    request.version = kProjectFileVersion;
    request.preview = std::move(preview);
    request.table = table;
    request.store = store;
    return buildZuvFile(std::move(request));
}

} // namespace zuv::doc::file
