#pragma once
// Selection state of the page canvas and the rules that change it: click units, groups
// selected as units, isolation, toggles, marquee, select all and select same. Pure
// functions over a PageTree; ids that do not exist are ignored. Plain C++.

#include "page_tree.h"

#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas::viewport {

struct SelectionState {
    std::vector<std::string> ids;     // selection order; the first is the primary one
    std::optional<std::string> group; // a group selected as a unit
    std::optional<std::string> isolation;
    std::optional<std::string> hovered;
    bool background = false; // the page itself is selected
    bool operator==(const SelectionState&) const = default;

    bool isSelected(std::string_view id) const;
    const std::string* primary() const { return ids.empty() ? nullptr : &ids.front(); }
};

// The unit of `id` selected (a plain group expands to its leaves and becomes the selected
// group); nothing clears the node selection. Isolation ends when the unit lies outside it.
SelectionState select(const SelectionState& s, const PageTree& t, std::optional<std::string> id);
SelectionState selectGroup(const SelectionState& s, const PageTree& t, const std::string& id);
// The units of every id, each once, in the given order; no selected group unless one unit.
SelectionState selectMany(const SelectionState& s, const PageTree& t,
                          const std::vector<std::string>& ids);
// The ids as given (existing ones, each once), bypassing units.
SelectionState selectExactly(const SelectionState& s, const PageTree& t,
                             const std::vector<std::string>& ids);
// Adds the unit of `id`, or removes it when it is selected.
SelectionState toggleSelect(const SelectionState& s, const PageTree& t, const std::string& id);
SelectionState toggleExactly(const SelectionState& s, const PageTree& t, const std::string& id);
// Every visible, unlocked node that is not a plain group (nor hidden or locked by one).
SelectionState selectAll(const SelectionState& s, const PageTree& t);
SelectionState selectBackground(const SelectionState& s);

// Nodes whose shape touches `rect` (rotated boxes and ellipses tested exactly): not plain
// groups, visible, unlocked, not under a hidden or locked ancestor; in paint order.
// `candidates` (positions, any order) narrows the search when given (the spatial index).
std::vector<std::string> nodesWithin(const PageTree& t, const doc::Rect& rect,
                                     const std::vector<int>* candidates = nullptr);
SelectionState selectWithin(const SelectionState& s, const PageTree& t, const doc::Rect& rect,
                            bool add, const std::vector<int>* candidates = nullptr);

// "fill", "stroke", "font" or "kind": with one node selected, adds every other node that
// matches it; the anchor stays first. Anything else changes nothing.
SelectionState selectSame(const SelectionState& s, const PageTree& t, std::string_view what);

// Enters a plain group (its children become the click units); ignored for other nodes.
SelectionState enterGroup(const SelectionState& s, const PageTree& t, const std::string& id);
// Leaves the isolation group, selecting it; the enclosing group (if any) becomes the new
// isolation group.
SelectionState exitGroup(const SelectionState& s, const PageTree& t);

// After the document was replaced (undo, redo, reload): ids that no longer exist are
// dropped, and a vanished group, isolation group or hovered node is forgotten.
SelectionState pruneSelection(const SelectionState& s, const PageTree& t);

// The nodes a transform acts on: selected, existing, not position-locked, and not below
// another such node (moving a container moves its descendants).
std::vector<const doc::Node*> transformRoots(const SelectionState& s, const PageTree& t);

// Whether a rotated box (page space) and an axis-aligned rectangle share a point, and the
// same for an ellipse inscribed in the box.
bool boxTouchesRect(const doc::Node& n, const doc::Rect& rect);

} // namespace zuv::canvas::viewport
