#pragma once
// The text tool: a press on a text node selects it, returns to the select tool and edits it
// in place; a press elsewhere places an empty text node with the tool's text defaults in the
// frame under the point, coloured to contrast with what lies behind it. Dragging at least
// 4 / zoom units across makes it a fixed-width text (`boxWidth`). On release the in-place
// edit starts; its end commits the placement with the text, or rolls it back when the text
// is empty, so an empty text never reaches the history.

#include "canvas_tool.h"

#include "document/document.h"

#include <optional>
#include <string>

namespace zuv::canvas::tools {

inline constexpr const char* kTextToolId = "text";

// Relative luminance of an sRGB colour (channels 0 … 255, linearised).
double relativeLuminance(int r, int g, int b);

// The colour of new text over `backdrop` ("#000000" on light, "#ffffff" on dark and on
// anything that is not a readable colour).
std::string contrastingTextColour(const std::optional<std::string>& backdrop);

// What lies behind a text placed into the node at `frameIndex` of `doc` (-1: the page): the
// first of that frame and its ancestors with an opaque solid hex fill, else the page's
// background colour; nullopt when that is no readable colour.
std::optional<std::string> textBackdrop(const doc::PageDocument& doc, int frameIndex);

class TextTool final : public CanvasTool {
  public:
    std::string id() const override { return kTextToolId; }
    bool press(ToolHost& host, const ToolEvent& e) override;
    void move(ToolHost& host, const ToolEvent& e) override;
    void release(ToolHost& host, const ToolEvent& e) override;
    bool cancel(ToolHost& host) override;
    void deactivate(ToolHost& host) override { cancel(host); }
    void paintOverlay(QPainter& p, const OverlayView& view) const override;
    QCursor cursor() const override { return Qt::IBeamCursor; }

    // The placement being drawn (between press and release).
    const std::optional<std::string>& placingId() const { return placing_; }

  private:
    doc::Point snapped(ToolHost& host, const ToolEvent& e) const;

    std::optional<std::string> placing_;
    doc::DocumentPtr base_; // the document with the new node as placed
    doc::Point start_;
    std::optional<doc::Rect> draft_; // the fixed-width box while dragging
};

} // namespace zuv::canvas::tools
