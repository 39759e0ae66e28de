/*
 * Covers shared styles for paint, text and effects: cleaning their values and records, applying
 * them to nodes, and the edits that manage them. A style lives in the header and a node refers to
 * it by id in styleIds, while the node also holds its own copy of the style's fields.
 * applySharedStyles brings those copies back in line and drops references to styles that don't
 * exist. The edits take a const document and return a new one or an error code, so one fixture
 * serves many cases.
 */
#include "document/variables/errors.h"
#include "document/variables/style_edits.h"
#include "document/variables/styles.h"

#include "variables_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace zuv::doc;
using namespace zuv::doc::testing;

namespace {

Json styleRecord() {
    return Json::parse(R"({
      "paint": [{"id": "paint:red", "name": "Red", "value": {"fill": "#ff0000", "strokeWidth": 2}}],
      "text": [{"id": "text:h1", "name": "H1", "value": {"fontSize": 40, "fontWeight": "bold"}}],
      "effect": [{"id": "effect:glow", "name": "Glow", "value": {"effects": {"glow": {"blur": 4}}}}]
    })");
}

// Tests reach nodes by position, so the order matters: r is 0 and plain is 4. r already shows its
// style, while t names two styles but holds none of their fields, and its fill binding has to give
// way once a paint style sets the fill.
PageDocument styled() {
    return page(
        {{"styles", styleRecord()}},
        {node("r", "rect",
              {{"fill", "#ff0000"}, {"strokeWidth", 2}, {"styleIds", {{"paintId", "paint:red"}}}}),
         node("t", "text",
              {{"styleIds", {{"textId", "text:h1"}, {"paintId", "paint:red"}}},
               {"fillVariableId", "v"}}),
         node("g", "group"), node("a", "adjustment"),
         node("plain", "ellipse", {{"fill", "#00ff00"}})});
}

} // namespace

TEST(Styles, ValueNormalisation) {
    struct Row {
        StyleType type;
        const char* input;
        const char* expected; // nullptr = invalid
    };
    // Numbers may come as text and are clamped: "2" gives opacity 1, a stroke width of 300 gives
    // 100, a letter spacing of -50 gives -10. A font size of 0.5 is raised to 1, but 0 is refused.
    // Fields of the wrong kind are dropped, and a paint or text value with nothing left is
    // invalid. For effects, null is a valid value, and an effects object with no usable entry
    // becomes null, whereas a missing effects key is invalid.
    const std::vector<Row> rows = {
        {StyleType::Paint,
         R"({"fill": "#fff", "fillOpacity": "2", "strokeWidth": 300, "strokeOpacity": -1})",
         R"({"fill": "#fff", "fillOpacity": 1, "strokeWidth": 100, "strokeOpacity": 0})"},
        {StyleType::Paint, R"({"fill": "", "stroke": 5})", nullptr},
        {StyleType::Paint, R"({"other": 1})", nullptr},
        {StyleType::Paint, R"("#fff")", nullptr},
        {StyleType::Text,
         R"({"fontSize": "2000", "fontWeight": 700, "align": "justify", "lineHeight": 9,
                             "letterSpacing": -50, "italic": "yes", "underline": true, "direction": "vertical"})",
         R"({"fontSize": 1000, "fontWeight": "700", "underline": true, "letterSpacing": -10, "lineHeight": 3,
             "direction": "vertical"})"},
        {StyleType::Text, R"({"fontSize": 0, "lineHeight": -1})", nullptr},
        {StyleType::Text, R"({"fontFamily": "Inter", "fontSize": 0.5, "baselineShift": 500})",
         R"({"fontFamily": "Inter", "fontSize": 1, "baselineShift": 100})"},
        {StyleType::Effect,
         R"({"effects": {"shadow": {"blur": 3, "color": "#000", "nested": {"a": 1}},
                                            "glass": {"x": 1}, "glow": 5}})",
         R"({"effects": {"shadow": {"blur": 3, "color": "#000"}}})"},
        {StyleType::Effect, R"({"effects": null})", R"({"effects": null})"},
        {StyleType::Effect, R"({"effects": {"glass": {}}})", R"({"effects": null})"},
        {StyleType::Effect, R"({})", nullptr},
    };
    for (const Row& r : rows) {
        Json in = Json::parse(r.input);
        auto out = normalizeStyleValue(r.type, &in);
        if (!r.expected) {
            EXPECT_FALSE(out.has_value()) << r.input;
        } else {
            ASSERT_TRUE(out.has_value()) << r.input;
            EXPECT_EQ(*out, Json::parse(r.expected)) << r.input;
        }
    }
}

TEST(Styles, RecordNormalisation) {
    Json in = Json::parse(R"({
      "paint": [{"id": "p", "value": {"fill": "#fff"}}, {"id": "p", "value": {"fill": "#000"}},
                {"id": "", "value": {"fill": "#000"}}, {"id": "bad", "value": {}}],
      "text": "nope"})");
    auto out = normalizeStyles(&in);
    ASSERT_TRUE(out.has_value());
    // The first entry with a given id wins, so #fff beats #000. A missing name takes the id, and
    // entries with an empty id or no usable value are dropped.
    EXPECT_EQ((*out)["paint"],
              Json::parse(R"([{"id": "p", "name": "p", "value": {"fill": "#fff"}}])"));
    EXPECT_EQ((*out)["text"], Json::array());
    // When no type has a usable style left, there is no record at all, not one with empty lists.
    Json empty = Json::parse(R"({"paint": [], "text": [{"id": "x", "value": 1}]})");
    EXPECT_FALSE(normalizeStyles(&empty).has_value());
}

TEST(Styles, ApplyingFollowsAndRepairs) {
    const PageDocument doc = styled();
    PageDocument out = applySharedStyles(doc);
    EXPECT_EQ(out.nodes[0], doc.nodes[0]); // already shows its style
    EXPECT_EQ(nodeJson(out, "t")["fontSize"], 40);
    EXPECT_EQ(nodeJson(out, "t")["fill"], "#ff0000");
    // The binding is set to null because the paint style now decides the fill; a live binding
    // would compete with it for the same property.
    EXPECT_TRUE(nodeJson(out, "t")["fillVariableId"].is_null());

    // r has a fill that differs from its style and also names a missing effect style; x names
    // nothing but a missing style.
    PageDocument drifted =
        page({{"styles", styleRecord()}},
             {node("r", "rect",
                   {{"fill", "#000000"},
                    {"styleIds", {{"paintId", "paint:red"}, {"effectId", "effect:none"}}}}),
              node("x", "rect", {{"styleIds", {{"paintId", "paint:gone"}}}})});
    PageDocument fixed = applySharedStyles(drifted);
    EXPECT_EQ(nodeJson(fixed, "r")["fill"], "#ff0000");
    // The dead effect id goes and the live paint id stays. For x no id is left, so the whole
    // styleIds field disappears.
    EXPECT_EQ(nodeJson(fixed, "r")["styleIds"], Json::parse(R"({"paintId": "paint:red"})"));
    EXPECT_FALSE(nodeJson(fixed, "x").contains("styleIds"));
    // Applying again must change nothing, and equal pointers show that no node was rebuilt.
    PageDocument again = applySharedStyles(fixed);
    for (size_t i = 0; i < fixed.nodes.size(); ++i)
        EXPECT_EQ(again.nodes[i], fixed.nodes[i]) << i;
}

TEST(Styles, EveryErrorCode) {
    using Edit = std::function<zuv::Result<PageDocument>(const PageDocument&)>;
    // createStyle returns the new id together with the document. This keeps the document alone, so
    // that a create can share a table with edits that return a document directly.
    auto created = [](const PageDocument& d, const char* type,
                      Json request) -> zuv::Result<PageDocument> {
        auto r = createStyle(d, type, request);
        if (!r) return zuv::Error{r.error()};
        return r->document;
    };
    struct Row {
        const char* what;
        Edit edit;
        const char* code;
    };
    // The create rows capture created by reference, which holds because the table is used up
    // inside this test. A style id is looked up within the requested type, so paint:red applied as
    // text is missing, not incompatible.
    const std::vector<Row> rows = {
        {"create bad type",
         [&](auto& d) {
             return created(d, "shadow", {{"value", {{"fill", "#fff"}}}});
         },
         errors::kStyleTypeInvalid},
        {"create from missing node",
         [&](auto& d) {
             return created(d, "paint", {{"nodeId", "x"}});
         },
         errors::kStyleNodeMissing},
        {"create paint from group",
         [&](auto& d) {
             return created(d, "paint", {{"nodeId", "g"}});
         },
         errors::kStyleNodeIncompatible},
        {"create bad value",
         [&](auto& d) {
             return created(d, "text", {{"value", {{"fontSize", -3}}}});
         },
         errors::kStyleValueInvalid},
        {"create from node without values",
         [&](auto& d) {
             // t is a text node, so the type fits, but it holds no text fields of its own, merely
             // a reference, which leaves nothing to build a style from.
             return created(d, "text", {{"nodeId", "t"}});
         },
         errors::kStyleValueInvalid},
        {"apply bad type", [](auto& d) { return applyStyle(d, "r", "colour", "paint:red"); },
         errors::kStyleTypeInvalid},
        {"apply to missing node", [](auto& d) { return applyStyle(d, "x", "paint", "paint:red"); },
         errors::kStyleNodeMissing},
        {"apply missing style", [](auto& d) { return applyStyle(d, "r", "paint", "paint:blue"); },
         errors::kStyleMissing},
        {"apply style of another type",
         [](auto& d) { return applyStyle(d, "r", "text", "paint:red"); }, errors::kStyleMissing},
        {"text style on a rectangle", [](auto& d) { return applyStyle(d, "r", "text", "text:h1"); },
         errors::kStyleNodeIncompatible},
        {"paint style on a group", [](auto& d) { return applyStyle(d, "g", "paint", "paint:red"); },
         errors::kStyleNodeIncompatible},
        {"effect style on an adjustment",
         [](auto& d) { return applyStyle(d, "a", "effect", "effect:glow"); },
         errors::kStyleNodeIncompatible},
        {"detach bad type", [](auto& d) { return detachStyle(d, "r", "x"); },
         errors::kStyleTypeInvalid},
        {"detach missing node", [](auto& d) { return detachStyle(d, "x", "paint"); },
         errors::kStyleNodeMissing},
        {"update missing style",
         [](auto& d) {
             return updateStyle(d, "paint:x", {{"value", {{"fill", "#fff"}}}});
         },
         errors::kStyleMissing},
        {"update bad value",
         [](auto& d) {
             return updateStyle(d, "paint:red", {{"value", {{"fill", ""}}}});
         },
         errors::kStyleValueInvalid},
        {"update from incompatible node",
         [](auto& d) {
             return updateStyle(d, "text:h1", {{"nodeId", "r"}});
         },
         errors::kStyleNodeIncompatible},
        {"rename missing", [](auto& d) { return renameStyle(d, "paint:x", "A"); },
         errors::kStyleMissing},
        {"rename blank", [](auto& d) { return renameStyle(d, "paint:red", " \t"); },
         errors::kStyleNameInvalid},
        {"delete missing", [](auto& d) { return deleteStyle(d, "paint:x"); },
         errors::kStyleMissing},
    };
    const PageDocument doc = styled();
    for (const Row& r : rows) {
        auto result = r.edit(doc);
        EXPECT_FALSE(result.ok()) << r.what;
        EXPECT_EQ(result.error(), r.code) << r.what;
    }
}

TEST(Styles, CreateApplyDetachUpdateDelete) {
    const PageDocument doc = styled();
    auto created = createStyle(doc, "paint", {{"nodeId", "plain"}});
    ASSERT_TRUE(created.ok());
    // The id is made by the call, so the test checks its prefix; rfind with position 0 can match
    // at the start alone.
    EXPECT_EQ(created->styleId.rfind("paint:", 0), 0u);
    const Json& paints = created->document.header["styles"]["paint"];
    ASSERT_EQ(paints.size(), 2u);
    // The default name counts the styles of that type: paint:red is the first, so this one is
    // Paint 2.
    EXPECT_EQ(paints[1]["name"], "Paint 2");
    // The node has a fill and no other paint field, so the style captures just that.
    EXPECT_EQ(paints[1]["value"], Json::parse(R"({"fill": "#00ff00"})"));

    auto applied = applyStyle(created->document, "r", "paint", created->styleId);
    ASSERT_TRUE(applied.ok());
    EXPECT_EQ(nodeJson(*applied, "r")["fill"], "#00ff00");
    EXPECT_EQ(nodeJson(*applied, "r")["styleIds"]["paintId"], created->styleId);

    auto detached = detachStyle(applied.value(), "r", "paint");
    ASSERT_TRUE(detached.ok());
    EXPECT_FALSE(nodeJson(*detached, "r").contains("styleIds"));
    // Detaching removes the reference but keeps the look the style gave.
    EXPECT_EQ(nodeJson(*detached, "r")["fill"], "#00ff00");
    // With nothing to detach the node must be the same one, not an equal copy.
    auto detachedAgain = detachStyle(detached.value(), "r", "paint");
    EXPECT_EQ(detachedAgain->nodes[0], detached->nodes[0]);

    // An empty style id works as a detach.
    auto emptyId = applyStyle(applied.value(), "r", "paint", "");
    EXPECT_FALSE(nodeJson(emptyId.value(), "r").contains("styleIds"));

    // The new value reaches both nodes that refer to the style, and plain, which doesn't, keeps
    // its pointer.
    auto updated = updateStyle(doc, "paint:red", {{"value", {{"fill", "#0000ff"}}}});
    ASSERT_TRUE(updated.ok());
    EXPECT_EQ(nodeJson(*updated, "r")["fill"], "#0000ff");
    EXPECT_EQ(nodeJson(*updated, "t")["fill"], "#0000ff");
    EXPECT_EQ(updated->nodes[4], doc.nodes[4]);

    auto renamed = renameStyle(doc, "text:h1", " Title ");
    EXPECT_EQ(renamed->header["styles"]["text"][0]["name"], "Title");

    auto effect = applyStyle(doc, "g", "effect", "effect:glow");
    ASSERT_TRUE(effect.ok());
    EXPECT_EQ(nodeJson(*effect, "g")["effects"], Json::parse(R"({"glow": {"blur": 4}})"));
}

TEST(Styles, DeletingAPaintStyleUnbindsNodes) {
    auto deleted = deleteStyle(styled(), "paint:red");
    ASSERT_TRUE(deleted.ok());
    // r loses its one reference and with it styleIds, while t keeps its text style.
    EXPECT_FALSE(nodeJson(*deleted, "r").contains("styleIds"));
    EXPECT_EQ(nodeJson(*deleted, "t")["styleIds"], Json::parse(R"({"textId": "text:h1"})"));
    EXPECT_EQ(deleted->header["styles"]["paint"], Json::array());
    // The inner delete runs first. An empty paint list stays while other styles exist, but
    // removing the last style takes the styles key out of the header.
    auto all = deleteStyle(deleteStyle(deleted.value(), "text:h1").value(), "effect:glow");
    EXPECT_FALSE(all->header.contains("styles"));
}
