/*
 * Turns workspace input into page boxes, camera views, selections and page positions. The
 * functions keep nothing between calls; the one lasting state is the queue of camera steps, which
 * grows until take replays it on a view. placePages settles sizes and positions and leaves the
 * gaps to layoutWorkspace. Fitting, title hits and marquees work on page boxes in document units,
 * converted to stage pixels through the view's zoom and pan.
 */
#include "workspace_rules.h"

#include "workspace_layout.h"

#include <algorithm>
#include <cmath>

namespace zuv::canvas::workspace {

namespace vp = viewport;

namespace {

bool finite(doc::Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// NaN has to be caught before the clamp, whose comparisons would let it through; any non-finite
// value becomes 0.
double whole(double v) {
    return std::isfinite(v) ? std::clamp(std::round(v), -kMaxPagePosition, kMaxPagePosition) : 0;
}

// Everything outside these four fields is carried over, so clickEmpty has to set the background
// flag itself.
vp::SelectionState cleared(const vp::SelectionState& s) {
    vp::SelectionState out = s;
    out.ids.clear();
    out.group.reset();
    out.isolation.reset();
    out.hovered.reset();
    return out;
}

} // namespace

doc::Point wholePosition(doc::Point p) {
    return {whole(p.x), whole(p.y)};
}

std::vector<doc::Rect> placePages(const std::vector<PagePlacementInput>& pages, bool vertical) {
    std::vector<WorkspacePage> input;
    input.reserve(pages.size());
    std::vector<doc::Point> sizes;
    for (const PagePlacementInput& p : pages) {
        // A page without a usable size still takes up a square, so it keeps its room in the layout
        // and its index in the result.
        doc::Point size{kNotReadyPageSide, kNotReadyPageSide};
        if (p.size && p.size->width > 0 && p.size->height > 0 && std::isfinite(p.size->width) &&
            std::isfinite(p.size->height))
            size = {p.size->width, p.size->height};
        sizes.push_back(size);
        WorkspacePage w{QSizeF(size.x, size.y), std::nullopt};
        // The layout position wins over the canvas position. A non-finite one counts as absent,
        // and with neither the page is placed automatically.
        std::optional<doc::Point> stored =
            p.layout && finite(*p.layout) ? p.layout
            : p.canvasPosition && finite(*p.canvasPosition) ? p.canvasPosition
                                                             : std::nullopt;
        if (stored) {
            doc::Point at = wholePosition(*stored);
            w.stored = QPointF(at.x, at.y);
        }
        input.push_back(w);
    }
    std::vector<QPointF> at = layoutWorkspace(input, vertical);
    std::vector<doc::Rect> out;
    out.reserve(at.size());
    for (size_t i = 0; i < at.size(); ++i) {
        // Automatic positions add up page sizes and can be fractional: after a page 100.5 wide the
        // next starts at 180.5 and rounds to 181. Stored positions are whole already and don't
        // change here.
        doc::Point p = wholePosition({at[i].x(), at[i].y()});
        out.push_back({p.x, p.y, sizes[i].x, sizes[i].y});
    }
    return out;
}

vp::View wheel(const vp::View& v, double dx, double dy, vp::StagePoint at, bool ctrl, bool shift) {
    return vp::applyWheel(v, dx, dy, at, ctrl, shift);
}

vp::View fitPages(const vp::View& v, const std::vector<doc::Rect>& pages,
                  std::optional<size_t> focused, bool presenting, double stageWidth,
                  double stageHeight, const vp::Insets& insets) {
    std::vector<doc::Rect> boxes;
    // A focused index past the end falls back to fitting all the pages.
    if (presenting && focused && *focused < pages.size())
        boxes.push_back(pages[*focused]);
    else
        boxes = pages;
    std::optional<doc::Rect> u;
    for (const doc::Rect& b : boxes) {
        // The negated comparison also drops NaN sizes, which a plain "<= 0" test would let into
        // the union.
        if (!(b.width > 0 && b.height > 0) || !std::isfinite(b.x) || !std::isfinite(b.y)) continue;
        if (!u) {
            u = b;
            continue;
        }
        double x0 = std::min(u->x, b.x), y0 = std::min(u->y, b.y);
        double x1 = std::max(u->x + u->width, b.x + b.width);
        double y1 = std::max(u->y + u->height, b.y + b.height);
        u = doc::Rect{x0, y0, x1 - x0, y1 - y0};
    }
    if (!u) return v;
    if (!(stageWidth > 0 && stageHeight > 0)) return v;
    // The page fit places a page at the origin; the union is moved there and back.
    vp::View fit = vp::zoomToFit(v, u->width, u->height, stageWidth, stageHeight, insets);
    // For a union starting at x 200 and a zoom of 0.5, panX drops by 100, which puts the union's
    // left edge where the fit had put the origin.
    fit.panX -= u->x * fit.zoom;
    fit.panY -= u->y * fit.zoom;
    return fit;
}

vp::View hundredOnPage(const vp::View& v, const doc::Rect& page, double stageWidth,
                       double stageHeight) {
    if (!(stageWidth > 0 && stageHeight > 0) || !std::isfinite(page.x) || !std::isfinite(page.y))
        return v;
    // At zoom 1 the pan is the stage centre minus the page centre: a stage 1000 wide and a page at
    // x 100, 200 wide, give 500 - 200 = 300.
    return {1, stageWidth / 2 - (page.x + page.width / 2), stageHeight / 2 - (page.y + page.height / 2)};
}

void CameraAccumulator::pan(double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    steps_.push_back({false, dx, dy, 0});
    pending_ = true;
}

void CameraAccumulator::zoom(double factor, vp::StagePoint at) {
    if (!std::isfinite(factor) || !(factor > 0) || !std::isfinite(at.x) || !std::isfinite(at.y))
        return;
    // A zoom step holds the factor in a and the stage point in b and c; a pan step holds its
    // offset in a and b.
    steps_.push_back({true, factor, at.x, at.y});
    pending_ = true;
}

vp::View CameraAccumulator::take(const vp::View& v) {
    vp::View out = v;
    // Steps are replayed in arrival order because a pan before a zoom about a point ends elsewhere
    // than the same pan after it.
    for (const Step& s : steps_)
        out = s.zoom ? vp::zoomAt(out, s.a, {s.b, s.c}) : vp::panBy(out, s.a, s.b);
    steps_.clear();
    pending_ = false;
    return out;
}

DotGrid dotGrid(const vp::View& v) {
    DotGrid g;
    double zoom = vp::clampZoom(v.zoom);
    double s = 20 * zoom;
    // Doubling needs a positive spacing to end, hence the clamped zoom above. A spacing of 5
    // becomes 10, then 20. Halving a value over 48 leaves more than 24, so it can't undo the lower
    // limit.
    while (s < 14)
        s *= 2;
    while (s > 48)
        s /= 2;
    g.spacing = s;
    auto offset = [s](double pan) {
        // fmod keeps the sign of the pan: -5 with a spacing of 20 stays -5 and is lifted to 15, so
        // offsets start from 0.
        double o = std::isfinite(pan) ? std::fmod(pan, s) : 0;
        return o < 0 ? o + s : o;
    };
    g.offsetX = offset(v.panX);
    g.offsetY = offset(v.panY);
    return g;
}

EmptyPress classifyEmptyPress(int button, bool spaceHeld, const std::string& tool) {
    constexpr int kLeft = 1, kMiddle = 4; // Qt's button bits
    // Tested before the tools, so holding space pans even while a creating tool is active.
    if (button == kMiddle || (button == kLeft && (spaceHeld || tool == "hand")))
        return EmptyPress::Pan;
    if (button != kLeft) return EmptyPress::Nothing;
    static const char* const creating[] = {"frame", "section", "rect", "ellipse", "text"};
    for (const char* t : creating)
        if (tool == t) return EmptyPress::Create;
    if (tool == "select") return EmptyPress::Marquee;
    return EmptyPress::Nothing;
}

doc::Rect createdBox(doc::Point press, doc::Point now, std::optional<double> grid) {
    if (!finite(press) || !finite(now)) return {};
    if (grid && *grid > 0 && std::isfinite(*grid)) {
        // Both corners snap before the box is measured, so its sides are grid multiples too: with
        // a grid of 10, 12 to 27 becomes 10 to 30.
        auto snap = [g = *grid](double v) { return std::round(v / g) * g; };
        press = {snap(press.x), snap(press.y)};
        now = {snap(now.x), snap(now.y)};
    }
    return {std::min(press.x, now.x), std::min(press.y, now.y), std::abs(now.x - press.x),
            std::abs(now.y - press.y)};
}

bool keepCreated(const doc::Rect& box) {
    return box.width >= kMinCreatedSide && box.height >= kMinCreatedSide;
}

MarqueeResult marqueeAcrossPages(const std::vector<PageSelection>& pages,
                                 std::optional<size_t> focused, const doc::Rect& rect,
                                 std::optional<size_t> startPage, bool shift) {
    MarqueeResult out;
    for (const PageSelection& p : pages)
        out.selections.push_back(p.selection);
    // The focused page goes first because the first page to gain a selection takes the focus
    // below.
    std::vector<size_t> order;
    if (focused && *focused < pages.size()) order.push_back(*focused);
    for (size_t i = 0; i < pages.size(); ++i)
        if (!(focused && *focused == i)) order.push_back(i);
    for (size_t i : order) {
        const PageSelection& p = pages[i];
        if (!p.tree) continue;
        doc::Rect local{rect.x - p.box.x, rect.y - p.box.y, rect.width, rect.height};
        // Shift extends the selection only on the page where the marquee began; the others start
        // from a cleared one.
        bool add = shift && startPage && *startPage == i;
        vp::SelectionState base = add ? p.selection : cleared(p.selection);
        vp::SelectionState next = vp::selectWithin(base, *p.tree, local, add);
        out.selections[i] = next;
        // An extended page whose ids didn't change holds only its old selection, so it doesn't
        // claim the focus.
        if (!out.focused && !next.ids.empty() && !(add && next.ids == p.selection.ids))
            out.focused = i;
    }
    if (!out.focused) out.focused = focused;
    return out;
}

MarqueeResult clickEmpty(const std::vector<PageSelection>& pages, std::optional<size_t> focused) {
    MarqueeResult out;
    for (const PageSelection& p : pages) {
        vp::SelectionState s = cleared(p.selection);
        s.background = true;
        out.selections.push_back(s);
    }
    // With several pages a click on empty space drops the focus; a lone page keeps it.
    out.focused = pages.size() > 1 ? std::nullopt : focused;
    return out;
}

doc::Rect titleRect(const vp::View& v, const doc::Rect& page) {
    vp::StagePoint nw = vp::toScreenPoint(v, {page.x, page.y});
    // Only the width follows the zoom; the offset and height are stage pixels and stay constant.
    return {nw.x, nw.y - kTitleOffset, page.width * v.zoom, kTitleHeight};
}

std::optional<size_t> titleAt(const vp::View& v, const std::vector<doc::Rect>& pages,
                              vp::StagePoint p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    // Runs from the last page down, so the later of two overlapping titles wins.
    for (size_t i = pages.size(); i-- > 0;) {
        doc::Rect r = titleRect(v, pages[i]);
        if (p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height) return i;
    }
    return std::nullopt;
}

std::optional<doc::Point> draggedPagePosition(doc::Point start, vp::StagePoint press,
                                              vp::StagePoint now, double zoom) {
    if (!finite(start) || !std::isfinite(now.x) || !std::isfinite(now.y) || !(zoom > 0))
        return std::nullopt;
    double dx = now.x - press.x, dy = now.y - press.y;
    // The threshold is measured in stage pixels, before dividing by the zoom, so it is the same
    // hand movement at any scale. Past it, 30 pixels at zoom 0.5 move the page 60 units.
    if (std::hypot(dx, dy) < kDragStart) return std::nullopt;
    return wholePosition({start.x + dx / zoom, start.y + dy / zoom});
}

} // namespace zuv::canvas::workspace
