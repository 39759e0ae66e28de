#pragma once
// The transform gestures' geometry: the handles of a selection and what a press on them
// starts, the move delta, the resized box from a handle with Shift and Alt, the rotation
// angle with its snaps, the corner-radius drag, and the document edits that apply them
// (moving descendants with their containers, frames resized through their constraints).
// Document units unless a name says stage pixels; angles in degrees. Plain C++.

#include "page_tree.h"

#include "document/geometry.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas::viewport {

inline constexpr double kDragThreshold = 4;  // stage pixels before a move starts
inline constexpr double kHandleHit = 8;      // stage pixels around a handle's centre
inline constexpr double kSmallNodeSide = 24; // stage pixels: inside smaller nodes, no handles
inline constexpr double kRotateGripOffset = 20;
inline constexpr double kRotateGripHit = 16;
inline constexpr double kRotateCornerMin = 8, kRotateCornerMax = 32;
inline constexpr double kMinResizeSide = 4;
inline constexpr double kCornerDotHit = 10;
inline constexpr double kCornerDotMinSide = 40; // stage pixels: smaller rectangles show no dots

enum class Handle { None, NW, NE, SE, SW };

// "move", "resize", "rotate", "cornerRadius", "endpoint", "marquee", "pan", "cropMove",
// "cropResize" and the gradient kinds, as the gesture record names them.
enum class GestureKind {
    None,
    Move,
    Resize,
    Rotate,
    CornerRadius,
    Endpoint,
    Marquee,
    Pan,
    CropMove,
    CropResize,
    GradientStop,
    GradientEndpoint,
    GradientLine,
    Guide
};
const char* gestureKindName(GestureKind kind);

// A box with a rotation about its centre, in page units.
struct Frame {
    doc::Rect box;
    double rotation = 0;
};
Frame frameOf(const doc::Node& n);
doc::Point framePoint(const Frame& f, doc::Point local); // local: from the box's top-left
doc::Point frameLocal(const Frame& f, doc::Point page);
doc::Point handlePoint(const Frame& f, Handle h);

// What a press at `p` (page units) hits on a selection frame at `zoom`. `pressInside` says
// whether the press lies in the node, so small nodes are moved rather than resized.
struct HandleHit {
    GestureKind kind = GestureKind::None;
    Handle handle = Handle::None;
};
HandleHit hitSingleHandles(const Frame& f, doc::Point p, double zoom, bool rotatable);
HandleHit hitMultiHandles(const doc::Rect& box, doc::Point p, double zoom);

// Shift keeps only the larger of |dx| and |dy|.
doc::Point moveDelta(doc::Point start, doc::Point now, bool shift);

// The box `f` becomes when `handle` is dragged by `delta` (page units). Shift or lockRatio
// keeps the aspect ratio, Alt resizes from the centre; sides stay at least kMinResizeSide.
Frame resizeFrame(const Frame& f, Handle handle, doc::Point delta, bool keepRatio, bool fromCentre);

// Rotation after the pointer moved from `press` to `now` about `centre`, starting from
// `startRotation`: Shift snaps to 15 degrees, else within 4 degrees of a right angle it
// snaps there. Result in (-180, 180].
double rotationAngle(double startRotation, doc::Point centre, doc::Point press, doc::Point now,
                     bool shift);
double normaliseAngle(double degrees);

// Corner-radius dots (nw, ne, se, sw order) of a rectangle frame, and the radius a drag of
// dot `corner` (0..3) by `delta` gives from `startRadius`.
double cornerDotInset(const Frame& f, double radius);
doc::Point cornerDot(const Frame& f, int corner, double radius);
double draggedRadius(const Frame& f, int corner, double startRadius, doc::Point delta);

// --- Document edits (each returns the input unchanged when there is nothing to do) -----

// Moves `ids` and their descendants by (dx, dy); locked and position-locked nodes stay.
doc::PageDocument moveNodesBy(const PageTree& t, const std::vector<std::string>& ids, double dx,
                              double dy);
// Each id (with its descendants) by its own offset; a node reached twice moves once.
struct NodeOffset {
    std::string id;
    double dx = 0, dy = 0;
};
doc::PageDocument moveEachBy(const PageTree& t, const std::vector<NodeOffset>& offsets);
// The list positions a move of `ids` changes (movable nodes and their movable
// descendants, each once), worked out once per gesture; applyMove then only rebuilds those
// nodes of `doc`, which must have the node list the plan was made for.
std::vector<size_t> planMove(const PageTree& t, const std::vector<std::string>& ids);
doc::PageDocument applyMove(const doc::PageDocument& doc, const std::vector<size_t>& plan,
                            double dx, double dy);
// The roots and every descendant of theirs, each once.
std::vector<std::string> withDescendants(const PageTree& t, const std::vector<std::string>& ids);
// Gives node `id` the box `to` (rotation included): text follows its sizing rule, frames
// resize their children by constraints, plain groups scale their descendants.
doc::PageDocument resizeNode(const PageTree& t, const std::string& id, const Frame& to);
// Every node's offset and size inside `from` scale to `to` (sizes at least 1).
doc::PageDocument resizeNodes(const PageTree& t, const std::vector<std::string>& ids,
                              const doc::Rect& from, const doc::Rect& to);
// Rotates the nodes about `centre` by `delta` degrees: centres orbit, rotations grow.
doc::PageDocument rotateNodes(const PageTree& t, const std::vector<std::string>& ids,
                              doc::Point centre, double delta);
doc::PageDocument setNodeRotation(const PageTree& t, const std::string& id, double rotation);
doc::PageDocument setCornerRadius(const PageTree& t, const std::string& id, double radius,
                                  std::optional<int> corner);

// A line or arrow (a path with `line` or `arrow` and at least two points): its first and
// last points on the page; nothing for other nodes.
inline constexpr double kEndpointHit = 8; // stage pixels
std::optional<std::array<doc::Point, 2>> lineEndpoints(const doc::Node& n);
// The line with endpoint `which` (0 first, 1 last) at `to` and the other where it was: the
// box is rebuilt around the points (grown by half the stroke), unrotated.
doc::PageDocument moveLineEndpoint(const PageTree& t, const std::string& id, int which,
                                   doc::Point to);

// The union of the nodes' transformed bounds; nothing for no node.
std::optional<doc::Rect> unionBounds(const std::vector<const doc::Node*>& nodes);

} // namespace zuv::canvas::viewport
