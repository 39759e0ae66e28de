#pragma once
// The edit split: while one node of a plain rectangle page is dragged or resized, the nodes
// below it and those above it do not change, so they are painted once into two stage-sized
// layers (the lower one with the page background) and every frame draws lower layer, the
// edited node, upper layer. Only the edited node's device box is recomposed per frame; the
// rest of the stage is the stored composite of the two layers.

#include "canvas/render/rasterizer.h"
#include "document/document.h"

#include <QImage>

#include <optional>
#include <string>
#include <vector>

namespace zuv::canvas {

// Every node a top-level, visible-or-not "rect" with a six-digit hex `fill` and nothing
// else drawn: no effects, strokes, fills list, masks, clips, rotation, flips, shear, corner
// radius, blur, noise, blend mode or adjustments; with `opaqueOnly`, also opacity 1.
bool isSimpleRectangleDocument(const doc::PageDocument& page, bool opaqueOnly);
// The same test for one node.
bool isSimpleRectangleNode(const doc::Node& node, bool opaqueOnly);

struct EditSplitKey {
    std::string editedId;
    size_t position = 0; // the edited node's place in the list
    double dpr = 0, panX = 0, panY = 0, zoom = 0;
    int width = 0, height = 0;
    std::string pageProps;
    bool checkerboard = false;
    bool operator==(const EditSplitKey&) const = default;
};

struct EditSplit {
    EditSplitKey key;
    std::vector<doc::NodePtr> others; // every node but the edited one, by identity
    QImage lower, upper, base;        // base = upper over lower
    bool valid = false;
    std::optional<IntRect> lastBox; // the node's device box in the last split frame

    // The layers still show the page for this key and node list.
    bool matches(const EditSplitKey& k, const doc::PageDocument& page) const;
    void clear() { *this = EditSplit{}; }
};

// The nodes of `page` other than the one at `position`, in order.
std::vector<doc::NodePtr> nodesBesides(const doc::PageDocument& page, size_t position);

} // namespace zuv::canvas
