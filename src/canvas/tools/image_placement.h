#pragma once
// Placed images on the page canvas: files (the toolbar's file dialog, a drop) and pasted
// pixels are decoded on a worker, stored in the image store under new ids and added as
// image nodes fitted into 80 % of the page, centred on the page or the drop point, all in
// one "editor.layer.add" entry with every new node selected. An image above the preview
// limits (32 000 000 pixels, 8192 a side) is stored downscaled and marked `reducedPreview`;
// one too large to decode at all fails. A batch with a failure inserts nothing: document
// and selection stay as they were.
//
// Errors: "imageDecodeFailed" (not an image, unreadable, too large to decode),
// "imagePersistenceUnavailable" (no image store, or the bytes could not be written),
// "imageCanvasUnavailable" (no page shown, or no pixels could be made for the preview).

#include "canvas_tool.h"

#include "document/draw/image_insert.h"
#include "document/file/image_store.h"

#include <QByteArray>
#include <QImage>
#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas::tools {

// Encoded bytes above this are refused before they are read (a decode never gets them).
inline constexpr qint64 kMaxImageFileBytes = 256ll << 20;

struct ImageInput {
    std::string name;     // shown as the layer's name (a file's base name)
    std::string path;     // a file to read on the worker, or
    QByteArray bytes;     // the encoded bytes, or
    QImage image;         // decoded pixels (a paste)
};

// An image ready to insert: its stored bytes and pixels, and its size as the source had it.
struct PreparedImage {
    std::string name;
    int sourceWidth = 0, sourceHeight = 0;
    QImage preview;      // premultiplied ARGB32, within the preview limits
    QByteArray stored;   // what goes to the image store (the source's bytes unless reduced)
    std::string mimeType;
    bool reducedPreview = false;
};

// Decodes and, when it must, downscales one input. Safe on any thread. Errors:
// "imageDecodeFailed", "imageCanvasUnavailable".
Result<PreparedImage> prepareImage(const ImageInput& input);

// Runs prepareImage for every input on a worker and hands the results to `done` on the
// thread of `context`; nothing is delivered once `context` is gone.
void prepareImageInsertion(std::vector<ImageInput> inputs, QObject* context,
                           std::function<void(std::vector<Result<PreparedImage>>)> done);

// Stores the prepared images under new ids and adds their nodes in one entry, centred on
// `at` (page units) or the page. The ids of the new nodes.
Result<std::vector<std::string>> insertPreparedImages(
    ToolHost& host, doc::file::ImageStore* store, const std::vector<Result<PreparedImage>>& prepared,
    std::optional<doc::Point> at = std::nullopt);

// Appends image layers for stored image ids the page does not show yet (one entry for all).
Result<doc::draw::AppendedImageLayers> appendImageLayers(
    ToolHost& host, const doc::file::ImageStore* store,
    const std::vector<doc::draw::ImageLayerSource>& sources);

// A pasted picture as a node over the image store: prepared (preview limits), stored under a
// new id and placed as insertPreparedImages places it. Not inserted; the caller's paste
// makes the one entry.
Result<doc::NodePtr> storedImageNode(doc::file::ImageStore* store, const doc::PageDocument& page,
                                     const QImage& image, std::optional<doc::Point> centre);

// Whether a file name is one of the image types placed as pixels.
bool isPlaceableImageName(const std::string& fileName);

} // namespace zuv::canvas::tools
