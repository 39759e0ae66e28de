// serialiseDocument and promoteFixedPageToFrame.

#include "serialise.h"
#include "animation/comments.h"
#include "animation/modifier_validation.h"
#include "animation/prototype.h"
#include "components/errors.h"
#include "effects/adjustments.h"
#include "ids.h"
#include "normalise.h"
#include "variables/design_system.h"
#include "variables/styles.h"

namespace zuv::doc {

namespace {

// Stored header order; keys not listed here follow, then `nodes`.
const char* const kHeaderOrder[] = {
    "version",          "designSystem", "designTokens",  "designMd",       "designSystemId",
    "canvasId",         "timeline",     "width",         "height",         "backgroundColor",
    "stroke",           "strokeWidth",  "strokeOpacity", "strokeHidden",   "strokes",
    "strokeAlign",      "strokeSides",  "strokeCap",     "strokeJoin",     "strokeDash",
    "strokeMiterLimit", "isCanvasRoot", "psdDepth",      "colorVariables", "crop",
    "guides",           "variablesV2",  "styles",        "comments",       "prototype",
    "modifiers"};

// Never written: fixed-page paint consumed on promotion, and in-memory component data.
const char* const kNotWritten[] = {
    "fills",       "fillOpacity",      "fillHidden", "cornerRadius", "cornerRadii",
    "clipContent", "effects",          "components", "isComponent",  "variantGroupId",
    "variantName", "isEvaluatedFrame", "nodes"};

// The key is a std::string, so == compares the characters rather than the pointers.
bool listed(const char* const* begin, const char* const* end, const std::string& key) {
    for (auto it = begin; it != end; ++it)
        if (key == *it) return true;
    return false;
}

// Gives the node's JSON as it should be stored. Blob URLs refer to objects held by the running
// session and would be dead when the file is reopened, so they are removed. The checks come first,
// and a node that needs no change is returned as it is.
Json nodeForStorage(const Node& node) {
    const Json& in = node.json();
    bool blobSrc = isBlobUrl(field(in, "src"));
    bool instance = node.kind() == NodeKind::CanvasInstance;
    const Json* settings = instance ? field(in, "instance") : nullptr;
    bool blobInstance = settings && (isBlobUrl(field(*settings, "poster")) ||
                                     isBlobUrl(field(*settings, "videoSrc")));
    bool blobNodeMedia =
        instance && (isBlobUrl(field(in, "poster")) || isBlobUrl(field(in, "videoSrc")));
    const Json* radius = field(in, "cornerRadius");
    // Only a number that normalising leaves unchanged passes; a radius of any other type, or one
    // that would be altered, is rewritten.
    bool radiusNeedsWork =
        radius && !(radius->is_number() && normalizeCornerRadius(radius) == *radius);
    const Json* adjustments = field(in, "adjustments");
    bool defaultAdjustments = adjustments && isDefaultAdjustments(*adjustments);
    if (!blobSrc && !blobInstance && !blobNodeMedia && !radiusNeedsWork && !defaultAdjustments)
        return in;

    Json out = in;
    // A blob src loses its key altogether, while poster and videoSrc below keep theirs with a null
    // value.
    if (blobSrc) out.erase("src");
    if (blobNodeMedia)
        for (const char* key : {"poster", "videoSrc"})
            if (isBlobUrl(field(out, key))) out[key] = nullptr;
    if (blobInstance)
        for (const char* key : {"poster", "videoSrc"})
            if (isBlobUrl(field(out["instance"], key))) out["instance"][key] = nullptr;
    // Also runs when another field caused the copy, which is harmless because a radius that needed
    // no work normalises to itself.
    if (radius) out["cornerRadius"] = normalizeCornerRadius(radius);
    if (defaultAdjustments) out.erase("adjustments");
    return out;
}

} // namespace

// Refuses documents that must not be stored, then copies the known header keys in order, replaces
// or drops the parts that need checking, adds the remaining keys and finally the nodes. Apart from
// those refusals, only an invalid modifier list makes it fail.
Result<Json> serialiseDocument(const PageDocument& doc) {
    // Evaluation results are temporary. The header flag marks a whole evaluated document, and the
    // loop below catches single generated nodes in an otherwise ordinary one.
    if (isTrue(doc.header, "isEvaluatedFrame")) return Error{kEvaluatedFrameError};
    for (const NodePtr& n : doc.nodes)
        if (n->has("arrayInstance")) return Error{kEvaluatedFrameError};
    // The reader refuses such a page, so writing one would store a file that cannot open.
    if (const std::string canvasId = trimmed(doc.canvasId()); !canvasId.empty())
        for (const NodePtr& n : doc.nodes)
            if (n->kind() == NodeKind::CanvasInstance &&
                trimmed(n->string("sourceCanvasId")) == canvasId)
                return Error{errors::kSelfInstance};

    const Json& h = doc.header;
    Json out = Json::object();
    // Copying in list order fixes the key order. Later assignments to a key already present change
    // its value but keep its place.
    for (const char* key : kHeaderOrder) {
        if (const Json* v = field(h, key)) out[key] = *v;
    }
    out["version"] = DOC_VERSION;
    if (const Json* bg = field(h, "backgroundColor"); !bg || !bg->is_string())
        out["backgroundColor"] = "transparent";
    // Modifiers are checked against the nodes, and a failure stops the save with the validator's
    // error. A prototype, styles or design system that cannot be read is dropped instead.
    if (const Json* modifiers = field(h, "modifiers")) {
        auto valid = validateModifiers(*modifiers, doc.nodes);
        if (!valid.ok()) return Error{valid.error()};
        out["modifiers"] = std::move(valid.value());
    }
    if (field(h, "prototype")) {
        if (auto prototype = normalizePrototype(field(h, "prototype"), doc.nodes))
            out["prototype"] = std::move(*prototype);
        else
            out.erase("prototype");
    }
    if (field(h, "comments")) out["comments"] = normalizeComments(field(h, "comments"));
    if (field(h, "styles")) {
        if (auto styles = normalizeStyles(field(h, "styles")))
            out["styles"] = std::move(*styles);
        else
            out.erase("styles");
    }
    if (field(h, "designSystem")) {
        if (auto ds = readDesignSystem(field(h, "designSystem")))
            out["designSystem"] = std::move(*ds);
        else
            out.erase("designSystem");
    }
    // Must follow the normalising above, which can leave a list empty. Empty lists and values that
    // are not arrays are not stored.
    for (const char* key : {"comments", "modifiers", "colorVariables"})
        if (const Json* v = field(out, key); v && (!v->is_array() || v->empty())) out.erase(key);
    const auto orderEnd = std::end(kHeaderOrder);
    // Header keys this code does not know are carried through, so they survive a save.
    for (auto it = h.begin(); it != h.end(); ++it) {
        const std::string& key = it.key();
        // Known keys are already settled. Copying them again would overwrite normalised values and
        // bring back those just erased.
        if (listed(std::begin(kHeaderOrder), orderEnd, key)) continue;
        if (listed(std::begin(kNotWritten), std::end(kNotWritten), key)) continue;
        out[key] = it.value();
    }
    Json nodes = Json::array();
    nodes.get_ref<Json::array_t&>().reserve(doc.nodes.size());
    for (const NodePtr& n : doc.nodes)
        nodes.push_back(nodeForStorage(*n));
    // Added last so that the nodes follow the whole header.
    out["nodes"] = std::move(nodes);
    return out;
}

// Moves the page's paint, stroke and corners from the header to a new frame and puts the top-level
// nodes inside it. The input document is not changed, and a canvas root is returned as it is.
PageDocument promoteFixedPageToFrame(const PageDocument& doc, const std::string& name) {
    if (doc.isCanvasRoot()) return doc;
    const Json& h = doc.header;
    PageDocument root;
    root.header = h;
    // This paint now belongs to the frame; left on the root as well, it would be described twice.
    // The frame's values are read from the original header, so erasing them here loses nothing for
    // it.
    for (const char* key : {"fills", "fillOpacity", "fillHidden", "cornerRadius", "cornerRadii",
                            "clipContent", "effects"})
        root.header.erase(key);
    root.header["isCanvasRoot"] = true;
    root.header["backgroundColor"] = "transparent";
    root.header["stroke"] = nullptr;
    root.header["strokeWidth"] = 0;
    root.header["strokeHidden"] = true;
    root.header["strokes"] = Json::array();
    // Without nodes there is nothing to wrap, so the result is just the converted header.
    if (doc.nodes.empty()) return root;

    auto get = [&](const char* key) { return field(h, key); };
    // A null value counts as missing and takes the fallback.
    auto orDefault = [&](const char* key, Json fallback) {
        const Json* v = get(key);
        return v && !v->is_null() ? *v : fallback;
    };
    const std::string* bgPtr = stringField(h, "backgroundColor");
    std::string background = bgPtr ? *bgPtr : "transparent";

    Json frame = Json::object();
    frame["id"] = newId();
    frame["kind"] = "group";
    frame["name"] = name;
    // With the frame at the origin and as large as the page, the children's coordinates need no
    // adjustment.
    frame["x"] = 0;
    frame["y"] = 0;
    frame["width"] = doc.width();
    frame["height"] = doc.height();
    frame["rotation"] = 0;
    frame["shear"] = 0;
    frame["opacity"] = 1;
    frame["visible"] = true;
    frame["locked"] = false;
    frame["blendMode"] = DEFAULT_BLEND_MODE;
    frame["clipTo"] = nullptr;
    frame["effects"] = orDefault("effects", Json::array());
    frame["prompt"] = "";
    frame["frame"] = true;
    frame["isFrame"] = true;
    frame["containerType"] = "frame";
    frame["fill"] = background;
    Json fillOpacity = orDefault("fillOpacity", 1);
    Json fillHidden = orDefault("fillHidden", false);
    frame["fillOpacity"] = fillOpacity;
    frame["fillHidden"] = fillHidden;
    // An existing array is kept as it is, even when empty. Otherwise one paint is built from the
    // old single-fill fields: background "#eeeeee" with fillOpacity 0.5 gives one visible paint of
    // that colour at 0.5.
    if (const Json* fills = get("fills"); fills && fills->is_array()) {
        frame["fills"] = *fills;
    } else {
        bool hidden = fillHidden.is_boolean() && fillHidden.get<bool>();
        frame["fills"] = Json::array({{{"fill", bgPtr ? background : std::string("#ffffff")},
                                       {"opacity", fillOpacity},
                                       {"visible", !hidden}}});
    }
    frame["stroke"] = orDefault("stroke", nullptr);
    frame["strokeHidden"] = orDefault("strokeHidden", false);
    frame["strokes"] = orDefault("strokes", Json::array());
    frame["strokeWidth"] = orDefault("strokeWidth", 1);
    frame["strokeOpacity"] = orDefault("strokeOpacity", 1);
    frame["strokeAlign"] = orDefault("strokeAlign", "inside");
    // These have no fallback: a key missing from the page stays missing from the frame.
    for (const char* key :
         {"strokeSides", "strokeCap", "strokeJoin", "strokeDash", "strokeMiterLimit"})
        if (const Json* v = get(key)) frame[key] = *v;
    frame["cornerRadius"] = orDefault("cornerRadius", 0);
    frame["cornerRadii"] = orDefault("cornerRadii", nullptr);
    frame["clipContent"] = orDefault("clipContent", true);
    if (field(h, "psdDepth")) frame["psdPageFrameId"] = frame["id"];

    // The JSON is moved into the node, so the id is read from frameNode from here on.
    NodePtr frameNode = Node::make(std::move(frame));
    root.nodes.reserve(doc.nodes.size() + 1);
    root.nodes.push_back(frameNode);
    Json parentPatch = {{"parentId", frameNode->id()}};
    for (const NodePtr& n : doc.nodes) {
        // Only top-level nodes are put under the frame. Nodes that already have a parent keep it:
        // for a group g holding c, g moves into the frame and c stays in g.
        if (n->parentId())
            root.nodes.push_back(n);
        else
            root.nodes.push_back(n->with(parentPatch));
    }
    return root;
}

} // namespace zuv::doc
