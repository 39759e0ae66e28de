#pragma once
// The select tool's marks over the stage, painted by the stage's chrome painter in device
// pixels: selection outlines with handles, rotation grip, corner-radius dots and the size
// label, the dashed common box of several nodes, the hover outline, the marquee, smart
// guides with gap labels, document guides, rulers and Alt-hover measurements. Lines are
// whole device pixels wide (one stage pixel) and sit on pixel centres, handles on whole
// pixels, so the marks stay crisp at every device pixel ratio.

#include "canvas/render/render_options.h"
#include "canvas/viewport/align.h"
#include "canvas/viewport/camera.h"
#include "canvas/viewport/guides.h"
#include "canvas/viewport/regions.h"
#include "canvas/viewport/snapping.h"
#include "canvas/viewport/transform.h"

#include <QColor>
#include <QImage>
#include <QRectF>

#include <array>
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
    bool handles = true; // the single box's resize handles
    QColor singleColour = kSelectionColour; // a region's box takes the region's colour
    // The layout grid's cell size in document units when it is shown.
    std::optional<double> grid;

    // Cropping: the whole image dimmed outside the crop frame, the frame with its thirds,
    // corner and edge grips (page corners nw, ne, se, sw). Replaces the selection box.
    struct Crop {
        std::array<doc::Point, 4> image, frame;
    };
    std::optional<Crop> crop;
    // A gradient being edited ("gradient-edit"): the line from start to end, the two
    // handles and a dot per stop in its colour; `active` is the stop being dragged.
    struct Gradient {
        doc::Point start, end;
        std::vector<doc::Point> stops;
        std::vector<QColor> colours;
        bool angular = false; // the stops sit on the circle about start through end
        int active = -1;
    };
    std::optional<Gradient> gradient;
    // Regions with their label tags, in paint order.
    std::vector<viewport::RegionMark> regions;
};

// Where a region's label tag stands, in stage pixels: above the region's top-left corner,
// 18 pixels high, as wide as its name in the label font plus padding.
QRectF regionLabelRect(const viewport::RegionMark& region, const viewport::View& view);


// Paints `overlay` over `stage` (device pixels) with the frame's camera and ratio.
void paintSelectionOverlay(QImage& stage, const RenderOptions& frame,
                           const SelectionOverlay& overlay);

} // namespace zuv::canvas
