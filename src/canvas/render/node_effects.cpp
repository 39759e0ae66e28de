/*
 * Turns the effect fields of a node into one NodeEffects value with bounded numbers and
 * premultiplied colours, and computes how far those effects reach. readNodeEffects drives the
 * reading: it takes the node's own blurs first, then the effects value, either a record keyed by
 * effect name or an importer's list. Later steps raise the blurs already stored, so the node's own
 * values must be read before them. Missing or mistyped fields fall back to defaults instead of
 * failing.
 */
#include "node_effects.h"

#include "limits.h"

#include "document/paint/colour.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zuv::canvas {

namespace {

// Unparsable text becomes opaque black, and a non-finite opacity counts as 1. Alpha and channels
// are rounded from the same factor, so no channel exceeds alpha, as premultiplied pixels require:
// white at 0.5 gives 128 in all four bytes.
uint32_t colourWithOpacity(const std::string& text, double opacity01) {
    auto c = doc::paint::parseColour(text).value_or(doc::paint::Rgba{0, 0, 0, 1});
    double a = std::clamp(c.a * clampFinite(opacity01, 0, 1, 1), 0.0, 1.0);
    uint32_t ab = uint32_t(std::lround(a * 255));
    auto ch = [&](int v) { return uint32_t(std::lround(std::clamp(v, 0, 255) * a)); };
    return (ab << 24) | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

// The first key holding a number wins, so the order of keys is their priority. A key with a
// non-numeric value is passed over like a missing one.
double num(const doc::Json& rec, std::initializer_list<const char*> keys, double fallback) {
    for (const char* k : keys)
        if (auto v = doc::numericValue(doc::field(rec, k))) return *v;
    return fallback;
}

// Shared by drop and inner shadows and both glows; a glow ignores stored offsets. opacityScale
// converts the stored opacity to a fraction: 0.01 for percent, 1 for fractions.
ShadowEffect shadowFrom(const doc::Json& rec, bool glow, double opacityScale) {
    ShadowEffect s;
    if (!glow) {
        s.offsetX = clampFinite(num(rec, {"offsetX", "x"}, 0), -kMaxShadowOffsetDoc,
                                kMaxShadowOffsetDoc, 0);
        s.offsetY = clampFinite(num(rec, {"offsetY", "y"}, 0), -kMaxShadowOffsetDoc,
                                kMaxShadowOffsetDoc, 0);
    }
    s.blur = clampFinite(num(rec, {"blur", "radius"}, 0), 0, kMaxBlurDoc, 0);
    s.spread = clampFinite(num(rec, {"spread", "size"}, 0), 0, kMaxSpreadDoc, 0);
    const std::string* colour = doc::stringField(rec, "color");
    // The fallback is divided by the scale first so that a missing opacity ends up as 1 in both
    // forms: 100 * 0.01 or 1 * 1. A stored 40 percent gives 0.4.
    double opacity = num(rec, {"opacity"}, 1 / opacityScale) * opacityScale;
    s.colour = colourWithOpacity(colour ? *colour : (glow ? "#ffd166" : "#000000"), opacity);
    if (const std::string* mode = doc::stringField(rec, "blendMode"); mode && !mode->empty())
        s.blend = blendModeFromName(*mode == "normal" ? "source-over" : *mode);
    // Only a stored boolean false turns this off; a missing or mistyped value leaves it on.
    const doc::Json* behind = doc::field(rec, "showBehindTransparent");
    s.showBehindTransparent = !(behind && behind->is_boolean() && !behind->get<bool>());
    return s;
}

// Effects are on unless told otherwise: only a boolean false disables, so a record without the
// field still draws.
bool enabled(const doc::Json& rec) {
    const doc::Json* e = doc::field(rec, "enabled");
    return !(e && e->is_boolean() && !e->get<bool>());
}

// Null covers absent, non-object and disabled alike, so callers need a single test before reading
// fields.
const doc::Json* effect(const doc::Json& effects, const char* name) {
    const doc::Json* e = doc::field(effects, name);
    return e && e->is_object() && enabled(*e) ? e : nullptr;
}

void readOverlays(const doc::Json& effects, NodeEffects& fx) {
    OverlayEffects& o = fx.overlay;
    if (const doc::Json* f = effect(effects, "fill")) {
        const std::string* c = doc::stringField(*f, "color");
        o.fillColour = colourWithOpacity(c ? *c : "#000000", num(*f, {"opacity"}, 100) / 100);
    }
    if (const doc::Json* g = effect(effects, "gradientOverlay")) {
        const doc::Json* stops = doc::field(*g, "stops");
        if (stops && stops->is_array()) {
            for (const doc::Json& s : *stops) {
                const std::string* c = doc::stringField(s, "color");
                auto at = doc::numericValue(doc::field(s, "location"));
                // A stop lacking a colour or a numeric location is dropped, and the count below
                // sees only the survivors.
                if (!c || !at) continue;
                // Locations are stored as 0..1 but kept as percent, so 0.25 becomes 25. Stops stay
                // in stored order; nothing sorts them here.
                o.gradientStops.push_back({*c, 100, clampFinite(*at, 0, 1, 0) * 100});
            }
        }
        // A gradient needs two ends, so with fewer than two usable stops the whole list, including
        // a lone valid stop, is replaced by black to white.
        if (o.gradientStops.size() < 2)
            o.gradientStops = {{"#000000", 100, 0}, {"#FFFFFF", 100, 100}};
        o.gradient = true;
        o.gradientAngle = clampFinite(num(*g, {"angle"}, 90), 0, 360, 90);
        o.gradientOpacity = clampFinite(num(*g, {"opacity"}, 100) / 100, 0, 1, 1);
    }
    if (const doc::Json* s = effect(effects, "stroke")) {
        const std::string* c = doc::stringField(*s, "color");
        o.strokeColour = colourWithOpacity(c ? *c : "#000000", num(*s, {"opacity"}, 100) / 100);
        o.strokeWidth = clampFinite(num(*s, {"width"}, 2), 0, kMaxStrokeWidthDoc, 0);
        const std::string* pos = doc::stringField(*s, "position");
        // Missing and unknown positions both mean centred.
        o.strokePosition = !pos              ? StrokeAlign::Center
                           : *pos == "inside"  ? StrokeAlign::Inside
                           : *pos == "outside" ? StrokeAlign::Outside
                                               : StrokeAlign::Center;
    }
    // The larger of the glass blur and the node's own background blur is kept; they do not add up.
    if (const doc::Json* glass = effect(effects, "glass")) {
        fx.backgroundBlur =
            std::max(fx.backgroundBlur, clampFinite(num(*glass, {"blur"}, 20), 0, kMaxBlurDoc, 0));
        const std::string* tint = doc::stringField(*glass, "tint");
        fx.glass.tint =
            colourWithOpacity(tint ? *tint : "#ffffff", num(*glass, {"opacity"}, 25) / 100);
        fx.glass.highlight = clampFinite(num(*glass, {"highlight"}, 40) / 100, 0, 1, 0);
        fx.glass.angle = clampFinite(num(*glass, {"angle"}, 135), 0, 360, 135);
    }
}

void readSurfaceEffects(const doc::Json& effects, NodeEffects& fx) {
    if (const doc::Json* s = effect(effects, "satin")) {
        const std::string* c = doc::stringField(*s, "color");
        fx.satin.colour = colourWithOpacity(c ? *c : "#000000", num(*s, {"opacity"}, 75) / 100);
        fx.satin.blur = clampFinite(num(*s, {"blur"}, 8), 0, kMaxBlurDoc, 8);
        fx.satin.distance = clampFinite(num(*s, {"distance"}, 5), 0, kMaxShadowOffsetDoc, 5);
        fx.satin.angle = clampFinite(num(*s, {"angle"}, 120), 0, 360, 120);
        const doc::Json* inv = doc::field(*s, "invert");
        fx.satin.invert = inv && inv->is_boolean() && inv->get<bool>();
    }
    if (const doc::Json* b = effect(effects, "bevel")) {
        fx.bevel.depth = clampFinite(num(*b, {"depth"}, 60), 0, 100, 60);
        fx.bevel.size = clampFinite(num(*b, {"size"}, 8), 0, kMaxSpreadDoc, 8);
        fx.bevel.angle = clampFinite(num(*b, {"angle"}, 135), 0, 360, 135);
        fx.bevel.softness = clampFinite(num(*b, {"softness"}, 30), 0, 100, 30);
        // Zero depth or zero size leaves the bevel off, which also keeps it out of innerReach.
        fx.bevel.on = fx.bevel.depth > 0 && fx.bevel.size > 0;
    }
    if (const doc::Json* t = effect(effects, "texture")) {
        GrainEffect& g = fx.grain;
        if (const std::string* c = doc::stringField(*t, "color"); c && !c->empty()) g.colour = *c;
        if (const std::string* c = doc::stringField(*t, "secondaryColor")) g.secondary = *c;
        // Unlike the other opacities of the record form, this one is a fraction and is not divided
        // by 100.
        g.opacity = clampFinite(num(*t, {"opacity"}, 0.18), 0, 1, 0.18);
        g.density = clampFinite(num(*t, {"density"}, 0.5), 0, 1, 0.5);
        g.size = clampFinite(num(*t, {"size"}, 2), 1, 12, 2);
        // Clamping before rounding keeps the value within 0..9999, so the unsigned conversion
        // cannot wrap.
        g.seed = uint32_t(std::lround(clampFinite(num(*t, {"seed"}, 1), 0, 9999, 1)));
        if (const std::string* m = doc::stringField(*t, "blendMode"); m && !m->empty())
            g.blendMode = *m;
        g.on = g.opacity > 0;
    }
}

} // namespace

// Largest distance, in document units, that any single inner effect needs; effects are not summed.
// An inner shadow offset by (4, -10) with blur 8 and spread 2 needs 10 + 12 + 2 = 24.
double NodeEffects::innerReach() const {
    double r = 0;
    for (const ShadowEffect& s : inner)
        r = std::max(r, std::max(std::fabs(s.offsetX), std::fabs(s.offsetY)) + 1.5 * s.blur +
                            s.spread);
    // A fully transparent premultiplied colour is 0 in every byte, so testing the whole value is
    // enough to skip an invisible satin.
    if (satin.colour) r = std::max(r, satin.distance + 1.5 * satin.blur);
    if (bevel.on) r = std::max(r, 1.5 * bevel.size * (1 + bevel.softness / 100));
    return r;
}

// Outward counterpart of innerReach, again a maximum and not a sum: a layer blur of 10 gives 30,
// and a shadow needing 24 does not raise it. Inner effects and background blur play no part.
double NodeEffects::reach() const {
    double r = 3 * layerBlur;
    // A centred stroke counts with its full width, more than the half that lies outside the shape.
    if (overlay.strokeColour && overlay.strokePosition != StrokeAlign::Inside)
        r = std::max(r, overlay.strokeWidth);
    auto shadowReach = [](const ShadowEffect& s) {
        return std::max(std::fabs(s.offsetX), std::fabs(s.offsetY)) + 1.5 * s.blur + s.spread;
    };
    for (const ShadowEffect& s : drop)
        r = std::max(r, shadowReach(s));
    if (textShadow) r = std::max(r, shadowReach(*textShadow));
    return r;
}

// Applies to text nodes only, with its own tighter limits. The colour's own alpha is the only
// opacity, and a shadow whose alpha rounds to 0 is reported as none.
std::optional<ShadowEffect> readTextShadow(const doc::Node& node) {
    if (node.kind() != doc::NodeKind::Text) return std::nullopt;
    const doc::Json* rec = node.get("shadow");
    if (!rec || !rec->is_object() || !enabled(*rec)) return std::nullopt;
    ShadowEffect s;
    s.offsetX = clampFinite(num(*rec, {"offsetX"}, 4), -200, 200, 4);
    s.offsetY = clampFinite(num(*rec, {"offsetY"}, 4), -200, 200, 4);
    s.blur = clampFinite(num(*rec, {"blur"}, 8), 0, 100, 8);
    const std::string* colour = doc::stringField(*rec, "color");
    s.colour = colourWithOpacity(colour ? *colour : "#000000", 1);
    if ((s.colour >> 24) == 0) return std::nullopt;
    return s;
}

NodeEffects readNodeEffects(const doc::Node& node) {
    NodeEffects fx;
    fx.textShadow = readTextShadow(node);
    fx.layerBlur = clampFinite(node.number("layerBlur", 0), 0, kMaxBlurDoc, 0);
    fx.backgroundBlur = clampFinite(node.number("backgroundBlur", 0), 0, kMaxBlurDoc, 0);
    const doc::Json* effects = node.get("effects");
    if (effects && effects->is_object()) {
        // Record form: opacities are percent.
        if (const doc::Json* s = doc::field(*effects, "shadow"); s && s->is_object() && enabled(*s))
            fx.drop.push_back(shadowFrom(*s, false, 0.01));
        if (const doc::Json* g = doc::field(*effects, "glow"); g && g->is_object() && enabled(*g))
            fx.drop.push_back(shadowFrom(*g, true, 0.01));
        if (const doc::Json* i = doc::field(*effects, "innerShadow");
            i && i->is_object() && enabled(*i))
            fx.inner.push_back(shadowFrom(*i, false, 0.01));
        if (const doc::Json* g = doc::field(*effects, "innerGlow");
            g && g->is_object() && enabled(*g))
            fx.inner.push_back(shadowFrom(*g, true, 0.01)); // an unmoved inner shadow
        readOverlays(*effects, fx);
        readSurfaceEffects(*effects, fx);
    } else if (effects && effects->is_array()) {
        // Importer list form: opacity is a fraction when present.
        for (const doc::Json& e : *effects) {
            if (!e.is_object() || !enabled(e)) continue;
            const std::string* type = doc::stringField(e, "type");
            if (!type) continue;
            if (*type == "drop-shadow")
                fx.drop.push_back(shadowFrom(e, false, 1));
            else if (*type == "inner-shadow")
                fx.inner.push_back(shadowFrom(e, false, 1));
            else if (*type == "layer-blur")
                fx.layerBlur = std::max(
                    fx.layerBlur, clampFinite(num(e, {"blur", "radius"}, 0), 0, kMaxBlurDoc, 0));
        }
    }
    // A shadow of nothing is nothing.
    auto clear = [](const ShadowEffect& s) { return (s.colour >> 24) == 0; };
    // Dropping invisible shadows here keeps them from enlarging reach and innerReach. Alpha is
    // tested after rounding, so an opacity of 0.1 percent (0.255 of 255) also goes; the order of
    // the rest is kept.
    fx.drop.erase(std::remove_if(fx.drop.begin(), fx.drop.end(), clear), fx.drop.end());
    fx.inner.erase(std::remove_if(fx.inner.begin(), fx.inner.end(), clear), fx.inner.end());
    return fx;
}

} // namespace zuv::canvas
