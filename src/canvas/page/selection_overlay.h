#pragma once
// The select tool's marks over the stage, painted by the stage's chrome painter in device
// pixels: selection outlines with handles, rotation grip, corner-radius dots and the size
// label, the dashed common box of several nodes, the hover outline, the marquee, smart
// guides with gap labels, document guides, rulers and Alt-hover measurements. Lines are
// whole device pixels wide (one stage pixel) and sit on pixel centres, handles on whole
// pixels, so the marks stay crisp at every device pixel ratio.

#include "canvas/render/render_options.h"
#include "canvas/viewport/align.h"
#include "canvas/viewport/guides.h"
#include "canvas/viewport/snapping.h"
#include "canvas/viewport/transform.h"

#include <QColor>
#include <QImage>

#include <optional>
#include <vector>

namespace zuv::canvas {

inline const QColor kSelectionColour{0xb2, 0xff, 0xd6};

struct SelectionOverlay {
    // Outlines of every selected node (rotated boxes, document units).
    std::vector<viewport::Frame> outlines;
    // One node: its box with four handles; `rotatable` adds the grip, `cornerRadius` the
    // four dots at that radius.
    std::optional<viewport::Frame> single;
    bool rotatable = false;
    std::optional<double> cornerRadius;
    // Several nodes: the dashed common box with handles.
    std::optional<doc::Rect> common;
    std::optional<viewport::Frame> hover;
    std::optional<doc::Rect> marquee;
    std::vector<viewport::SnapMark> marks;
    std::vector<viewport::Guide> guides; // shown guides
    std::vector<viewport::Measure> measures;
    bool rulers = false;
    bool sizeLabel = true;
    // The layout grid's cell size in document units when it is shown.
    std::optional<double> grid;
};

// Paints `overlay` over `stage` (device pixels) with the frame's camera and ratio.
void paintSelectionOverlay(QImage& stage, const RenderOptions& frame,
                           const SelectionOverlay& overlay);

} // namespace zuv::canvas
