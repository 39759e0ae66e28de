/*
 * Builds small assets, nodes, page documents and one complete design file for the file-format
 * tests to share. The larger builders are put together from the smaller ones, and each call
 * returns a fresh value that a test may change freely.
 */
#pragma once
// Small project files for the file-format tests.

#include "document/file/asset.h"
#include "document/file/project_file.h"

#include <string>

namespace zuv::doc::file::testing {

// The eight-byte PNG signature followed by arbitrary text. It cannot be decoded as a picture, but
// it is enough for type checks that look at leading bytes, and the tail tells assets apart.
inline std::string pngBytes(const std::string& tail = "pixels") {
    return std::string("\x89PNG\r\n\x1a\n", 8) + tail;
}

inline std::string jpegBytes(const std::string& tail = "jpeg") {
    return std::string("\xFF\xD8\xFF\xE0", 4) + tail;
}

// The bytes are moved into the slice, so temporaries such as the result of pngBytes() can be
// passed.
inline Asset bytesAsset(std::string mime, std::string bytes) {
    return Asset{std::move(mime), ByteSlice(std::move(bytes)), {}};
}

inline Json imageNode(const std::string& id, const std::string& imageId) {
    return {{"id", id},     {"kind", "image"},   {"x", 0}, {"y", 0}, {"width", 10},
            {"height", 10}, {"imageId", imageId}};
}

inline Json pageDoc(Json nodes) {
    return {{"version", 2}, {"width", 400}, {"height", 300}, {"nodes", std::move(nodes)}};
}

// A version-2 design file with two pages, two images and a preview.
inline ProjectFile sampleFile() {
    ProjectFile file;
    Json page1 = pageDoc(Json::array({imageNode("n1", "img-a")}));
    Json page2 = pageDoc(Json::array({imageNode("n2", "img-b")}));
    // A copy, so adding pages below leaves page1 unchanged and its sceneDoc does not contain the
    // page list.
    Json document = page1;
    document["pages"] = Json::array({{{"id", "page-1"},
                                      {"label", "Home"},
                                      {"canvasType", "design"},
                                      {"sceneDoc", page1},
                                      {"layout", nullptr}},
                                     {{"id", "page-2"},
                                      {"label", "About"},
                                      {"canvasType", "design"},
                                      {"sceneDoc", page2},
                                      {"layout", nullptr}}});
    document["editingNodeId"] = "page-2";
    file.record = {
        {"format", "zuv-editor"}, {"version", 2}, {"kind", "design"}, {"document", document}};
    // Insertion order matters: the container layout test expects img-a, img-b and then the preview
    // in the asset area.
    file.assets.insert("img-a", bytesAsset("image/png", pngBytes("first image")));
    file.assets.insert("img-b", bytesAsset("image/jpeg", jpegBytes("second image")));
    file.preview = bytesAsset("image/png", pngBytes("preview"));
    return file;
}

} // namespace zuv::doc::file::testing
