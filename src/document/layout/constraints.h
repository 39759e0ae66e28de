#pragma once
// Resize constraints: how a child follows when its frame (or, for top-level nodes, the
// page) is resized, and the document operations built on them. Boxes are page pixels.
// Every operation returns the input document itself when nothing changed.

#include "document/document.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zuv::doc::layout {

enum class HorizontalConstraint { Left, Right, LeftRight, Center, Scale };
enum class VerticalConstraint { Top, Bottom, TopBottom, Center, Scale };

struct Constraints {
    HorizontalConstraint horizontal = HorizontalConstraint::Left;
    VerticalConstraint vertical = VerticalConstraint::Top;
    bool operator==(const Constraints&) const = default;
};

// Values are trimmed and compared without case; aliases ("stretch", "fill", "left-right",
// "centre", "middle", and "left"/"right" for the vertical axis) are accepted, anything
// else reads as left / top.
Constraints normalizeConstraints(const Json* value);
Json constraintsJson(const Constraints& c);

// The child's box after its container went from `before` to `after`. A child box with a
// non-finite size reads as (0, 0, 0, 0); a non-finite container box keeps the child's box.
// Sizes never come out negative.
Rect placeWithConstraints(const Rect& child, const Rect& before, const Rect& after,
                          const Constraints& c);

// Stores the normalised record; unchanged when the node's record already reads equal.
PageDocument setConstraints(const PageDocument& doc, const std::string& id, const Json& record);
PageDocument clearConstraints(const PageDocument& doc, const std::string& id);

using BoxMap = std::unordered_map<std::string, Rect>;

struct ResizeChildrenArgs {
    std::optional<std::string> containerId; // none: the page
    Rect before, after;
    BoxMap earlierBoxes; // children's boxes before the edit; missing ones use the current box
};
// Children with `constraints` follow the container (in-flow children of an auto-layout
// container do not), the container takes the new box (the page its width and height), and
// boolean containers are resynchronised against the document as it was.
PageDocument resizeChildren(const PageDocument& doc, const ResizeChildrenArgs& args);

// After an edit from `before` to `after`, walks from `roots` down through every container
// once (boolean containers and containers new in the edit are skipped): children with
// constraints are placed against the container's before and after boxes, others move with
// its top-left corner; children with children are walked in turn. Iterative, so deep
// nesting cannot overflow the stack.
PageDocument propagateToDescendants(const PageDocument& before, const PageDocument& after,
                                    const std::vector<std::string>& roots);

} // namespace zuv::doc::layout
