#pragma once
// Node geometry for painting: each node's outline in its own box coordinates (origin at the
// box's top-left corner, document units) and the mapping from there to the page.

#include "path.h"

#include "document/document.h"
#include "document/paint/stroke_style.h"

#include <QPainterPath>

namespace zuv::canvas {

// Box-local to page coordinates: rotation, shear and mirroring about the box centre, as
// the document geometry defines them (images do not mirror).
Affine nodeToPage(const doc::Node& node);

// Resolved corner radii of a record with a box (`cornerRadii`, else `cornerRadius`):
// top-left, top-right, bottom-right, bottom-left.
std::array<double, 4> cornerRadiiOf(const doc::Json& record, double width, double height);

struct NodeOutline {
    Path path;
    FillRule rule = FillRule::NonZero;
    bool closed = true; // open paths stroke on the centre line and fill nothing
};

// The outline of a shape-like node in box-local coordinates: rectangles, images, frames,
// video, 3D and instance boxes with their corner radii; ellipses; brush and pen paths
// (scaled from baseWidth/baseHeight); booleans from their source snapshots; text as its
// glyph outlines and underline. Regions, adjustment layers and plain groups have none (an
// empty path).
NodeOutline nodeOutline(const doc::Node& node);

// The outline of a boolean's sources (relative to its box), combined by `operation`.
QPainterPath booleanShape(const doc::Json& sources, std::string_view operation);

enum class StrokeCap : uint8_t { Butt, Round, Square };
enum class StrokeJoin : uint8_t { Miter, Round, Bevel };
enum class WidthProfile : uint8_t { Uniform, TaperIn, TaperOut, TaperBoth };

// A stroke's geometry with its names read: what stroke outlines are built from.
struct StrokeGeometry {
    double width = 0; // document units
    StrokeCap cap = StrokeCap::Round;
    StrokeJoin join = StrokeJoin::Round;
    double miterLimit = 4;           // >= 1
    std::vector<double> dashPattern; // on/off lengths; empty draws solid
    WidthProfile profile = WidthProfile::Uniform;
};
StrokeGeometry strokeGeometryOf(const doc::paint::StrokeStyle& style);

// The area a stroke covers along `path` (box-local units), as a fillable path (non-zero),
// with the stroke's caps, joins and dashes and a uniform width. `widthScale` multiplies the
// width (2 for inside/outside alignment).
Path strokeOutline(const Path& path, const StrokeGeometry& stroke, double widthScale);
Path strokeOutline(const Path& path, const doc::paint::StrokeStyle& style, double widthScale);

} // namespace zuv::canvas
