#pragma once
// Resizing frames and the page: the document operations (pure, returning the input when
// nothing changes) behind the editor commands of layout_commands.h.

#include "constraints.h"
#include "document/document.h"

#include <string>

namespace zuv::doc::layout {

// The node takes the patch's x, y, width and height; its children follow by their
// constraints, descendants follow their containers, then the patch's other keys apply.
PageDocument frameResized(const PageDocument& doc, const std::string& id, const Json& patch);

struct Edges {
    bool left = false, right = false, top = false, bottom = false;
};
// Width grows by dx for the right edge and shrinks by dx for the left (twice that from the
// centre), height likewise; both rounded and at least MIN_DOC_SIZE.
PageDocument documentEdgesResized(const PageDocument& doc, const Edges& edges, double dx,
                                  double dy, bool fromCentre);

enum class ScaleMode { None, Width, Height };
inline constexpr double MAX_DOC_SIZE = 8192;
// Width and height rounded and clamped to MIN_DOC_SIZE..MAX_DOC_SIZE. None centres the
// content and applies constraints; Width and Height scale the whole content by the ratio
// of that side (falling back to None when the ratio is not positive and finite).
PageDocument documentResized(const PageDocument& doc, double width, double height,
                             ScaleMode mode = ScaleMode::None);

} // namespace zuv::doc::layout
