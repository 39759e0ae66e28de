#pragma once
// The pen draft: the anchors placed so far by the pen and curvature pen, with the rules of
// pressing, dragging handles, closing and popping. Points are page units; `zoom` is the
// camera's, for the closing radius. Plain data: the tool turns its result into a node.

#include "pen_anchor.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zuv::doc::paths {

struct PenDragOptions {
    bool independent = false; // Alt: only the out handle follows
    bool constrain = false;   // Shift: 45-degree steps
};

class PenDraft {
  public:
    static constexpr double kDragThreshold = 4; // units before a drag counts
    static constexpr double kCloseRadius = 8;   // stage pixels (divided by zoom)

    // Pen rules. A first press starts the draft; later ones add an anchor (Shift snaps its
    // direction from the previous anchor to 45 degrees; `smooth` gives handles of a third
    // of the vector from the previous anchor), or arm closing within 8/zoom of the first
    // anchor when there are at least two.
    void press(Point p, bool constrain, bool smooth, double zoom);
    // A drag after press: past 4 units the pressed anchor's out handle follows the drag
    // and its in handle mirrors it. A drag past 4 units while closing is armed disarms it
    // and adds a normal anchor at the press point instead.
    void drag(Point p, PenDragOptions options);
    // True when the release closed the path (the last anchor's `close`): it is finished.
    bool release();

    // Curvature pen rules: a press adds an anchor (or arms closing as above), a drag
    // moves the anchor just placed; handles follow the curvature rule after every change.
    // `corner` anchors keep no handles.
    void pressCurvature(Point p, bool corner, double zoom, double tension);
    void dragCurvature(Point p, double tension);

    // Removes the last anchor; false when the draft is empty after it (cancelled).
    bool popAnchor(double tension = 0);
    void cancel();
    // The anchors to build the node from, and the draft cleared; empty with fewer than two.
    PenAnchors finish();

    void hover(std::optional<Point> p) { pointer_ = p; }
    bool active() const { return !anchors_.empty(); }
    bool closeArmed() const { return closeArmed_; }
    bool pressed() const { return pressed_; }
    const PenAnchors& anchors() const { return anchors_; }
    const std::optional<Point>& pointer() const { return pointer_; }
    int activeIndex() const { return int(anchors_.size()) - 1; }
    // Changes whenever an anchor other than the last two changes or the count does (what a
    // drawing of the draft may keep between frames).
    uint64_t revision() const { return revision_; }
    // The anchor the next press would join (for the rubber band): the last one.
    std::optional<Point> lastPoint() const;
    // Whether p is within the closing radius of the first anchor (at least two anchors).
    bool nearFirst(Point p, double zoom) const;

  private:
    void addAnchor(Point p, bool constrain, bool smooth);
    void refreshCurvature(int around, double tension);

    PenAnchors anchors_;
    std::vector<bool> corner_;
    std::optional<Point> pointer_;
    Point pressPoint_;
    bool pressed_ = false, dragging_ = false, closeArmed_ = false;
    bool curvature_ = false;
    double tension_ = 1;
    uint64_t revision_ = 0;
};

} // namespace zuv::doc::paths
