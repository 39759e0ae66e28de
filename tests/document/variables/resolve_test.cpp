/*
 * Checks how variables become values and how those values reach nodes. The first two tests ask for
 * a value both through a VariableResolver table and through resolveVariable, and the two have to
 * agree on whether there is one. The others run resolveVariableBindings on a small page, which
 * turns fields such as fillVariableId into fill according to the mode in force. A binding that
 * yields no usable value leaves the property as it was, and an unchanged node keeps its pointer.
 */
#include "document/variables/collections.h"
#include "document/variables/resolve.h"

#include "variables_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zuv::doc;
using namespace zuv::doc::testing;

namespace {

// Two collections: "base" (modes a, b) and "alias" (one mode) whose variables alias
// into base, plus cycles, a missing target and a wrong-type alias.
Json aliasVariables() {
    // The alias variables with no expected value carry colours of their own that appear nowhere in
    // base, so returning an alias's own value by mistake would show up in a row.
    Json raw = Json::parse(R"({
      "collections": [
        {"id": "base", "modes": [{"id": "a"}, {"id": "b"}], "variables": [
          {"id": "blue", "type": "color", "valuesByMode": {"a": "#00f", "b": "#008"}},
          {"id": "size", "type": "number", "valuesByMode": {"a": 10, "b": 20}},
          {"id": "word", "type": "string", "valuesByMode": {"a": "12", "b": "x"}}]},
        {"id": "alias", "variables": [
          {"id": "primary", "type": "color", "value": "#111", "aliasOf": "blue"},
          {"id": "accent", "type": "color", "value": "#222", "aliasOf": "primary"},
          {"id": "self", "type": "color", "value": "#333", "aliasOf": "self"},
          {"id": "ping", "type": "color", "value": "#444", "aliasOf": "pong"},
          {"id": "pong", "type": "color", "value": "#555", "aliasOf": "ping"},
          {"id": "intoLoop", "type": "color", "value": "#666", "aliasOf": "ping"},
          {"id": "lost", "type": "color", "value": "#777", "aliasOf": "nowhere"},
          {"id": "wrong", "type": "color", "value": "#888", "aliasOf": "size"},
          {"id": "sizeText", "type": "string", "value": "-", "aliasOf": "size"},
          {"id": "wordNumber", "type": "number", "value": 0, "aliasOf": "word"}]}],
      "activeModeByCollection": {"base": "a"}
    })");
    // The text is shorthand, with plain value fields and a collection without modes, so it is
    // normalised into the shape the resolver reads.
    return normalizeVariableCollections(&raw, nullptr);
}

} // namespace

TEST(Resolve, ModesAliasesAndCycles) {
    struct Row {
        const char* id;
        const char* modeOfBase; // "" = active mode
        const char* expected;   // JSON text, nullptr = no value
    };
    // The unknown mode zzz falls back to the active mode a. accent reaches blue through primary,
    // so mode b gives #008 after two steps. A string alias of a number turns 20 into "20", and a
    // number alias of the text 12 gives 12, but x in mode b can't be converted, so wordNumber has
    // no value there.
    const std::vector<Row> rows = {
        {"blue", "", R"("#00f")"},    {"blue", "b", R"("#008")"},    {"blue", "zzz", R"("#00f")"},
        {"primary", "", R"("#00f")"}, {"primary", "b", R"("#008")"}, {"accent", "b", R"("#008")"},
        {"self", "", nullptr},        {"ping", "", nullptr},         {"pong", "", nullptr},
        {"intoLoop", "", nullptr},    {"lost", "", nullptr},         {"wrong", "", nullptr},
        {"sizeText", "b", R"("20")"}, {"wordNumber", "", "12"},      {"wordNumber", "b", nullptr},
        {"missing", "", nullptr},
    };
    const Json vars = aliasVariables();
    for (const Row& r : rows) {
        ModeSelection modes;
        // An empty text leaves the selection without an entry for base, which is how the active
        // mode gets used.
        if (*r.modeOfBase) modes["base"] = r.modeOfBase;
        VariableResolver table(vars, modes);
        const ResolvedVariable* cached = table.find(r.id);
        auto walked = resolveVariable(vars, r.id, modes);
        if (!r.expected) {
            EXPECT_FALSE(walked.has_value()) << r.id << " " << r.modeOfBase;
            // An unresolved variable may be absent from the table or present without a value, and
            // either is accepted here.
            if (cached) {
                EXPECT_FALSE(cached->value.has_value()) << r.id;
            }
        } else {
            ASSERT_TRUE(cached && cached->value) << r.id << " " << r.modeOfBase;
            EXPECT_EQ(*cached->value, Json::parse(r.expected)) << r.id << " " << r.modeOfBase;
            ASSERT_TRUE(walked.has_value()) << r.id;
            EXPECT_EQ(*walked, *cached->value) << r.id;
        }
    }
}

TEST(Resolve, LongChainsAndLoopsTerminate) {
    // A length of 20000 would expose a resolver that recurses once per link, which could run out
    // of stack. Length 1 when closed is a variable that aliases itself.
    for (int length : {1, 2, 100, 20000}) {
        for (bool closed : {false, true}) {
            Json c = {{"id", "c"}, {"variables", Json::array()}};
            for (int i = 0; i < length; ++i) {
                Json v = {{"id", "v" + std::to_string(i)}, {"type", "number"}, {"value", i}};
                // The remainder closes the ring. For length 100, v99 points to v0 when closed;
                // when open it has no alias and supplies the value 99 to the whole chain.
                if (i + 1 < length || closed) v["aliasOf"] = "v" + std::to_string((i + 1) % length);
                c["variables"].push_back(v);
            }
            Json raw = {{"collections", Json::array({c})}};
            Json vars = normalizeVariableCollections(&raw, nullptr);
            VariableResolver table(vars);
            ASSERT_EQ(table.size(), static_cast<size_t>(length));
            const ResolvedVariable* head = table.find("v0");
            ASSERT_NE(head, nullptr);
            if (closed) {
                EXPECT_FALSE(head->value.has_value()) << length;
            } else {
                ASSERT_TRUE(head->value.has_value()) << length;
                EXPECT_EQ(*head->value, length - 1);
            }
            EXPECT_EQ(resolveVariable(vars, "v0").has_value(), !closed) << length;
        }
    }
}

TEST(Resolve, BindingsWrittenWithTypesAndClamps) {
    struct Row {
        const char* binding; // node fields, JSON
        const char* mode;    // active mode of the theme collection
        const char* expect;  // node fields expected after resolving, JSON
    };
    // The theme's radius is 4 in light mode and 0 in dark. Bound to opacity, the 4 is limited to
    // 1, while gap and padding take it unchanged.
    const std::vector<Row> rows = {
        {R"({"fillVariableId": "variable:bg"})", "mode:dark", R"({"fill": "#000000"})"},
        {R"({"strokeVariableId": "variable:surface"})", "mode:light", R"({"stroke": "#ffffff"})"},
        {R"({"cornerRadiusVariableId": "variable:radius"})", "mode:dark", R"({"cornerRadius": 0})"},
        {R"({"opacityVariableId": "variable:radius"})", "mode:light", R"({"opacity": 1})"},
        {R"({"gapVariableId": "variable:radius", "paddingVariableId": "variable:radius"})",
         "mode:light", R"({"gap": 4, "padding": 4})"},
        {R"({"textVariableId": "variable:title"})", "mode:dark", R"({"text": "Night"})"},
        // Wrong type, missing variable and a null binding leave the property alone.
        {R"({"fillVariableId": "variable:radius", "fill": "#abcdef"})", "mode:light",
         R"({"fill": "#abcdef"})"},
        {R"({"opacityVariableId": "variable:bg", "opacity": 0.25})", "mode:light",
         R"({"opacity": 0.25})"},
        {R"({"fillVariableId": "variable:gone", "fill": "#abcdef"})", "mode:light",
         R"({"fill": "#abcdef"})"},
        {R"({"fillVariableId": null, "fill": "#abcdef"})", "mode:light", R"({"fill": "#abcdef"})"},
    };
    for (const Row& r : rows) {
        Json vars = themeVariables();
        vars["activeModeByCollection"]["collection:theme"] = r.mode;
        PageDocument doc =
            page({{"variablesV2", vars}}, {node("n", "text", Json::parse(r.binding))});
        PageDocument out = resolveVariableBindings(doc);
        Json expect = Json::parse(r.expect);
        for (auto it = expect.begin(); it != expect.end(); ++it)
            EXPECT_EQ(nodeJson(out, "n")[it.key()], it.value()) << r.binding << " " << r.mode;
    }
}

TEST(Resolve, ModeSelectionOverridesActiveMode) {
    PageDocument doc = page({{"variablesV2", themeVariables()}},
                            {node("n", "rect", {{"fillVariableId", "variable:bg"}})});
    // The selection wins over the active mode for this call. An unknown mode id is passed over,
    // and the active light mode gives #ffffff.
    PageDocument dark =
        resolveVariableBindings(doc, ModeSelection{{"collection:theme", "mode:dark"}});
    PageDocument unknown =
        resolveVariableBindings(doc, ModeSelection{{"collection:theme", "nope"}});
    EXPECT_EQ(nodeJson(dark, "n")["fill"], "#000000");
    EXPECT_EQ(nodeJson(unknown, "n")["fill"], "#ffffff");
}

TEST(Resolve, UnchangedNodesKeepTheirPointers) {
    // The node bound gains a fill and must be a new node. The node same has the same binding but
    // already holds #ffffff, the value it would receive, so it isn't replaced.
    PageDocument doc =
        page({{"variablesV2", themeVariables()}},
             {node("plain", "rect", {{"fill", "#999999"}}),
              node("bound", "rect", {{"fillVariableId", "variable:bg"}}),
              node("same", "rect", {{"fillVariableId", "variable:bg"}, {"fill", "#ffffff"}})});
    PageDocument once = resolveVariableBindings(doc);
    EXPECT_EQ(once.nodes[0], doc.nodes[0]);
    EXPECT_NE(once.nodes[1], doc.nodes[1]);
    EXPECT_EQ(once.nodes[2], doc.nodes[2]);
    // A second pass finds each property already at its value, so it must hand back the pointers of
    // the first.
    PageDocument twice = resolveVariableBindings(once);
    for (size_t i = 0; i < once.nodes.size(); ++i)
        EXPECT_EQ(twice.nodes[i], once.nodes[i]) << i;
}

TEST(Resolve, LegacyColourBindingsResolveThroughPresentation) {
    // The header has no variablesV2, so the value has to come from the older colorVariables list,
    // and #123 is written as it stands.
    PageDocument doc = page(
        {{"colorVariables", Json::parse(R"([{"id": "ink", "name": "Ink", "value": "#123"}])")}},
        {node("n", "rect", {{"strokeVariableId", "ink"}})});
    EXPECT_EQ(nodeJson(resolveVariableBindings(doc), "n")["stroke"], "#123");
}
