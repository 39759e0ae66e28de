#pragma once
// The system clipboard for layers: copy, cut and paste between the page editor and other
// programs. A copy writes, in one QMimeData, our own format (kLayersMimeType: the copied
// nodes, pasted back whole by this or another instance), the selection's SVG text as
// "text/plain", "text/html" and "image/svg+xml" (when an SVG writer is given), and a PNG
// picture of the selection drawn by the scene painter as "image/png". A paste takes the
// layer clipboard while the system clipboard still carries what it wrote, else our own
// format from elsewhere, else an image (made an image layer), else SVG text (handed to the
// SVG importer when one is given).
//
// Pasted bytes are outside input: size limits before decoding, the layer format's checks
// (document/edit/layer_clipboard.h), image size limits (stage/image_limits.h); nothing read
// from the clipboard makes the program open a local file.

#include "canvas/render/render_options.h"
#include "document/edit/layer_clipboard.h"
#include "document/history/page_editor.h"

#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QClipboard;
class QMimeData;

namespace zuv::canvas {

// The selection (ids with their dependants) as SVG text, or nothing when it cannot be
// written. Supplied by the SVG writer; without one no SVG is put on the clipboard.
using SvgWriter =
    std::function<std::optional<std::string>(const doc::PageDocument&, const std::vector<std::string>&)>;
// SVG markup to nodes in page coordinates (the SVG reader); nothing when unreadable.
using SvgImporter = std::function<std::optional<std::vector<doc::NodePtr>>(const std::string&)>;

inline constexpr int kMaxClipboardPngSide = 4096;
inline constexpr qsizetype kMaxPastedImageBytes = 64 << 20;
inline constexpr qsizetype kMaxPastedTextBytes = 16 << 20;

// Paste errors.
inline constexpr const char* kPasteNothing = "clipboard-nothing-to-paste";
inline constexpr const char* kPasteSvgUnsupported = "clipboard-svg-unsupported";

struct ClipboardOptions {
    SvgWriter svg;
    SvgImporter svgImport;
    const ImageSource* images = nullptr; // pixels for the PNG picture
    double pixelRatio = 1;               // PNG pixels per document pixel (capped to the side limit)
    // The project's data URL of an image id, so that a copy carries the images its nodes name.
    std::function<std::optional<std::string>(const std::string& imageId)> imageDataUrl;
    // Receives the images (id -> data URL) of layers pasted from elsewhere, for the project's
    // image table, before the nodes that name them are added.
    std::function<void(const std::map<std::string, std::string>&)> storeImages;
    // The node a pasted picture becomes (stored in the image store under the preview limits,
    // tools/image_placement.h); null: the picture travels in the node as a data URL.
    std::function<std::optional<doc::NodePtr>(const doc::PageDocument&, const QImage&,
                                              std::optional<doc::Point>)>
        pastedImageNode;
};

// The nodes `ids` (as copied: with their dependants) drawn alone on a transparent picture of
// their transformed bounds; a null image when there is nothing to draw.
QImage renderLayersPicture(const doc::PageDocument& doc, const std::vector<std::string>& ids,
                           const ImageSource* images, double pixelRatio);

// The system clipboard's content for `clip` (taken from `doc`); sets clip.svgText.
std::unique_ptr<QMimeData> layerMimeData(const doc::PageDocument& doc, doc::edit::LayerClipboard& clip,
                                         const ClipboardOptions& options);
// Writes it; when the clipboard does not take it, the SVG text alone as plain text. Sets
// clip.systemWriteSucceeded. False when nothing could be written.
bool writeLayerClipboard(QClipboard& clipboard, const doc::PageDocument& doc,
                         doc::edit::LayerClipboard& clip, const ClipboardOptions& options);

enum class PasteSource { Nothing, HeldLayers, ForeignLayers, Image, Svg };
struct PasteContent {
    PasteSource source = PasteSource::Nothing;
    doc::edit::LayerClipboard layers; // HeldLayers, ForeignLayers
    QImage image;                     // Image
    std::string svgText;              // Svg
    std::string error;                // why foreign content was refused
};

// What a paste of `mime` (may be null) gives, with `held` the page editor's layer clipboard.
PasteContent readPasteContent(const QMimeData* mime, const doc::edit::LayerClipboard& held);

// The editor's copy, cut and paste; one history entry each for cut ("editor.layer.delete")
// and paste ("editor.clipboard.change"; an image or SVG paste "editor.layer.add").
class LayerClipboardController {
  public:
    explicit LayerClipboardController(ClipboardOptions options = {}) : options_(std::move(options)) {}

    // False when nothing is selected.
    bool copySelected(doc::history::PageEditor& editor, QClipboard& clipboard);
    Result<bool> cutSelected(doc::history::PageEditor& editor, QClipboard& clipboard);
    // `mime`: the paste event's data, else the clipboard's. `viewCentre` in document space.
    Result<bool> paste(doc::history::PageEditor& editor, const QMimeData* mime,
                       std::optional<doc::Point> viewCentre);

    const doc::edit::LayerClipboard& held() const { return held_; }
    ClipboardOptions& options() { return options_; }

  private:
    ClipboardOptions options_;
    doc::edit::LayerClipboard held_;
};

} // namespace zuv::canvas
