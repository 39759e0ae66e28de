#pragma once
// Edits of pen anchors in page units: hit testing, converting, handles, inserting by
// splitting a segment, bending, cutting, breaking, deleting, lasso and nudge, smoothing and
// simplifying. Each takes the anchors and returns whether (or what) it changed; none
// throws, out-of-range indices change nothing.

#include "pen_anchor.h"

#include <optional>
#include <string_view>
#include <vector>

namespace zuv::doc::paths {

// Anchor and handle hit radius in page units: max(8, 10 / zoom).
double hitRadius(double zoom);

enum class HitKind { None, Anchor, InHandle, OutHandle, Segment };
struct PathHit {
    HitKind kind = HitKind::None;
    int index = -1;  // anchor (or the handle's anchor)
    Segment segment; // kind Segment
    double t = 0;    // parameter on the segment
    double distance = 0;
};

// The nearest anchor or handle within hitRadius(zoom), else the nearest segment within it.
// Handles count only for anchors in `handlesOf` (all anchors when null).
PathHit hitTestAnchors(const PenAnchors& a, Point p, double zoom,
                       const std::vector<int>* handlesOf = nullptr);

// "corner" removes both handles; "smooth" gives handles along the line between the
// connected neighbours, one third of the way towards each (an end gets only the handle
// towards its one neighbour; a disconnected neighbour gets none). False when unchanged.
bool convertAnchor(PenAnchors& a, int i, std::string_view type);
// Toggles: handles present → corner, else smooth.
bool toggleAnchorType(PenAnchors& a, int i);

// Moves anchor i's in (`out` false) or out handle to the page point `to`; the opposite
// handle mirrors it unless `independent`; `constrain` snaps to 45 degrees.
bool moveHandle(PenAnchors& a, int i, bool out, Point to, bool independent, bool constrain);

// Splits the segment at t (de Casteljau) with a new anchor between its ends; the curve is
// unchanged. Returns the new anchor's index, -1 when t is not inside (0, 1).
int insertAnchor(PenAnchors& a, const Segment& s, double t);

// Moves the segment's control points so that its point at parameter t moves by `delta`
// (the ends stay; t is kept within [0.1, 0.9] so that the weights stay bounded).
bool bendSegment(PenAnchors& a, const Segment& s, double t, Point delta);

// Cuts the segment at t: an open subpath becomes two, a closed one opens at the cut. The
// curve is unchanged. False when t is not inside (0, 1).
bool cutSegment(PenAnchors& a, const Segment& s, double t);
// Breaks the path at anchor i: a closed subpath opens there, an open one splits in two.
// Fails with kAnchorMissing or kAnchorAtEnd.
const char* breakAtAnchor(PenAnchors& a, int i);

// Removes the anchors (each index once); a removed subpath end passes its `close` or
// `moveTo` to its neighbour. Returns the number removed.
int deleteAnchors(PenAnchors& a, std::vector<int> indices);

// Indices of anchors inside the rectangle (page units, either corner order).
std::vector<int> anchorsInRect(const PenAnchors& a, Point corner1, Point corner2);

bool nudgeAnchors(PenAnchors& a, const std::vector<int>& indices, Point delta);

// Every anchor's handles moved `amount` (0 … 1) of the way to the curvature handles of
// tension 1; amount 1 replaces them.
void smoothAnchors(PenAnchors& a, double amount);

// Removes anchors whose two segments one cubic can replace (keeping the tangents at the
// kept anchors) with every sample of the original outline within `tolerance` units of the
// new one. Returns the number removed.
int simplifyAnchors(PenAnchors& a, double tolerance = 1);

// Distance from p to the outline (for tests and tolerance checks).
double distanceToOutline(const PenAnchors& a, Point p);

} // namespace zuv::doc::paths
