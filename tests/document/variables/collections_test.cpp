/*
 * Tests how stored variable collections and an older flat list of colours are merged into one
 * normalised form. Normalising drops entries it cannot use, fills every mode of the variables it
 * keeps, and then finds or creates a home for the older colours. The lookups and the conversion
 * back to a flat list work on that normalised output, so these tests call normalise first. Its
 * rules on duplicates matter throughout: the first entry with an id is kept.
 */
#include "document/variables/collections.h"

#include "variables_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zuv::doc;
using namespace zuv::doc::testing;

namespace {

// Both inputs are passed by pointer; a colours text of "null" gives a JSON null, which stands for
// no older colours.
Json normalise(const char* v2, const char* colours = "null") {
    Json a = Json::parse(v2), b = Json::parse(colours);
    return normalizeVariableCollections(&a, &b);
}

} // namespace

TEST(Collections, NormalisationRules) {
    struct Row {
        const char* what;
        const char* input;
        const char* expectedCollections; // JSON of the expected `collections`
    };
    // A collection without usable modes gets "mode:default", and missing names default to the id.
    // Each row isolates a few rules, so the expected JSON also shows what must be left out, such
    // as a variable whose only value is invalid.
    const std::vector<Row> rows = {
        {"garbage gives none", R"(42)", "[]"},
        {"collections not a list", R"({"collections": {}})", "[]"},
        {"empty and repeated collection ids skipped",
         R"({"collections": [{"id": ""}, {"id": "c", "name": "A"}, {"id": "c", "name": "B"}, 7]})",
         R"([{"id": "c", "name": "A", "modes": [{"id": "mode:default", "name": "Default"}],
              "variables": []}])"},
        {"mode names default to ids; repeated modes skipped",
         R"({"collections": [{"id": "c", "modes": [{"id": "m1"}, {"id": "m1", "name": "x"}, {"id": ""}]}]})",
         R"([{"id": "c", "name": "c", "modes": [{"id": "m1", "name": "m1"}], "variables": []}])"},
        {"number string stored as number, missing modes copied",
         R"({"collections": [{"id": "c", "modes": [{"id": "a"}, {"id": "b"}],
             "variables": [{"id": "v", "name": "n", "type": "number", "valuesByMode": {"a": "12"}}]}]})",
         R"([{"id": "c", "name": "c", "modes": [{"id": "a", "name": "a"}, {"id": "b", "name": "b"}],
              "variables": [{"id": "v", "name": "n", "type": "number",
                             "valuesByMode": {"a": 12, "b": 12}}]}])"},
        {"first mode falls back to value, then to a later mode",
         R"({"collections": [{"id": "c", "modes": [{"id": "a"}, {"id": "b"}],
             "variables": [{"id": "v1", "type": "color", "value": "#fff", "valuesByMode": {"a": "red", "b": "#000"}},
                           {"id": "v2", "type": "color", "valuesByMode": {"b": "#000"}}]}]})",
         R"([{"id": "c", "name": "c", "modes": [{"id": "a", "name": "a"}, {"id": "b", "name": "b"}],
              "variables": [{"id": "v1", "name": "v1", "type": "color", "valuesByMode": {"a": "#fff", "b": "#000"}},
                            {"id": "v2", "name": "v2", "type": "color", "valuesByMode": {"a": "#000", "b": "#000"}}]}])"},
        {"boolean yes is invalid and dropped; bad type and repeated ids dropped",
         R"({"collections": [{"id": "c", "variables": [
             {"id": "b", "type": "boolean", "value": "yes"},
             {"id": "t", "type": "date", "value": "x"},
             {"id": "s", "type": "string", "value": 5, "aliasOf": "  other  "}]},
             {"id": "d", "variables": [{"id": "s", "type": "string", "value": "again"}]}]})",
         R"([{"id": "c", "name": "c", "modes": [{"id": "mode:default", "name": "Default"}],
              "variables": [{"id": "s", "name": "s", "type": "string",
                             "valuesByMode": {"mode:default": "5"}, "aliasOf": "other"}]},
             {"id": "d", "name": "d", "modes": [{"id": "mode:default", "name": "Default"}],
              "variables": []}])"},
    };
    // For a value, the first mode is settled before the others. In v1 "red" is invalid, so mode a
    // takes the plain value "#fff"; v2 has no plain value, so a borrows "#000" from b. Other modes
    // with no value copy the first, as 12 does. Variable ids are unique across collections, which
    // is why the second "s" disappears from "d".
    for (const Row& r : rows) {
        Json out = normalise(r.input);
        // The version is written even when the input was the bare number 42.
        EXPECT_EQ(out["version"], 2) << r.what;
        EXPECT_EQ(out["collections"], Json::parse(r.expectedCollections)) << r.what;
    }
}

TEST(Collections, ActiveModeStoredElseFirst) {
    Json out = normalise(R"({"collections": [{"id": "a", "modes": [{"id": "x"}, {"id": "y"}]},
                                             {"id": "b", "modes": [{"id": "p"}, {"id": "q"}]}],
                             "activeModeByCollection": {"a": "y", "b": "gone"}})");
    // "y" is a mode of "a" and is kept; "gone" is not a mode of "b", so its first mode "p" is
    // used.
    EXPECT_EQ(out["activeModeByCollection"], Json::parse(R"({"a": "y", "b": "p"})"));
}

TEST(Collections, LegacyColourPresentation) {
    struct Row {
        const char* what;
        const char* v2;
        const char* colours;
        const char* coloursCollectionId; // where the legacy variables end up
        size_t collections;
    };
    // The rows are in order of precedence: the id "collection:colors", then the name "colors" in
    // any case, then the first collection with a colour variable, and finally a new collection. In
    // the second row "x" has the matching name and comes first, yet the id wins.
    const std::vector<Row> rows = {
        {"no collections: one colours collection", "null",
         R"([{"id": "c1", "name": "Red", "value": "#f00"}])", "collection:colors", 1},
        {"existing colours id wins",
         R"({"collections": [{"id": "x", "name": "colors"}, {"id": "collection:colors", "name": "Brand"}]})",
         R"([{"id": "c1", "name": "Red", "value": "#f00"}])", "collection:colors", 2},
        {"named colors in any case",
         R"({"collections": [{"id": "x", "name": "Other"}, {"id": "y", "name": "COLORS"}]})",
         R"([{"id": "c1", "name": "Red", "value": "#f00"}])", "y", 2},
        {"first holding a colour variable",
         R"({"collections": [{"id": "x", "variables": [{"id": "n", "type": "number", "value": 1}]},
                             {"id": "y", "variables": [{"id": "k", "type": "color", "value": "#000"}]}]})",
         R"([{"id": "c1", "name": "Red", "value": "#f00"}])", "y", 2},
        {"else a new colours collection",
         R"({"collections": [{"id": "x", "variables": [{"id": "n", "type": "number", "value": 1}]}]})",
         R"([{"id": "c1", "name": "Red", "value": "#f00"}])", "collection:colors", 2},
    };
    for (const Row& r : rows) {
        Json out = normalise(r.v2, r.colours);
        // The count tells reuse from creation: the last row starts with one collection and ends
        // with two.
        ASSERT_EQ(out["collections"].size(), r.collections) << r.what;
        int at = findColoursCollection(out);
        // The index is negative when there is no colours collection, so this must hold before it
        // is used as a subscript.
        ASSERT_GE(at, 0) << r.what;
        EXPECT_EQ(out["collections"][at]["id"], r.coloursCollectionId) << r.what;
        // Finding c1 by id proves that the colour was really moved in, and the index below that it
        // went to the chosen collection.
        VariableLocation loc = locateVariable(out, "c1");
        ASSERT_TRUE(loc) << r.what;
        EXPECT_EQ(loc.collection, at) << r.what;
    }
}

TEST(Collections, LegacyEntriesFilteredAndNotDuplicated) {
    Json out = normalise(
        R"({"collections": [{"id": "collection:colors", "variables": [
             {"id": "c1", "name": "Stored", "type": "color", "value": "#111"}]}]})",
        R"([{"id": "c1", "name": "Red", "value": "#f00"}, {"id": "", "name": "x", "value": "#000"},
            {"id": "c2", "name": "", "value": "#000"}, {"id": "c3", "name": "Bad", "value": "red"},
            {"id": "c4", "name": "Blue", "value": "#00f"}, {"id": "c4", "name": "Again", "value": "#0f0"}])");
    const Json& vars = out["collections"][0]["variables"];
    // Of six older entries only the first c4 is added. c1 is already stored and keeps its stored
    // name and value, two entries have an empty id or name, "red" is not an accepted colour, and
    // the second c4 is a repeat.
    ASSERT_EQ(vars.size(), 2u);
    EXPECT_EQ(vars[0]["name"], "Stored");
    EXPECT_EQ(vars[1]["id"], "c4");
    // The collection lists no modes, so the older single value is filed under the default one.
    EXPECT_EQ(vars[1]["valuesByMode"]["mode:default"], "#00f");
}

TEST(Collections, RewriteUsesActiveModeOfColoursCollection) {
    Json out = normalise(R"({"collections": [{"id": "collection:colors", "name": "Colors",
        "modes": [{"id": "l"}, {"id": "d"}],
        "variables": [{"id": "c1", "name": "Ink", "type": "color", "valuesByMode": {"l": "#000", "d": "#fff"}},
                      {"id": "n", "name": "Num", "type": "number", "value": 2}]}],
        "activeModeByCollection": {"collection:colors": "d"}})");
    // The flat list holds one value per colour, so the active mode "d" picks "#fff" over "#000".
    // The number variable has no place in that list and is skipped.
    EXPECT_EQ(colorVariablesFromCollections(out),
              Json::parse(R"([{"id": "c1", "name": "Ink", "value": "#fff"}])"));
    // A collection with only numbers does not count as a colours collection, so the flat list is
    // empty.
    Json none = normalise(
        R"({"collections": [{"id": "x", "variables": [{"id": "n", "type": "number", "value": 1}]}]})");
    EXPECT_TRUE(colorVariablesFromCollections(none).empty());
}

TEST(Collections, StoredCollectionsDetection) {
    struct Row {
        const char* input;
        bool stored;
    };
    // Entries that normalising would discard do not count: a list whose only collection has an
    // empty id is treated like no collections at all.
    for (const Row& r : std::vector<Row>{{"null", false},
                                         {R"({"collections": []})", false},
                                         {R"({"collections": [{"id": ""}]})", false},
                                         {R"({"collections": [{"id": "c"}]})", true}}) {
        Json v = Json::parse(r.input);
        EXPECT_EQ(hasStoredCollections(&v), r.stored) << r.input;
    }
}

TEST(Collections, HugeListsStayLinear) {
    Json v2 = {{"collections", Json::array()}};
    Json c = {{"id", "c"}, {"variables", Json::array()}};
    // The ids wrap at 40000, so the last 10000 entries repeat earlier ones and 40000 remain.
    // Searching a list for each repeat would need about 800 million comparisons for the unique ids
    // alone. No time is asserted, so a slower algorithm shows only as a long run.
    for (int i = 0; i < 50000; ++i)
        c["variables"].push_back(
            {{"id", "v" + std::to_string(i % 40000)}, {"type", "number"}, {"value", i}});
    v2["collections"].push_back(c);
    // A null pointer is accepted for the colours, with the same meaning as a JSON null.
    Json out = normalizeVariableCollections(&v2, nullptr);
    EXPECT_EQ(out["collections"][0]["variables"].size(), 40000u);
}
