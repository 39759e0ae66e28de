#pragma once
// The text measurer of the auto-layout pass, backed by the painter's own text layout: what
// the layout sizes a text box to is what the painter then draws in it.

#include "document/layout/text_layout_pass.h"

namespace zuv::canvas {

class CanvasTextMeasurer : public doc::layout::TextMeasurer {
  public:
    // The node's box as the painter lays its text out (wrapping at boxWidth when set).
    std::optional<doc::TextSize> measure(const doc::Node& text) const override;
};

} // namespace zuv::canvas
