#pragma once
// Where an export looks: the page's export box, the world boxes of nodes, the selection's
// box and paint set, the page's slices, and the pixel size of a box at a scale. Boxes are
// document units in page space.

#include "canvas/render/render_options.h"
#include "document/document.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace zuv::io::exporting {

// The page's crop when it has a positive width and height, else (0, 0, width, height).
doc::Rect exportBox(const doc::PageDocument& page);

// A finite positive width and height (EXPORT_DOCUMENT_INVALID otherwise).
bool hasUsablePageSize(const doc::PageDocument& page);

// s when it is a finite positive number, else 1.
double effectiveScale(double scale);

struct PixelSize {
    long long width = 0, height = 0;
    bool operator==(const PixelSize&) const = default;
};
// max(1, round(side x s)) for each side; none when the box or the product is not finite.
std::optional<PixelSize> pixelSize(const doc::Rect& box, double scale);

// The node's box after its transform (perspective quad, corners, warp mesh, rotation, shear,
// flips); an untransformed image with transparent margins gives the box of its visible
// pixels (read from `images`, which may be null). Stroke and effects are not included.
doc::Rect worldBox(const doc::Node& node, const canvas::ImageSource* images);

// The nodes a selection export paints: the selected nodes that are visible (their own flag
// and their ancestors') with all their visible descendants, of the kinds that paint (not
// regions). Unknown ids are ignored.
std::unordered_set<std::string> selectionPaintSet(const doc::PageDocument& page,
                                                  const std::vector<std::string>& ids);

// The union of the world boxes of the visible selected nodes that are not clip bases,
// adjustment layers or plain groups (frames count; a plain group counts by its members).
// None when nothing contributes a box.
std::optional<doc::Rect> selectionBox(const doc::PageDocument& page,
                                      const std::vector<std::string>& ids,
                                      const canvas::ImageSource* images);

// One slice: a visible region node of the page, with the label part of its file name.
struct Slice {
    std::string id;
    std::string label; // sliceLabel(): label, else name, else "slice-{id}", characters replaced
    doc::Rect box;
};
std::vector<Slice> pageSlices(const doc::PageDocument& page);

// The pixels of `slice` within a page image of `box` at scale `s`:
// ((x - box x) s, (y - box y) s, max(1, round(w s)), max(1, round(h s))), origin floored.
struct PixelRect {
    long long x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};
std::optional<PixelRect> slicePixels(const doc::Rect& slice, const doc::Rect& box, double scale);

// The name a selection export is saved under: one node's name, else its label, else
// "Selection"; "Selection" for several.
std::string selectionName(const doc::PageDocument& page, const std::vector<std::string>& ids);

} // namespace zuv::io::exporting
