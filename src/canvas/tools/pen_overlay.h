#pragma once
// The marks of the pen tools over the stage: the draft being drawn (path, anchors, the
// first anchor's closing ring, the dashed rubber band to the pointer) and the path being
// edited (outline, anchors, handles, the lasso rectangle, the insertion point). Painted in
// stage pixels through the frame's camera; the painter's transform is replaced.

#include "canvas/stage/chrome_overlays.h"
#include "document/paths/pen_anchor.h"

#include <QColor>
#include <QPainter>

#include <optional>
#include <utility>
#include <vector>

namespace zuv::canvas::tools {

inline const QColor kPenPurple{0xc0, 0x84, 0xfc}; // "#c084fc"
inline const QColor kPenFirst{0xa7, 0xff, 0xd4};  // "#a7ffd4"
inline constexpr double kAnchorRadius = 4.5;      // stage pixels
inline constexpr double kActiveAnchorRadius = 6;
inline constexpr double kCloseRingRadius = 10; // 10/zoom units
inline constexpr double kRubberDash = 4;       // 4/zoom units

struct PenDraftMarks {
    const doc::paths::PenAnchors* anchors = nullptr;
    std::optional<doc::Point> pointer; // rubber band end
    bool closeArmed = false;           // the pointer is over the first anchor
    int active = -1;
    bool rubberBand = true;
};
void paintPenDraft(QPainter& p, const OverlayView& view, const PenDraftMarks& marks);

// The same for a draft that grows at its end: all but its last two anchors are kept as an
// image between frames (while `revision` and the camera stay), so that a long draft costs
// a blit per frame instead of its whole outline. `revision` changes whenever an anchor
// before the last one changes.
class PenDraftLayer {
  public:
    static constexpr int kCachedFrom = 64; // anchors; smaller drafts are drawn directly
    void paint(QPainter& p, const OverlayView& view, const PenDraftMarks& marks,
               uint64_t revision) const;

  private:
    mutable QImage settled_;
    mutable uint64_t revision_ = ~uint64_t(0);
    mutable OverlayView view_{};
    mutable int settledEnd_ = -1;
};

struct PenEditMarks {
    const doc::paths::PenAnchors* anchors = nullptr;
    std::vector<int> selected;
    std::vector<int> handlesOf; // anchors whose handles show
    int active = -1;
    std::optional<std::pair<doc::Point, doc::Point>> lasso;
    std::optional<doc::Point> insertion;
};
void paintPenEdit(QPainter& p, const OverlayView& view, const PenEditMarks& marks);

// The outline of pen anchors as a painter path in stage pixels.
QPainterPath penOutlinePath(const doc::paths::PenAnchors& a, const OverlayView& view);

} // namespace zuv::canvas::tools
