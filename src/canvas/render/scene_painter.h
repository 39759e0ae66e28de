#pragma once
// The scene painter: one page document drawn into an ARGB32 premultiplied image.
//
// Document pass: nodes in list order (index 0 at the bottom). Groups that isolate (opacity
// below 1, a clip base, or a layer blur) are painted with all their members into an
// off-screen layer and composited once with their opacity and blend mode. A node with
// `clipTo` is painted within its base's shape; every node within the shapes of the frames
// around it that clip content, except where its painted area provably lies inside an
// axis-aligned, square-cornered frame (the fixed page likewise).
//
// Adjustment layers adjust the pixels already painted (the container's layer inside an
// isolated group) within every frame that clips them, blended back with their opacity and
// blend mode; a node followed by adjustment layers clipped to it is painted with them into
// its own layer first. Node adjustments and live filters adjust the node's own layer.
// `bypassAdjustments` leaves all of them out; a layer that cannot be drawn in full is
// reported and the frame goes on. Live filters limited by a selection mask are left out
// (reported).
//
// Fills (solid, gradients, mesh, texture, image), strokes (dashes, caps, joins, alignment,
// sides), mask bitmaps, text, drop shadows, glows, inner shadows and glows, satin, glass
// (background blur, tint, highlight), colour and gradient overlays, the outline stroke
// effect, bevel, texture grain, layer blur and background blur are drawn, and strokes
// follow their width profiles (tapered dashes have round ends); blend modes go through
// the pixel kernels. Warped nodes (perspective quads and corners, warp meshes) are painted
// flat with the effects inside their silhouette and mapped through their grid; their
// shadows, glows and layer blur follow the warped silhouette. Not drawn: the editing chrome.

#include "render_options.h"

#include <QImage>

namespace zuv::canvas {

// `target` must be Format_ARGB32_Premultiplied of the device size
// (round(stage x dpr), at least 1 x 1); it is cleared first.
RenderReport paintScene(QImage& target, const RenderOptions& options);

// The device size of a stage: round(stage x dpr), at least 1 x 1, at most 16384 per side.
QSize deviceSize(const RenderOptions& options);

} // namespace zuv::canvas
