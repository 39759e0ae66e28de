/*
 * Pages of the document are flattened into one list of self-contained elements: `buildRenderScene`
 * runs `appendPageElements` over each page, which adds a frame for the page (unless it is a canvas
 * root) and then one element per node in document order. The read helpers each fill one part of an
 * element from the node's JSON, and some depend on earlier ones: `readGeometry` needs the shape
 * already set, and `readText` looks at the strokes `readPaints` left. The document is only read,
 * and nothing is kept between pages except the growing scene. `mediaOrMotionReason` and
 * `layoutWorkspace` stand beside that path: the first looks for a feature that rules a document
 * out for the element renderer, the second works out page positions.
 */
#include "render_scene.h"

#include "canvas/render/limits.h"
#include "canvas/render/node_effects.h"
#include "canvas/render/node_shape.h"
#include "canvas/text/text_style.h"

#include "document/effects/adjustments.h"
#include "document/geometry.h"
#include "document/paint/colour.h"
#include "document/paint/fill_layers.h"
#include "document/paint/image_fill.h"
#include "document/paint/stroke_style.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace zuv::canvas {

namespace dp = doc::paint;

namespace {

// Ancestor chains are walked at most this deep (a corrupt page may loop).
constexpr int kMaxAncestors = 256;

std::string shapeOf(const doc::Node& n) {
    switch (n.kind()) {
    case doc::NodeKind::Rect: {
        // Rectangles stand in for triangles, polygons, cards and buttons by their shape field.
        std::string shape = n.string("shape", "rect");
        // The default above covers a missing field; a field that is present but empty has to be
        // caught here, or the element would carry no shape name.
        return shape.empty() ? "rect" : shape;
    }
    case doc::NodeKind::Ellipse:
        return "ellipse";
    case doc::NodeKind::Path: {
        std::string tool = n.string("shape");
        // Only the two straight tools keep their name. Whatever else the field holds, the node
        // draws from its path data as a plain "path".
        return tool == "line" || tool == "arrow" ? tool : "path";
    }
    case doc::NodeKind::Text:
        return "text";
    case doc::NodeKind::Boolean:
        return "boolean";
    default:
        return "rect";
    }
}

// Normal draws without a blend layer; the two linear modes take the names of the surface's
// additive operations.
std::string elementBlendMode(const std::string& mode) {
    if (mode == "normal" || mode == "source-over" || mode == "pass-through") return "pass-through";
    if (mode == "linear-dodge") return "plus-lighter";
    if (mode == "linear-burn") return "plus-darker";
    return mode;
}

// The document's image scale modes as fits: "fill" covers, "fit" contains, "tile" tiles,
// no mode stretches.
std::string imageFitOf(std::string_view scaleMode) {
    if (scaleMode == "fill") return "cover";
    if (scaleMode == "fit") return "contain";
    if (scaleMode == "tile" || scaleMode == "cover" || scaleMode == "contain")
        return std::string(scaleMode);
    // Unknown modes end here as well. Note the clash of words: this "fill" stretches, while the
    // document's "fill" has already become "cover" above.
    return "fill";
}

// `strokeSides`: a side is drawn unless false; a number there is that side's own width.
std::optional<SideWidths> sideWidthsOf(const doc::Json& record, double width) {
    // `width` is the stroke's uniform width and the value of every side not overridden. With width
    // 4 and {top: false, left: 1} the result is top 0, right 4, bottom 4, left 1.
    const doc::Json* sides = doc::field(record, "strokeSides");
    if (!sides || !sides->is_object()) return std::nullopt;
    auto side = [&](const char* key) {
        const doc::Json* v = doc::field(*sides, key);
        if (v && v->is_boolean()) return v->get<bool>() ? width : 0.0;
        if (auto n = doc::finiteNumber(v)) return std::clamp(*n, 0.0, kMaxStrokeWidthDoc);
        return width;
    };
    SideWidths w{side("top"), side("right"), side("bottom"), side("left")};
    // Sides that all match the uniform width carry no information, so the stroke stays a single
    // outline instead of four separately drawn sides.
    if (w.top == width && w.right == width && w.bottom == width && w.left == width)
        return std::nullopt;
    return w;
}

// Builds one stroke from the shared style and a paint text. `color` keeps the text for every kind
// of paint; `gradient` or `imageUrl` is filled in addition. Callers pass only widths above zero,
// so just the upper bound is applied here.
ElementStroke strokeOf(const dp::StrokeStyle& style, const std::string& colour, double opacity,
                       bool closed) {
    ElementStroke s;
    s.color = colour;
    // A gradient or image paint is named apart, so that the drawing needs no second look
    // at the text.
    switch (dp::classifyFill(colour)) {
    case dp::FillKind::Linear:
    case dp::FillKind::Radial:
    case dp::FillKind::Angular:
        s.gradient = colour;
        break;
    case dp::FillKind::Image:
        if (auto url = dp::imageFillUrl(colour)) s.imageUrl = *url;
        break;
    default:
        break;
    }
    // NaN would pass through clamp unchanged, so a non-finite opacity becomes 1 first.
    s.opacity = std::clamp(std::isfinite(opacity) ? opacity : 1.0, 0.0, 1.0);
    s.width = std::min(style.width, kMaxStrokeWidthDoc);
    // An open path has no inside or outside, so its stroke is centred whatever the style says.
    s.align = closed ? style.align : "center";
    s.lineCap = style.cap;
    s.lineJoin = style.join;
    // The ratio of miter length to stroke width cannot be below 1, so a smaller limit would have
    // no meaning.
    s.miterLimit = std::max(1.0, style.miterLimit);
    s.dash = style.dashPattern;
    return s;
}

// Node adjustments with an active entry, run over the node's images; null otherwise.
doc::Json imageAdjustmentsOf(const doc::Json& record) {
    const doc::Json* a = doc::field(record, "adjustments");
    return a && a->is_object() && doc::hasActiveAdjustments(*a) ? *a : doc::Json();
}

// Serves both node records and the page header. Fill layers keep their order, which matters
// because the first entry ends on top; `closed` tells whether the outline has an inside for stroke
// alignment.
void readPaints(RenderElement& e, const doc::Json& record, bool closed) {
    const std::string* position = doc::stringField(record, "imagePosition");
    for (const dp::FillLayer& layer : dp::readFillLayers(record)) {
        if (!layer.visible || dp::classifyFill(layer.fill) == dp::FillKind::None) continue;
        ElementPaint p;
        p.color = layer.fill;
        p.opacity = layer.opacity;
        // An explicit image id wins over the URL written in the fill text; the URL is used only
        // when the id is empty.
        std::string key = layer.imageId;
        if (auto url = dp::imageFillUrl(layer.fill); key.empty() && url) key = *url;
        // A layer counts as an image by its key or by its fill text alone. An image fill without a
        // key therefore still becomes an image paint, with an empty `imageUrl`.
        if (!key.empty() || dp::classifyFill(layer.fill) == dp::FillKind::Image) {
            p.imageUrl = key;
            p.imageFit = imageFitOf(layer.imageScaleMode);
            // The position belongs to the record, not to the layer, so all image layers of a node
            // share one anchor. The same holds for the adjustments.
            p.imagePosition = position ? *position : "center";
            p.imageAdjustments = imageAdjustmentsOf(record);
        }
        e.fills.push_back(std::move(p));
    }
    // Read before the visibility checks because the `strokes` list below also starts from this
    // style, even when the single stroke is hidden or has no width.
    const dp::StrokeStyle style = dp::readStrokeStyle(record, closed);
    const std::string* colour = doc::stringField(record, "stroke");
    // Hides the single `stroke` only; entries of the `strokes` list have their own `visible`
    // field.
    const bool hidden = doc::isTrue(record, "strokeHidden");
    if (!hidden && style.width > 0 && colour && dp::classifyFill(*colour) != dp::FillKind::None) {
        ElementStroke s = strokeOf(
            style, *colour, doc::finiteNumber(record, "strokeOpacity").value_or(1.0), closed);
        // Compared against `s.width`, not `style.width`: the former is already capped, so a side
        // left at the default equals it exactly and an over-wide uniform stroke is not mistaken
        // for one with differing sides.
        s.sideWidths = sideWidthsOf(record, s.width);
        e.strokes.push_back(std::move(s));
    }
    // A `strokes` list adds strokes of their own width, colour and alignment, sharing the
    // node's caps, joins and dashes.
    const doc::Json* list = doc::field(record, "strokes");
    if (!list || !list->is_array()) return;
    for (const doc::Json& entry : *list) {
        const doc::Json* v = doc::field(entry, "visible");
        if (!entry.is_object() || (v && v->is_boolean() && !v->get<bool>())) continue;
        const std::string* c = doc::stringField(entry, "stroke");
        auto width = doc::finiteNumber(entry, "strokeWidth");
        // An entry needs both a paint and a positive width of its own. Unlike the alignment, the
        // width is not inherited from the node's style.
        if (!c || dp::classifyFill(*c) == dp::FillKind::None || !width || !(*width > 0)) continue;
        dp::StrokeStyle own = style;
        own.width = *width;
        if (const std::string* a = doc::stringField(entry, "strokeAlign");
            a && (*a == "inside" || *a == "outside" || *a == "center"))
            own.align = *a;
        e.strokes.push_back(
            strokeOf(own, *c, doc::finiteNumber(entry, "strokeOpacity").value_or(1.0), closed));
    }
}

// The texture (grain) effect as a noise layer: one colour, or two picked at random, with
// the effect's opacity in the colours' alpha.
void readNoise(RenderElement& e, const doc::Json& record) {
    const doc::Json* effects = doc::field(record, "effects");
    const doc::Json* t = effects ? doc::field(*effects, "texture") : nullptr;
    if (!t || !t->is_object()) return;
    // A missing `enabled` counts as on; only an explicit false turns the grain off.
    if (const doc::Json* on = doc::field(*t, "enabled"); on && on->is_boolean() && !on->get<bool>())
        return;
    // The fallback stands in for a value that is missing or not readable as a number, and the
    // result is clamped either way. A size of 40 becomes 12, an absent one 2.
    auto number = [&](const char* key, double fallback, double lo, double hi) {
        return std::clamp(doc::numericValue(doc::field(*t, key)).value_or(fallback), lo, hi);
    };
    const double opacity = number("opacity", 0.18, 0, 1);
    auto withAlpha = [&](const std::string* text, const char* fallback) {
        // There are two levels of fallback: a missing colour takes the given default text, while
        // text that does not parse becomes opaque mid grey. The colour's own alpha is multiplied,
        // so alpha 0.5 at opacity 0.18 gives 0.09.
        auto c = dp::parseColour(text ? *text : fallback).value_or(dp::Rgba{128, 128, 128, 1});
        return "rgba(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " +
               std::to_string(c.b) + ", " + std::to_string(c.a * opacity) + ")";
    };
    ElementNoise n;
    const std::string* secondary = doc::stringField(*t, "secondaryColor");
    // The presence of a second colour alone selects two-colour noise; there is no separate switch
    // for it.
    n.mode = secondary && !secondary->empty() ? "dual" : "single";
    n.size = number("size", 2, 1, 12);
    n.density = number("density", 0.5, 0, 1);
    n.color = withAlpha(doc::stringField(*t, "color"), "#808080");
    if (n.mode == "dual") n.secondaryColor = withAlpha(secondary, "#ffffff");
    n.opacity = opacity;
    const std::string* blend = doc::stringField(*t, "blendMode");
    n.blendMode = blend ? *blend : "overlay";
    // Lets the layer be matched with the "texture" entry of `effectOrder`, which decides whether
    // it is blurred with the element.
    n.effectKey = "texture";
    e.noise.push_back(std::move(n));
}

// Outer shadows and glows, each with the blend mode and knock-out of its own record. Every
// record is read alone through the effect reader, so that its values are clamped (and a
// disabled or clear one dropped) exactly as the scene painter reads them.
void readOuterShadows(RenderElement& e, const doc::Node& n) {
    const doc::Json* effects = n.get("effects");
    std::vector<doc::Json> alone; // one-effect `effects` values, in the reader's order
    if (effects && effects->is_object()) {
        for (const char* key : {"shadow", "glow"})
            if (const doc::Json* r = doc::field(*effects, key); r && r->is_object())
                alone.push_back(doc::Json{{key, *r}});
    } else if (effects && effects->is_array()) {
        for (const doc::Json& r : *effects)
            if (const std::string* type = doc::stringField(r, "type");
                type && *type == "drop-shadow")
                alone.push_back(doc::Json::array({r}));
    }
    for (const doc::Json& one : alone) {
        // The effect reader works on nodes, so each record is wrapped in a throwaway unit
        // rectangle. Reading them one at a time keeps the result paired with its raw record; in a
        // joint read a dropped entry would shift the results against the records.
        const doc::NodePtr probe = doc::Node::make({{"id", "shadow"},
                                                    {"kind", "rect"},
                                                    {"x", 0},
                                                    {"y", 0},
                                                    {"width", 1},
                                                    {"height", 1},
                                                    {"effects", one}});
        if (!probe) continue;
        const NodeEffects fx = readNodeEffects(*probe);
        if (fx.drop.empty()) continue;
        const ShadowEffect& s = fx.drop.front();
        // Unwraps the raw record again, from either the one-entry array or the one-key object
        // built above, because the blend mode and knock-out are taken from it rather than from the
        // reader's result.
        const doc::Json& record = one.is_array() ? one.front() : one.begin().value();
        ElementShadow shadow{s.offsetX, s.offsetY, s.blur, s.spread, s.colour, false};
        const std::string* blend = doc::stringField(record, "blendMode");
        shadow.blendMode = elementBlendMode(blend && !blend->empty() ? *blend : "normal");
        const doc::Json* behind = doc::field(record, "showBehindTransparent");
        // Absent or not a boolean means true, so the knock-out needs an explicit false.
        shadow.showBehindTransparent = !(behind && behind->is_boolean() && !behind->get<bool>());
        e.shadows.push_back(std::move(shadow));
    }
}

// `depth`: {enabled, distance, angle, color}; distance 0..24 (default 8), angle default 45.
ElementDepth depthOf(const doc::Json& record) {
    ElementDepth d;
    const doc::Json* v = doc::field(record, "depth");
    // Without a depth record the struct's defaults are returned, which leave the extrusion
    // disabled.
    if (!v || !v->is_object()) return d;
    d.enabled = doc::isTrue(*v, "enabled");
    d.distance = std::clamp(doc::finiteNumber(*v, "distance").value_or(8), 0.0, 24.0);
    d.angle = doc::finiteNumber(*v, "angle").value_or(45);
    if (const std::string* c = doc::stringField(*v, "color"); c && !c->empty()) d.color = *c;
    return d;
}

// Fills in what the box alone cannot express. `e.shape` must be set before the call, since
// polygons and triangles are both rect nodes told apart only by that name.
void readGeometry(RenderElement& e, const doc::Node& n) {
    switch (n.kind()) {
    case doc::NodeKind::Ellipse:
        // Stops short of 100 percent so that a ring keeps some thickness.
        e.ellipseInnerRadius = std::clamp(n.number("innerRadius", 0), 0.0, 99.0);
        e.ellipseStartAngle = n.number("startAngle", 0);
        e.ellipseSweep = std::clamp(n.number("sweepAngle", 360), -360.0, 360.0);
        break;
    case doc::NodeKind::Rect:
        // `polygonSides` is tried first, then `sides`, then 6. The value is clamped before the
        // cast, which then cuts the fraction: 5.9 gives 5 and 2 gives 3.
        if (e.shape == "polygon")
            e.polygonSides =
                int(std::clamp(n.number("polygonSides", n.number("sides", 6)), 3.0, 256.0));
        else if (e.shape == "triangle")
            e.polygonSides = 3;
        break;
    case doc::NodeKind::Path: {
        // Path data, closedness and fill rule all come from the one outline, so they agree with
        // each other. The `closed` flag read in `appendPageElements` is a separate value that
        // governs stroke alignment.
        const NodeOutline o = nodeOutline(n);
        e.pathData = svgPathText(o.path.toQt());
        e.pathClosed = o.closed;
        e.fillRule = o.rule == FillRule::EvenOdd ? "evenodd" : "nonzero";
        break;
    }
    case doc::NodeKind::Boolean:
        if (const doc::Json* s = n.get("sources"); s && s->is_array()) e.booleanSources = *s;
        e.booleanOperation = n.string("operation", "union");
        break;
    case doc::NodeKind::Image: {
        const std::string id = n.string("imageId");
        // The image id is preferred as the bitmap's key, and `src` is used only when the id is
        // empty.
        e.imageUrl = id.empty() ? n.string("src") : id;
        e.imageAdjustments = imageAdjustmentsOf(n.json());
        break;
    }
    default:
        break;
    }
}

// Must run after `readPaints`: the text style's stroke is added only while `e.strokes` is empty,
// so that the same stroke is not drawn twice.
void readText(RenderElement& e, const doc::Node& n) {
    const TextStyle style = readTextStyle(n);
    e.text = n.string("text");
    e.textColor = n.string("fill", "#000000");
    e.fontFamily = style.fontFamily;
    e.fontWeight = style.fontWeight;
    e.fontSize = style.fontSize;
    e.italic = style.italic;
    e.underline = style.underline;
    e.strikethrough = n.flag("strikethrough");
    e.lineHeight = lineStepOf(style);
    e.letterSpacing = style.letterSpacing;
    e.paragraphSpacing = style.paragraphSpacing;
    e.textAlign = style.align;
    e.textAlignVertical = n.string("textAlignVertical", "top");
    e.textDirection = style.vertical ? "vertical" : "horizontal";
    // A box without a positive width gives no measure to wrap at, so the text sets its own width.
    e.textAutoWidth = !(style.boxWidth > 0);
    // Clamped as a double first, because casting a value outside the range of int is undefined.
    // Negative values become 0, which means no limit.
    e.maxLines = int(std::clamp(n.number("maxLines", 0), 0.0, 1e6));
    e.ellipsis = n.flag("ellipsis");
    e.textVisible = !n.flag("fillHidden");
    e.textOpacity = std::clamp(n.number("fillOpacity", 1), 0.0, 1.0);
    // A text stroke (colour and width of the text style) draws as the element's stroke.
    if (e.strokes.empty() && style.strokeWidth > 0) {
        const std::string colour = n.string("stroke");
        if (dp::classifyFill(colour) != dp::FillKind::None) {
            ElementStroke s;
            s.color = colour;
            s.width = style.strokeWidth;
            e.strokes.push_back(std::move(s));
        }
    }
}

// Presents the page header as a frame element, using the same paint and corner readers as nodes.
// `page.doc` must not be null; the caller has checked it.
RenderElement pageFrame(const ScenePage& page) {
    const doc::PageDocument& d = *page.doc;
    RenderElement e;
    // A page "p1" gets "frame-p1", and top-level nodes then name that id as their parent.
    e.id = page.id.empty() ? "frame-page" : "frame-" + page.id;
    e.kind = "frame";
    e.shape = "rect";
    e.nodeType = "frame";
    e.title = page.title.empty() ? "Canvas" : page.title;
    e.bounds = QRectF(page.offset, QSizeF(std::max(0.0, d.width()), std::max(0.0, d.height())));
    e.opacity = std::clamp(doc::finiteNumber(d.header, "opacity").value_or(1.0), 0.0, 1.0);
    e.rotation = doc::finiteNumber(d.header, "rotation").value_or(0);
    e.flipX = doc::isTrue(d.header, "flipH");
    e.flipY = doc::isTrue(d.header, "flipV");
    const doc::Json* clip = doc::field(d.header, "clipContent");
    // Clipping is on unless the header holds an explicit false, the same rule as for frame nodes.
    e.clipContent = !(clip && clip->is_boolean() && !clip->get<bool>());
    e.cornerRadii = cornerRadiiOf(d.header, e.bounds.width(), e.bounds.height());
    readPaints(e, d.header, true);
    // The background goes under the page's own fills: fills draw from the end of the list,
    // so the last entry is the bottom one.
    const std::string* background = doc::stringField(d.header, "backgroundColor");
    ElementPaint fill;
    fill.color = background ? *background : "#FFFFFF";
    if (fill.color != "transparent") e.fills.push_back(fill);
    return e;
}

} // namespace

void appendPageElements(RenderScene& scene, const ScenePage& page) {
    // A page without a document adds nothing, not even a frame.
    if (!page.doc) return;
    const doc::PageDocument& d = *page.doc;
    std::string frameId;
    // On a canvas root `frameId` stays empty, which is what gives top-level nodes no parent.
    if (!d.isCanvasRoot()) {
        scene.elements.push_back(pageFrame(page));
        frameId = scene.elements.back().id;
    }
    // Hidden by its own `visible` field or by an ancestor's; ancestors are found through an
    // index so that a deep, large page costs a lookup per level rather than a scan.
    const doc::NodeIndex index(d);
    auto hiddenItself = [](const doc::Node& n) {
        const doc::Json* v = n.get("visible");
        return v && v->is_boolean() && !v->get<bool>();
    };
    // The walk ends at a root, at a parent id not found on the page, or at the depth limit. In
    // each of these cases the node counts as visible, so a looping parent chain does not hide it.
    auto visible = [&](const doc::Node& n) {
        if (hiddenItself(n)) return false;
        const std::string* parent = n.parentId();
        for (int depth = 0; parent && depth < kMaxAncestors; ++depth) {
            const doc::Node* p = index.find(*parent);
            if (!p) break;
            if (hiddenItself(*p)) return false;
            parent = p->parentId();
        }
        return true;
    };
    // Counts the nodes of this page only and starts again at 0 for the next one. Null entries are
    // skipped without using up a number.
    int z = 0;
    for (const doc::NodePtr& node : d.nodes) {
        if (!node) continue;
        const doc::Node& n = *node;
        RenderElement e;
        e.id = n.id();
        const std::string* parent = n.parentId();
        e.parentId = parent ? *parent : frameId;
        e.kind = n.isFrame() ? "frame" : "node";
        e.shape = shapeOf(n);
        e.nodeType = std::string(n.kindName());
        // Only the page offset is added, not the position of the parent. Negative sizes become 0
        // so that the rectangle is never inverted.
        e.bounds = QRectF(n.x() + page.offset.x(), n.y() + page.offset.y(),
                          std::max(0.0, n.width()), std::max(0.0, n.height()));
        // Hidden nodes are still appended, with the flag cleared, so the list keeps an element for
        // every non-null node.
        e.visible = visible(n);
        e.opacity = std::clamp(n.number("opacity", 1), 0.0, 1.0);
        e.rotation = n.rotation();
        e.flipX = n.flipH();
        e.flipY = n.flipV();
        e.zIndex = z++;
        const doc::Json* clip = n.get("clipContent");
        e.clipContent = n.isFrame() && !(clip && clip->is_boolean() && !clip->get<bool>());
        e.cornerRadii = cornerRadiiOf(n.json(), n.width(), n.height());
        // Only a path can be open; every other kind counts as closed and keeps its stroke
        // alignment.
        const bool closed = n.kind() != doc::NodeKind::Path || n.flag("closed");
        readPaints(e, n.json(), closed);
        const NodeEffects fx = readNodeEffects(n);
        // Outer shadows are read again record by record for their blend mode and knock-out, so
        // `fx.drop` is not used here. Inner ones come from `fx` directly and keep the default
        // blend mode.
        readOuterShadows(e, n);
        for (const ShadowEffect& s : fx.inner)
            e.shadows.push_back({s.offsetX, s.offsetY, s.blur, s.spread, s.colour, true});
        e.layerBlur = fx.layerBlur;
        e.backgroundBlur = fx.backgroundBlur; // the glass effect's blur included
        readNoise(e, n.json());
        if (const doc::Json* order = n.get("effectOrder"); order && order->is_array())
            for (const doc::Json& key : *order)
                if (key.is_string()) e.effectOrder.push_back(key.get<std::string>());
        e.depth = depthOf(n.json());
        e.blendMode = elementBlendMode(n.string("blendMode", "source-over"));
        e.isMask = n.flag("isMask") || n.flag("maskBase");
        // An element has at most one mask, and a clip takes precedence: if both fields are set,
        // `maskId` from the record is ignored.
        if (const std::string* base = n.clipTo(); base && !base->empty()) {
            e.maskId = *base;
            e.maskType = "clip";
        } else if (const std::string* mask = doc::stringField(n.json(), "maskId");
                   mask && !mask->empty()) {
            e.maskId = *mask;
            e.maskType = "alpha";
        }
        readGeometry(e, n);
        if (n.kind() == doc::NodeKind::Text) readText(e, n);
        if (n.isFrame()) {
            e.title = n.string("name", n.string("title"));
            e.isComponent = n.flag("isComponent");
            e.isMainComponent = n.flag("isMainComponent");
            e.readOnly = n.flag("readOnly");
        }
        e.source = node;
        scene.elements.push_back(std::move(e));
    }
}

// Pages are appended in the order given, and the list is in paint order, so a later page lies over
// an earlier one where they overlap.
RenderScene buildRenderScene(const std::vector<ScenePage>& pages, uint64_t revision) {
    RenderScene scene;
    scene.revision = revision;
    for (const ScenePage& page : pages)
        appendPageElements(scene, page);
    return scene;
}

// Stops at the first obstacle and reports only that one, as "node id: reason"; a timeline concerns
// the whole page and is reported without an id. The tests for a node form one chain, so their
// order decides which reason is named when several apply.
std::optional<std::string> mediaOrMotionReason(const doc::PageDocument& d) {
    static const std::array<std::string_view, 16> kNative = {
        "source-over", "normal",      "multiply",   "screen",     "overlay",    "darken",
        "lighten",     "color-dodge", "color-burn", "hard-light", "soft-light", "difference",
        "exclusion",   "hue",         "saturation", "luminosity"};
    if (const doc::Json* t = doc::field(d.header, "timeline"); t && !t->is_null())
        return "timeline";
    const doc::NodeIndex index(d);
    for (const doc::NodePtr& node : d.nodes) {
        if (!node) continue;
        const doc::Node& n = *node;
        // Null, false, an empty string and an empty array count as absent. A number 0 or an empty
        // object counts as present, so a field holding either still triggers its reason.
        auto has = [&](std::string_view key) {
            const doc::Json* v = n.get(key);
            return v && !v->is_null() && !(v->is_boolean() && !v->get<bool>()) &&
                   !(v->is_string() && v->get<std::string>().empty()) &&
                   !(v->is_array() && v->empty());
        };
        std::string why;
        const std::string blend = n.string("blendMode", "source-over");
        // "color" is accepted next to the listed modes. A node with "linear-dodge", for example,
        // yields "blend mode linear-dodge".
        if (std::find(kNative.begin(), kNative.end(), blend) == kNative.end() && blend != "color")
            why = "blend mode " + blend;
        else if (n.kind() == doc::NodeKind::Video || n.kind() == doc::NodeKind::Model3d ||
                 n.kind() == doc::NodeKind::Adjustment)
            why = std::string(n.kindName()) + " node";
        else if (has("animations") || has("timing"))
            why = "animation";
        else if (has("maskId") || has("clipTo") || n.flag("maskBase") || n.flag("isMask"))
            why = "mask or clip";
        else if (has("warpMesh") || has("perspective") || has("quad") || has("puppetPins"))
            why = "warped geometry";
        else if (has("fills"))
            why = "fills list";
        else if (has("strokeDash") && n.string("strokeDash") != "solid")
            why = "dashed stroke";
        else if (n.number("layerBlur", 0) > 0 || n.number("backgroundBlur", 0) > 0)
            why = "blur";
        else if (has("noise"))
            why = "noise";
        else if (has("fillBlendMode"))
            why = "fill blend mode";
        else if (n.get("cornerRadii") && n.get("cornerRadii")->is_object())
            why = "corner radii";
        else {
            // Parsing the effects and classifying the fill is left to the last branch, after the
            // plain field tests have found nothing. The `why.empty()` checks keep the first reason
            // found from being overwritten.
            const NodeEffects fx = readNodeEffects(n);
            if (!fx.drop.empty() || !fx.inner.empty() || fx.overlay.fillColour ||
                fx.overlay.gradient || fx.overlay.strokeColour)
                why = "effect";
            const std::string fill = n.string("fill");
            auto kind = dp::classifyFill(fill);
            if (why.empty() && kind != dp::FillKind::Solid && kind != dp::FillKind::None)
                why = "fill that is not a plain colour";
            if (why.empty() &&
                (n.kind() == doc::NodeKind::Text || n.kind() == doc::NodeKind::Image) &&
                n.number("strokeWidth", 0) > 0 && has("stroke"))
                why = "stroke on an image or text";
        }
        // Runs only for a node that has no reason of its own. The nearest ancestor with a reason
        // wins, and within one ancestor clipping is tested before opacity.
        if (why.empty()) {
            // Opacity through the ancestors, and membership of a clipping frame.
            const std::string* parent = n.parentId();
            for (int depth = 0; parent && depth < kMaxAncestors; ++depth) {
                const doc::Node* p = index.find(*parent);
                if (!p) break;
                if (p->isFrame()) {
                    const doc::Json* clip = p->get("clipContent");
                    // Frames clip by default, so a node "a" in a frame without a `clipContent`
                    // field gives "a: node inside a clipping frame".
                    if (!(clip && clip->is_boolean() && !clip->get<bool>())) {
                        why = "node inside a clipping frame";
                        break;
                    }
                }
                if (p->number("opacity", 1) != 1) {
                    why = "opacity through its ancestors";
                    break;
                }
                parent = p->parentId();
            }
            if (why.empty() && n.number("opacity", 1) != 1) why = "opacity";
        }
        if (!why.empty()) return n.id() + ": " + why;
    }
    return std::nullopt;
}

// Returns one position per page, in the order of `pages`, so results can be matched by index.
// Pages without a stored position lie at 0 on the other axis.
std::vector<QPointF> layoutWorkspace(const std::vector<WorkspacePage>& pages, bool vertical) {
    std::vector<QPointF> out;
    out.reserve(pages.size());
    double cursor = 0;
    for (const WorkspacePage& p : pages) {
        QPointF at = p.stored ? *p.stored : (vertical ? QPointF(0, cursor) : QPointF(cursor, 0));
        out.push_back(at);
        const double extent = vertical ? at.y() + p.size.height() : at.x() + p.size.width();
        // The cursor marks the furthest end so far plus the gap and never moves back. With widths
        // 100, 200 and 50 and only the second page stored, at x 500, the cursor goes 0, 180, 780,
        // and the third page lands at 780. Had the second been stored at x -1000, the cursor would
        // stay at 180 and the third page would still clear the first.
        cursor = std::max(cursor, extent + kWorkspaceGap);
    }
    return out;
}

} // namespace zuv::canvas
