#pragma once
// Regions as the canvas shows them: each visible region's outline on the page (a box, an
// ellipse or a polygon; a hosted region follows its host image's transform), its colour and
// the name its label tag shows, in paint order. Renaming a region keeps the detail lines of
// its label. Plain C++.

#include "page_tree.h"
#include "transform.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas::viewport {

inline constexpr const char* kRegionDefaultName = "Region";

struct RegionMark {
    std::string id;
    std::string name;   // the label's first non-empty line, else kRegionDefaultName
    std::string colour; // its own `color`, else the palette entry of its place among regions
    std::array<doc::Point, 4> corners; // the box on the page: nw, ne, se, sw
    std::vector<doc::Point> polygon;   // page points when the region is a polygon
    bool ellipse = false;
    bool locked = false;
};

// The visible regions of the page; a hosted region whose host is missing is left out.
// `shown`, when given, is a later version of the tree's document with the same node list
// (a gesture's preview): geometry comes from it, structure (hidden, locked) from the tree,
// so that no tree is built per frame.
std::vector<RegionMark> regionMarks(const PageTree& t, const doc::PageDocument* shown = nullptr);

// The label with its name (first non-empty line) replaced by `name` trimmed, the detail
// lines kept; an empty name leaves only the detail.
std::string renamedRegionLabel(const std::string& label, const std::string& name);
// The document with region `id` renamed; unchanged when it is not a region, is locked, or
// the label stays the same.
doc::PageDocument renameRegion(const PageTree& t, const std::string& id, const std::string& name);

} // namespace zuv::canvas::viewport
