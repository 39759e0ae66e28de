/*
 * Carries layers between the page editor and the system clipboard. A copy fills the held
 * LayerClipboard, writes it out in several formats and reads the clipboard back to learn whether
 * the write took. A paste uses that outcome, and a comparison of the bytes now present with the
 * held copy, to choose between the held layers and foreign content. The SVG text and write flag
 * set during a copy are therefore state that the next paste depends on.
 */
#include "system_clipboard.h"

#include "canvas/render/scene_painter.h"
#include "canvas/stage/image_limits.h"
#include "document/builders.h"
#include "document/edit/edit_errors.h"
#include "document/edit/editor_edits.h"
#include "document/edit/structure_index.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QClipboard>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace zuv::canvas {

namespace {

using doc::edit::LayerClipboard;

constexpr const char* kHtmlPrefix = "<meta charset=\"utf-8\">";
// Image types taken from other programs, in order of preference.
constexpr const char* kImageTypes[] = {"image/png", "image/jpeg", "image/webp", "image/gif",
                                       "image/bmp"};

// A failed encoding gives an empty array; callers test for that and then leave the picture out or
// make no node.
QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}

// Text of nothing but whitespace gives an empty string; without the npos check substr would throw.
std::string trimmedText(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Whether the clipboard still holds what our last copy wrote.
bool carriesOurWrite(const QMimeData& mime, const LayerClipboard& held) {
    // When our format is present it decides alone, by comparison with a fresh encoding of `held`.
    // That encoding must come out the same after svgText and systemWriteSucceeded are set, or our
    // own write would look foreign. The size test comes first so that oversized bytes are not
    // copied into a string.
    if (mime.hasFormat(doc::edit::kLayersMimeType)) {
        QByteArray bytes = mime.data(doc::edit::kLayersMimeType);
        return bytes.size() <= qsizetype(doc::edit::kMaxClipboardBytes) &&
               bytes.toStdString() == doc::edit::encodeLayerClipboard(held);
    }
    // Without our format only the SVG text can identify the write. The HTML is searched rather
    // than compared, because there the SVG follows a meta tag.
    if (!held.svgText) return false;
    const std::string text = trimmedText(mime.text().toStdString());
    if (text == *held.svgText) return true;
    return mime.hasHtml() && mime.html().toStdString().find(*held.svgText) != std::string::npos;
}

// Stops at the first offered type that decodes. Breaking a size limit ends the search, while a
// failed decode moves on to the next type. `error` may still hold that earlier failure when an
// image is returned, so success shows in the result and not in `error`.
std::optional<QImage> pastedImage(const QMimeData& mime, std::string& error) {
    for (const char* type : kImageTypes) {
        if (!mime.hasFormat(type)) continue;
        QByteArray bytes = mime.data(type);
        if (bytes.size() > kMaxPastedImageBytes) {
            error = kImageTooLarge;
            return std::nullopt;
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The declared size is checked before the pixels are decoded, so a small file that claims
        // huge dimensions is refused before memory is spent on it. Not every format can tell its
        // size up front, hence the second check on the decoded image.
        QSize declared = reader.size();
        if (declared.isValid())
            if (auto problem = checkImageSize(declared.width(), declared.height())) {
                error = problem->code;
                return std::nullopt;
            }
        QImage image = reader.read();
        if (image.isNull()) {
            error = kImageUndecodable;
            continue; // another offered type may decode
        }
        if (auto problem = checkImageSize(image.width(), image.height())) {
            error = problem->code;
            return std::nullopt;
        }
        return image;
    }
    return std::nullopt;
}

// Looks at the first 4096 bytes only: after an XML declaration the svg tag must begin within them,
// so a longer preamble makes the text not count as SVG.
bool looksLikeSvg(const std::string& text) {
    std::string head = trimmedText(text.substr(0, 4096));
    return head.rfind("<svg", 0) == 0 || (head.rfind("<?xml", 0) == 0 && head.find("<svg") != std::string::npos);
}

// An image node for pasted pixels: fitted within 80 % of the page, centred on the view.
doc::NodePtr imageLayer(const doc::PageDocument& doc, const QImage& image,
                        std::optional<doc::Point> centre) {
    QByteArray png = pngBytes(image);
    if (png.isEmpty()) return nullptr;
    double w = image.width(), h = image.height();
    double pw = doc.width() > 0 ? doc.width() : 800, ph = doc.height() > 0 ? doc.height() : 600;
    // On an 800 x 600 page a 1600 x 600 picture gets k = min(1, 640 / 1600, 480 / 600) = 0.4, so
    // the node is 640 x 240, with its corner at (80, 180) when centred on the page. The 1.0 keeps
    // small pictures from being enlarged.
    double k = std::min({1.0, 0.8 * pw / w, 0.8 * ph / h});
    w *= k;
    h *= k;
    doc::Point c = centre.value_or(doc::Point{pw / 2, ph / 2});
    std::string src = "data:image/png;base64," + png.toBase64().toStdString();
    return doc::createImageNode(
        {{"x", c.x - w / 2}, {"y", c.y - h / 2}, {"width", w}, {"height", h}, {"src", src}, {"name", "Image"}});
}

} // namespace

QImage renderLayersPicture(const doc::PageDocument& doc, const std::vector<std::string>& ids,
                           const ImageSource* images, double pixelRatio) {
    doc::edit::StructureIndex index(doc.nodes);
    std::vector<int> nodes = index.dependants(doc::edit::positionsOf(index, ids));
    std::unordered_set<std::string> paint;
    doc::Bounds bounds;
    for (int i : nodes) {
        const doc::Node& n = index.node(i);
        paint.insert(n.id());
        // Its id is already in `paint`, so the group still takes part in the drawing; only its box
        // is left out of the bounds.
        if (n.isGroup() && !n.isFrame()) continue; // a plain group has no outline of its own
        doc::Rect r = doc::transformedBounds(n);
        bounds.add({r.x, r.y});
        bounds.add({r.x + r.width, r.y + r.height});
    }
    if (bounds.empty()) return {};
    doc::Rect box = bounds.rect();
    if (!std::isfinite(box.width) || !std::isfinite(box.height) || box.width <= 0 || box.height <= 0)
        return {};
    double scale = std::isfinite(pixelRatio) && pixelRatio > 0 ? pixelRatio : 1;
    // A box 8192 wide at ratio 2 gets min(2, 4096 / 8192) = 0.5, which brings the longer side to
    // 4096 and keeps the proportions.
    scale = std::min(scale, kMaxClipboardPngSide / std::max(box.width, box.height));
    RenderOptions o;
    o.doc = &doc;
    // Puts the box's top left corner at the picture's origin. The offset is in scaled pixels:
    // box.x = 100 at scale 0.5 gives -50.
    o.viewport = {-box.x * scale, -box.y * scale, scale};
    o.stageWidth = std::max(1, int(std::ceil(box.width * scale)));
    o.stageHeight = std::max(1, int(std::ceil(box.height * scale)));
    o.pageBackground = false;
    o.paintNodeIds = std::move(paint);
    o.images = images;
    QImage target(deviceSize(o), QImage::Format_ARGB32_Premultiplied);
    // QImage is null when its pixels cannot be allocated; painting needs a real target.
    if (target.isNull()) return {};
    paintScene(target, o);
    return target;
}

std::unique_ptr<QMimeData> layerMimeData(const doc::PageDocument& doc, LayerClipboard& clip,
                                         const ClipboardOptions& options) {
    auto mime = std::make_unique<QMimeData>();
    mime->setData(doc::edit::kLayersMimeType, QByteArray::fromStdString(doc::edit::encodeLayerClipboard(clip)));
    // Cleared first, so that a copy without SVG cannot keep text from an earlier write, which
    // carriesOurWrite would then look for.
    clip.svgText.reset();
    if (options.svg)
        if (std::optional<std::string> svg = options.svg(doc, clip.setIds)) {
            // The trimmed text is both written and remembered, because carriesOurWrite trims what
            // it reads back before comparing.
            std::string text = trimmedText(*svg);
            if (!text.empty()) {
                clip.svgText = text;
                QString qtext = QString::fromStdString(text);
                mime->setText(qtext);
                mime->setHtml(QString::fromUtf8(kHtmlPrefix) + qtext);
                mime->setData("image/svg+xml", qtext.toUtf8());
            }
        }
    // A selection that cannot be drawn or encoded loses only its PNG; the formats set above still
    // go out.
    QImage picture = renderLayersPicture(doc, clip.setIds, options.images, options.pixelRatio);
    if (!picture.isNull())
        if (QByteArray png = pngBytes(picture); !png.isEmpty()) mime->setData("image/png", png);
    return mime;
}

bool writeLayerClipboard(QClipboard& clipboard, const doc::PageDocument& doc, LayerClipboard& clip,
                         const ClipboardOptions& options) {
    std::unique_ptr<QMimeData> mime = layerMimeData(doc, clip, options);
    // Taken before release() gives the data away. setMimeData reports no failure, so reading the
    // same format back and comparing is how a refused write is noticed.
    QByteArray written = mime->data(doc::edit::kLayersMimeType);
    clipboard.setMimeData(mime.release()); // the clipboard owns it now
    const QMimeData* now = clipboard.mimeData();
    clip.systemWriteSucceeded = now && now->data(doc::edit::kLayersMimeType) == written;
    if (clip.systemWriteSucceeded) return true;
    // systemWriteSucceeded stays false here although the function returns true, so
    // readPasteContent goes on preferring the held layers over this plain text.
    if (clip.svgText) {
        clipboard.setText(QString::fromStdString(*clip.svgText));
        return true;
    }
    return false;
}

PasteContent readPasteContent(const QMimeData* mime, const LayerClipboard& held) {
    PasteContent out;
    // Our own write still there, or the system clipboard refused it: the held copy wins.
    // Without an event, as from the menu, the held copy is pasted too.
    if (!held.empty() && (!mime || !held.systemWriteSucceeded || carriesOurWrite(*mime, held))) {
        out.source = PasteSource::HeldLayers;
        out.layers = held;
        return out;
    }
    if (!mime) return out;
    if (mime->hasFormat(doc::edit::kLayersMimeType)) {
        QByteArray bytes = mime->data(doc::edit::kLayersMimeType);
        auto decoded = doc::edit::decodeLayerClipboard(std::string_view(bytes.constData(), size_t(bytes.size())));
        if (decoded) {
            out.source = PasteSource::ForeignLayers;
            out.layers = std::move(decoded).value();
            return out;
        }
        // Undecodable layers do not end the search: the reason is kept and the image and SVG
        // formats are still tried. A usable source can thus come with an error set, which paste()
        // reports only when the source is Nothing.
        out.error = decoded.error();
    }
    if (std::optional<QImage> image = pastedImage(*mime, out.error)) {
        out.source = PasteSource::Image;
        out.image = std::move(*image);
        return out;
    }
    QByteArray svg = mime->hasFormat("image/svg+xml") ? mime->data("image/svg+xml") : mime->text().toUtf8();
    if (svg.size() > kMaxPastedTextBytes) {
        // An earlier error is kept, since it concerns a format that was tried first.
        if (out.error.empty()) out.error = doc::edit::kClipboardTooLarge;
        return out;
    }
    if (std::string text = svg.toStdString(); looksLikeSvg(text)) {
        out.source = PasteSource::Svg;
        out.svgText = std::move(text);
    }
    return out;
}

bool LayerClipboardController::copySelected(doc::history::PageEditor& editor, QClipboard& clipboard) {
    const auto& s = editor.selection();
    LayerClipboard clip = doc::edit::copyLayers(*editor.doc(), {s.ids, s.groupId});
    if (clip.empty()) return false;
    // Nodes name their image and mask by id, so the pixels travel beside them in a map that holds
    // an image used by several nodes once. An id the callback cannot resolve is skipped and the
    // copy goes on.
    if (options_.imageDataUrl)
        for (const doc::NodePtr& n : clip.nodes)
            for (const char* key : {"imageId", "maskId"})
                if (const std::string* id = doc::stringField(n->json(), key))
                    if (auto url = options_.imageDataUrl(*id)) clip.images[*id] = *url;
    // Stored before the write, so that the SVG text and write flag land in the member that later
    // pastes read. The write's result is not needed: even if the system clipboard refuses, the
    // held copy can be pasted.
    held_ = std::move(clip);
    writeLayerClipboard(clipboard, *editor.doc(), held_, options_);
    return true;
}

Result<bool> LayerClipboardController::cutSelected(doc::history::PageEditor& editor,
                                                   QClipboard& clipboard) {
    // The copy must come first: it fills held_.setIds, the ids removed next, and when it fails
    // nothing is deleted.
    if (!copySelected(editor, clipboard)) return Error{doc::edit::kNoSelection};
    return doc::edit::removeIds(editor, held_.setIds);
}

Result<bool> LayerClipboardController::paste(doc::history::PageEditor& editor, const QMimeData* mime,
                                             std::optional<doc::Point> viewCentre) {
    // Nothing of ours held: what another program put on the system clipboard.
    if (!mime && held_.empty() && QGuiApplication::clipboard())
        mime = QGuiApplication::clipboard()->mimeData();
    PasteContent content = readPasteContent(mime, held_);
    switch (content.source) {
    case PasteSource::ForeignLayers:
        // Only foreign layers hand over their images here; after that both kinds share the same
        // edit.
        if (options_.storeImages && !content.layers.images.empty())
            options_.storeImages(content.layers.images);
        [[fallthrough]];
    case PasteSource::HeldLayers:
        return doc::edit::runEdit(editor, doc::edit::kClipboardAction,
                                  [&](const doc::PageDocument& d, const doc::edit::EditSelection& s) {
                                      return doc::edit::pasteLayers(d, s, content.layers, viewCentre);
                                  });
    case PasteSource::Image: {
        doc::NodePtr node;
        if (options_.pastedImageNode) {
            // When the callback is set but gives nothing, there is no fallback to embedding the
            // picture: the node stays null and the paste fails.
            if (auto stored = options_.pastedImageNode(*editor.doc(), content.image, viewCentre))
                node = *stored;
        } else {
            node = imageLayer(*editor.doc(), content.image, viewCentre);
        }
        if (!node) return Error{kImageUndecodable};
        return doc::edit::insertNode(editor, node);
    }
    case PasteSource::Svg: {
        if (!options_.svgImport) return Error{kPasteSvgUnsupported};
        std::optional<std::vector<doc::NodePtr>> nodes = options_.svgImport(content.svgText);
        if (!nodes || nodes->empty()) return Error{kPasteSvgUnsupported};
        // Wrapped as a layer clipboard so that imported nodes go through the same pasteLayers step
        // as copied ones.
        LayerClipboard imported;
        imported.nodes = std::move(*nodes);
        for (const doc::NodePtr& n : imported.nodes)
            imported.setIds.push_back(n->id());
        return doc::edit::runEdit(editor, doc::edit::kAddAction,
                                  [&](const doc::PageDocument& d, const doc::edit::EditSelection& s) {
                                      return doc::edit::pasteLayers(d, s, imported, viewCentre);
                                  });
    }
    case PasteSource::Nothing:
        break;
    }
    // Reports why content was refused when a reason was recorded, else that there was nothing to
    // paste.
    return Error{content.error.empty() ? std::string(kPasteNothing) : content.error};
}

} // namespace zuv::canvas
