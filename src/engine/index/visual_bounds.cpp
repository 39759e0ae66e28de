/*
 * Turns a node's paint settings into one margin and adds it to all four sides of the node's
 * transformed box. visualBounds gets the margin from visualExtent, which looks up `effects` once
 * and hands it to one helper each for stroke, blur and shadow. `effects` may be a record or a
 * list, and a helper reads just the forms it knows. Inside a helper the sources compete by
 * maximum, while the three results are added together.
 */
#include "visual_bounds.h"

#include "document/draw/arrowhead.h"

#include "document/geometry.h"

#include <algorithm>
#include <cmath>

namespace zuv::engine {

namespace {

using doc::Json;

double numberOr0(const Json* v) {
    return doc::finiteNumber(v).value_or(0);
}

// Effects are on unless `enabled` is stored exactly as false.
bool enabled(const Json& effect) {
    const Json* e = doc::field(effect, "enabled");
    // A value that is not an object counts as off, so callers may pass whatever is stored; an
    // `enabled` of null or 0 leaves the effect on.
    return effect.is_object() && !(e && e->is_boolean() && !e->get<bool>());
}

// The first of offsetX, x, offset.x that is present; a non-numeric one counts 0.
double offsetOf(const Json& source, const char* flat, const char* shortKey, const char* sub) {
    // Null counts as absent and the search goes on: offsetX null with x 3 gives 3. A present
    // string ends the search with 0.
    if (const Json* v = doc::field(source, flat); v && !v->is_null()) return numberOr0(v);
    if (const Json* v = doc::field(source, shortKey); v && !v->is_null()) return numberOr0(v);
    if (const Json* offset = doc::field(source, "offset"))
        return numberOr0(doc::field(*offset, sub));
    return 0;
}

// Negative blur or spread adds nothing. The larger offset serves both axes because the margin is a
// single number: blur 4, spread 1 and offset (-3, 2) give 8 + 1 + 3 = 12.
double shadowExtent(const Json& s) {
    double dx = offsetOf(s, "offsetX", "x", "x");
    double dy = offsetOf(s, "offsetY", "y", "y");
    return 2 * std::max(0.0, numberOr0(doc::field(s, "blur"))) +
           std::max(0.0, numberOr0(doc::field(s, "spread"))) +
           std::max(std::fabs(dx), std::fabs(dy));
}

// Starting from 0 and taking maxima drops negative widths. A strokeWidth of 2 with an effect
// stroke of 5 gives 5, not 7.
double strokeExtent(const doc::Node& node, const Json* effects) {
    double e = 0;
    double width = node.number("strokeWidth", 0);
    if (doc::truthy(node.get("stroke")) && width != 0) e = std::max(e, width);
    // An arrow's heads reach past its line's box by up to their size.
    if (node.flag("arrow")) e = std::max(e, doc::draw::arrowheadSize(node));
    if (effects && effects->is_object()) {
        const Json* stroke = doc::field(*effects, "stroke");
        if (stroke && enabled(*stroke)) e = std::max(e, numberOr0(doc::field(*stroke, "width")));
    }
    return e;
}

double blurExtent(const doc::Node& node, const Json* effects) {
    double e = node.number("layerBlur", 0);
    if (effects && effects->is_array()) {
        for (const Json& entry : *effects) {
            const std::string* type = doc::stringField(entry, "type");
            if (type && *type == "layer-blur" && enabled(entry))
                e = std::max(e, numberOr0(doc::field(entry, "blur")));
        }
    }
    // `layerBlur` is taken as stored, so a negative one is raised to 0 only here.
    return std::max(0.0, e);
}

double shadowsExtent(const doc::Node& node, const Json* effects) {
    double e = 0;
    if (const Json* text = node.get("shadow"); text && enabled(*text))
        e = std::max(e, shadowExtent(*text));
    if (!effects) return e;
    if (effects->is_array()) {
        for (const Json& entry : *effects) {
            const std::string* type = doc::stringField(entry, "type");
            if (type && *type == "drop-shadow" && enabled(entry))
                e = std::max(e, shadowExtent(entry));
        }
    } else if (effects->is_object()) {
        for (const char* name : {"shadow", "glow"}) {
            const Json* s = doc::field(*effects, name);
            if (s && enabled(*s)) e = std::max(e, shadowExtent(*s));
        }
    }
    return e;
}

} // namespace

double visualExtent(const doc::Node& node) {
    const Json* effects = node.get("effects");
    // Stroke 2, blur 4 and shadow 12 give 2 + 3 * 4 + 12 = 26.
    return strokeExtent(node, effects) + 3 * blurExtent(node, effects) +
           shadowsExtent(node, effects);
}

Box visualBounds(const doc::Node& node) {
    doc::Rect r = doc::transformedBounds(node);
    double e = visualExtent(node);
    return {r.x - e, r.y - e, r.x + r.width + e, r.y + r.height + e};
}

} // namespace zuv::engine
