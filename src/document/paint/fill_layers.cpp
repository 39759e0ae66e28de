/*
 * Turns a node's JSON into the ordered layers to paint, and names the form of a fill string.
 * readFillLayers chooses between the `fills` list and the single `fill` field; both routes end in
 * inheritImage, which may classify the layer's fill to decide whether the node's image fields
 * apply. classifyFill offers the text to one reader after another and takes the first that accepts
 * it.
 */
#include "fill_layers.h"

#include "colour.h"
#include "diamond_fill.h"
#include "gradient.h"
#include "image_fill.h"
#include "mesh_fill.h"
#include "texture_fill.h"

#include "../normalise.h"

namespace zuv::doc::paint {

namespace {

std::string stringOr(const Json& object, std::string_view key, std::string fallback) {
    const std::string* s = stringField(object, key);
    return s ? *s : fallback;
}

// Only an explicit false hides a layer.
bool visibleFlag(const Json& object, std::string_view key) {
    const Json* v = field(object, key);
    return !(v && v->is_boolean() && !v->get<bool>());
}

// Call this once the layer's own values are set, since only empty fields are filled from the node.
// An own imageId already marks the layer as an image, and its fill is then not parsed at all.
void inheritImage(FillLayer& layer, const Json& node) {
    bool image = !layer.imageId.empty() || classifyFill(layer.fill) == FillKind::Image;
    if (!image) return;
    if (layer.imageId.empty()) layer.imageId = stringOr(node, "imageId", "");
    if (layer.imageScaleMode.empty()) layer.imageScaleMode = stringOr(node, "imageScaleMode", "");
}

FillLayer layerFromEntry(const Json& entry, const Json& node) {
    FillLayer layer;
    layer.fill = stringOr(entry, "fill", stringOr(entry, "color", ""));
    layer.opacity = clampNumeric(field(entry, "opacity"), 0, 1, 1);
    layer.visible = visibleFlag(entry, "visible");
    layer.blendMode = normalizeBlendMode(field(entry, "blendMode"));
    if (const Json* g = field(entry, "gradient"); g && g->is_object()) layer.gradient = *g;
    layer.imageId = stringOr(entry, "imageId", "");
    layer.imageScaleMode = stringOr(entry, "imageScaleMode", "");
    if (const Json* t = field(entry, "imageTransform"); t && !t->is_null())
        layer.imageTransform = *t;
    layer.imageTileScale = finiteNumber(entry, "imageTileScale");
    inheritImage(layer, node);
    return layer;
}

} // namespace

FillKind classifyFill(std::string_view fill) {
    if (isNoPaint(fill)) return FillKind::None;
    if (parseColour(fill)) return FillKind::Solid;
    if (auto css = parseCssGradient(fill)) {
        // parseCssGradient yields only Linear, Radial or Angular, so the default case means
        // Linear. Repeating gradients land on the same three kinds.
        switch (css->type) {
        case GradientType::Radial:
            return FillKind::Radial;
        case GradientType::Angular:
            return FillKind::Angular;
        default:
            return FillKind::Linear;
        }
    }
    if (readDiamondFill(fill)) return FillKind::Diamond;
    if (readMeshFill(fill)) return FillKind::Mesh;
    if (readTextureFill(fill)) return FillKind::Texture;
    if (isImageFill(fill)) return FillKind::Image;
    return FillKind::Unknown;
}

std::vector<FillLayer> readFillLayers(const Json& node) {
    std::vector<FillLayer> layers;
    if (const Json* fills = field(node, "fills"); fills && fills->is_array()) {
        for (const Json& entry : *fills)
            if (entry.is_object()) layers.push_back(layerFromEntry(entry, node));
        // Returns even when the list is empty or holds no objects, so `fills: []` means no layers
        // and `fill` is not consulted.
        return layers;
    }
    const std::string* fill = stringField(node, "fill");
    if (!fill || fill->empty()) return layers;
    FillLayer layer;
    layer.fill = *fill;
    layer.opacity = clampNumeric(field(node, "fillOpacity"), 0, 1, 1);
    layer.visible = !isTrue(node, "fillHidden");
    layer.blendMode = normalizeBlendMode(field(node, "fillBlendMode"));
    if (const Json* g = field(node, "gradient"); g && g->is_object()) layer.gradient = *g;
    inheritImage(layer, node);
    layers.push_back(std::move(layer));
    return layers;
}

} // namespace zuv::doc::paint
