/*
 * Turns files, bytes or in-memory images into stored assets and image nodes on the page.
 * prepareImage decodes and shrinks one input without touching the page, and prepareImageInsertion
 * runs it for a batch on a pool thread. insertPreparedImages then stores the bytes, builds the
 * nodes and commits them as one change, taking the assets out again if a later step fails.
 * storedImageNode leaves the commit to its caller, and appendImageLayers places images that are
 * already in the store.
 */
#include "image_placement.h"

#include "canvas/stage/bitmap_cache.h"

#include "document/ids.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cctype>

namespace zuv::canvas::tools {

namespace draw = doc::draw;

namespace {

constexpr const char* kAddLayerHistoryName = "editor.layer.add";
// The largest source decoded whole before it is scaled (the decode limit of the stage).
constexpr double kMaxDecodedPixels = 64'000'000;

// Bytes win over the path. With neither, the result is an empty array rather than an error, and
// prepareImage turns that into a decode failure.
Result<QByteArray> readInput(const ImageInput& in) {
    if (!in.bytes.isEmpty() || in.path.empty()) return in.bytes;
    QFile f(QString::fromStdString(in.path));
    if (!f.open(QIODevice::ReadOnly)) return Error{draw::kImageDecodeFailed};
    // Tested before readAll so that an oversized file is not loaded into memory.
    if (f.size() > kMaxImageFileBytes) return Error{draw::kImageDecodeFailed};
    return f.readAll();
}

// An empty array means that encoding failed.
QByteArray pngOf(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return out;
}

} // namespace

// Judges by the name alone: "a.PNG" passes, "a.tar.gz" is tested as "gz" and fails, and a name
// without a dot fails.
bool isPlaceableImageName(const std::string& fileName) {
    auto dot = fileName.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = fileName.substr(dot + 1);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which non-ASCII bytes can be where char is signed.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* e : {"png", "jpg", "jpeg", "webp", "gif", "bmp", "avif", "ico"})
        if (ext == e) return true;
    return false;
}

// An in-memory image skips reading and decoding. Both routes then meet at the preview step, where
// the image is brought to the preview size and the bytes to store are chosen.
Result<PreparedImage> prepareImage(const ImageInput& input) {
    PreparedImage out;
    out.name = input.name.empty() ? "Image" : input.name;
    QImage image = input.image;
    QByteArray bytes;
    if (image.isNull()) {
        auto read = readInput(input);
        if (!read || read.value().isEmpty()) return Error{draw::kImageDecodeFailed};
        bytes = std::move(read).value();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QSize size = reader.size();
        if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
            return Error{draw::kImageDecodeFailed};
        // The source size is kept apart from the preview's because the placed box is computed from
        // it, however small the preview gets.
        out.sourceWidth = size.width();
        out.sourceHeight = size.height();
        out.mimeType = "image/" + reader.format().toStdString();
        draw::PreviewSize p = draw::previewSizeFor(size.width(), size.height());
        // The scaled size has to be set before read(). A format that cannot scale while decoding
        // falls to the pixel limit instead: 10000 x 8000 is 80 million and fails, 8000 x 8000 is
        // exactly 64 million and passes. The product is taken in double so it cannot overflow int.
        if (p.reduced && reader.supportsOption(QImageIOHandler::ScaledSize)) {
            reader.setScaledSize(QSize(p.width, p.height)); // decoded small, never whole
        } else if (double(size.width()) * size.height() > kMaxDecodedPixels) {
            return Error{draw::kImageDecodeFailed}; // too large to decode at all
        }
        // In megabytes at 4 bytes a pixel: 256,000,000 / 1,048,576 truncates to 244, plus 1 gives
        // 245. The setting is static in QImageReader, so it holds for the whole process.
        reader.setAllocationLimit(int(kMaxDecodedPixels * 4 / (1 << 20)) + 1);
        image = reader.read();
        if (image.isNull()) return Error{draw::kImageDecodeFailed};
    } else {
        out.sourceWidth = image.width();
        out.sourceHeight = image.height();
        out.mimeType = "image/png";
    }
    draw::PreviewSize p = draw::previewSizeFor(out.sourceWidth, out.sourceHeight);
    out.reducedPreview = p.reduced;
    // Catches in-memory images and formats that could not be scaled while decoding; an image
    // already read at the preview size is not resampled.
    if (image.width() > p.width || image.height() > p.height)
        image = image.scaled(p.width, p.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return Error{draw::kImageCanvasUnavailable};
    out.preview = image;
    // A reduced or in-memory image is stored as a PNG of the preview, replacing the type read from
    // the file. Otherwise the input's own bytes are stored unchanged.
    if (out.reducedPreview || bytes.isEmpty()) {
        out.stored = pngOf(image);
        out.mimeType = "image/png";
        if (out.stored.isEmpty()) return Error{draw::kImageCanvasUnavailable};
    } else {
        out.stored = std::move(bytes);
    }
    return out;
}

// done receives one result per input, in input order, through the event loop of the thread context
// lives in. It is not called once context is gone.
void prepareImageInsertion(std::vector<ImageInput> inputs, QObject* context,
                           std::function<void(std::vector<Result<PreparedImage>>)> done) {
    QPointer<QObject> alive(context);
    QThreadPool::globalInstance()->start([inputs = std::move(inputs), alive, done]() mutable {
        // Shared, so copying the queued lambda copies a pointer and not the decoded images.
        auto results = std::make_shared<std::vector<Result<PreparedImage>>>();
        for (const ImageInput& in : inputs)
            results->push_back(prepareImage(in));
        if (!alive) return;
        QMetaObject::invokeMethod(
            alive.data(),
            [alive, done, results] {
                if (alive && done) done(std::move(*results));
            },
            Qt::QueuedConnection);
    });
}

// All or nothing: one failed input, a failed store or a refused commit adds no node. An empty
// batch succeeds with no ids and makes no history entry.
Result<std::vector<std::string>> insertPreparedImages(
    ToolHost& host, doc::file::ImageStore* store,
    const std::vector<Result<PreparedImage>>& prepared, std::optional<doc::Point> at) {
    doc::DocumentPtr page = host.document();
    if (!page || host.pageId().empty()) return Error{draw::kImageCanvasUnavailable};
    if (prepared.empty()) return std::vector<std::string>{};
    for (const auto& p : prepared)
        if (!p) return Error{p.error()}; // a failed batch inserts nothing
    if (!store) return Error{draw::kImagePersistenceUnavailable};

    std::vector<std::string> imageIds;
    // Sized up front because puts holds pointers to these elements; growing the vector later would
    // leave them dangling.
    std::vector<doc::file::Asset> assets(prepared.size());
    std::vector<doc::file::ImageStore::Put> puts;
    for (size_t i = 0; i < prepared.size(); ++i) {
        const PreparedImage& p = prepared[i].value();
        imageIds.push_back("img-" + doc::newId());
        assets[i].bytes = doc::file::ByteSlice(p.stored.toStdString());
        assets[i].mime = p.mimeType;
    }
    for (size_t i = 0; i < prepared.size(); ++i)
        puts.push_back({imageIds[i], &assets[i]});
    // Stored before the commit, so the committed page does not name an image the store has yet to
    // receive.
    auto stored = store->putAll(puts);
    if (!stored) return Error{draw::kImagePersistenceUnavailable};

    // Nodes are added to a copy; the shown page changes only through commitDocument.
    doc::PageDocument next = *page;
    std::vector<std::string> nodeIds;
    for (size_t i = 0; i < prepared.size(); ++i) {
        const PreparedImage& p = prepared[i].value();
        doc::Rect box = draw::placedImageBox(next.width(), next.height(), p.sourceWidth,
                                             p.sourceHeight, at);
        doc::NodePtr node = draw::placedImageNode(imageIds[i], p.name, box, p.reducedPreview);
        if (!node) {
            store->removeAll(imageIds);
            return Error{draw::kImageCanvasUnavailable};
        }
        nodeIds.push_back(node->id());
        next.nodes.push_back(std::move(node));
    }
    // The decoded pixels are at hand: the canvas need not read them back.
    if (BitmapCache* cache = host.bitmaps())
        for (size_t i = 0; i < prepared.size(); ++i)
            cache->put(imageIds[i], prepared[i].value().preview);
    if (!host.commitDocument(std::move(next), kAddLayerHistoryName, nodeIds)) {
        store->removeAll(imageIds); // nothing names them now
        return Error{draw::kImageCanvasUnavailable};
    }
    // These are node ids in the order of prepared, not the image ids used in the store.
    return nodeIds;
}

Result<doc::NodePtr> storedImageNode(doc::file::ImageStore* store, const doc::PageDocument& page,
                                     const QImage& image, std::optional<doc::Point> centre) {
    if (!store) return Error{draw::kImagePersistenceUnavailable};
    // A null image leaves this input with neither bytes nor path, so prepareImage answers with a
    // decode failure.
    Result<PreparedImage> p = prepareImage({"Image", "", {}, image});
    if (!p) return Error{p.error()};
    doc::file::Asset asset;
    asset.bytes = doc::file::ByteSlice(p.value().stored.toStdString());
    asset.mime = p.value().mimeType;
    std::string id = "img-" + doc::newId();
    if (!store->put(id, asset)) return Error{draw::kImagePersistenceUnavailable};
    doc::Rect box = draw::placedImageBox(page.width(), page.height(), p.value().sourceWidth,
                                         p.value().sourceHeight, centre);
    doc::NodePtr node = draw::placedImageNode(id, "Image", box, p.value().reducedPreview);
    if (!node) return Error{draw::kImageCanvasUnavailable};
    return node;
}

Result<draw::AppendedImageLayers> appendImageLayers(
    ToolHost& host, const doc::file::ImageStore* store,
    const std::vector<draw::ImageLayerSource>& sources) {
    doc::DocumentPtr page = host.document();
    if (!page || host.pageId().empty()) return Error{draw::kImageCanvasUnavailable};
    // Tells three cases apart: not stored, stored but unreadable, and readable with its size.
    // Without a store each source counts as not stored.
    auto probe = [store](const std::string& id) {
        draw::ImageLayerProbe p;
        if (!store) return p;
        std::optional<doc::file::Asset> a = store->readAsset(id);
        if (!a) return p;
        p.stored = true;
        QByteArray bytes(a->bytes.data(), qsizetype(a->bytes.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QSize size = reader.size();
        // The header's size is enough to place it; the bitmap cache decodes it for showing.
        if (size.isValid() && size.width() > 0 && size.height() > 0 && reader.canRead()) {
            p.decoded = true;
            p.width = size.width();
            p.height = size.height();
        }
        return p;
    };
    draw::AppendedImageLayers r = draw::appendImageLayers(*page, sources, probe);
    // When nothing was added the commit is skipped, which avoids an empty history entry, and the
    // caller still gets the result.
    if (!r.added.empty() && !host.commitDocument(r.doc, kAddLayerHistoryName, r.added))
        return Error{draw::kImageCanvasUnavailable};
    return r;
}

} // namespace zuv::canvas::tools
