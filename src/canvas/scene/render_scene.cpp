#include "render_scene.h"

#include "canvas/render/node_effects.h"
#include "canvas/render/node_shape.h"

#include "document/geometry.h"
#include "document/paint/fill_layers.h"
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
        return shape.empty() ? "rect" : shape;
    }
    case doc::NodeKind::Ellipse:
        return "ellipse";
    case doc::NodeKind::Path: {
        std::string tool = n.string("shape");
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

void readPaints(RenderElement& e, const doc::Json& record, bool closed) {
    for (const dp::FillLayer& layer : dp::readFillLayers(record)) {
        if (!layer.visible || dp::classifyFill(layer.fill) == dp::FillKind::None) continue;
        ElementPaint p;
        p.color = layer.fill;
        p.opacity = layer.opacity;
        if (!layer.imageId.empty()) {
            p.imageUrl = layer.imageId;
            p.imageFit = layer.imageScaleMode;
        }
        e.fills.push_back(std::move(p));
    }
    const dp::StrokeStyle style = dp::readStrokeStyle(record, closed);
    const std::string* colour = doc::stringField(record, "stroke");
    if (style.width > 0 && colour && dp::classifyFill(*colour) != dp::FillKind::None) {
        ElementStroke s;
        s.color = *colour;
        s.opacity = std::clamp(doc::finiteNumber(record, "strokeOpacity").value_or(1.0), 0.0, 1.0);
        s.width = style.width;
        s.align = closed ? style.align : "center";
        s.lineCap = style.cap;
        s.lineJoin = style.join;
        s.miterLimit = std::max(1.0, style.miterLimit);
        s.dash = style.dashPattern;
        e.strokes.push_back(std::move(s));
    }
}

RenderElement pageFrame(const ScenePage& page) {
    const doc::PageDocument& d = *page.doc;
    RenderElement e;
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
    e.clipContent = !(clip && clip->is_boolean() && !clip->get<bool>());
    e.cornerRadii = cornerRadiiOf(d.header, e.bounds.width(), e.bounds.height());
    const std::string* background = doc::stringField(d.header, "backgroundColor");
    ElementPaint fill;
    fill.color = background ? *background : "#FFFFFF";
    if (fill.color != "transparent") e.fills.push_back(fill);
    readPaints(e, d.header, true);
    return e;
}

} // namespace

void appendPageElements(RenderScene& scene, const ScenePage& page) {
    if (!page.doc) return;
    const doc::PageDocument& d = *page.doc;
    std::string frameId;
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
        e.bounds = QRectF(n.x() + page.offset.x(), n.y() + page.offset.y(),
                          std::max(0.0, n.width()), std::max(0.0, n.height()));
        e.visible = visible(n);
        e.opacity = std::clamp(n.number("opacity", 1), 0.0, 1.0);
        e.rotation = n.rotation();
        e.flipX = n.flipH();
        e.flipY = n.flipV();
        e.zIndex = z++;
        const doc::Json* clip = n.get("clipContent");
        e.clipContent = n.isFrame() && !(clip && clip->is_boolean() && !clip->get<bool>());
        e.cornerRadii = cornerRadiiOf(n.json(), n.width(), n.height());
        const bool closed = n.kind() != doc::NodeKind::Path || n.flag("closed");
        readPaints(e, n.json(), closed);
        const NodeEffects fx = readNodeEffects(n);
        for (const ShadowEffect& s : fx.drop)
            e.shadows.push_back({s.offsetX, s.offsetY, s.blur, s.spread, s.colour, false});
        for (const ShadowEffect& s : fx.inner)
            e.shadows.push_back({s.offsetX, s.offsetY, s.blur, s.spread, s.colour, true});
        e.layerBlur = fx.layerBlur;
        e.backgroundBlur = fx.backgroundBlur;
        e.blendMode = n.string("blendMode", "source-over");
        e.isMask = n.flag("isMask") || n.flag("maskBase");
        if (n.kind() == doc::NodeKind::Text) {
            e.text = n.string("text");
            e.textColor = n.string("fill", "#000000");
            e.fontFamily = n.string("fontFamily");
            e.fontWeight = n.string("fontWeight", "normal");
            e.fontSize = n.number("fontSize", 16);
            e.maxLines = int(std::clamp(n.number("maxLines", 0), 0.0, 1e6));
        }
        if (n.isFrame()) {
            e.title = n.string("name", n.string("title"));
            e.isComponent = n.flag("isComponent");
            e.readOnly = n.flag("readOnly");
        }
        e.source = node;
        scene.elements.push_back(std::move(e));
    }
}

RenderScene buildRenderScene(const std::vector<ScenePage>& pages, uint64_t revision) {
    RenderScene scene;
    scene.revision = revision;
    for (const ScenePage& page : pages)
        appendPageElements(scene, page);
    return scene;
}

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
        auto has = [&](std::string_view key) {
            const doc::Json* v = n.get(key);
            return v && !v->is_null() && !(v->is_boolean() && !v->get<bool>()) &&
                   !(v->is_string() && v->get<std::string>().empty()) &&
                   !(v->is_array() && v->empty());
        };
        std::string why;
        const std::string blend = n.string("blendMode", "source-over");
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
        if (why.empty()) {
            // Opacity through the ancestors, and membership of a clipping frame.
            const std::string* parent = n.parentId();
            for (int depth = 0; parent && depth < kMaxAncestors; ++depth) {
                const doc::Node* p = index.find(*parent);
                if (!p) break;
                if (p->isFrame()) {
                    const doc::Json* clip = p->get("clipContent");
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

std::vector<QPointF> layoutWorkspace(const std::vector<WorkspacePage>& pages, bool vertical) {
    std::vector<QPointF> out;
    out.reserve(pages.size());
    double cursor = 0;
    for (const WorkspacePage& p : pages) {
        QPointF at = p.stored ? *p.stored : (vertical ? QPointF(0, cursor) : QPointF(cursor, 0));
        out.push_back(at);
        const double extent = vertical ? at.y() + p.size.height() : at.x() + p.size.width();
        cursor = std::max(cursor, extent + kWorkspaceGap);
    }
    return out;
}

} // namespace zuv::canvas
