/*
 * Edits the shared styles in the page header and keeps the nodes that refer to them in step. An
 * edit of the style list works on a normalised copy, finds the style by id across all types,
 * changes the copy and writes it back into a new document. Nodes refer to a style through one id
 * per type in `styleIds`, while the values themselves are copied into the node, so changing a
 * style means visiting its followers. Checks come before the result is built, so a failed edit
 * returns only its error code.
 */
#include "style_edits.h"

#include "document/ids.h"
#include "errors.h"

namespace zuv::doc {

namespace {

constexpr StyleType kTypes[] = {StyleType::Paint, StyleType::Text, StyleType::Effect};

// All three lists are present even when the page has no usable styles, so callers can index by
// type name without checking.
Json stylesOf(const PageDocument& doc) {
    std::optional<Json> s = normalizeStyles(field(doc.header, "styles"));
    if (s) return *s;
    return {{"paint", Json::array()}, {"text", Json::array()}, {"effect", Json::array()}};
}

// Normalising again on the way out drops the "styles" key once no style is left, for example after
// the last one is deleted.
PageDocument withStyles(const PageDocument& doc, const Json& styles) {
    PageDocument out = doc;
    if (std::optional<Json> s = normalizeStyles(&styles))
        out.header["styles"] = std::move(*s);
    else
        out.header.erase("styles");
    return out;
}

// A position rather than a pointer: it goes stale when an entry before it in the same list is
// erased, and means nothing unless `found` is set.
struct StyleAt {
    StyleType type = StyleType::Paint;
    size_t index = 0;
    bool found = false;
};

// Expects a record from stylesOf, where every entry has a string id. Ids are unique across the
// types, so the first match is the only one.
StyleAt locateStyle(const Json& styles, std::string_view id) {
    for (StyleType t : kTypes) {
        const Json& list = styles[std::string(styleTypeName(t))];
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]["id"].get_ref<const std::string&>() == id) return {t, i, true};
    }
    return {};
}

Json& styleAt(Json& styles, StyleAt at) {
    return styles[std::string(styleTypeName(at.type))][at.index];
}

// The node with `styleIds[key]` set to `id`, or removed when `id` is empty (and
// `styleIds` removed when nothing is left).
NodePtr withStyleId(const NodePtr& node, StyleType type, const std::string& id) {
    const std::string key(styleIdKey(type));
    Json ids = Json::object();
    // A stored `styleIds` that is not an object is ignored and so gets replaced or removed below.
    if (const Json* stored = node->get("styleIds"); stored && stored->is_object()) ids = *stored;
    if (id.empty())
        ids.erase(key);
    else
        ids[key] = id;
    NodePtr changed = ids.empty() ? node->without("styleIds") : node->with(Json{{"styleIds", ids}});
    return changed ? changed : node;
}

bool follows(const Node& node, StyleType type, std::string_view id) {
    const Json* ids = node.get("styleIds");
    const std::string* s = ids ? stringField(*ids, styleIdKey(type)) : nullptr;
    return s && *s == id;
}

// The value a create or update takes: from the node the request names, else its `value`.
Result<Json> valueFromRequest(const PageDocument& doc, StyleType type, const Json& request) {
    // A named node takes precedence: if it is missing or unsuitable the request fails, even when
    // it also carries a usable `value`.
    if (const std::string* nodeId = stringField(request, "nodeId")) {
        const Node* node = doc.find(*nodeId);
        if (!node) return Error{errors::kStyleNodeMissing};
        if (!styleFitsNode(type, *node)) return Error{errors::kStyleNodeIncompatible};
        if (auto v = styleValueFromNode(type, *node)) return *v;
        return Error{errors::kStyleValueInvalid};
    }
    if (auto v = normalizeStyleValue(type, field(request, "value"))) return *v;
    return Error{errors::kStyleValueInvalid};
}

} // namespace

// Only the style list changes. A node named in the request supplies the value but is not bound to
// the new style.
Result<CreatedStyle> createStyle(const PageDocument& doc, std::string_view type,
                                 const Json& request) {
    auto t = parseStyleType(type);
    if (!t) return Error{errors::kStyleTypeInvalid};
    auto value = valueFromRequest(doc, *t, request);
    if (!value) return Error{value.error()};
    Json styles = stylesOf(doc);
    Json& list = styles[std::string(type)];
    std::string id;
    if (const std::string* given = stringField(request, "id"); given && !trimmed(*given).empty())
        id = trimmed(*given);
    // The search covers all types, so an id held by a text style is also taken for a new paint
    // style.
    if (id.empty() || locateStyle(styles, id).found) id = std::string(type) + ":" + newId();
    std::string name;
    if (const std::string* given = stringField(request, "name")) name = trimmed(*given);
    if (name.empty()) {
        name = std::string(type);
        // The type name was parsed above and so starts with a lower-case ASCII letter: 'p' - 'a' +
        // 'A' gives 'P'.
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        // Counted before the new entry is added, hence the plus one.
        name += " " + std::to_string(list.size() + 1);
    }
    list.push_back({{"id", id}, {"name", name}, {"value", std::move(value).value()}});
    return CreatedStyle{withStyles(doc, styles), id};
}

Result<PageDocument> applyStyle(const PageDocument& doc, std::string_view nodeId,
                                std::string_view type, std::string_view styleId) {
    auto t = parseStyleType(type);
    if (!t) return Error{errors::kStyleTypeInvalid};
    int at = doc.indexOf(nodeId);
    if (at < 0) return Error{errors::kStyleNodeMissing};
    if (styleId.empty()) return detachStyle(doc, nodeId, type);
    const Json styles = stylesOf(doc);
    StyleAt s = locateStyle(styles, styleId);
    // An id that exists under another type is reported as missing, since the node would look it up
    // under the wrong key.
    if (!s.found || s.type != *t) return Error{errors::kStyleMissing};
    if (!styleFitsNode(*t, *doc.nodes[at])) return Error{errors::kStyleNodeIncompatible};
    PageDocument out = doc;
    NodePtr node = withStyleId(out.nodes[at], *t, std::string(styleId));
    // Fields the style does not contain keep the node's own values.
    out.nodes[at] = applyStyleValue(node, *t, styles[std::string(type)][s.index]["value"]);
    return out;
}

Result<PageDocument> detachStyle(const PageDocument& doc, std::string_view nodeId,
                                 std::string_view type) {
    auto t = parseStyleType(type);
    if (!t) return Error{errors::kStyleTypeInvalid};
    int at = doc.indexOf(nodeId);
    if (at < 0) return Error{errors::kStyleNodeMissing};
    const Json* ids = doc.nodes[at]->get("styleIds");
    // A `styleIds` that is not an object goes on to the code below, which removes it.
    if (!ids || (ids->is_object() && !field(*ids, styleIdKey(*t)))) return doc; // nothing to detach
    PageDocument out = doc;
    out.nodes[at] = withStyleId(out.nodes[at], *t, "");
    return out;
}

Result<PageDocument> updateStyle(const PageDocument& doc, std::string_view styleId,
                                 const Json& request) {
    Json styles = stylesOf(doc);
    StyleAt s = locateStyle(styles, styleId);
    if (!s.found) return Error{errors::kStyleMissing};
    auto value = valueFromRequest(doc, s.type, request);
    if (!value) return Error{value.error()};
    // Copied, not moved, because the loop below applies the same value to the followers.
    styleAt(styles, s)["value"] = value.value();
    PageDocument out = withStyles(doc, styles);
    // Nodes of a kind the style does not fit keep their id but receive no values. A field that the
    // new value no longer has stays in the followers as it was.
    for (NodePtr& node : out.nodes)
        if (follows(*node, s.type, styleId) && styleFitsNode(s.type, *node))
            node = applyStyleValue(node, s.type, value.value());
    return out;
}

// Nodes refer to styles by id, so none of them needs to change.
Result<PageDocument> renameStyle(const PageDocument& doc, std::string_view styleId,
                                 std::string_view name) {
    Json styles = stylesOf(doc);
    StyleAt s = locateStyle(styles, styleId);
    if (!s.found) return Error{errors::kStyleMissing};
    std::string t = trimmed(name);
    if (t.empty()) return Error{errors::kStyleNameInvalid};
    styleAt(styles, s)["name"] = t;
    return withStyles(doc, styles);
}

Result<PageDocument> deleteStyle(const PageDocument& doc, std::string_view styleId) {
    Json styles = stylesOf(doc);
    StyleAt s = locateStyle(styles, styleId);
    if (!s.found) return Error{errors::kStyleMissing};
    // After this `s.index` points at another entry or past the end; only `s.type` may be used.
    styles[std::string(styleTypeName(s.type))].erase(s.index);
    PageDocument out = withStyles(doc, styles);
    // Followers lose the id but keep the values applied earlier. Fit is not checked, so nodes of
    // any kind are cleared.
    for (NodePtr& node : out.nodes)
        if (follows(*node, s.type, styleId)) node = withStyleId(node, s.type, "");
    return out;
}

} // namespace zuv::doc
