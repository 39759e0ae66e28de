#pragma once
// Dragging a node's gradient on the canvas: where its controls stand on the page (the start
// and end handles, the stop dots), what a press grabs, and the gradient each drag gives.
// Gradient geometry is in percent of the node's box (document/paint/gradient.h) and turns
// with the node; controls here are page units. Linear, radial and angular gradients have
// controls; other fills have none. Plain C++.

#include "transform.h"

#include "document/paint/gradient.h"

#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas::viewport {

inline constexpr double kGradientHandleHit = 8; // stage pixels around a handle or a stop
inline constexpr double kGradientLineHit = 5;   // stage pixels either side of the line
inline constexpr double kGradientAngleSnap = 15;

// The gradient of one node that the canvas edits: the topmost visible `fills` entry that
// is a linear, radial or angular gradient, else the node's `fill`.
struct GradientTarget {
    std::string id;
    int layer = -1; // index in `fills`; -1: the node's `fill`
    doc::paint::GradientFill gradient;
    Frame frame; // the node's box and rotation
};
std::optional<GradientTarget> gradientTargetOf(const doc::Node& n);

// Linear: the two ends of the line. Radial: the centre and a point on the radius (to the
// right in the node's frame). Angular: the centre and a point at half the shorter side in
// the direction of the start angle. Stops sit along start -> end (linear, radial) or on
// the circle through the end (angular), in stop order.
struct GradientControls {
    doc::Point start, end;
    std::vector<doc::Point> stops;
};
GradientControls gradientControls(const GradientTarget& t);

enum class GradientPart { None, Start, End, Stop, Line };
struct GradientHit {
    GestureKind kind = GestureKind::None; // GradientEndpoint, GradientStop or GradientLine
    GradientPart part = GradientPart::None;
    int stop = -1;
};
// The nearest handle or stop within kGradientHandleHit stage pixels (a handle wins a tie
// with a stop on it unless `preferStops`), else the line within kGradientLineHit.
GradientHit hitGradient(const GradientTarget& t, doc::Point page, double zoom, bool preferStops);

// The gradient with the start or end handle at `page`. Linear: that end of the line (the
// line becomes explicit); Shift turns the line to a multiple of 15 degrees about the other
// end. Radial: the start moves the centre, the end sets the radius (width and height keep
// their ratio). Angular: the start moves the centre, the end sets the angle (Shift: steps
// of 15 degrees).
doc::paint::GradientFill dragGradientEndpoint(const GradientTarget& t, GradientPart part,
                                              doc::Point page, bool shift);
// The whole gradient moved by a page vector.
doc::paint::GradientFill dragGradientLine(const GradientTarget& t, doc::Point pageDelta);
// Stop `index` moved to the pointer's place along the gradient (0..100 %, two decimals).
// `movedTo` receives the stop's index once the stops are sorted again.
doc::paint::GradientFill dragGradientStop(const GradientTarget& t, int index, doc::Point page,
                                          int* movedTo = nullptr);

// The document with the target's fill written as `g` (and its stored gradient record, when
// it has one); unchanged when the fill string comes out the same or the node is locked.
doc::PageDocument withGradient(const PageTree& t, const GradientTarget& target,
                               const doc::paint::GradientFill& g);

} // namespace zuv::canvas::viewport
