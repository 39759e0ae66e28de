/*
 * Tests the edits on variables, modes, collections and node bindings, along with the older calls
 * for colour variables. The edits take a const document and yield a new document or an error code,
 * and those that change a value in use also rewrite the bound node fields, so the tests look at
 * nodes right after an edit. Where collections exist, the colour calls work on them and
 * colorVariables in the header mirrors their colours in the active mode; without collections that
 * list is edited directly. Deleting a variable or collection clears the bindings to it.
 */
#include "document/variables/collections.h"
#include "document/variables/errors.h"
#include "document/variables/variable_edits.h"

#include "variables_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace zuv::doc;
using namespace zuv::doc::testing;

namespace {

// The nodes r and t hold bindings but not the values those bindings give, so a fill or text seen
// on them after an edit was written by an edit. The node free has no binding and serves to check
// that unbound nodes stay the same. Tests also use positions: r is 0, t is 1, free is 2.
PageDocument themed() {
    return page(
        {{"variablesV2", themeVariables()}},
        {node("r", "rect",
              {{"fillVariableId", "variable:bg"}, {"cornerRadiusVariableId", "variable:radius"}}),
         node("t", "text", {{"textVariableId", "variable:title"}}),
         node("free", "ellipse", {{"fill", "#777777"}})});
}

// The result points into doc, so doc must outlive it. The lookup is dereferenced at once, so the
// id has to name an existing collection.
const Json& collection(const PageDocument& doc, const std::string& id) {
    return *findCollection(doc.header["variablesV2"], id);
}

} // namespace

TEST(VariableEdits, EveryErrorCode) {
    using Edit = std::function<zuv::Result<PageDocument>(const PageDocument&)>;
    struct Row {
        const char* what;
        Edit edit;
        const char* code;
    };
    const Json one = Json::parse(R"({"id": "collection:one", "name": "One"})");
    // A number passed as a variable id counts as a missing variable. The colour calls look at
    // colours alone, so binding variable:radius, which exists but is a number, also reports a
    // missing one. Binding variable:bg to opacity is a type mismatch, since a colour can't fill a
    // numeric property.
    const std::vector<Row> rows = {
        {"active mode, no collection",
         [](auto& d) { return setActiveVariableMode(d, "x", "mode:dark"); },
         errors::kCollectionMissing},
        {"active mode, no mode",
         [](auto& d) { return setActiveVariableMode(d, "collection:theme", "x"); },
         errors::kModeMissing},
        {"add collection twice",
         [](auto& d) {
             return addVariableCollection(d, {{"id", "collection:theme"}});
         },
         errors::kCollectionDuplicate},
        {"rename missing collection", [](auto& d) { return renameVariableCollection(d, "x", "A"); },
         errors::kCollectionMissing},
        {"rename collection blank",
         [](auto& d) { return renameVariableCollection(d, "collection:theme", "  "); },
         errors::kVariablesInvalid},
        {"delete missing collection", [](auto& d) { return deleteVariableCollection(d, "x"); },
         errors::kCollectionMissing},
        {"add mode twice",
         [](auto& d) {
             return addVariableMode(d, "collection:theme", {{"id", "mode:dark"}});
         },
         errors::kModeDuplicate},
        {"add mode, no collection", [](auto& d) { return addVariableMode(d, "x", Json::object()); },
         errors::kCollectionMissing},
        {"delete missing mode",
         [](auto& d) { return deleteVariableMode(d, "collection:theme", "x"); },
         errors::kModeMissing},
        {"delete the only mode",
         [one](auto& d) {
             // The theme has two modes, so a collection with one is added first. It names no modes
             // and is given mode:default, which can't be deleted because a collection has to keep
             // at least one.
             auto added = addVariableCollection(d, one);
             return deleteVariableMode(added.value(), "collection:one", "mode:default");
         },
         errors::kModeInvalid},
        {"add variable bad type",
         [](auto& d) {
             return addVariable(d, "collection:theme", {{"type", "date"}, {"value", 1}});
         },
         errors::kTypeInvalid},
        {"add variable twice",
         [](auto& d) {
             return addVariable(d, "collection:theme",
                                {{"id", "variable:bg"}, {"type", "color"}, {"value", "#fff"}});
         },
         errors::kVariableDuplicate},
        {"add variable bad value",
         [](auto& d) {
             return addVariable(d, "collection:theme", {{"type", "boolean"}, {"value", "yes"}});
         },
         errors::kValueInvalid},
        {"add variable no value",
         [](auto& d) {
             // A number gets no implicit zero; a new variable has to bring a value.
             return addVariable(d, "collection:theme", {{"type", "number"}});
         },
         errors::kValueInvalid},
        {"add variable, no collection",
         [](auto& d) {
             return addVariable(d, "x", {{"type", "number"}, {"value", 1}});
         },
         errors::kCollectionMissing},
        {"rename missing variable", [](auto& d) { return renameVariable(d, "x", "A"); },
         errors::kVariableMissing},
        {"rename variable blank", [](auto& d) { return renameVariable(d, "variable:bg", ""); },
         errors::kVariablesInvalid},
        {"update missing variable", [](auto& d) { return updateVariableValue(d, "x", 1); },
         errors::kVariableMissing},
        {"update missing mode",
         [](auto& d) { return updateVariableValue(d, "variable:radius", 1, "x"); },
         errors::kModeMissing},
        {"update bad value",
         [](auto& d) { return updateVariableValue(d, "variable:radius", "wide"); },
         errors::kValueInvalid},
        {"delete missing variable", [](auto& d) { return deleteVariable(d, "x"); },
         errors::kVariableMissing},
        {"bind unknown property",
         [](auto& d) { return bindVariable(d, "r", "variable:bg", "width"); },
         errors::kBindingInvalid},
        {"bind missing node", [](auto& d) { return bindVariable(d, "x", "variable:bg"); },
         errors::kNodeMissing},
        {"bind missing variable", [](auto& d) { return bindVariable(d, "r", "variable:x"); },
         errors::kVariableMissing},
        {"bind non-string variable", [](auto& d) { return bindVariable(d, "r", 5); },
         errors::kVariableMissing},
        {"bind wrong type", [](auto& d) { return bindVariable(d, "r", "variable:bg", "opacity"); },
         errors::kTypeMismatch},
        {"legacy add bad colour",
         [](auto& d) {
             // Colour names such as blue are refused, as is the two-digit hex form in the update
             // row further down.
             return addColorVariable(d, {{"name", "X"}, {"value", "blue"}});
         },
         errors::kColourInvalid},
        {"legacy add no name",
         [](auto& d) {
             return addColorVariable(d, {{"name", " "}, {"value", "#fff"}});
         },
         errors::kColourInvalid},
        {"legacy add repeated id",
         [](auto& d) {
             // The fixture keeps this id in its collections and has no colorVariables list, so the
             // check for repeats has to look in the collections.
             return addColorVariable(d, {{"id", "variable:bg"}, {"name", "X"}, {"value", "#fff"}});
         },
         errors::kColourInvalid},
        {"legacy bind missing node",
         [](auto& d) { return bindColorVariable(d, "x", "variable:bg"); },
         errors::kColourNodeMissing},
        {"legacy bind missing variable",
         [](auto& d) { return bindColorVariable(d, "r", "variable:radius"); },
         errors::kColourMissing},
        {"legacy bind bad property",
         [](auto& d) { return bindColorVariable(d, "r", "variable:bg", "opacity"); },
         errors::kBindingInvalid},
        {"legacy update missing",
         [](auto& d) {
             return updateColorVariable(d, "x", {{"value", "#fff"}});
         },
         errors::kColourMissing},
        {"legacy update bad value",
         [](auto& d) {
             return updateColorVariable(d, "variable:bg", {{"value", "#ff"}});
         },
         errors::kColourInvalid},
        {"legacy update blank name",
         [](auto& d) {
             return updateColorVariable(d, "variable:bg", {{"name", ""}});
         },
         errors::kColourInvalid},
    };
    const PageDocument doc = themed();
    for (const Row& r : rows) {
        auto result = r.edit(doc);
        EXPECT_FALSE(result.ok()) << r.what;
        EXPECT_EQ(result.error(), r.code) << r.what;
    }
}

TEST(VariableEdits, ActiveModeReappliesValues) {
    const PageDocument doc = themed();
    auto dark = setActiveVariableMode(doc, "collection:theme", "mode:dark");
    ASSERT_TRUE(dark.ok());
    EXPECT_EQ(nodeJson(*dark, "r")["fill"], "#000000");
    EXPECT_EQ(nodeJson(*dark, "r")["cornerRadius"], 0);
    EXPECT_EQ(nodeJson(*dark, "t")["text"], "Night");
    EXPECT_EQ(dark->header["variablesV2"]["activeModeByCollection"]["collection:theme"],
              "mode:dark");
    EXPECT_EQ(dark->nodes[2], doc.nodes[2]); // nothing bound: the same node
}

TEST(VariableEdits, CollectionsAndModes) {
    // An empty request is enough: the name, the id and a first mode are filled in, and that mode
    // is recorded as the active one.
    auto added = addVariableCollection(themed(), Json::object());
    ASSERT_TRUE(added.ok());
    const Json& cols = added->header["variablesV2"]["collections"];
    ASSERT_EQ(cols.size(), 2u);
    const std::string id = cols[1]["id"].get<std::string>();
    EXPECT_EQ(id.rfind("collection:", 0), 0u);
    EXPECT_EQ(cols[1]["name"], "Collection");
    EXPECT_EQ(cols[1]["modes"], Json::parse(R"([{"id": "mode:default", "name": "Default"}])"));
    EXPECT_EQ(added->header["variablesV2"]["activeModeByCollection"][id], "mode:default");

    // A blank name falls back to Mode when a mode is added, whereas renaming a collection to
    // blanks is an error.
    auto mode = addVariableMode(themed(), "collection:theme", {{"name", "  "}});
    ASSERT_TRUE(mode.ok());
    const Json& theme = collection(*mode, "collection:theme");
    ASSERT_EQ(theme["modes"].size(), 3u);
    EXPECT_EQ(theme["modes"][2]["name"], "Mode");
    const std::string modeId = theme["modes"][2]["id"].get<std::string>();
    // The new mode starts with the values of mode:light, so no variable is left without a value in
    // it.
    for (const Json& v : theme["variables"])
        EXPECT_EQ(v["valuesByMode"][modeId], v["valuesByMode"]["mode:light"]) << v["id"];

    // Deleting the mode in use forces a new choice: mode:light becomes active, and the fill goes
    // to #ffffff in the same edit.
    auto onDark = setActiveVariableMode(themed(), "collection:theme", "mode:dark");
    auto removed = deleteVariableMode(onDark.value(), "collection:theme", "mode:dark");
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(removed->header["variablesV2"]["activeModeByCollection"]["collection:theme"],
              "mode:light");
    EXPECT_EQ(nodeJson(*removed, "r")["fill"], "#ffffff");
    // The values of the deleted mode go as well; otherwise they would linger under an id that no
    // mode has.
    for (const Json& v : collection(*removed, "collection:theme")["variables"])
        EXPECT_FALSE(v["valuesByMode"].contains("mode:dark"));

    auto renamed = renameVariableCollection(themed(), "collection:theme", "  Brand ");
    ASSERT_TRUE(renamed.ok());
    EXPECT_EQ(collection(*renamed, "collection:theme")["name"], "Brand");
}

TEST(VariableEdits, DeletingClearsBindings) {
    const PageDocument doc = themed();
    auto gone = deleteVariableCollection(doc, "collection:theme");
    ASSERT_TRUE(gone.ok());
    // A cleared binding stays on the node as null; the field isn't erased.
    EXPECT_TRUE(nodeJson(*gone, "r")["fillVariableId"].is_null());
    EXPECT_TRUE(nodeJson(*gone, "r")["cornerRadiusVariableId"].is_null());
    EXPECT_TRUE(nodeJson(*gone, "t")["textVariableId"].is_null());
    EXPECT_FALSE(
        gone->header["variablesV2"]["activeModeByCollection"].contains("collection:theme"));
    EXPECT_EQ(gone->nodes[2], doc.nodes[2]);

    // Deleting one variable clears the bindings to it and leaves the radius binding alone.
    auto noBg = deleteVariable(themed(), "variable:bg");
    ASSERT_TRUE(noBg.ok());
    EXPECT_TRUE(nodeJson(*noBg, "r")["fillVariableId"].is_null());
    EXPECT_EQ(nodeJson(*noBg, "r")["cornerRadiusVariableId"], "variable:radius");
    EXPECT_FALSE(locateVariable(noBg->header["variablesV2"], "variable:bg"));
    // The alias of the deleted variable keeps its own value.
    const Json& surface = collection(*noBg, "collection:theme")["variables"][3];
    // variable:bg was at position 0, so each later variable moves down one place and surface is
    // now at 3.
    EXPECT_EQ(surface["id"], "variable:surface");
    EXPECT_FALSE(surface.contains("aliasOf"));
}

TEST(VariableEdits, AddUpdateRenameBind) {
    // The value comes as text and for one mode. It is stored as the number 12, and mode:dark,
    // which was given none, gets the same 12.
    auto added = addVariable(
        themed(), "collection:theme",
        {{"id", "variable:gap"}, {"type", "number"}, {"valuesByMode", {{"mode:light", "12"}}}});
    ASSERT_TRUE(added.ok());
    VariableLocation at = locateVariable(added->header["variablesV2"], "variable:gap");
    ASSERT_TRUE(at);
    const Json& gap = collection(*added, "collection:theme")["variables"][at.variable];
    EXPECT_EQ(gap["valuesByMode"], Json::parse(R"({"mode:light": 12, "mode:dark": 12})"));
    // The default name counts variables of the same type: radius is the first number, so this is
    // Number 2.
    EXPECT_EQ(gap["name"], "Number 2");

    // This drafts a record and returns it in place of a document. bg and surface are the theme's
    // two colours, which makes the next one Color 3. An unknown collection gives null.
    auto record = newVariableRecord(themed(), "collection:theme", VariableType::Color);
    EXPECT_EQ(record, Json::parse(R"({"name": "Color 3", "type": "color", "value": "#000000"})"));
    EXPECT_TRUE(newVariableRecord(themed(), "x", VariableType::Color).is_null());

    // Without a mode id the active mode is written, here mode:light, so r changes. With mode:dark
    // the value is stored for a mode not in use, and r still shows the light #ffffff.
    auto updated = updateVariableValue(themed(), "variable:bg", "#00ff00");
    ASSERT_TRUE(updated.ok());
    EXPECT_EQ(nodeJson(*updated, "r")["fill"], "#00ff00");
    auto updatedDark = updateVariableValue(themed(), "variable:bg", "#00ff00", "mode:dark");
    EXPECT_EQ(nodeJson(updatedDark.value(), "r")["fill"], "#ffffff");

    auto renamed = renameVariable(themed(), "variable:bg", " Paper ");
    ASSERT_TRUE(renamed.ok());
    EXPECT_EQ(collection(*renamed, "collection:theme")["variables"][0]["name"], "Paper");

    // The light radius of 4 is above the range of opacity, so the binding is kept and the value
    // written is 1.
    auto bound = bindVariable(themed(), "free", "variable:radius", "opacity");
    ASSERT_TRUE(bound.ok());
    EXPECT_EQ(nodeJson(*bound, "free")["opacityVariableId"], "variable:radius");
    EXPECT_EQ(nodeJson(*bound, "free")["opacity"], 1);
    const PageDocument doc = themed();
    // Passing null clears the binding. No value is written in its place, so r, which never had a
    // fill, still has none.
    auto cleared = bindVariable(doc, "r", nullptr, "fill");
    ASSERT_TRUE(cleared.ok());
    EXPECT_TRUE(nodeJson(*cleared, "r")["fillVariableId"].is_null());
    EXPECT_FALSE(nodeJson(*cleared, "r").contains("fill"));
    EXPECT_EQ(cleared->nodes[1], doc.nodes[1]);
}

TEST(VariableEdits, AliasCycleLeavesPropertyUnchanged) {
    PageDocument doc = themed();
    // variable:a refers to variable:b before that exists, and adding variable:b closes the loop.
    // Both edits succeed, so a missing or circular alias isn't an error at this point; it shows
    // when a value is needed.
    auto a = addVariable(
        doc, "collection:theme",
        {{"id", "variable:a"}, {"type", "color"}, {"value", "#111111"}, {"aliasOf", "variable:b"}});
    auto b = addVariable(
        a.value(), "collection:theme",
        {{"id", "variable:b"}, {"type", "color"}, {"value", "#222222"}, {"aliasOf", "variable:a"}});
    ASSERT_TRUE(b.ok());
    // No property is named, and a colour goes to fill. The binding is kept though no value comes
    // of it, so fill stays at #777777 and takes neither #111111 nor #222222.
    auto bound = bindVariable(b.value(), "free", "variable:a");
    ASSERT_TRUE(bound.ok());
    EXPECT_EQ(nodeJson(*bound, "free")["fillVariableId"], "variable:a");
    EXPECT_EQ(nodeJson(*bound, "free")["fill"], "#777777");
}

TEST(VariableEdits, LegacyColourVariablesWithoutCollections) {
    PageDocument doc = page(
        {{"colorVariables", Json::parse(R"([{"id": "ink", "name": "Ink", "value": "#111111"}])")}},
        {node("n", "rect", {{"fill", "#999999"}})});
    // With no collections in the header the colour goes into the old list, and the edit doesn't
    // create variablesV2 as a side effect.
    auto added = addColorVariable(doc, {{"id", "paper"}, {"name", "Paper"}, {"value", "#eeeeee"}});
    ASSERT_TRUE(added.ok());
    EXPECT_FALSE(added->header.contains("variablesV2"));
    EXPECT_EQ(added->header["colorVariables"].size(), 2u);

    auto bound = bindColorVariable(added.value(), "n", "paper", "stroke");
    ASSERT_TRUE(bound.ok());
    EXPECT_EQ(nodeJson(*bound, "n")["stroke"], "#eeeeee");

    // The name is trimmed, the entry keeps its place in the list, and the bound stroke follows the
    // new value.
    auto updated =
        updateColorVariable(bound.value(), "paper", {{"value", "#abcdef"}, {"name", " P "}});
    ASSERT_TRUE(updated.ok());
    EXPECT_EQ(nodeJson(*updated, "n")["stroke"], "#abcdef");
    EXPECT_EQ(updated->header["colorVariables"][1],
              Json::parse(R"({"id": "paper", "name": "P", "value": "#abcdef"})"));
}

TEST(VariableEdits, LegacyColourVariablesRoutedToColoursCollection) {
    PageDocument doc = themed();
    auto added = addColorVariable(doc, {{"id", "ink"}, {"name", "Ink"}, {"value", "#101010"}});
    ASSERT_TRUE(added.ok());
    // The theme collection holds colour variables, so it is the colours collection.
    VariableLocation at = locateVariable(added->header["variablesV2"], "ink");
    ASSERT_TRUE(at);
    EXPECT_EQ(added->header["variablesV2"]["collections"][at.collection]["id"], "collection:theme");
    const Json& legacy = added->header["colorVariables"];
    ASSERT_EQ(legacy.size(), 3u); // bg, surface, ink in the active mode
    EXPECT_EQ(legacy[0], Json::parse(R"({"id": "variable:bg", "name": "bg", "value": "#ffffff"})"));

    auto dark = setActiveVariableMode(added.value(), "collection:theme", "mode:dark");
    // The old list follows the mode, so the same entry now shows the dark value.
    EXPECT_EQ(dark->header["colorVariables"][0]["value"], "#000000");

    // The colour call writes to the active mode, which is dark here, so mode:light keeps #ffffff.
    auto updated = updateColorVariable(dark.value(), "variable:bg", {{"value", "#333333"}});
    ASSERT_TRUE(updated.ok());
    EXPECT_EQ(nodeJson(*updated, "r")["fill"], "#333333");
    const Json& bg = collection(*updated, "collection:theme")["variables"][0];
    EXPECT_EQ(bg["valuesByMode"],
              Json::parse(R"({"mode:light": "#ffffff", "mode:dark": "#333333"})"));
}

TEST(VariableEdits, FailedEditsLeaveTheDocument) {
    const PageDocument doc = themed();
    // A full copy taken before the edit gives the comparison something that doesn't depend on the
    // document under test.
    const Json before = doc.header;
    auto r = deleteVariableMode(doc, "collection:theme", "x");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(doc.header, before);
}
