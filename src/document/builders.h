#pragma once
// Node builders: each returns a new node with the base defaults, a new id and the
// defaults of its kind. Options are records with the named keys; absent keys take defaults.

#include "document.h"
#include "pen_outline.h"

namespace zuv::doc {

// Common fields of every new node (without `id` and `kind`).
Json getBaseDefaults();

NodePtr createRectNode(const Json& options = Json::object());
NodePtr createEllipseNode(const Json& options = Json::object());
// {x, y, width, height, imageId, src, locked, name}
NodePtr createImageNode(const Json& options);
// {x, y, text, fill, fontSize}; width and height 0 until measured.
NodePtr createTextNode(const Json& options);
// {points (absolute), stroke, strokeWidth, hardness, arrow, arrowSize, arrowStart, arrowEnd,
//  arrowCap, line, poly, polyKind, sides, spikes, innerRatio, closed, fill, strokeDash}
NodePtr createPathNode(const Json& options);
// Pen anchors in page coordinates; stored relative to the bounds' origin.
NodePtr createPenNode(const Json& anchors, const std::string& stroke, double strokeWidth);
// {x, y, width, height, parentId, autoLayout, section, name}
NodePtr createGroupNode(const Json& options);
// {x, y, width, height, label, intent, hostId, parentId, points, shape, color, colorName}
NodePtr createRegionNode(const Json& options);
// A boolean spanning `nodes` (their boxes' union), with their source snapshots and the
// first node's paint. An unknown operation becomes "union".
NodePtr createBooleanNode(const std::vector<NodePtr>& nodes, const std::string& operation,
                          const std::string& parentId = {});
// {x, y, width, height, adjustments, name, adjustmentKind}
NodePtr createAdjustmentNode(const Json& options = Json::object());
// {x, y, width, height, assetId, src, name}; 320 x 180 by default.
NodePtr createVideoNode(const Json& options = Json::object());
// {x, y, width, height, assetId, src, name, model}
NodePtr createModel3dNode(const Json& options = Json::object());

// Box of brush points ([x, y] or [x, y, pressure]) grown by half the stroke width on every
// side, at least 1 x 1.
Rect pathBounds(const Json& points, double strokeWidth);

} // namespace zuv::doc
