/*
 * Brings text sizes and auto layout into agreement by alternating measurement with the solver.
 * startPage resets the caches and pins stored sizes, run does the rounds, and remeasureAll forgets
 * earlier measurements first. What was seen and pinned is kept by node id between runs, so a pass
 * belongs to one page at a time and startPage must come before the first run on another.
 */
#include "text_layout_pass.h"

#include "document/normalise.h"
#include "solver.h"

#include <cmath>

namespace zuv::doc::layout {

namespace {

// Height is not an input, so for text already seen a new height alone causes no measurement. Width
// and boxWidth are, which is how a solver change to them leads to another one.
constexpr const char* kSignatureFields[] = {"fontFamily", "fontSize",      "fontWeight", "italic",
                                            "lineHeight", "letterSpacing", "textCase",   "width",
                                            "boxWidth",   "direction",     "stroke",     "strokeWidth"};

bool isPinnable(const Node& n) {
    auto w = finiteNumber(n.json(), "width"), h = finiteNumber(n.json(), "height");
    return w && h && *w > 0 && *h > 0;
}

} // namespace

std::optional<TextSize> EstimateTextMeasurer::measure(const Node& text) const {
    std::string cased = applyTextCase(text.string("text"), text.string("textCase", "original"));
    double fontSize = text.number("fontSize", DEFAULT_FONT_SIZE);
    double boxWidth = std::max(0.0, text.number("boxWidth", 0));
    TextSizeOptions options;
    options.letterSpacing = text.number("letterSpacing", 0);
    options.lineHeight = text.number("lineHeight", LINE_HEIGHT_RATIO);
    TextSize s = estimateTextSize(cased, fontSize, boxWidth, options);
    if (!std::isfinite(s.width) || !std::isfinite(s.height)) return std::nullopt;
    // Without wrapping, a width of 41.2 becomes 42, so the box is not narrower than the estimate.
    return TextSize{boxWidth > 0 ? boxWidth : std::ceil(s.width), std::ceil(s.height)};
}

TextLayoutPass::TextLayoutPass(std::shared_ptr<const TextMeasurer> measurer)
    : measurer_(measurer ? std::move(measurer) : std::make_shared<EstimateTextMeasurer>()) {}

// A JSON array keeps the fields apart, so values cannot run together into the same string. A
// missing field and a stored null give the same signature.
std::string TextLayoutPass::signature(const Node& text) {
    Json s = Json::array();
    const Json* t = text.get("text");
    s.push_back(t ? *t : Json(nullptr));
    for (const char* key : kSignatureFields) {
        const Json* v = text.get(key);
        s.push_back(v ? *v : Json(nullptr));
    }
    return s.dump();
}

void TextLayoutPass::startPage(const PageDocument& doc) {
    seen_.clear();
    layout_.reset();
    pinned_.clear();
    for (const NodePtr& n : doc.nodes)
        if (n->kind() == NodeKind::Text && isPinnable(*n)) pinned_[n->id()] = signature(*n);
}

bool TextLayoutPass::measureRound(PageDocument& doc) {
    bool changed = false;
    for (NodePtr& n : doc.nodes) {
        if (n->kind() != NodeKind::Text) continue;
        auto seen = seen_.find(n->id());
        // Comparing pointers is enough because an edit makes a new node object, and seen_ holds
        // the old one, so its address cannot be reused.
        if (seen != seen_.end() && seen->second.node == n) continue;
        std::string sig = signature(*n);
        if (auto pin = pinned_.find(n->id()); pin != pinned_.end()) {
            if (pin->second == sig) {
                seen_[n->id()] = {n, std::move(sig)};
                continue;
            }
            // The pin does not come back when the old value is restored; only startPage sets pins.
            pinned_.erase(pin); // the first change of an input releases the pin
        }
        if (seen != seen_.end() && seen->second.signature == sig) {
            seen->second.node = n;
            continue;
        }
        auto size = measurer_->measure(*n);
        if (size && (size->width != n->width() || size->height != n->height()))
            if (NodePtr measured = n->with({{"width", size->width}, {"height", size->height}})) {
                n = std::move(measured);
                changed = true;
            }
        // Computed again because the measured width is itself an input. Text that could not be
        // measured is recorded too, so it is not tried again until an input changes.
        seen_[n->id()] = {n, signature(*n)};
    }
    return changed;
}

Result<DocumentPtr> TextLayoutPass::run(const DocumentPtr& doc) {
    if (!doc) return doc;
    DocumentPtr current = doc;
    for (int round = 0; round < kLayoutRounds; ++round) {
        // Copies the node pointers, not the nodes, as the shared document must stay unchanged.
        PageDocument next = *current;
        bool textChanged = measureRound(next);
        if (textChanged) current = std::make_shared<const PageDocument>(std::move(next));
        auto laid = layout_.run(current);
        if (!laid) return Error{laid.error()};
        bool geometryChanged = laid.value() != current;
        current = std::move(laid).value();
        // A first round where only the solver changed something must go on, since it may have
        // altered text widths. If it widens a box, round 1 measures that text and lays out again,
        // and round 2 stops if no text changes size.
        if (!textChanged && (round > 0 || !geometryChanged)) break;
    }
    return current;
}

Result<DocumentPtr> TextLayoutPass::remeasureAll(const DocumentPtr& doc) {
    // The pins are kept, so text with an unchanged stored size is still not measured.
    seen_.clear();
    return run(doc);
}

} // namespace zuv::doc::layout
