#pragma once
// Alignment, distribution and tidy-up of boxes, the gap statistics the align panel shows,
// and the measurement between two boxes (Alt-hover). Each operation takes boxes
// {id, x, y, w, h} and answers position patches: the new top-left of every box that moves.
// Plain C++.

#include "document/node.h"

#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas::viewport {

struct Box {
    std::string id;
    double x = 0, y = 0, w = 0, h = 0;
};

struct PositionPatch {
    std::string id;
    double x = 0, y = 0;
    bool operator==(const PositionPatch&) const = default;
};

enum class AlignMode { Left, HorizontalCentre, Right, Top, VerticalCentre, Bottom };
enum class Axis { Horizontal, Vertical };

// Several boxes align to their common box; one box to `reference` (its parent's box, else
// the page). Boxes that do not move give no patch.
std::vector<PositionPatch> alignSelection(const std::vector<Box>& boxes, AlignMode mode,
                                          const std::optional<Box>& reference = {});
// Centres spaced evenly between the first and last (at least three boxes).
std::vector<PositionPatch> distributeSelection(const std::vector<Box>& boxes, Axis axis);
// With a gap: each next box at the previous end plus the gap (two or more boxes, gap
// clamped to -999..9999). Without: the free space divided into equal gaps (three or more).
std::vector<PositionPatch> tidyUpSelection(const std::vector<Box>& boxes, Axis axis,
                                           std::optional<double> gap = {});

struct GapStats {
    double avgGap = 0, minGap = 0, maxGap = 0;
    bool isEquidistant = false;
    Axis dominantAxis = Axis::Horizontal; // where the centres spread more (ties horizontal)
    Axis axis = Axis::Horizontal;
};
// Nothing for fewer than two boxes. `axis` defaults to the dominant axis.
std::optional<GapStats> gapStats(const std::vector<Box>& boxes, std::optional<Axis> axis = {});
// The gap field's text: the mean rounded to one decimal unless whole.
std::string gapFieldText(double gap);

// Distances between two boxes: when one contains the other, the positive insets; else the
// horizontal and vertical gaps between facing edges. Each mark runs from (x1, y1) to
// (x2, y2) with its rounded distance.
struct Measure {
    std::string side; // "top", "bottom", "left", "right", "horizontal", "vertical"
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double distance = 0;
};
bool isContained(const doc::Rect& inner, const doc::Rect& outer);
std::vector<Measure> measurePadding(const doc::Rect& inner, const doc::Rect& outer);
std::vector<Measure> measureBetween(const doc::Rect& a, const doc::Rect& b);

} // namespace zuv::canvas::viewport
