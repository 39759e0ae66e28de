#pragma once
#include <algorithm>
#include <limits>
// Node geometry shared by editing, layout and the spatial index.
//
// A node stores its unrotated box in page pixels; its visual transform is applied about
// the box centre: rotate by `rotation`, skew along X by `shear`, mirror by flipH/flipV
// (images ignore the flips; regions never transform). Angles are degrees. Nothing here
// throws.

#include "node.h"

#include <optional>

namespace zuv::doc {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// `local` is relative to the box's top-left corner, before the transform.
Point localToPage(const Node& node, Point local);
// Inverse of localToPage. A transform that collapses the box (shear of +-90) has no
// inverse; the result is then not finite.
Point pageToLocal(const Node& node, Point page);

// Axis-aligned page bounds of the node's transformed outline, first rule that applies:
// `perspectiveQuad` (four page points), `perspectiveCorners` (four box fractions),
// `warpMesh.points` (box fractions), then the box's four corners. `contentBox` is the
// visible (opaque) area of an image's pixels in box-local pixels; it is used only for
// image nodes and replaces the box when given.
Rect transformedBounds(const Node& node, const std::optional<Rect>& contentBox = {});

// A box with its transform, as stored on nodes and boolean source snapshots.
struct TransformedBox {
    double x = 0, y = 0, width = 0, height = 0;
    double rotation = 0, shear = 0; // degrees
};

// Maps `box` through the axis scaling that takes `oldContainer` onto `newContainer`.
// A uniform scale keeps rotation and shear; a non-uniform one turns the rotated, sheared
// box into the parallelogram it becomes and re-expresses it as a box with a new
// rotation and shear about the mapped centre. An old side <= 0 counts as 1.
TransformedBox remapBox(const TransformedBox& box, const Rect& oldContainer,
                        const Rect& newContainer);

// Accumulates the axis-aligned extent of points.
class Bounds {
  public:
    void add(Point p) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    bool empty() const { return minX > maxX; }
    // Width and height at least 0; an empty extent gives a zero rectangle at infinity.
    Rect rect() const {
        return {minX, minY, std::max(0.0, maxX - minX), std::max(0.0, maxY - minY)};
    }
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
};

} // namespace zuv::doc
