/*
 * Edits pen paths held as one flat list of anchors, where moveTo marks the start of each later
 * subpath and close sits on the last anchor of a closed one. Edits of points and handles work on
 * the list directly, while breaking, deleting and simplifying split it into Subpath units and join
 * them again. A hit test yields an anchor index or a Segment, which the inserting, bending and
 * cutting edits take. Insertions, breaks and removals shift positions, so indices and segments
 * found earlier no longer apply afterwards. Handles are offsets from their anchor.
 */
#include "anchor_edits.h"

#include "curvature.h"
#include "path_errors.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zuv::doc::paths {

namespace {

// A subpath as a unit, for the edits that split, open or shorten subpaths.
struct Subpath {
    PenAnchors anchors;
    // Decides alone once the list is split: the flags inside anchors are stale until joinSubpaths
    // rewrites them.
    bool closed = false;
};

// The units keep the list's order and hold each anchor once. deleteAnchors relies on this to match
// them to flat indices, and breakAtAnchor to find a unit by summing sizes.
std::vector<Subpath> splitSubpaths(const PenAnchors& a) {
    std::vector<Subpath> out;
    for (int i = 0; i < int(a.size());) {
        auto [first, last] = subpathOf(a, i);
        Subpath s{{a.begin() + first, a.begin() + last + 1}, a[size_t(last)].close};
        out.push_back(std::move(s));
        i = last + 1;
    }
    return out;
}

// Rebuilds the flags from scratch, so callers may rotate, cut or empty units without maintaining
// them. Empty units vanish, and a closed unit reduced to one anchor loses its close flag.
PenAnchors joinSubpaths(std::vector<Subpath> subs) {
    PenAnchors out;
    for (Subpath& s : subs) {
        if (s.anchors.empty()) continue;
        for (PenAnchor& q : s.anchors)
            q.close = q.moveTo = false;
        s.anchors.front().moveTo = !out.empty();
        s.anchors.back().close = s.closed && s.anchors.size() >= 2;
        out.insert(out.end(), s.anchors.begin(), s.anchors.end());
    }
    return out;
}

// A handle lying on its anchor is stored as no handle, so that a test for presence tells corners
// from anchors with real handles.
std::optional<Point> handleOrNone(Point v) {
    if (v.x == 0 && v.y == 0) return std::nullopt;
    return v;
}

Point unit(Point v) {
    double l = length(v);
    return l > 0 ? v * (1 / l) : Point{};
}

double dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y;
}

// --- Simplification: pieces of the original outline, merged while one cubic fits ---------

struct Piece {
    Cubic c;
    std::vector<Point> samples; // of the original outline this piece replaces
    int spans = 1;
};

constexpr int kSamplesPerSegment = 8;
// A full piece holds at most 32 * 8 + 1 = 257 samples, which bounds the cost of each merge
// attempt.
constexpr int kMaxSpans = 32; // keeps long paths linear

// A missing handle puts p1 on p0, so the direction comes from the next control point that differs,
// p3 for a straight segment. Four equal points give a zero tangent.
Point startTangent(const Cubic& c) {
    for (Point q : {c.p1, c.p2, c.p3})
        if (q != c.p0) return unit(q - c.p0);
    return {};
}

// Points from p3 back into the curve, the direction an in handle needs.
Point endTangent(const Cubic& c) {
    for (Point q : {c.p2, c.p1, c.p0})
        if (q != c.p3) return unit(q - c.p3);
    return {};
}

// Least-squares handle lengths along fixed end tangents (the fitting step of Schneider's
// curve fitting, Graphics Gems I), for samples at parameters u.
Cubic fitWithTangents(Point p0, Point p3, Point t1, Point t2, const std::vector<Point>& pts,
                      const std::vector<double>& u) {
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        double s = 1 - u[i], t = u[i];
        double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
        Point a1 = t1 * b1, a2 = t2 * b2;
        c00 += dot(a1, a1);
        c01 += dot(a1, a2);
        c11 += dot(a2, a2);
        // p1 and p2 are the fixed ends plus a handle, so b0 + b1 weighs p0 and b2 + b3 weighs p3.
        // The rest is what the two handles must explain.
        Point rest = pts[i] - (p0 * (b0 + b1) + p3 * (b2 + b3));
        x0 += dot(a1, rest);
        x1 += dot(a2, rest);
    }
    double det = c00 * c11 - c01 * c01;
    double chord = distance(p0, p3);
    double alpha1 = chord / 3, alpha2 = chord / 3;
    // Nearly dependent equations give no usable lengths, and a negative length would turn a handle
    // backwards. Either way both handles keep a third of the chord.
    if (std::abs(det) > 1e-12) {
        double a1 = (x0 * c11 - x1 * c01) / det, a2 = (c00 * x1 - c01 * x0) / det;
        if (a1 > 1e-6 * chord && a2 > 1e-6 * chord) alpha1 = a1, alpha2 = a2;
    }
    return {p0, p0 + t1 * alpha1, p3 + t2 * alpha2, p3};
}

// Keeps a's start tangent and b's end tangent. Since a may itself be a merged piece, the error is
// measured against samples of the original outline, so deviations do not pile up from merge to
// merge.
std::optional<Cubic> mergePieces(const Piece& a, const Piece& b, const std::vector<Point>& pts,
                                 double tolerance) {
    Point t1 = startTangent(a.c), t2 = endTangent(b.c);
    Point p0 = a.c.p0, p3 = b.c.p3;
    if (p0 == p3) return std::nullopt; // a loop needs its middle anchor
    // Chord-length parameters, then one pass of nearest-point parameters.
    std::vector<double> u(pts.size(), 0);
    double total = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        u[i] = total += distance(pts[i - 1], pts[i]);
    if (total <= 0) return std::nullopt;
    for (double& v : u)
        v /= total;
    Cubic fit = fitWithTangents(p0, p3, t1, t2, pts, u);
    for (size_t i = 0; i < pts.size(); ++i)
        u[i] = nearestOnCubic(fit, pts[i]).t;
    fit = fitWithTangents(p0, p3, t1, t2, pts, u);
    for (Point q : pts)
        if (nearestOnCubic(fit, q).distance > tolerance) return std::nullopt;
    return fit;
}

std::vector<Piece> piecesOf(const PenAnchors& sub, bool closed) {
    std::vector<Piece> out;
    int n = int(sub.size());
    // Four anchors give three pieces when open and four when closed, the last running from anchor
    // 3 back to 0.
    for (int i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
        Segment s{i, (i + 1) % n, i + 1 == n};
        Piece p{cubicOf(sub, s), {}, 1};
        for (int k = 0; k <= kSamplesPerSegment; ++k)
            p.samples.push_back(p.c.at(double(k) / kSamplesPerSegment));
        out.push_back(std::move(p));
    }
    return out;
}

// Greedy pass: each segment joins the last kept piece while one cubic still fits, else it starts a
// new piece. Nothing merges across the first anchor, so a closed subpath keeps it too. Leaves sub
// untouched when nothing can go.
int simplifySubpath(Subpath& sub, double tolerance) {
    std::vector<Piece> pieces = piecesOf(sub.anchors, sub.closed);
    if (pieces.size() < 2) return 0;
    std::vector<Piece> kept{pieces.front()};
    for (size_t k = 1; k < pieces.size(); ++k) {
        Piece& last = kept.back();
        if (last.spans < kMaxSpans) {
            std::vector<Point> pts = last.samples;
            // Skips the next piece's first sample, which repeats the last one already present.
            pts.insert(pts.end(), pieces[k].samples.begin() + 1, pieces[k].samples.end());
            if (auto fit = mergePieces(last, pieces[k], pts, tolerance)) {
                last = {*fit, std::move(pts), last.spans + 1};
                continue;
            }
        }
        kept.push_back(pieces[k]);
    }
    int removed = int(pieces.size() - kept.size());
    if (removed == 0) return 0;
    PenAnchors out;
    const PenAnchor& firstOld = sub.anchors.front();
    for (size_t k = 0; k < kept.size(); ++k) {
        PenAnchor q = anchorAt(kept[k].c.p0);
        q.out = handleOrNone(kept[k].c.p1 - kept[k].c.p0);
        // The in handle comes from the piece before, which for the first anchor of a closed
        // subpath is the last piece. An open subpath's first anchor keeps its old one, which
        // shapes no segment.
        if (k > 0)
            q.in = handleOrNone(kept[k - 1].c.p2 - kept[k - 1].c.p3);
        else
            q.in = sub.closed ? handleOrNone(kept.back().c.p2 - kept.back().c.p3) : firstOld.in;
        out.push_back(q);
    }
    // An open subpath has one more anchor than pieces, so its end is added separately.
    if (!sub.closed) {
        PenAnchor end = anchorAt(kept.back().c.p3);
        end.in = handleOrNone(kept.back().c.p2 - kept.back().c.p3);
        end.out = sub.anchors.back().out;
        out.push_back(end);
    }
    sub.anchors = std::move(out);
    return removed;
}

bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

// Zoom 0.5 gives 20 units; zoom 2 gives 8, as 10 / 2 falls below the floor. A zero, negative or
// non-finite zoom counts as 1.
double hitRadius(double zoom) {
    double z = zoom > 0 && std::isfinite(zoom) ? zoom : 1;
    return std::max(8.0, 10.0 / z);
}

PathHit hitTestAnchors(const PenAnchors& a, Point p, double zoom,
                       const std::vector<int>* handlesOf) {
    double r = hitRadius(zoom);
    PathHit best;
    best.distance = std::numeric_limits<double>::infinity();
    auto consider = [&](HitKind kind, int i, Point at) {
        double d = distance(at, p);
        // The strict comparison keeps the earlier candidate on a tie, so an anchor wins over a
        // handle at the same distance.
        if (d <= r && d < best.distance) best = {kind, i, {}, 0, d};
    };
    for (int i = 0; i < int(a.size()); ++i)
        consider(HitKind::Anchor, i, a[size_t(i)].p);
    auto handles = [&](int i) {
        if (i < 0 || i >= int(a.size())) return;
        const PenAnchor& q = a[size_t(i)];
        if (q.in) consider(HitKind::InHandle, i, q.p + *q.in);
        if (q.out) consider(HitKind::OutHandle, i, q.p + *q.out);
    };
    if (handlesOf)
        for (int i : *handlesOf)
            handles(i);
    else
        for (int i = 0; i < int(a.size()); ++i)
            handles(i);
    // Anchors and handles win even over a nearer segment; otherwise the outline running through an
    // anchor would compete with it.
    if (best.kind != HitKind::None) return best;
    for (const Segment& s : segmentsOf(a)) {
        Cubic c = cubicOf(a, s);
        // The hull bounds the curve: skip segments whose hull is out of reach.
        double minX = std::min({c.p0.x, c.p1.x, c.p2.x, c.p3.x}) - r;
        double maxX = std::max({c.p0.x, c.p1.x, c.p2.x, c.p3.x}) + r;
        double minY = std::min({c.p0.y, c.p1.y, c.p2.y, c.p3.y}) - r;
        double maxY = std::max({c.p0.y, c.p1.y, c.p2.y, c.p3.y}) + r;
        if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY) continue;
        Nearest n = nearestOnCubic(c, p);
        if (n.distance <= r && n.distance < best.distance)
            best = {HitKind::Segment, s.from, s, n.t, n.distance};
    }
    return best;
}

bool convertAnchor(PenAnchors& a, int i, std::string_view type) {
    if (i < 0 || i >= int(a.size())) return false;
    PenAnchor& q = a[size_t(i)];
    if (type == "corner") {
        bool had = q.in || q.out;
        q.in.reset();
        q.out.reset();
        return had;
    }
    if (type != "smooth") return false;
    int prev = previousConnected(a, i), next = nextConnected(a, i);
    if (prev < 0 && next < 0) return false;
    std::optional<Point> in, out;
    if (prev >= 0 && next >= 0) {
        // With neighbours at (0, 0) and (90, 0) and the anchor at (30, 0), out becomes (20, 0) and
        // in (-10, 0). Neighbours sharing one position give a zero direction and no handles.
        Point dir = unit(a[size_t(next)].p - a[size_t(prev)].p);
        out = handleOrNone(dir * (distance(q.p, a[size_t(next)].p) / 3));
        in = handleOrNone(dir * (-distance(q.p, a[size_t(prev)].p) / 3));
    } else if (next >= 0) {
        out = handleOrNone((a[size_t(next)].p - q.p) * (1.0 / 3));
    } else {
        in = handleOrNone((a[size_t(prev)].p - q.p) * (1.0 / 3));
    }
    if (in == q.in && out == q.out) return false;
    q.in = in;
    q.out = out;
    return true;
}

// One handle is enough for the anchor to be turned into a corner.
bool toggleAnchorType(PenAnchors& a, int i) {
    if (i < 0 || i >= int(a.size())) return false;
    const PenAnchor& q = a[size_t(i)];
    return convertAnchor(a, i, q.in || q.out ? "corner" : "smooth");
}

// Dropping the handle on its anchor clears it, and the opposite one too unless independent.
bool moveHandle(PenAnchors& a, int i, bool out, Point to, bool independent, bool constrain) {
    if (i < 0 || i >= int(a.size()) || !finite(to)) return false;
    PenAnchor& q = a[size_t(i)];
    Point v = to - q.p;
    if (constrain) v = snap45(v);
    PenAnchor before = q;
    (out ? q.out : q.in) = handleOrNone(v);
    if (!independent) (out ? q.in : q.out) = handleOrNone(v * -1);
    return !(before == q);
}

int insertAnchor(PenAnchors& a, const Segment& s, double t) {
    if (!(t > 0 && t < 1) || s.from < 0 || s.to < 0 || s.from >= int(a.size()) ||
        s.to >= int(a.size()))
        return -1;
    Cubic c = cubicOf(a, s);
    auto [left, right] = c.split(t);
    PenAnchor mid = anchorAt(left.p3);
    // Splitting a straight segment would give the new anchor needless handles. Its t is not a
    // fraction of length: 0.25 lands 0.15625 of the way along.
    if (!c.straight()) {
        a[size_t(s.from)].out = handleOrNone(left.p1 - left.p0);
        mid.in = handleOrNone(left.p2 - left.p3);
        mid.out = handleOrNone(right.p1 - right.p0);
        a[size_t(s.to)].in = handleOrNone(right.p2 - right.p3);
    }
    // A closing segment ends at the subpath's first anchor, so the new anchor becomes the last one
    // and must carry close.
    if (s.closing) {
        mid.close = true;
        a[size_t(s.from)].close = false;
    }
    // Shifts the anchors after s.from, so the write through s.to has to come first.
    a.insert(a.begin() + s.from + 1, mid);
    return s.from + 1;
}

bool bendSegment(PenAnchors& a, const Segment& s, double t, Point delta) {
    if (s.from < 0 || s.to < 0 || s.from >= int(a.size()) || s.to >= int(a.size()) ||
        !finite(delta))
        return false;
    if (delta.x == 0 && delta.y == 0) return false;
    // A non-finite t falls back to the middle, where k is 8/3 and both control points move by 4/3
    // of delta.
    t = std::clamp(std::isfinite(t) ? t : 0.5, 0.1, 0.9);
    double u = 1 - t;
    // B(t) moves by 3u²t·d1 + 3ut²·d2; with d1 = k·u·delta and d2 = k·t·delta that is delta
    // for k = 1 / (3ut(u² + t²)): the nearer control point moves more.
    double k = 1 / (3 * u * t * (u * u + t * t));
    Cubic c = cubicOf(a, s);
    a[size_t(s.from)].out = handleOrNone(c.p1 + delta * (k * u) - c.p0);
    a[size_t(s.to)].in = handleOrNone(c.p2 + delta * (k * t) - c.p3);
    return true;
}

const char* breakAtAnchor(PenAnchors& a, int i) {
    if (i < 0 || i >= int(a.size())) return kAnchorMissing;
    auto [first, last] = subpathOf(a, i);
    std::vector<Subpath> subs = splitSubpaths(a);
    size_t which = 0;
    for (int start = 0; which < subs.size(); ++which) {
        if (start == first) break;
        start += int(subs[which].anchors.size());
    }
    Subpath& sub = subs[which];
    int k = i - first;
    if (sub.closed) {
        // Anchors 0 1 2 broken at 1 become 1 2 0 1. The front gives up its in handle and the copy
        // at the end its out handle, as neither shapes a segment any more.
        PenAnchors rotated(sub.anchors.begin() + k, sub.anchors.end());
        rotated.insert(rotated.end(), sub.anchors.begin(), sub.anchors.begin() + k);
        PenAnchor end = rotated.front();
        end.out.reset();
        rotated.front().in.reset();
        rotated.push_back(end);
        sub = {std::move(rotated), false};
    } else {
        if (k == 0 || i == last) return kAnchorAtEnd;
        // Anchors 0 1 2 3 broken at 1 become 0 1 and 1 2 3, both holding a copy of the break
        // anchor.
        PenAnchors head(sub.anchors.begin(), sub.anchors.begin() + k + 1);
        PenAnchors tail(sub.anchors.begin() + k, sub.anchors.end());
        head.back().out.reset();
        tail.front().in.reset();
        // Assigned before the insert, which can reallocate subs and invalidate the reference.
        sub = {std::move(head), false};
        subs.insert(subs.begin() + long(which) + 1, Subpath{std::move(tail), false});
    }
    a = joinSubpaths(std::move(subs));
    return nullptr;
}

// Works on a copy, so a failed break does not leave the inserted anchor behind in a.
bool cutSegment(PenAnchors& a, const Segment& s, double t) {
    PenAnchors copy = a;
    int k = insertAnchor(copy, s, t);
    if (k < 0 || breakAtAnchor(copy, k)) return false;
    a = std::move(copy);
    return true;
}

int deleteAnchors(PenAnchors& a, std::vector<int> indices) {
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    std::vector<bool> drop(a.size(), false);
    int removed = 0;
    for (int i : indices)
        if (i >= 0 && i < int(a.size())) drop[size_t(i)] = true, ++removed;
    if (!removed) return 0;
    std::vector<Subpath> subs = splitSubpaths(a);
    // Index into the original list; it advances for dropped and kept anchors alike.
    size_t at = 0;
    for (Subpath& s : subs) {
        PenAnchors keep;
        for (const PenAnchor& q : s.anchors)
            if (!drop[at++]) keep.push_back(q);
        s.anchors = std::move(keep);
    }
    a = joinSubpaths(std::move(subs));
    return removed;
}

// Edges count as inside, and indices come out ascending.
std::vector<int> anchorsInRect(const PenAnchors& a, Point c1, Point c2) {
    double x0 = std::min(c1.x, c2.x), x1 = std::max(c1.x, c2.x);
    double y0 = std::min(c1.y, c2.y), y1 = std::max(c1.y, c2.y);
    std::vector<int> out;
    for (int i = 0; i < int(a.size()); ++i) {
        Point p = a[size_t(i)].p;
        if (p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1) out.push_back(i);
    }
    return out;
}

// Handles are offsets and travel with their anchor. An index given twice moves its anchor once.
bool nudgeAnchors(PenAnchors& a, const std::vector<int>& indices, Point delta) {
    if (!finite(delta) || (delta.x == 0 && delta.y == 0)) return false;
    bool moved = false;
    std::vector<bool> done(a.size(), false);
    for (int i : indices)
        if (i >= 0 && i < int(a.size()) && !done[size_t(i)]) {
            a[size_t(i)].p = a[size_t(i)].p + delta;
            done[size_t(i)] = moved = true;
        }
    return moved;
}

void smoothAnchors(PenAnchors& a, double amount) {
    amount = std::clamp(std::isfinite(amount) ? amount : 0.0, 0.0, 1.0);
    PenAnchors target = a;
    applyCurvatureHandles(target, 1);
    // A missing handle counts as a zero offset: at amount 0.5 a target of (10, 0) gives (5, 0). A
    // missing target shrinks the handle, and removes it at amount 1.
    auto blend = [&](const std::optional<Point>& from, const std::optional<Point>& to) {
        return handleOrNone(lerp(from.value_or(Point{}), to.value_or(Point{}), amount));
    };
    for (size_t i = 0; i < a.size(); ++i) {
        a[i].in = blend(a[i].in, target[i].in);
        a[i].out = blend(a[i].out, target[i].out);
    }
}

int simplifyAnchors(PenAnchors& a, double tolerance) {
    if (!(tolerance > 0) || !std::isfinite(tolerance)) tolerance = 1;
    std::vector<Subpath> subs = splitSubpaths(a);
    int removed = 0;
    for (Subpath& s : subs)
        removed += simplifySubpath(s, tolerance);
    // Rebuilt only when something was removed, so a pass without effect leaves the list as it was.
    if (removed) a = joinSubpaths(std::move(subs));
    return removed;
}

double distanceToOutline(const PenAnchors& a, Point p) {
    double best = std::numeric_limits<double>::infinity();
    for (const Segment& s : segmentsOf(a))
        best = std::min(best, nearestOnCubic(cubicOf(a, s), p).distance);
    // Lets a lone anchor count although no segment passes through it. An empty path gives
    // infinity.
    for (const PenAnchor& q : a)
        best = std::min(best, distance(q.p, p));
    return best;
}

} // namespace zuv::doc::paths
