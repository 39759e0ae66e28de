/*
 * Places a new text node or opens the one under the pointer, and picks a text colour that can be
 * read on its background. A press previews an empty node, a sideways drag gives it a fixed width,
 * and the release hands over to the in-place editor. `placing_` marks the time between press and
 * release, and every preview in it is built from `base_`. After the release the host's drawing is
 * still open: the two callbacks given to the editor close it, not this tool.
 */
#include "text_tool.h"

#include "canvas/viewport/page_tree.h"
#include "document/builders.h"
#include "document/edit/structure_edits.h"
#include "document/paint/colour.h"
#include "document/store/project_store.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zuv::canvas::tools {

namespace {

// A drag shorter than this (in stage pixels, so 4 / zoom units) keeps the text auto-width.
constexpr double kFixedWidthDrag = 4;

// Undoes the sRGB transfer curve, which is a straight line near black and a power curve above it.
// Channel 10 (0.039) takes the line, 11 (0.043) the curve; values outside 0 to 255 are clamped
// first.
double linear(int channel) {
    const double c = std::clamp(channel, 0, 255) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A hex colour at full alpha on a node drawn at full opacity and full fill opacity.
std::optional<std::string> opaqueSolidFill(const doc::Node& n) {
    const doc::Json* fill = n.get("fill");
    if (!fill || !fill->is_string()) return std::nullopt;
    const std::string& text = fill->get_ref<const std::string&>();
    // Only hex text qualifies, even if the parser could read other forms.
    if (text.empty() || text.front() != '#') return std::nullopt;
    const auto c = doc::paint::parseColour(text);
    if (!c || c->a < 1) return std::nullopt;
    // A missing opacity counts as 1. Anything lower lets the layer behind show through, so the
    // fill can't stand for the backdrop.
    if (n.number("fillOpacity", 1) < 1 || n.number("opacity", 1) < 1) return std::nullopt;
    return text;
}

doc::DocumentPtr shared(doc::PageDocument d) {
    return std::make_shared<const doc::PageDocument>(std::move(d));
}

} // namespace

double relativeLuminance(int r, int g, int b) {
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

std::string contrastingTextColour(const std::optional<std::string>& backdrop) {
    const auto c = backdrop ? doc::paint::parseColour(*backdrop) : std::nullopt;
    if (!c) return "#ffffff";
    // The luminance at which black and white text contrast equally: (L + 0.05) / 0.05 = 1.05 / (L
    // + 0.05) gives L of about 0.179. "#777777" has about 0.184 and so gets black text, "#757575"
    // about 0.178 and gets white.
    const double threshold = std::sqrt(0.0525) - 0.05;
    return relativeLuminance(c->r, c->g, c->b) > threshold ? "#000000" : "#ffffff";
}

std::optional<std::string> textBackdrop(const doc::PageDocument& doc, int frameIndex) {
    // The sign is tested before the cast, as -1 would become a huge `size_t`. An index out of
    // range falls through to the page background.
    if (frameIndex >= 0 && size_t(frameIndex) < doc.nodes.size()) {
        const viewport::PageTree tree(doc);
        const doc::Node* frame = doc.nodes[size_t(frameIndex)].get();
        std::vector<const doc::Node*> chain{frame};
        for (const doc::Node* a : tree.ancestors(*frame))
            chain.push_back(a);
        for (const doc::Node* n : chain)
            if (auto fill = opaqueSolidFill(*n)) return fill;
    }
    const doc::Json* background = doc::field(doc.header, "backgroundColor");
    if (background && background->is_string() && doc::paint::parseColour(background->get<std::string>()))
        return background->get<std::string>();
    return std::nullopt;
}

doc::Point TextTool::snapped(ToolHost& host, const ToolEvent& e) const {
    const viewport::SnapOptions& snap = host.snapOptions();
    // A grid size of zero or less means no snapping here, whereas `toolPoint` falls back to 8.
    if (!snap.snapToGrid || (e.mods & (Qt::ControlModifier | Qt::MetaModifier)) || snap.gridSize <= 0)
        return e.doc;
    return {std::round(e.doc.x / snap.gridSize) * snap.gridSize,
            std::round(e.doc.y / snap.gridSize) * snap.gridSize};
}

bool TextTool::press(ToolHost& host, const ToolEvent& e) {
    if (e.button != Qt::LeftButton) return false;
    if (placing_) cancel(host);
    const doc::DocumentPtr doc = host.document();
    if (!doc) return true;
    // Tests the raw pointer position, since rounding to the grid could move a click off the text
    // it was aimed at.
    if (doc::NodePtr hit = host.hitTest(e.doc); hit && hit->kind() == doc::NodeKind::Text) {
        const std::string id = hit->id();
        host.setSelection(viewport::selectExactly(host.selection(), host.tree(), {id}));
        // The host may replace this tool here, so only locals and the host are used afterwards.
        host.setTool("select");
        host.beginTextEdit(id, std::nullopt);
        return true;
    }
    const doc::Point at = snapped(host, e);
    const ToolSettings& s = host.settings();
    // Looked up at the snapped point, the same one the node is inserted at, so the colour is
    // chosen for the frame found there.
    const int frame = doc::edit::frameUnderPoint(*doc, at);
    doc::NodePtr node = doc::createTextNode(
        {{"x", at.x}, {"y", at.y}, {"text", ""},
         {"fill", contrastingTextColour(textBackdrop(*doc, frame))},
         {"fontSize", s.textFontSize > 0 && std::isfinite(s.textFontSize) ? s.textFontSize : 32.0}});
    if (node)
        node = node->with({{"fontFamily", s.textFontFamily},
                           {"fontWeight", s.textFontWeight},
                           {"italic", s.textItalic},
                           {"underline", s.textUnderline},
                           {"align", s.textAlign},
                           {"lineHeight", s.textLineHeight},
                           {"letterSpacing", s.textLetterSpacing}});
    if (!node) return true;
    auto placed = doc::edit::insertNodeAt(*doc, node, at);
    // The insertion is worked out before the drawing opens, so its failure leaves nothing to roll
    // back.
    if (!placed.ok() || !host.beginDrawing("editor.drawing.change")) return true;
    base_ = shared(placed->doc);
    if (!host.previewDrawing(base_)) {
        host.cancelDrawing();
        base_.reset();
        return true;
    }
    // Set only once the preview is accepted; until then `move`, `release` and `cancel` see no
    // placement.
    placing_ = node->id();
    start_ = at;
    draft_.reset();
    // The new text is what the user works on now: the marks of an earlier selection would
    // sit on the canvas through the whole edit.
    viewport::SelectionState sel = host.selection();
    sel.ids = {node->id()};
    sel.group.reset();
    host.setSelection(sel);
    return true;
}

void TextTool::move(ToolHost& host, const ToolEvent& e) {
    if (!placing_ || !(e.buttons & Qt::LeftButton) || !base_) return;
    const doc::Point at = snapped(host, e);
    const double zoom = host.view().zoom > 0 ? host.view().zoom : 1;
    const double dx = at.x - start_.x;
    std::optional<doc::Rect> draft;
    // Only the horizontal distance counts. At zoom 2 the drag must cover 2 units, at zoom 0.5 it
    // must cover 8.
    if (std::fabs(dx) >= kFixedWidthDrag / zoom && std::isfinite(dx))
        draft = doc::Rect{std::min(start_.x, at.x), std::min(start_.y, at.y), std::fabs(dx),
                          std::fabs(at.y - start_.y)};
    // An unchanged box needs no new preview. This also covers small moves that stay below the
    // threshold.
    if (draft == draft_) return;
    draft_ = draft;
    const doc::Node* placed = base_->find(*placing_);
    if (!placed) return;
    // The height is not applied to the node; it only shapes the painted box. Dragging from x = 100
    // to 60.4 puts the text at 60.4 with a width of round(39.6) = 40. Below the threshold this is
    // null and `base_` is previewed as it was, which brings auto-width back.
    doc::NodePtr sized =
        draft ? placed->with({{"x", draft->x}, {"y", draft->y}, {"boxWidth", std::round(draft->width)},
                              {"width", std::round(draft->width)}})
              : nullptr;
    doc::PageDocument next = *base_;
    if (sized)
        for (doc::NodePtr& n : next.nodes)
            if (n->id() == *placing_) n = sized;
    host.previewDrawing(shared(std::move(next)));
    host.overlayChanged();
}

void TextTool::release(ToolHost& host, const ToolEvent&) {
    if (!placing_) return;
    const std::string id = *placing_;
    // Cleared before the editor starts, so a later `cancel` or tool change finds no placement and
    // leaves the open drawing to the callbacks.
    placing_.reset();
    base_.reset();
    draft_.reset();
    host.overlayChanged();
    ToolHost* h = &host;
    // The callbacks capture the host and the id, not this tool, so they still work if the tool is
    // replaced during the edit. The host must outlive the edit.
    TextEditPlacement placement{[h, id] { h->commitDrawing({id}); }, [h] { h->cancelDrawing(); }};
    // Without an editor nothing could fill the text: take the empty node away again.
    if (!host.beginTextEdit(id, std::move(placement))) host.cancelDrawing();
}

bool TextTool::cancel(ToolHost& host) {
    if (!placing_) return false;
    placing_.reset();
    base_.reset();
    draft_.reset();
    host.cancelDrawing();
    host.overlayChanged();
    return true;
}

void TextTool::paintOverlay(QPainter& p, const OverlayView& view) const {
    if (!draft_) return;
    p.save();
    p.resetTransform();
    p.scale(view.dpr, view.dpr);
    // At least one pixel high, so that a purely sideways drag still shows a box.
    const QRectF box(draft_->x * view.zoom + view.pan.x(), draft_->y * view.zoom + view.pan.y(),
                     draft_->width * view.zoom, std::max(1.0, draft_->height * view.zoom));
    QPen pen(QColor(0x0d, 0x99, 0xff), 1, Qt::DashLine);
    // A cosmetic pen ignores the painter's scale, so the line does not thicken with dpr.
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    p.restore();
}

} // namespace zuv::canvas::tools
