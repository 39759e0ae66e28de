#pragma once
// Editing operations of the gradient editor: adding a stop and choosing where.

#include "gradient.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zuv::doc::paint {

struct StopInsertion {
    std::vector<GradientStop> stops; // sorted by position, the new stop included
    std::size_t index = 0;           // of the new stop
};

// Adds a stop at `position` (clamped to 0..100) whose colour is interpolated channel by
// channel, and opacity linearly, between its neighbours (fraction 0.5 when they share a
// position). Outside the stops it copies the nearest one. The input is sorted first; an
// empty list stands for the default pair. A non-finite position counts as 50.
StopInsertion insertGradientStop(const std::vector<GradientStop>& stops, double position);

// The middle of the widest gap between sorted positions, rounded to two decimals; 50 with
// fewer than two stops. The first widest gap wins a tie.
double suggestStopPosition(const std::vector<GradientStop>& stops);

// The angle clamped to 0..360 as "<number>deg"; a non-finite angle gives "0deg".
std::string clampGradientAngle(double degrees);

} // namespace zuv::doc::paint
