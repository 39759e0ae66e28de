/*
 * Exercises variant sets: groups of components whose names, such as "Size=S, State=Hover", hold
 * the properties that tell them apart. The tests first cover parsing and lookup on plain member
 * lists, then the calls that create, extend and add variants in a host page. Those calls return a
 * changed host, and the tests read its components map directly or through variantSetOf, or pass it
 * on to a further call. Order is part of the results, so names are compared as lists and not as
 * sets.
 */
#include "document/components/errors.h"
#include "document/components/variants.h"

#include "components_fixture.h"

#include <gtest/gtest.h>

using namespace zuv::doc;
using namespace zuv::doc::testing::components;

namespace {

// A host page whose components map holds "btn" with a rect.
PageDocument host() {
    // A fresh document is built on each call, so a test may edit its copy freely. The instance
    // "inst" is there for the test that switches variants.
    PageDocument doc = canvas("host", {instanceOf("inst", "btn")});
    doc.header["components"] = {{"btn",
                                 {{"version", 2},
                                  {"canvasId", "btn"},
                                  {"width", 80},
                                  {"height", 30},
                                  {"nodes", Json::array({layer("r", "rect")->json()})}}}};
    return doc;
}

// Keeps the order of the members, so comparing its result also checks how the set is sorted.
std::vector<std::string> namesOf(const std::vector<VariantMember>& members) {
    std::vector<std::string> out;
    for (const VariantMember& m : members)
        out.push_back(m.variantName);
    return out;
}

} // namespace

TEST(VariantNames, Parse) {
    struct Row {
        const char* name;
        bool parses;
        size_t count;
    };
    // Parts are split at commas and each part at its first "=", so "A=x=y" has the value "x=y". A
    // repeated key, an empty key or value, a part without "=", or a trailing comma rejects the
    // whole name. The count is compared only for names that parse.
    const std::vector<Row> rows = {
        {"Size=Large, State=Hover", true, 2},
        {" Size = Large ,State=Hover ", true, 2},
        {"Size=Large", true, 1},
        {"Size=Large, Size=Small", false, 0},
        {"=Large", false, 0},
        {"Size=", false, 0},
        {"Size", false, 0},
        {"Size=Large,", false, 0},
        {"", false, 0},
        {"A=x=y", true, 1},
    };
    for (const Row& r : rows) {
        auto parsed = parseVariantName(r.name);
        EXPECT_EQ(parsed.has_value(), r.parses) << r.name;
        if (parsed) {
            EXPECT_EQ(parsed->size(), r.count) << r.name;
        }
    }
    // Spaces are trimmed around both the key and the value, not just around the whole part.
    EXPECT_EQ(parseVariantName(" Size = Large ,State=Hover ")->at(0),
              (std::pair<std::string, std::string>{"Size", "Large"}));
    EXPECT_EQ(parseVariantName("A=x=y")->at(0).second, "x=y");
    // This is the reverse of parsing: pairs are joined in the given order with a comma and a
    // space.
    EXPECT_EQ(variantNameOf({{"Size", "S"}, {"State", "On"}}), "Size=S, State=On");
}

TEST(VariantProperties, NeedsParseableNamesWithOneKeySet) {
    // Member b writes its keys in the other order. It still belongs to the same set, because keys
    // are compared as a set.
    std::vector<VariantMember> good = {{"a", "Size=S, State=Default"},
                                       {"b", "State=Hover, Size=S"},
                                       {"c", "Size=M, State=Default"}};
    auto props = variantProperties(good);
    ASSERT_TRUE(props.has_value());
    ASSERT_EQ(props->size(), 2u);
    // Properties follow the key order of the first member and values the order of first
    // appearance, so Size lists S before M although c comes last.
    EXPECT_EQ((*props)[0].name, "Size");
    EXPECT_EQ((*props)[0].values, (std::vector<std::string>{"S", "M"}));
    EXPECT_EQ((*props)[1].values, (std::vector<std::string>{"Default", "Hover"}));
    // One unparseable name, a differing key set or an empty list each leave the whole set without
    // properties.
    EXPECT_FALSE(variantProperties({{"a", "Size=Large, Size=Small"}}).has_value());
    EXPECT_FALSE(variantProperties({{"a", "Size=S"}, {"b", "Size=M, State=On"}}).has_value());
    EXPECT_FALSE(variantProperties({}).has_value());

    // The lookup changes one property and keeps the rest. From a, which is S and Default, asking
    // for Hover needs S with Hover, and that is b.
    EXPECT_EQ(findVariantWithProperty(good, "a", "State", "Hover"), "b");
    EXPECT_EQ(findVariantWithProperty(good, "a", "Size", "M"), "c");
    // From b this needs Size=M with State=Hover, which no member has. The call gives nothing
    // rather than the nearest match.
    EXPECT_FALSE(findVariantWithProperty(good, "b", "Size", "M").has_value());
    EXPECT_FALSE(findVariantWithProperty(good, "a", "Colour", "Red").has_value());
    EXPECT_EQ(findVariantMatching(good, {{"Size", "M"}, {"State", "Default"}}), "c");
    // A partial set of properties does not match, even though c is the only member with Size=M.
    EXPECT_FALSE(findVariantMatching(good, {{"Size", "M"}}).has_value());

    auto options = variantOptions(good, "b");
    ASSERT_EQ(options.size(), 2u);
    EXPECT_TRUE(options[0].second[0].enabled);  // Size=S is b itself
    EXPECT_FALSE(options[0].second[1].enabled); // no Size=M, State=Hover
}

TEST(VariantMatrix, ProductInAxisOrder) {
    // "S " trims to "S" and is dropped as a repeat, so there are 2 times 2 combinations, not 3
    // times 2. The first axis changes slowest: both S names come before both M names.
    auto result = createVariantMatrix(
        host(), "btn", Json::parse(R"({"Size": ["S", "M", "S "], "State": ["Default", "Hover"]})"));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->names,
              (std::vector<std::string>{"Size=S, State=Default", "Size=S, State=Hover",
                                        "Size=M, State=Default", "Size=M, State=Hover"}));
    // Four names but three new entries, because btn itself takes the first combination.
    ASSERT_EQ(result->created.size(), 3u);
    const Json& map = result->host.header["components"];
    EXPECT_EQ(map["btn"]["variantName"], "Size=S, State=Default");
    const std::string group = map["btn"]["variantGroupId"];
    // A search from the end limited to position 0 succeeds only at the start of the string, so
    // this tests for a prefix.
    EXPECT_EQ(group.rfind("variant-group:", 0), 0u);
    for (const CreatedVariant& c : result->created) {
        const Json& member = map[c.componentId];
        EXPECT_EQ(member["variantGroupId"], group);
        EXPECT_EQ(member["variantName"], c.variantName);
        // A copy must report its own map key as its canvas id; keeping "btn" would make the new
        // members claim the original's id.
        EXPECT_EQ(member["canvasId"], c.componentId);
        EXPECT_EQ(member["nodes"], map["btn"]["nodes"]);
    }
    auto members = variantSetOf(result->host, "btn");
    ASSERT_TRUE(members.ok());
    EXPECT_EQ(namesOf(*members), result->names);
    EXPECT_EQ(variantProperties(*members)->size(), 2u);
}

TEST(VariantMatrix, Errors) {
    struct Row {
        const char* axes;
        const char* error;
    };
    // An axis needs a non-empty array of strings that are not blank, and at least one axis must be
    // given. Axis names are trimmed before they are compared, so " Size" collides with "Size".
    const std::vector<Row> rows = {
        {R"({"Size": []})", errors::kVariantAxes},
        {R"({"Size": ["S", 3]})", errors::kVariantAxes},
        {R"({"Size": ["  "]})", errors::kVariantAxes},
        {R"({"Size": "S"})", errors::kVariantAxes},
        {R"({})", errors::kVariantAxes},
        {R"([1])", errors::kVariantAxes},
        {R"({" ": ["S"]})", errors::kVariantAxisName},
        {R"({"Size": ["S"], " Size": ["M"]})", "Duplicate variant axis Size"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(createVariantMatrix(host(), "btn", Json::parse(r.axes)).error(), r.error)
            << r.axes;
    // btn is already in a variant set after this call. A second matrix on it is refused even
    // though the value "L" would be new.
    auto once = createVariantMatrix(host(), "btn", Json::parse(R"({"Size": ["S", "M"]})"));
    EXPECT_EQ(
        createVariantMatrix(once->host, "btn", Json::parse(R"({"Size": ["M", "L"]})")).error(),
        errors::kVariantMatrixExisting);
    EXPECT_EQ(createVariantMatrix(host(), "nope", Json::parse(R"({"Size": ["S"]})")).error(),
              errors::kComponentMissing);
}

TEST(VariantSets, ExtendAddsAxesAndMissingCombinations) {
    auto base = createVariantMatrix(host(), "btn", Json::parse(R"({"Size": ["S", "M"]})"));
    // Existing members take the first value of the new axis, Default. That gives two of the four
    // combinations, so only the two Hover ones are created, and they follow the existing members
    // in the set.
    auto extended =
        extendVariantSet(base->host, "btn", Json::parse(R"({"State": ["Default", "Hover"]})"));
    ASSERT_TRUE(extended.ok()) << extended.error();
    auto members = variantSetOf(extended->host, "btn");
    EXPECT_EQ(namesOf(*members),
              (std::vector<std::string>{"Size=S, State=Default", "Size=M, State=Default",
                                        "Size=S, State=Hover", "Size=M, State=Hover"}));
    EXPECT_EQ(extended->created.size(), 2u);
    EXPECT_EQ(variantProperties(*members)->size(), 2u);

    // An unnamed, ungrouped component first gets the new axes at their first values.
    auto fresh = extendVariantSet(host(), "btn", Json::parse(R"({"Tone": ["Light", "Dark"]})"));
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ(namesOf(*variantSetOf(fresh->host, "btn")),
              (std::vector<std::string>{"Tone=Light", "Tone=Dark"}));

    PageDocument broken = host();
    // The repeated key makes the current name unparseable, so there is nothing to add an axis to
    // and the call fails.
    broken.header["components"]["btn"]["variantName"] = "Size=S, Size=M";
    EXPECT_EQ(extendVariantSet(broken, "btn", Json::parse(R"({"Tone": ["Light"]})")).error(),
              errors::kVariantNameInvalid);
}

TEST(VariantSets, AddOneVariant) {
    // btn has no variant name yet, so it becomes "Default" and the new member is "Hover". Plain
    // names without "=" are accepted here.
    auto added = addVariant(host(), "btn", "Hover");
    ASSERT_TRUE(added.ok()) << added.error();
    auto members = variantSetOf(added->host, "btn");
    EXPECT_EQ(namesOf(*members), (std::vector<std::string>{"Default", "Hover"}));
    // This uses the host returned by the first call, since the original host() has no "Hover" to
    // clash with.
    EXPECT_EQ(addVariant(added->host, "btn", "Hover").error(), errors::kVariantDuplicate);
    EXPECT_EQ(addVariant(added->host, "btn", " ").error(), errors::kVariantNameInvalid);

    // The host itself as the component: its nodes are copied into the new member.
    PageDocument page = canvas("self", {layer("x", "rect")});
    auto own = addVariant(page, "self", "Dark");
    ASSERT_TRUE(own.ok());
    // When the page is itself the component, its variant name goes into its own header, while the
    // new member goes into the page's components map.
    EXPECT_EQ(own->host.header["variantName"], "Default");
    const Json& member = own->host.header["components"][own->created[0].componentId];
    EXPECT_EQ(member["nodes"].size(), 1u);
    // The page's nodes are copied but its components map is not, otherwise the map would end up
    // nested inside its own entry.
    EXPECT_FALSE(member.contains("components"));
    EXPECT_EQ(namesOf(*variantSetOf(own->host, "self")),
              (std::vector<std::string>{"Default", "Dark"}));
}

TEST(VariantSets, InstanceVariantChangeResetsOverrides) {
    PageDocument doc = host();
    doc.nodes[0] = doc.nodes[0]->with(
        {{"instance", {{"overrides", {{"nodes", {{"r", {{"fill", "#fff"}}}}}}}}}});
    // "btn-2" is not in the host's map, yet the switch succeeds: the call does not check that the
    // new source exists.
    auto changed = setInstanceVariant(doc, "inst", "btn-2");
    ASSERT_TRUE(changed.ok());
    EXPECT_EQ(changed->nodes[0]->string("sourceCanvasId"), "btn-2");
    // Overrides refer to node ids of the old source, here "r". They are replaced by an empty
    // object, and the key itself stays in place.
    EXPECT_EQ(changed->nodes[0]->json()["instance"]["overrides"], Json::object());
    EXPECT_EQ(setInstanceVariant(doc, "nope", "btn-2").error(), errors::kMissingInstance);
}
