/*
 * Supplies the geometry behind canvas gestures and applies the results to documents. One half
 * converts between page space and a frame's unrotated local space, finds the handle under the
 * pointer, and computes resized frames, angles and radii. The other half takes a PageTree, gathers
 * a patch or a moved copy for each affected node and returns a new PageDocument, leaving the
 * tree's own document as it was. Descendants carry page positions of their own, so moving, scaling
 * or turning a container has to change them too. Locked nodes and unusable numbers leave the
 * document unchanged. A drag can call planMove once and applyMove for each step.
 */
#include "transform.h"

#include "document/layout/frame_resize.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace zuv::canvas::viewport {

namespace {

using doc::Json;
using doc::Point;

constexpr double kPi = 3.14159265358979323846;

double rad(double deg) {
    return deg * kPi / 180;
}

// Turns p about the origin. Page y grows downwards, so a positive angle looks clockwise: (1, 0)
// turned by 90 becomes (0, 1).
Point rotate(Point p, double deg) {
    double c = std::cos(rad(deg)), s = std::sin(rad(deg));
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool finite(const Frame& f) {
    return std::isfinite(f.box.x) && std::isfinite(f.box.y) && std::isfinite(f.box.width) &&
           std::isfinite(f.box.height) && std::isfinite(f.rotation);
}

// Applies per-node patches; nodes whose patch fails keep their old version.
doc::PageDocument patched(const PageTree& t, const std::unordered_map<std::string, Json>& patches) {
    if (patches.empty()) return t.doc();
    doc::PageDocument out = t.doc();
    bool any = false;
    for (auto& [id, patch] : patches) {
        int at = t.position(id);
        if (at < 0) continue;
        if (doc::NodePtr n = out.nodes[size_t(at)]->with(patch)) {
            out.nodes[size_t(at)] = std::move(n);
            any = true;
        }
    }
    return any ? out : t.doc();
}

// Text without a positive boxWidth; a missing value reads as 0 and lands here too.
bool isAutoWidthText(const doc::Node& n) {
    return n.kind() == doc::NodeKind::Text && !(n.number("boxWidth", 0) > 0);
}

// The patch that gives `n` the box `b` (rotation unchanged unless given).
Json boxPatch(const doc::Node& n, const doc::Rect& b, double heightScale) {
    Json p = {{"x", b.x}, {"y", b.y}, {"width", b.width}, {"height", b.height}};
    if (n.kind() == doc::NodeKind::Text) {
        // This text has no width of its own to set, so a resize scales the font with the height,
        // never below 4: size 16 at scale 1.5 becomes 24. An unusable scale leaves the font alone.
        if (isAutoWidthText(n)) {
            double size = n.number("fontSize", 16);
            if (std::isfinite(heightScale) && heightScale > 0)
                p["fontSize"] = std::max(4.0, size * heightScale);
        } else {
            // Fixed-width text keeps its font size and takes the new width. The floor of 1 matters
            // for boxWidth, since 0 would make isAutoWidthText treat the node as auto-width.
            p["width"] = std::max(1.0, b.width);
            p["boxWidth"] = std::max(1.0, b.width);
        }
    }
    return p;
}

} // namespace

const char* gestureKindName(GestureKind k) {
    switch (k) {
    case GestureKind::Move:
        return "move";
    case GestureKind::Resize:
        return "resize";
    case GestureKind::Rotate:
        return "rotate";
    case GestureKind::CornerRadius:
        return "cornerRadius";
    case GestureKind::Endpoint:
        return "endpoint";
    case GestureKind::Marquee:
        return "marquee";
    case GestureKind::Pan:
        return "pan";
    case GestureKind::CropMove:
        return "cropMove";
    case GestureKind::CropResize:
        return "cropResize";
    case GestureKind::GradientStop:
        return "gradientStop";
    case GestureKind::GradientEndpoint:
        return "gradientEndpoint";
    case GestureKind::GradientLine:
        return "gradientLine";
    case GestureKind::Guide:
        return "guide";
    case GestureKind::None:
        break;
    }
    return "";
}

Frame frameOf(const doc::Node& n) {
    return {n.box(), n.rotation()};
}

// The stored box is unrotated and turns about its centre. For a box 0, 0, 100, 40 turned by 90,
// local (0, 0) lies (-50, -20) from the centre, which turns into (20, -50), giving page point (70,
// -30).
Point framePoint(const Frame& f, Point local) {
    Point c{f.box.width / 2, f.box.height / 2};
    Point r = rotate({local.x - c.x, local.y - c.y}, f.rotation);
    return {f.box.x + c.x + r.x, f.box.y + c.y + r.y};
}

// The inverse of framePoint: undoes the rotation about the centre, then measures from the top-left
// corner.
Point frameLocal(const Frame& f, Point page) {
    Point c{f.box.x + f.box.width / 2, f.box.y + f.box.height / 2};
    Point r = rotate({page.x - c.x, page.y - c.y}, -f.rotation);
    return {r.x + f.box.width / 2, r.y + f.box.height / 2};
}

// Handle::None gives the centre of the frame.
Point handlePoint(const Frame& f, Handle h) {
    double w = f.box.width, hh = f.box.height;
    switch (h) {
    case Handle::NW:
        return framePoint(f, {0, 0});
    case Handle::NE:
        return framePoint(f, {w, 0});
    case Handle::SE:
        return framePoint(f, {w, hh});
    case Handle::SW:
        return framePoint(f, {0, hh});
    case Handle::None:
        break;
    }
    return framePoint(f, {w / 2, hh / 2});
}

// Tests resize corners first, then the rotation grip, then the rings around the corners, so
// resizing wins where zones overlap. Distances are multiplied by zoom and compared in stage
// pixels, which keeps the zones the same size on screen.
HandleHit hitSingleHandles(const Frame& f, Point p, double zoom, bool rotatable) {
    if (!finite(f) || !(zoom > 0) || !std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    Point l = frameLocal(f, p);
    // Tested in local space, so it holds for rotated frames as well.
    bool inside = l.x >= 0 && l.y >= 0 && l.x <= f.box.width && l.y <= f.box.height;
    double shorter = std::min(f.box.width, f.box.height) * zoom;
    // Inside a node this small on screen the corner zones would cover most of the body, leaving
    // little to press for anything but a resize.
    if (inside && shorter < kSmallNodeSide) return {};
    // Inside, the zone shrinks with the shorter side: 40 stage pixels give 8.8 and 10 give the
    // minimum of 3, with kHandleHit as the upper limit. Outside, the full radius applies.
    double radius = inside ? std::min(kHandleHit, std::max(3.0, 0.22 * shorter)) : kHandleHit;
    const Handle all[] = {Handle::NW, Handle::NE, Handle::SE, Handle::SW};
    for (Handle h : all)
        if (distance(handlePoint(f, h), p) * zoom <= radius) return {GestureKind::Resize, h};
    if (!rotatable || inside) return {};
    // Dividing by zoom keeps the grip at a fixed screen distance from the top edge; framePoint
    // makes it turn with the node.
    Point grip = framePoint(f, {f.box.width / 2, -kRotateGripOffset / zoom});
    if (distance(grip, p) * zoom <= kRotateGripHit) return {GestureKind::Rotate, Handle::None};
    for (Handle h : all) {
        double d = distance(handlePoint(f, h), p) * zoom;
        if (d > kRotateCornerMin && d <= kRotateCornerMax) return {GestureKind::Rotate, h};
    }
    return {};
}

// The same order of tests for the box around several nodes. That box has no rotation, so the
// inside test can use page coordinates directly.
HandleHit hitMultiHandles(const doc::Rect& box, Point p, double zoom) {
    Frame f{box, 0};
    if (!finite(f) || !(zoom > 0)) return {};
    const Handle all[] = {Handle::NW, Handle::NE, Handle::SE, Handle::SW};
    for (Handle h : all)
        if (distance(handlePoint(f, h), p) * zoom <= kHandleHit) return {GestureKind::Resize, h};
    bool inside =
        p.x >= box.x && p.y >= box.y && p.x <= box.x + box.width && p.y <= box.y + box.height;
    if (inside) return {};
    // The rotation zone is a strip above the top middle, 50 stage pixels high and 24 to either
    // side; at zoom 2 that is 25 units high and 12 to either side.
    double above = (box.y - p.y) * zoom,
           fromMiddle = std::abs(p.x - (box.x + box.width / 2)) * zoom;
    if (above > 0 && above <= 50 && fromMiddle <= 24) return {GestureKind::Rotate, Handle::None};
    for (Handle h : all) {
        double d = distance(handlePoint(f, h), p) * zoom;
        if (d > kRotateCornerMin && d <= 28) return {GestureKind::Rotate, h};
    }
    return {};
}

// With shift, only the larger component is kept: (12, -5) becomes (12, 0), and a tie keeps x. A
// non-finite pointer position counts as no movement.
Point moveDelta(Point start, Point now, bool shift) {
    Point d{now.x - start.x, now.y - start.y};
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) return {0, 0};
    if (shift) {
        if (std::abs(d.x) >= std::abs(d.y))
            d.y = 0;
        else
            d.x = 0;
    }
    return d;
}

// Works out the new size along the frame's own axes, then places the box so that the opposite
// corner, or the centre with fromCentre, stays where it was on the page. delta is in page space.
Frame resizeFrame(const Frame& f, Handle handle, Point delta, bool keepRatio, bool fromCentre) {
    if (handle == Handle::None || !finite(f) || !std::isfinite(delta.x) || !std::isfinite(delta.y))
        return f;
    // Brings the drag into the frame's axes, so that x changes the width and y the height at any
    // rotation.
    Point d = rotate(delta, -f.rotation);
    double sx = handle == Handle::NE || handle == Handle::SE ? 1 : -1;
    double sy = handle == Handle::SE || handle == Handle::SW ? 1 : -1;
    // From the centre both sides move, so the size has to grow twice as fast for the corner to
    // stay under the pointer.
    double k = fromCentre ? 2 : 1;
    double w = f.box.width, h = f.box.height;
    double nw = w + sx * d.x * k, nh = h + sy * d.y * k;
    // The side with the larger relative change leads. A 200 by 100 frame dragged by (30, 20) from
    // SE gives 230 by 120; 30 / 2 = 15 is less than 20, so the height leads and the result is 240
    // by 120.
    if (keepRatio && w > 0 && h > 0) {
        double ratio = w / h;
        if (std::abs(nw - w) / ratio > std::abs(nh - h))
            nh = nw / ratio;
        else
            nw = nh * ratio;
    }
    // Dragging past the opposite corner would give a negative size; the minimum stops the frame
    // there instead of flipping it.
    nw = std::max(kMinResizeSide, nw);
    nh = std::max(kMinResizeSide, nh);
    // Left edge of the new box in the old local space: 0 holds the left side still, w - nw holds
    // the right side still.
    double x0 = fromCentre ? (w - nw) / 2 : (sx > 0 ? 0 : w - nw);
    double y0 = fromCentre ? (h - nh) / 2 : (sy > 0 ? 0 : h - nh);
    // A box turns about its centre, and resizing moves that centre. Mapping the new centre through
    // the old frame keeps the anchor in place; adding x0 and y0 to the page position would make a
    // rotated frame drift.
    Point c = framePoint(f, {x0 + nw / 2, y0 + nh / 2});
    return {{c.x - nw / 2, c.y - nh / 2, nw, nh}, f.rotation};
}

// Brings an angle into the range above -180 up to and including 180: 270 becomes -90 and -180
// becomes 180. Non-finite input gives 0.
double normaliseAngle(double a) {
    if (!std::isfinite(a)) return 0;
    a = std::fmod(a, 360);
    if (a <= -180) a += 360;
    if (a > 180) a -= 360;
    return a;
}

// Adds the angle swept around c since the press to the starting rotation. With shift it rounds to
// steps of 15, so 53 becomes 60; otherwise it sticks to a right angle within 4 degrees, so 87
// becomes 90.
double rotationAngle(double start, Point c, Point press, Point now, bool shift) {
    double a0 = std::atan2(press.y - c.y, press.x - c.x), a1 = std::atan2(now.y - c.y, now.x - c.x);
    // atan2 jumps by a full turn on the negative x axis; normaliseAngle removes the extra 360
    // afterwards.
    double a = start + (a1 - a0) * 180 / kPi;
    if (!std::isfinite(a)) return normaliseAngle(start);
    if (shift) return normaliseAngle(std::round(a / 15) * 15);
    a = normaliseAngle(a);
    // Both -180 and 180 are listed so that -177 and 177 each find a neighbour; the result is 180
    // for both.
    for (double right : {-180.0, -90.0, 0.0, 90.0, 180.0})
        if (std::abs(a - right) <= 4) return normaliseAngle(right);
    return a;
}

// The dot sits beyond the rounded part of the corner but never past the middle of the shorter
// side. In a 100 by 60 frame, radius 10 gives 24, while radius 20 would give 34 and is held at 30.
double cornerDotInset(const Frame& f, double radius) {
    double half = std::min(f.box.width, f.box.height) / 2;
    return std::min(std::max(radius + 14, 18.0), half);
}

// Corners run clockwise from the top left, 0 to 3; other numbers are clamped into that range.
Point cornerDot(const Frame& f, int corner, double radius) {
    double i = cornerDotInset(f, radius), w = f.box.width, h = f.box.height;
    const Point local[4] = {{i, i}, {w - i, i}, {w - i, h - i}, {i, h - i}};
    return framePoint(f, local[std::clamp(corner, 0, 3)]);
}

// Only movement along the corner's inward diagonal counts. Dragging corner 0 of an unrotated frame
// by (10, 10) projects to 14.14, so a start of 4 becomes 18 if half the shorter side allows it.
double draggedRadius(const Frame& f, int corner, double startRadius, Point delta) {
    static const Point inward[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    Point d = rotate(delta, -f.rotation);
    const Point& u = inward[std::clamp(corner, 0, 3)];
    double projection = (d.x * u.x + d.y * u.y) / std::sqrt(2.0);
    double half = std::max(0.0, std::min(f.box.width, f.box.height) / 2);
    double r = startRadius + (std::isfinite(projection) ? projection : 0);
    return std::clamp(std::round(r), 0.0, std::floor(half));
}

doc::PageDocument moveNodesBy(const PageTree& t, const std::vector<std::string>& ids, double dx,
                              double dy) {
    std::vector<NodeOffset> offsets;
    for (const std::string& id : ids)
        offsets.push_back({id, dx, dy});
    return moveEachBy(t, offsets);
}

namespace {

// A node's index in the document and its offset. The index holds only for a document with the same
// node order.
struct Moved {
    size_t at;
    double dx, dy;
};

// The moved copies of the nodes at `moves`; a drag of hundreds of nodes builds them on a
// few threads, since copying each node's record is what such a frame spends its time on.
void buildMoved(const doc::PageDocument& d, const std::vector<Moved>& moves,
                std::vector<doc::NodePtr>& into) {
    // Each call writes its own range of `into` and only reads the document, so the threads need no
    // lock. `into` must already have one slot per move.
    auto run = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const doc::Node& n = *d.nodes[moves[i].at];
            Json record = n.json();
            record["x"] = n.x() + moves[i].dx;
            record["y"] = n.y() + moves[i].dy;
            into[i] = doc::Node::make(std::move(record));
        }
    };
    constexpr size_t kPerThread = 128;
    // One thread for each full 128 moves, up to 4 and the hardware limit: 200 moves run on the
    // calling thread, 600 may use 4. hardware_concurrency may report 0, hence the max.
    size_t threads = std::min<size_t>(
        {4, std::max(1u, std::thread::hardware_concurrency()), moves.size() / kPerThread});
    if (threads <= 1) {
        run(0, moves.size());
        return;
    }
    std::vector<std::thread> pool;
    // Rounded up so no move is left over: 514 moves on 4 threads run as 129, 129, 129 and 127.
    size_t chunk = (moves.size() + threads - 1) / threads;
    for (size_t k = 1; k < threads; ++k)
        pool.emplace_back(run, std::min(moves.size(), k * chunk),
                          std::min(moves.size(), (k + 1) * chunk));
    // The calling thread does the first chunk itself. The others must be joined before returning,
    // because run refers to local variables.
    run(0, std::min(moves.size(), chunk));
    for (std::thread& th : pool)
        th.join();
}

} // namespace

namespace {

// Decides which nodes move and by how much, taking a container's descendants along. Each node
// appears at most once, with the first offset that reaches it.
std::vector<Moved> movesOf(const PageTree& t, const std::vector<NodeOffset>& offsets) {
    const doc::PageDocument& d = t.doc();
    // Indexed by position. Without it, a node listed both by itself and under a listed container
    // would move twice.
    std::vector<char> seen(d.nodes.size(), 0);
    std::vector<Moved> moves;
    auto move = [&](const doc::Node& n, double dx, double dy) {
        int at = t.position(n.id());
        if (at < 0 || seen[size_t(at)] || t.positionLocked(n)) return;
        seen[size_t(at)] = 1;
        // Hosted regions live in their host's space and follow it without a change.
        if (n.isRegion() && n.has("hostId")) return;
        moves.push_back({size_t(at), dx, dy});
    };
    for (const NodeOffset& o : offsets) {
        // Skipped before anything is marked as seen, so a later usable offset for the same node
        // still applies.
        if (!std::isfinite(o.dx) || !std::isfinite(o.dy) || (o.dx == 0 && o.dy == 0)) continue;
        const doc::Node* n = t.find(o.id);
        // A locked container keeps all its descendants in place; a locked descendant stays behind
        // while the rest of its container moves.
        if (!n || t.positionLocked(*n)) continue;
        move(*n, o.dx, o.dy);
        if (n->isContainer())
            for (const doc::Node* c : t.descendants(o.id))
                move(*c, o.dx, o.dy);
    }
    return moves;
}

// Replaces only the listed nodes in a copy of the document; where no new node could be made, the
// old one stays.
doc::PageDocument applyMoves(const doc::PageDocument& d, const std::vector<Moved>& moves) {
    if (moves.empty()) return d;
    std::vector<doc::NodePtr> built(moves.size());
    buildMoved(d, moves, built);
    doc::PageDocument out = d;
    for (size_t i = 0; i < moves.size(); ++i)
        if (built[i]) out.nodes[moves[i].at] = std::move(built[i]);
    return out;
}

} // namespace

doc::PageDocument moveEachBy(const PageTree& t, const std::vector<NodeOffset>& offsets) {
    return applyMoves(t.doc(), movesOf(t, offsets));
}

// Runs the selection rules once and keeps only the positions. The offset (1, 1) is a placeholder:
// movesOf ignores zero offsets, so it has to be non-zero.
std::vector<size_t> planMove(const PageTree& t, const std::vector<std::string>& ids) {
    std::vector<NodeOffset> offsets;
    for (const std::string& id : ids)
        offsets.push_back({id, 1, 1});
    std::vector<size_t> plan;
    for (const Moved& m : movesOf(t, offsets))
        plan.push_back(m.at);
    return plan;
}

// Adds the offset to the positions stored in d, so a caller that passes the same starting document
// each time must give the total offset, not the last step. d needs the node order the plan was
// made for; locks are not looked at again.
doc::PageDocument applyMove(const doc::PageDocument& d, const std::vector<size_t>& plan, double dx,
                            double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0)) return d;
    std::vector<Moved> moves;
    moves.reserve(plan.size());
    for (size_t at : plan)
        if (at < d.nodes.size()) moves.push_back({at, dx, dy});
    return applyMoves(d, moves);
}

// Each known id followed by its descendants, without repeats; an id already listed under an
// earlier container keeps that first place.
std::vector<std::string> withDescendants(const PageTree& t, const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const std::string& id : ids) {
        if (!t.find(id) || !seen.insert(id).second) continue;
        out.push_back(id);
        for (const doc::Node* d : t.descendants(id))
            if (seen.insert(d->id()).second) out.push_back(d->id());
    }
    return out;
}

// Maps each node's box from one rectangle to the other, containers together with their
// descendants. Empty or negative rectangles change nothing, as they would give no usable scale.
doc::PageDocument resizeNodes(const PageTree& t, const std::vector<std::string>& ids,
                              const doc::Rect& from, const doc::Rect& to) {
    if (!(from.width > 0) || !(from.height > 0) || !(to.width > 0) || !(to.height > 0))
        return t.doc();
    std::unordered_map<std::string, Json> patches;
    double fy = to.height / from.height;
    auto scale = [&](const doc::Node& n) {
        // The first patch wins, so a node reached both directly and through its container is
        // scaled once.
        if (t.positionLocked(n) || patches.count(n.id())) return;
        doc::TransformedBox b{n.x(), n.y(), n.width(), n.height(), n.rotation(), n.shear()};
        doc::TransformedBox r = doc::remapBox(b, from, to);
        doc::Rect box{r.x, r.y, std::max(1.0, r.width), std::max(1.0, r.height)};
        Json p = boxPatch(n, box, fy);
        // Remapping can also alter rotation and shear; they are written only when they differ from
        // the node's own values.
        if (r.rotation != n.rotation()) p["rotation"] = r.rotation;
        if (r.shear != n.shear()) p["shear"] = r.shear;
        patches[n.id()] = std::move(p);
    };
    for (const std::string& id : ids) {
        const doc::Node* n = t.find(id);
        if (!n || t.positionLocked(*n)) continue;
        scale(*n);
        if (n->isContainer())
            for (const doc::Node* d : t.descendants(id))
                scale(*d);
    }
    return patched(t, patches);
}

// Takes one of three routes: frames and sections go through the layout code, other containers
// scale with their descendants, and a single node just gets the new box.
doc::PageDocument resizeNode(const PageTree& t, const std::string& id, const Frame& to) {
    const doc::Node* n = t.find(id);
    if (!n || t.positionLocked(*n) || !finite(to)) return t.doc();
    if (n->isFrame() || n->isSection()) {
        Json patch = {
            {"x", to.box.x}, {"y", to.box.y}, {"width", to.box.width}, {"height", to.box.height}};
        return doc::layout::frameResized(t.doc(), id, patch);
    }
    if (n->isContainer()) {
        // Scaling in the group's unrotated frame: descendants share its rotation centre.
        std::vector<std::string> ids{id};
        return resizeNodes(t, ids, n->box(), to.box);
    }
    // A node without height has no ratio to scale by, so its font size is kept.
    double fy = n->height() > 0 ? to.box.height / n->height() : 1;
    return patched(t, {{id, boxPatch(*n, to.box, fy)}});
}

// Carries each node's centre around the common centre and adds delta to its own rotation. A 20 by
// 20 node at (100, 0) turned by 90 about (60, 10) has its centre go from (110, 10) to (60, 60), so
// its position becomes (50, 50).
doc::PageDocument rotateNodes(const PageTree& t, const std::vector<std::string>& ids, Point centre,
                              double delta) {
    if (!std::isfinite(delta) || delta == 0) return t.doc();
    std::unordered_map<std::string, Json> patches;
    auto turn = [&](const doc::Node& n) {
        if (t.positionLocked(n) || patches.count(n.id())) return;
        Point c{n.x() + n.width() / 2, n.y() + n.height() / 2};
        Point r = rotate({c.x - centre.x, c.y - centre.y}, delta);
        patches[n.id()] = {{"x", centre.x + r.x - n.width() / 2},
                           {"y", centre.y + r.y - n.height() / 2},
                           {"rotation", normaliseAngle(n.rotation() + delta)}};
    };
    for (const std::string& id : ids) {
        const doc::Node* n = t.find(id);
        if (!n || t.positionLocked(*n)) continue;
        turn(*n);
        if (n->isContainer())
            for (const doc::Node* d : t.descendants(id))
                turn(*d);
    }
    return patched(t, patches);
}

// Expressed as a turn about the node's own centre, so that the descendants of a container turn
// with it.
doc::PageDocument setNodeRotation(const PageTree& t, const std::string& id, double rotation) {
    const doc::Node* n = t.find(id);
    if (!n || t.positionLocked(*n) || !std::isfinite(rotation)) return t.doc();
    double delta = normaliseAngle(rotation) - n->rotation();
    if (delta == 0) return t.doc();
    return rotateNodes(t, {id}, {n->x() + n->width() / 2, n->y() + n->height() / 2}, delta);
}

// The radius is rounded and held between 0 and half the shorter side, so a 100 by 41 node allows
// at most 20. Without a corner the common radius is set; with one, a full set of four is written.
doc::PageDocument setCornerRadius(const PageTree& t, const std::string& id, double radius,
                                  std::optional<int> corner) {
    const doc::Node* n = t.find(id);
    if (!n || t.locked(*n) || !std::isfinite(radius)) return t.doc();
    double half = std::min(n->width(), n->height()) / 2;
    radius = std::clamp(std::round(radius), 0.0, std::max(0.0, std::floor(half)));
    if (!corner) return patched(t, {{id, {{"cornerRadius", radius}}}});
    static const char* names[4] = {"topLeft", "topRight", "bottomRight", "bottomLeft"};
    Json radii = Json::object();
    const Json* old = n->get("cornerRadii");
    double base = n->number("cornerRadius", 0);
    // Corners without a number of their own take the common radius, so they keep their value when
    // one corner changes. With a common radius of 8, setting corner 1 to 20 gives 8, 20, 8, 8.
    for (const char* name : names) {
        const Json* v = old && old->is_object() ? doc::field(*old, name) : nullptr;
        radii[name] = v && v->is_number() ? v->get<double>() : base;
    }
    radii[names[std::clamp(*corner, 0, 3)]] = radius;
    return patched(t, {{id, {{"cornerRadii", radii}}}});
}

namespace {

// A stored point ([x, y, ...] or {x, y}) in the path's own point space.
std::optional<Point> pathPoint(const Json& p) {
    if (p.is_array() && p.size() >= 2 && p[0].is_number() && p[1].is_number())
        return Point{p[0].get<double>(), p[1].get<double>()};
    if (p.is_object()) {
        auto x = doc::finiteNumber(p, "x"), y = doc::finiteNumber(p, "y");
        if (x && y) return Point{*x, *y};
    }
    return std::nullopt;
}

bool isLine(const doc::Node& n) {
    return n.kind() == doc::NodeKind::Path && (n.flag("line") || n.flag("arrow"));
}

} // namespace

// Page positions of the first and last points; nothing for nodes that are not lines or arrows, or
// whose points cannot be read.
std::optional<std::array<Point, 2>> lineEndpoints(const doc::Node& n) {
    if (!isLine(n)) return std::nullopt;
    const Json* pts = n.get("points");
    if (!pts || !pts->is_array() || pts->size() < 2) return std::nullopt;
    auto a = pathPoint(pts->front()), b = pathPoint(pts->back());
    if (!a || !b) return std::nullopt;
    // Points are stored relative to the base size, so a base width of 100 shown at 200 doubles x.
    // Without a base size the current size is used and the scale is 1.
    double bw = n.number("baseWidth", n.width()), bh = n.number("baseHeight", n.height());
    double sx = bw > 0 ? n.width() / bw : 1, sy = bh > 0 ? n.height() / bh : 1;
    return std::array<Point, 2>{doc::localToPage(n, {a->x * sx, a->y * sy}),
                                doc::localToPage(n, {b->x * sx, b->y * sy})};
}

// Rebuilds the line as two points around its new ends; any non-zero `which` means the last point.
doc::PageDocument moveLineEndpoint(const PageTree& t, const std::string& id, int which, Point to) {
    const doc::Node* n = t.find(id);
    if (!n || t.locked(*n) || !std::isfinite(to.x) || !std::isfinite(to.y)) return t.doc();
    auto ends = lineEndpoints(*n);
    if (!ends) return t.doc();
    (*ends)[which ? 1 : 0] = to;
    // Half the stroke is added on each side so the box encloses it. Ends (10, 10) and (110, 10)
    // with stroke 4 give a box at (8, 8), 104 by 4, and points (2, 2) and (102, 2).
    double half = std::max(0.0, n->number("strokeWidth", 0)) / 2;
    double x0 = std::min((*ends)[0].x, (*ends)[1].x) - half,
           y0 = std::min((*ends)[0].y, (*ends)[1].y) - half;
    double w = std::max(1.0, std::abs((*ends)[0].x - (*ends)[1].x) + 2 * half);
    double h = std::max(1.0, std::abs((*ends)[0].y - (*ends)[1].y) + 2 * half);
    Json points = Json::array();
    for (const Point& p : *ends)
        points.push_back(Json::array({p.x - x0, p.y - y0}));
    // The ends are already in page space, so the rotation is reset to 0 and the base size set to
    // the new size; lineEndpoints then reads the same two points back.
    Json patch = {{"x", x0},          {"y", y0},        {"width", w},      {"height", h},
                  {"points", points}, {"baseWidth", w}, {"baseHeight", h}, {"rotation", 0}};
    return patched(t, {{id, patch}});
}

// Encloses the nodes as they appear after their transforms. Nodes without a finite position are
// left out, and there is no result when none remain.
std::optional<doc::Rect> unionBounds(const std::vector<const doc::Node*>& nodes) {
    doc::Bounds b;
    for (const doc::Node* n : nodes) {
        doc::Rect r = doc::transformedBounds(*n);
        if (!std::isfinite(r.x) || !std::isfinite(r.y)) continue;
        // The transformed bounds are axis-aligned, so two opposite corners are enough.
        b.add({r.x, r.y});
        b.add({r.x + r.width, r.y + r.height});
    }
    if (b.empty()) return std::nullopt;
    return b.rect();
}

} // namespace zuv::canvas::viewport
