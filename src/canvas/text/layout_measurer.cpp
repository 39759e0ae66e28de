/*
 * Turns a text node's measured size into the document's size type, or into no size at all.
 */
#include "layout_measurer.h"

#include "text_layout.h"

#include <cmath>

namespace zuv::canvas {

std::optional<doc::TextSize> CanvasTextMeasurer::measure(const doc::Node& text) const {
    const TextSize s = measureTextNode(text, 0);
    // One NaN or infinite side discards both, so a returned size is finite throughout.
    if (!std::isfinite(s.width) || !std::isfinite(s.height)) return std::nullopt;
    return doc::TextSize{s.width, s.height};
}

} // namespace zuv::canvas
