#pragma once
// Document guides (the page header's `guides` list) and the rulers' ticks. A guide is
// {id "guide-{n}", type "v" (an x position) or "h" (a y position), pos in whole units}; the
// list is kept sorted: vertical first, then by position, then by id. Plain C++.

#include "document/document.h"

#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas::viewport {

inline constexpr double kRulerThickness = 20; // stage pixels
inline constexpr double kGuideHitWidth = 12;  // stage pixels, the strip a guide is grabbed in
inline constexpr double kGuideDragStart = 3;  // stage pixels out of a ruler

struct Guide {
    std::string id;
    bool vertical = true;
    double pos = 0;
    bool operator==(const Guide&) const = default;
};

// Reads a stored list: entries without a finite `pos` or with an unknown `type` are
// dropped, duplicate ids keep the first, entries without an id get the lowest free one;
// the result is sorted. Anything but an array reads as no guides.
std::vector<Guide> readGuides(const doc::Json& list);
std::vector<Guide> guidesOf(const doc::PageDocument& page);
doc::Json writeGuides(const std::vector<Guide>& guides);
// The page with `guides` as its list (sorted); the page itself when nothing changes.
doc::PageDocument withGuides(const doc::PageDocument& page, std::vector<Guide> guides);

void sortGuides(std::vector<Guide>& guides);
// "guide-{n}" with n the lowest positive integer not taken.
std::string nextGuideId(const std::vector<Guide>& guides);
// Adds a guide at round(pos); nothing for a non-finite position. Answers the new id.
std::optional<std::string> addGuide(std::vector<Guide>& guides, bool vertical, double pos);
bool moveGuide(std::vector<Guide>& guides, const std::string& id, double pos);
bool removeGuide(std::vector<Guide>& guides, const std::string& id);

struct RulerSteps {
    double major = 0, minor = 0; // document units
};
// Major: the first step of the sequence 1, 2, 5, 10, 25, ... 1 000 000 at least 48 pixels
// apart on screen; minor: the first at least 6 pixels apart, never above the major one.
RulerSteps rulerSteps(double zoom);
// A major tick's label: the position rounded, "0" for negative zero.
std::string tickLabel(double pos);

} // namespace zuv::canvas::viewport
