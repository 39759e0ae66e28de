/*
 * Lays the whole bitmap of a cropped image node out on the page, edits a frame over it and writes
 * that frame back as a crop. cropSessionOf checks the node and fixes scale and rotation for the
 * session; the hit, move and resize functions then work in unrotated image units, so a page delta
 * has to pass through imageDelta first. Moves and resizes start from the rectangle they are given
 * and leave the session unchanged. croppedDocument rounds the final frame through cropPixels and
 * derives the node box from the rounded pixels.
 */
#include "crop.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas::viewport {

namespace {

using doc::Point;
using doc::Rect;

// With y pointing down, positive degrees turn clockwise on screen: (1, 0) turned by 90 becomes (0,
// 1).
Point rotated(Point v, double degrees) {
    double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

bool finitePositive(double v) {
    return std::isfinite(v) && v > 0;
}

// Past these the frame arithmetic loses the pixels it is about: a box a million times
// wider than any screen, or so far out that adding its size to its place rounds away.
constexpr double kMaxCropPlace = 1e9, kMaxCropSize = 1e9, kMinCropSize = 1e-6;

bool editableBox(const doc::Node& n) {
    return std::abs(n.x()) <= kMaxCropPlace && std::abs(n.y()) <= kMaxCropPlace &&
           n.width() >= kMinCropSize && n.width() <= kMaxCropSize &&
           n.height() >= kMinCropSize && n.height() <= kMaxCropSize;
}

// std::clamp without its precondition: an empty range gives its low end.
double within(double v, double lo, double hi) {
    return hi < lo ? lo : std::clamp(v, lo, hi);
}

// The stored crop clamped inside the bitmap; the whole bitmap without one.
Rect storedCrop(const doc::Node& n, double bw, double bh) {
    Rect full{0, 0, bw, bh};
    const doc::Json* c = n.get("crop");
    if (!c || !c->is_object()) return full;
    auto x = doc::finiteNumber(*c, "x"), y = doc::finiteNumber(*c, "y");
    auto w = doc::finiteNumber(*c, "width"), h = doc::finiteNumber(*c, "height");
    if (!(x && y && w && h && *w > 0 && *h > 0)) return full;
    Rect r;
    // The corner stays at least one pixel short of the far edge, so the size clamps below have a
    // valid range. In a bitmap 100 wide, x 150 with width 30 becomes x 99 with width 1. This
    // relies on bitmap sides of at least 1.
    r.x = std::clamp(*x, 0.0, std::max(0.0, bw - 1));
    r.y = std::clamp(*y, 0.0, std::max(0.0, bh - 1));
    r.width = std::clamp(*w, 1.0, bw - r.x);
    r.height = std::clamp(*h, 1.0, bh - r.y);
    return r;
}

bool near(double a, double b) {
    // The tolerance grows with the value but never drops below 1e-6: at 5000 it is 0.005.
    return std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(a));
}

bool grabsLeft(CropGrip g) {
    return g == CropGrip::W || g == CropGrip::NW || g == CropGrip::SW;
}
bool grabsRight(CropGrip g) {
    return g == CropGrip::E || g == CropGrip::NE || g == CropGrip::SE;
}
bool grabsTop(CropGrip g) {
    return g == CropGrip::N || g == CropGrip::NW || g == CropGrip::NE;
}
bool grabsBottom(CropGrip g) {
    return g == CropGrip::S || g == CropGrip::SW || g == CropGrip::SE;
}

} // namespace

std::optional<CropSession> cropSessionOf(const PageTree& t, const std::string& id, double bw,
                                         double bh, CropRefusal* refusal) {
    auto refuse = [&](const char* code) -> std::optional<CropSession> {
        if (refusal) refusal->code = code;
        return std::nullopt;
    };
    const doc::Node* n = t.find(id);
    if (!n || n->kind() != doc::NodeKind::Image) return refuse("crop-not-image");
    if (t.positionLocked(*n)) return refuse("crop-locked");
    if (n->has("imageScaleMode") || n->has("imageTransform") || !finitePositive(n->width()) ||
        !finitePositive(n->height()) || !editableBox(*n))
        return refuse("crop-unsupported");
    // Written as a negated conjunction so that NaN is refused too. The minimum of 1 is what the
    // pixel clamps in storedCrop and cropPixels depend on.
    if (!(bw >= 1 && bh >= 1 && std::isfinite(bw) && std::isfinite(bh)))
        return refuse("crop-image-not-ready");
    Rect c = storedCrop(*n, bw, bh);
    // Page units per bitmap pixel, taken from the part now visible. A node 200 wide showing 100
    // pixels of a 400-pixel bitmap has sx = 2, so the whole bitmap is 800 wide.
    double sx = n->width() / c.width, sy = n->height() / c.height;
    double w = bw * sx, h = bh * sy;
    // The bitmap's top-left lies at (-c.x, -c.y) pixels from the node box's corner.
    Point centre = framePoint(frameOf(*n), {-c.x * sx + w / 2, -c.y * sy + h / 2});
    CropSession s;
    s.id = id;
    // The bitmap box is built round the centre found through the node's rotated frame and takes
    // the same rotation. Using the unrotated corner instead would shift the picture on a rotated
    // node as soon as cropping starts.
    s.image = {{centre.x - w / 2, centre.y - h / 2, w, h}, n->rotation()};
    s.frame = {c.x * sx, c.y * sy, c.width * sx, c.height * sy};
    s.bitmapWidth = bw;
    s.bitmapHeight = bh;
    // Boxes at the edge of the double range give no usable frame.
    const doc::Rect& b = s.image.box;
    for (double v : {b.x, b.y, b.width, b.height, s.frame.x, s.frame.y, s.frame.width,
                     s.frame.height, s.scaleX(), s.scaleY()})
        if (!std::isfinite(v)) return refuse("crop-unsupported");
    return s;
}

CropGrip hitCropFrame(const CropSession& s, Point page, double zoom) {
    if (!finitePositive(zoom) || !std::isfinite(page.x) || !std::isfinite(page.y))
        return CropGrip::None;
    Point l = frameLocal(s.image, page);
    const Rect& f = s.frame;
    // The reach is fixed on the stage, so it shrinks in page units as the zoom grows: 14 / 2 = 7
    // at zoom 2.
    const double tol = kCropEdgeHit / zoom;
    const double l0 = f.x, r0 = f.x + f.width, t0 = f.y, b0 = f.y + f.height;
    struct Corner {
        CropGrip grip;
        double x, y;
    };
    const Corner corners[] = {{CropGrip::NW, l0, t0},
                              {CropGrip::NE, r0, t0},
                              {CropGrip::SE, r0, b0},
                              {CropGrip::SW, l0, b0}};
    for (const Corner& c : corners)
        if (std::hypot(l.x - c.x, l.y - c.y) <= tol) return c.grip;
    // An edge is hit only between its two corners; beyond them only the round corner areas count.
    // Edges reach inwards as well, so a frame 28 stage pixels or less on either side has no spot
    // left that gives Move.
    bool alongX = l.x >= l0 && l.x <= r0, alongY = l.y >= t0 && l.y <= b0;
    if (alongX && std::abs(l.y - t0) <= tol) return CropGrip::N;
    if (alongX && std::abs(l.y - b0) <= tol) return CropGrip::S;
    if (alongY && std::abs(l.x - l0) <= tol) return CropGrip::W;
    if (alongY && std::abs(l.x - r0) <= tol) return CropGrip::E;
    if (alongX && alongY) return CropGrip::Move;
    return CropGrip::None;
}

Rect moveCropFrame(const CropSession& s, const Rect& start, Point delta, bool shift) {
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) return start;
    // The smaller component is zeroed, and on a tie the horizontal one is kept: (5, -3) becomes
    // (5, 0).
    if (shift) (std::abs(delta.x) >= std::abs(delta.y) ? delta.y : delta.x) = 0;
    Rect r = start;
    // The inner maximum keeps the clamp range valid if the frame is wider than the image, for
    // instance through rounding.
    r.x = std::clamp(start.x + delta.x, 0.0, std::max(0.0, s.image.box.width - start.width));
    r.y = std::clamp(start.y + delta.y, 0.0, std::max(0.0, s.image.box.height - start.height));
    return r;
}

Rect resizeCropFrame(const CropSession& s, const Rect& start, CropGrip grip, Point delta,
                     bool keepRatio) {
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) return start;
    const double W = s.image.box.width, H = s.image.box.height;
    // One bitmap pixel can be larger than kMinCropSide: 10 pixels spread over 200 units make the
    // minimum 20. The outer minimum stops it from exceeding an image that is itself smaller.
    const double minW = std::min(W, std::max(kMinCropSide, s.scaleX()));
    const double minH = std::min(H, std::max(kMinCropSide, s.scaleY()));
    double l = start.x, t = start.y, r = start.x + start.width, b = start.y + start.height;
    const bool L = grabsLeft(grip), R = grabsRight(grip), T = grabsTop(grip), B = grabsBottom(grip);
    // No grip grabs two opposite edges, so each edge is limited against one that still has its
    // starting value.
    if (L) l = within(l + delta.x, 0.0, r - minW);
    if (R) r = within(r + delta.x, l + minW, W);
    if (T) t = within(t + delta.y, 0.0, b - minH);
    if (B) b = within(b + delta.y, t + minH, H);
    bool corner = (L || R) && (T || B);
    if (keepRatio && corner && start.width > 0 && start.height > 0) {
        const double ratio = start.width / start.height;
        double w = r - l, h = b - t;
        // The axis that moved more, relative to its side, drives; the other follows.
        if (std::abs(w - start.width) / start.width >= std::abs(h - start.height) / start.height)
            h = w / ratio;
        else
            w = h * ratio;
        // Within the bitmap from the fixed corner, shrinking both sides alike.
        double roomW = L ? start.x + start.width : W - start.x;
        double roomH = T ? start.y + start.height : H - start.y;
        // Both sides share one factor, which keeps the ratio. If only 230 units are free for those
        // 240, k is 230 / 240 and the frame becomes 230 x 115.
        double k = std::min({1.0, roomW / w, roomH / h});
        w *= k;
        h *= k;
        // The minimum sides come last and so win over the ratio. A 20 x 2 result with a minimum of
        // 4 becomes 20 x 4.
        w = std::max(w, minW);
        h = std::max(h, minH);
        // Width and height are put back from the edge that was not grabbed, so the opposite corner
        // stays fixed.
        if (L)
            l = r - w;
        else
            r = l + w;
        if (T)
            t = b - h;
        else
            b = t + h;
    }
    return {l, t, r - l, b - t};
}

Point imageDelta(const CropSession& s, Point pageDelta) {
    // On an image rotated by 90, the page vector (0, 10) becomes (10, 0) along the image's own x
    // axis.
    return rotated(pageDelta, -s.image.rotation);
}

std::array<Point, 4> cropCorners(const CropSession& s, const Rect& f) {
    return {framePoint(s.image, {f.x, f.y}), framePoint(s.image, {f.x + f.width, f.y}),
            framePoint(s.image, {f.x + f.width, f.y + f.height}),
            framePoint(s.image, {f.x, f.y + f.height})};
}

Rect cropPixels(const CropSession& s, const Rect& f) {
    const double bw = s.bitmapWidth, bh = s.bitmapHeight;
    // Both edges are rounded, not the edge and the width. At scale 2 a frame from 101 to 201
    // covers pixels 51 to 101, 50 wide. Stopping x0 at bw - 1 leaves room for the one pixel that
    // x1 must add.
    double x0 = std::clamp(std::round(f.x / s.scaleX()), 0.0, bw - 1);
    double y0 = std::clamp(std::round(f.y / s.scaleY()), 0.0, bh - 1);
    double x1 = std::clamp(std::round((f.x + f.width) / s.scaleX()), x0 + 1, bw);
    double y1 = std::clamp(std::round((f.y + f.height) / s.scaleY()), y0 + 1, bh);
    return {x0, y0, x1 - x0, y1 - y0};
}

doc::PageDocument uncroppedDocument(const doc::PageDocument& d, const CropSession& s) {
    for (size_t i = 0; i < d.nodes.size(); ++i) {
        if (d.nodes[i]->id() != s.id) continue;
        const Rect& b = s.image.box;
        doc::NodePtr base = d.nodes[i]->has("crop") ? d.nodes[i]->without("crop") : d.nodes[i];
        doc::NodePtr n =
            base ? base->with({{"x", b.x}, {"y", b.y}, {"width", b.width}, {"height", b.height}})
                 : nullptr;
        // A node that cannot be built leaves the document as it was.
        if (!n) return d;
        doc::PageDocument out = d;
        out.nodes[i] = std::move(n);
        return out;
    }
    return d;
}

doc::PageDocument croppedDocument(const doc::PageDocument& d, const CropSession& s,
                                  const Rect& frame) {
    Rect px = cropPixels(s, frame);
    const double sx = s.scaleX(), sy = s.scaleY();
    // The box is recomputed from the rounded pixels, not taken from the frame, so the crop keeps
    // the bitmap's scale. The 101 to 201 frame at scale 2 yields a box 100 wide starting at 102.
    Rect exact{px.x * sx, px.y * sy, px.width * sx, px.height * sy};
    Point c = framePoint(s.image, {exact.x + exact.width / 2, exact.y + exact.height / 2});
    Rect box{c.x - exact.width / 2, c.y - exact.height / 2, exact.width, exact.height};
    bool whole = px.x == 0 && px.y == 0 && px.width == s.bitmapWidth && px.height == s.bitmapHeight;
    for (size_t i = 0; i < d.nodes.size(); ++i) {
        const doc::Node& old = *d.nodes[i];
        if (old.id() != s.id) continue;
        Rect before = storedCrop(old, s.bitmapWidth, s.bitmapHeight);
        // storedCrop also reports the whole bitmap when there is no crop, so the presence of the
        // key is compared as well. A node with a stored crop over the whole bitmap is therefore
        // not the same, and its key gets removed.
        bool sameCrop = before == px && (old.has("crop") != whole);
        const Rect& ob = old.box();
        // The box has gone through scaling and rotation, so it is compared with a tolerance. An
        // exact test could turn an untouched crop into an edit.
        if (sameCrop && near(ob.x, box.x) && near(ob.y, box.y) && near(ob.width, box.width) &&
            near(ob.height, box.height))
            return d;
        doc::NodePtr base = whole && old.has("crop") ? old.without("crop") : d.nodes[i];
        doc::Json patch = {{"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}};
        if (!whole)
            patch["crop"] = {{"x", (long long)px.x},
                             {"y", (long long)px.y},
                             {"width", (long long)px.width},
                             {"height", (long long)px.height}};
        doc::NodePtr n = base ? base->with(patch) : nullptr;
        if (!n) return d;
        doc::PageDocument out = d;
        out.nodes[i] = std::move(n);
        return out;
    }
    return d;
}

} // namespace zuv::canvas::viewport
