/*
 * Replaces a component instance with plain copies of its source's layers. The overrides are
 * applied to the source first, then a `Mapping` derived from the instance's layout box carries
 * positions, sizes, path points and keyframes from source to page coordinates. The copies receive
 * new ids with parent and clip links rewritten to match, and the outermost ones take over the
 * instance's parent, opacity and hidden state. The host document is copied before it is changed,
 * so references into it stay valid throughout.
 */
#include "detach.h"

#include "document/ids.h"
#include "document/normalise.h"
#include "errors.h"
#include "instance.h"
#include "overrides.h"
#include "resolve.h"

#include <unordered_map>

namespace zuv::doc {

namespace {

// A source position p lands at offset + p * scale, while a size is only scaled. With ox = 100 and
// sx = 2, a source x of 10 becomes 120 and a width of 10 becomes 20.
struct Mapping {
    double ox = 0, oy = 0; // page position of the source origin
    double sx = 1, sy = 1;
    double uniform = 1; // factor for lengths that have no axis
};

// An absent or non-finite value is left alone, so scaling never introduces a key.
void scaleNumber(Json& n, const char* key, double factor) {
    if (auto d = finiteNumber(n, key)) n[key] = *d * factor;
}

// The radius is either one number or an object with a value per corner; both forms are scaled in
// place.
void scaleCornerRadius(Json& n, double factor) {
    Json* r = n.contains("cornerRadius") ? &n["cornerRadius"] : nullptr;
    if (!r) return;
    if (auto d = finiteNumber(r)) {
        *r = *d * factor;
    } else if (r->is_object()) {
        for (const char* corner : {"tl", "tr", "br", "bl"})
            scaleNumber(*r, corner, factor);
    }
}

// Points are relative to the box and drawn scaled by width / baseWidth; rewriting them
// for the new size keeps the drawing and makes baseWidth equal the width again.
void scalePathPoints(Json& n, double oldW, double oldH, double newW, double newH) {
    Json* points = n.contains("points") ? &n["points"] : nullptr;
    if (!points || !points->is_array()) return;
    double bw = finiteNumber(n, "baseWidth").value_or(oldW);
    double bh = finiteNumber(n, "baseHeight").value_or(oldH);
    // Example: with baseWidth 100, old width 200 and new width 400, fx is 4. A point at 50 was
    // drawn at 100 of 200 and is now stored as 200 of 400, the same relative place. A base size of
    // 0 gives factor 1, avoiding a division by zero.
    double fx = bw > 0 ? newW / bw : 1, fy = bh > 0 ? newH / bh : 1;
    auto scalePair = [&](Json& pair) {
        if (!pair.is_array() || pair.size() < 2) return;
        // Only the first two entries are scaled, so the pressure in a third entry keeps its value.
        if (auto x = finiteNumber(&pair[0])) pair[0] = *x * fx;
        if (auto y = finiteNumber(&pair[1])) pair[1] = *y * fy;
    };
    for (Json& p : *points) {
        if (p.is_array()) {
            scalePair(p);
        } else if (p.is_object()) {
            scaleNumber(p, "x", fx);
            scaleNumber(p, "y", fy);
            // Handles take the same factors as their anchor, which preserves the shape of the
            // curve.
            for (const char* handle : {"in", "out"})
                if (p.contains(handle)) scalePair(p[handle]);
        }
    }
    n["baseWidth"] = newW;
    n["baseHeight"] = newH;
}

// Position keys get offset and scale, size keys only scale. The size factors must be those used
// for the layer's own width and height, or an animated size would not match the static one.
void mapKeyframes(Json& n, const Mapping& m, double sizeFactorX, double sizeFactorY) {
    Json* tracks = n.contains("animations") ? &n["animations"] : nullptr;
    if (!tracks || !tracks->is_array()) return;
    for (Json& track : *tracks) {
        const std::string* property = stringField(track, "property");
        Json* keys = track.contains("keyframes") ? &track["keyframes"] : nullptr;
        if (!property || !keys || !keys->is_array()) continue;
        for (Json& k : *keys) {
            auto v = finiteNumber(k, "value");
            if (!v) continue;
            if (*property == "x")
                k["value"] = m.ox + *v * m.sx;
            else if (*property == "y")
                k["value"] = m.oy + *v * m.sy;
            else if (*property == "width")
                k["value"] = *v * m.sx * sizeFactorX;
            else if (*property == "height")
                k["value"] = *v * m.sy * sizeFactorY;
        }
    }
}

// A layer counts as 3D by its kind or by carrying `spatial`, so a flat kind with `spatial` also
// takes part in the view rotation.
bool isThreeD(const Json& n) {
    return n["kind"] == "model3d" || field(n, "spatial") != nullptr;
}

} // namespace

Result<DetachResult> detachInstance(const PageDocument& doc, std::string_view instanceId,
                                    const PageDocument* source) {
    int at = doc.indexOf(instanceId);
    if (at < 0 || doc.nodes[at]->kind() != NodeKind::CanvasInstance)
        return Error{errors::kDetachNotInstance};
    // Checked after the instance itself, so a wrong id is reported as such even when no source is
    // given.
    if (!source) return Error{errors::kMainComponentMissing};
    const Node& instance = *doc.nodes[at];
    const Json& settings = instanceSettings(instance);
    const PageDocument content = applyOverrides(*source, settings);

    const Rect box = instanceLayoutBox(instance, doc);
    const std::string* mode = stringField(settings, "layoutMode");
    InstanceFit fit = fitSourceInBox(source->width(), source->height(), box.width, box.height,
                                     mode ? *mode : "fixed");
    // Using the smaller scale keeps lengths without an axis from outgrowing the tighter direction:
    // with scales 2 and 1.5, a font size of 20 becomes 30.
    Mapping m{box.x + fit.offsetX, box.y + fit.offsetY, fit.scaleX, fit.scaleY,
              std::min(fit.scaleX, fit.scaleY)};

    const Json* overrides = field(settings, "overrides");
    const Json* view = overrides ? field(*overrides, "view") : nullptr;
    const Json* camera = overrides ? field(*overrides, "camera") : nullptr;
    double cameraZoom = camera ? finiteNumber(*camera, "zoom").value_or(1) : 1;

    // Filled before any layer is copied, because a parent or clip link may name a layer that comes
    // later in the list.
    std::unordered_map<std::string, std::string> newIds;
    for (const NodePtr& n : content.nodes)
        newIds.emplace(n->id(), newId());
    const std::string* instanceParent = instance.parentId();
    const double instanceOpacity = instance.number("opacity", 1);
    const Json* instanceVisible = instance.get("visible");
    const bool instanceHidden =
        instanceVisible && instanceVisible->is_boolean() && !instanceVisible->get<bool>();

    std::vector<NodePtr> layers, regions;
    DetachResult out;
    for (const NodePtr& src : content.nodes) {
        Json n = src->json();
        n["id"] = newIds.at(src->id());
        // A layer whose parent is not among the copied layers also counts as top level.
        bool topLevel = true;
        if (const std::string* p = src->parentId()) {
            if (auto it = newIds.find(*p); it != newIds.end()) {
                n["parentId"] = it->second;
                topLevel = false;
            }
        }
        if (const std::string* c = src->clipTo()) {
            auto it = newIds.find(*c);
            // A clip target outside the copied layers becomes null, so no old source id is carried
            // into the host.
            n["clipTo"] = it != newIds.end() ? Json(it->second) : Json(nullptr);
        }
        const bool threeD = isThreeD(n);
        const double zoom = threeD && src->kind() == NodeKind::Model3d ? cameraZoom : 1;
        // Camera zoom enlarges 3D models only; for other layers the factor is 1.
        const double newW = src->width() * m.sx * zoom, newH = src->height() * m.sy * zoom;
        n["x"] = m.ox + src->x() * m.sx;
        n["y"] = m.oy + src->y() * m.sy;
        n["width"] = newW;
        n["height"] = newH;
        // The old size has to come from `src`, because `n` already holds the new one.
        if (src->kind() == NodeKind::Path)
            scalePathPoints(n, src->width(), src->height(), newW, newH);
        scaleNumber(n, "fontSize", m.uniform);
        scaleNumber(n, "strokeWidth", m.uniform);
        scaleCornerRadius(n, m.uniform);
        if (n.contains("spatial") && n["spatial"].is_object())
            scaleNumber(n["spatial"], "z", m.uniform);
        mapKeyframes(n, m, zoom, zoom);
        // The instance's view turn is added to the layer's own rotation: X and Y go into
        // `spatial`, which is created if needed, and Z goes into the ordinary rotation.
        if (threeD && view) {
            Json& spatial = n["spatial"];
            if (!spatial.is_object()) spatial = Json::object();
            for (const char* axis : {"rotationX", "rotationY"})
                spatial[axis] =
                    finiteNumber(spatial, axis).value_or(0) + finiteNumber(*view, axis).value_or(0);
            n["rotation"] =
                normalizeRotation(src->rotation() + finiteNumber(*view, "rotationZ").value_or(0));
        }
        if (topLevel) {
            if (instanceParent)
                n["parentId"] = *instanceParent;
            else
                n.erase("parentId");
            // Opacities multiply: a layer at 0.5 in an instance at 0.8 ends at 0.4. Nested layers
            // keep their own value and stay under their copied parent.
            n["opacity"] = src->number("opacity", 1) * instanceOpacity;
            if (instanceHidden) n["visible"] = false;
        }
        NodePtr node = Node::make(std::move(n));
        if (!node) continue; // a non-finite result (overflowing scale) is not a layer
        // Only top-level copies are reported in `ids`; nested ones are reached through their
        // parents.
        if (topLevel) out.ids.push_back(node->id());
        (node->isRegion() ? regions : layers).push_back(std::move(node));
    }

    out.doc = doc;
    auto& nodes = out.doc.nodes;
    // Removing the instance first frees its index for the layers, while regions go to the end of
    // the list. [A, instance, B] with layers L1, L2 and region R becomes [A, L1, L2, B, R].
    nodes.erase(nodes.begin() + at);
    nodes.insert(nodes.begin() + at, layers.begin(), layers.end());
    nodes.insert(nodes.end(), regions.begin(), regions.end());
    return out;
}

} // namespace zuv::doc
