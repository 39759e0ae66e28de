/*
 * Checks how a JSON page becomes a PageDocument: which input is refused outright, which nodes or
 * fields are dropped, and which values are clamped, defaulted or rewritten. The helpers build a
 * small valid page and let a test override single fields, so each expectation traces back to one
 * altered value. Most tests send that page through read, then look nodes up by id and inspect
 * their stored JSON. Some call deserialiseDocument directly to see its error, and a few also
 * serialise the result to compare or inspect what is written back.
 */
#include "document/effects/adjustments.h"
#include "document/normalise.h"
#include "document/serialise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zuv::doc;

namespace {

// Builds a valid version 2 page of 800 by 600. Entries of extra are copied in after the defaults,
// so they replace as well as add: passing {"version", 1} turns the same page into a version 1
// document.
Json page(Json nodes, Json extra = Json::object()) {
    Json d = {{"version", 2},
              {"canvasId", "page-a"},
              {"width", 800},
              {"height", 600},
              {"nodes", std::move(nodes)}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        d[it.key()] = it.value();
    return d;
}

// Starts from the fields that make a rectangle valid and lets extra replace or extend them, so a
// test names just the field it is about.
Json rect(const char* id, Json extra = Json::object()) {
    Json n = {{"id", id}, {"kind", "rect"}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        n[it.key()] = it.value();
    return n;
}

// The kind is set after rect has merged extra, so a "kind" entry in extra cannot override it.
Json group(const char* id, Json extra = Json::object()) {
    Json n = rect(id, std::move(extra));
    n["kind"] = "group";
    return n;
}

// Reads a page that is expected to succeed. A failed read records a test failure with its error
// text but does not stop the test; the caller goes on with an empty document, where a size
// assertion or a lookup through node then ends it.
PageDocument read(const Json& data) {
    auto r = deserialiseDocument(data);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : PageDocument{};
}

// Throws instead of returning null, so a node that was wrongly dropped fails the test by name
// rather than through a null dereference. The result refers to a node held by the document, so
// callers keep that document in a local variable while they use it.
const Node& node(const PageDocument& d, const char* id) {
    const Node* n = d.find(id);
    if (!n) throw std::runtime_error(std::string("missing node ") + id);
    return *n;
}

} // namespace

// Each object here has one thing wrong with its version, width or height, while the first three
// values are not objects at all. A numeric string is refused for these fields, not converted, and
// infinity and NaN are refused like a missing size. All of them must give the same error.
TEST(Deserialise, RejectsWhatIsNotAPageDocument) {
    const double inf = std::numeric_limits<double>::infinity();
    const Json cases[] = {
        Json(nullptr),
        Json::array(),
        Json("text"),
        Json{{"width", 10}, {"height", 10}},
        Json{{"version", 3}, {"width", 10}, {"height", 10}},
        Json{{"version", "2"}, {"width", 10}, {"height", 10}},
        Json{{"version", 2}, {"width", "10"}, {"height", 10}},
        Json{{"version", 2}, {"width", 10}},
        Json{{"version", 2}, {"width", inf}, {"height", 10}},
        Json{{"version", 2}, {"width", 10}, {"height", std::nan("")}},
    };
    for (const Json& c : cases) {
        auto r = deserialiseDocument(c);
        EXPECT_FALSE(r.ok()) << c.dump();
        EXPECT_EQ(r.error(), kDocumentUnreadable);
    }
}

// One bad node must not cost the user the page. A node needs a string id, a known kind and finite
// numeric geometry; "1" as a width is not converted. The last entry has valid geometry and is
// dropped solely because it carries an arrayInstance record.
TEST(Deserialise, DropsInvalidNodesAndKeepsTheRest) {
    const double inf = std::numeric_limits<double>::infinity();
    Json nodes = Json::array({
        rect("ok"),
        Json{{"id", "frame"}, {"kind", "frame"}, {"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}},
        Json{{"id", 7}, {"kind", "rect"}, {"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}},
        Json{{"id", "nox"}, {"kind", "rect"}, {"y", 0}, {"width", 1}, {"height", 1}},
        Json{{"id", "inf"}, {"kind", "rect"}, {"x", inf}, {"y", 0}, {"width", 1}, {"height", 1}},
        Json{{"id", "strw"}, {"kind", "rect"}, {"x", 0}, {"y", 0}, {"width", "1"}, {"height", 1}},
        Json("not a node"),
        Json(42),
        rect("copy", {{"arrayInstance", {{"modifierId", "m"}}}}),
    });
    PageDocument d = read(page(nodes));
    ASSERT_EQ(d.nodes.size(), 1u);
    EXPECT_EQ(d.nodes[0]->id(), "ok");
}

// Each row reads a page with one node and compares one field afterwards. The node itself must
// survive, since a bad value in these fields is repaired rather than being a reason to drop the
// layer.
TEST(Deserialise, NodeFieldRepairs) {
    struct Case {
        const char* name;
        Json in;
        const char* key;
        Json expected;
    };
    // Rotations wrap into the range above -180 up to and including 180: 540 - 360 gives 180, -180
    // + 360 gives 180 and -190 + 360 gives 170. Shear is clamped instead, so 100 becomes 80. Four
    // equal corner radii collapse to a single number, while mixed ones stay a record with each bad
    // or negative corner set to 0.
    const Case cases[] = {
        {"rotation 540", rect("n", {{"rotation", 540}}), "rotation", 180},
        {"rotation -180", rect("n", {{"rotation", -180}}), "rotation", 180},
        {"rotation -190", rect("n", {{"rotation", -190}}), "rotation", 170},
        {"rotation text", rect("n", {{"rotation", "90"}}), "rotation", 0},
        {"shear 100", rect("n", {{"shear", 100}}), "shear", 80},
        {"shear -100", rect("n", {{"shear", -100}}), "shear", -80},
        {"blend unknown", rect("n", {{"blendMode", "plus"}}), "blendMode", "source-over"},
        {"blend kept", rect("n", {{"blendMode", "vivid-light"}}), "blendMode", "vivid-light"},
        {"locked number", rect("n", {{"locked", 1}}), "locked", true},
        {"locked absent", rect("n"), "locked", false},
        {"name trimmed", rect("n", {{"name", "  Card  "}}), "name", "Card"},
        {"radius record",
         rect("n", {{"cornerRadius", {{"tl", 4}, {"tr", 4}, {"br", 4}, {"bl", 4}}}}),
         "cornerRadius", 4},
        {"radius negative", rect("n", {{"cornerRadius", -3}}), "cornerRadius", 0},
        {"radius mixed",
         rect("n", {{"cornerRadius", {{"tl", 1}, {"tr", "x"}, {"br", 3}, {"bl", -1}}}}),
         "cornerRadius", Json({{"tl", 1}, {"tr", 0}, {"br", 3}, {"bl", 0}})},
        {"radius missing", rect("n"), "cornerRadius", 0},
    };
    for (const Case& c : cases) {
        PageDocument d = read(page(Json::array({c.in})));
        ASSERT_EQ(d.nodes.size(), 1u) << c.name;
        // Rows such as "locked absent" and "radius missing" rely on the read writing defaults into
        // the node, so a missing key is a failure. The pointer is checked before it is
        // dereferenced below.
        const Json* v = d.nodes[0]->get(c.key);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(*v, c.expected) << c.name;
    }
    // Removed or dropped fields.
    PageDocument d = read(page(
        Json::array({rect("a", {{"name", "   "},
                                {"lockPosition", false},
                                {"lockImagePixels", 1},
                                {"crop", {{"x", 0}, {"y", 0}, {"width", 5}, {"height", 5}}}})})));
    // A name of spaces is empty once trimmed and is removed. The finer locks are stored when set
    // and left out when false, unlike "locked", which is written as false.
    const Node& a = node(d, "a");
    EXPECT_FALSE(a.has("name"));
    EXPECT_FALSE(a.has("lockPosition"));
    EXPECT_EQ(*a.get("lockImagePixels"), true);
    EXPECT_FALSE(a.has("crop")) << "crop belongs to images only";
}

// Puts one node of several kinds on a single page, because some rules look at other nodes: the
// region's hostId, for instance, names the path "p".
TEST(Deserialise, KindSpecificRules) {
    Json nodes = Json::array({
        Json{{"id", "img"},
             {"kind", "image"},
             {"x", 0},
             {"y", 0},
             {"width", 100},
             {"height", 100},
             {"crop", {{"x", 0}, {"y", 0}, {"width", 0}, {"height", 10}}},
             {"paint", "yes"},
             {"src", "blob:abc"}},
        Json{{"id", "img2"},
             {"kind", "image"},
             {"x", 0},
             {"y", 0},
             {"width", 100},
             {"height", 100},
             {"crop", {{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}},
             {"paint", true}},
        Json{{"id", "p"},
             {"kind", "path"},
             {"x", 0},
             {"y", 0},
             {"width", 1},
             {"height", 1},
             {"hardness", std::nan("")},
             {"arrow", 1},
             {"line", true},
             {"closed", false}},
        Json{{"id", "p2"},
             {"kind", "path"},
             {"x", 0},
             {"y", 0},
             {"width", 1},
             {"height", 1},
             {"hardness", 4}},
        Json{{"id", "t"},
             {"kind", "text"},
             {"x", 0},
             {"y", 0},
             {"width", 0},
             {"height", 0},
             {"text", "hi"},
             {"fontWeight", 700},
             {"lineHeight", "9"},
             {"letterSpacing", -50},
             {"align", "justify"},
             {"shadow", {{"blur", 500}}},
             {"textPath", {{"points", Json::array()}, {"startOffset", 9999}, {"custom", 1}}}},
        Json{{"id", "b"},
             {"kind", "boolean"},
             {"x", 0},
             {"y", 0},
             {"width", 1},
             {"height", 1},
             {"operation", "xor"},
             {"sources", Json::array({{{"type", "rect"}, {"x", 0}, {"y", 0}, {"w", 1}, {"h", 1}},
                                      {{"x", 0}, {"y", 0}, {"w", 1}, {"h", 1}}})}},
        Json{{"id", "v"},
             {"kind", "video"},
             {"x", 0},
             {"y", 0},
             {"width", 1},
             {"height", 1},
             {"media", {{"speed", 100}}}},
        Json{{"id", "m"},
             {"kind", "model3d"},
             {"x", 0},
             {"y", 0},
             {"width", 1},
             {"height", 1},
             {"model",
              {{"scale", 1000},
               {"color", "red"},
               {"faces", {1.4, 2.6, "x"}},
               {"camera", {{"fov", 1}}},
               {"mode", "  orbit "}}}},
        Json{{"id", "r"},
             {"kind", "region"},
             {"x", 0},
             {"y", 0},
             {"width", 20},
             {"height", 20},
             {"rotation", 30},
             {"shear", 10},
             {"intent", "erase"},
             {"hostId", "p"},
             {"points", Json::array({{{"x", 1}, {"y", 2}, {"z", 3}}, {{"x", "a"}, {"y", 1}}})}},
    });
    PageDocument d = read(page(nodes));

    // A crop of zero width removes the crop but keeps the image, and "yes" does not count as true
    // for paint. The second image is the control that shows valid values pass through.
    EXPECT_FALSE(node(d, "img").has("crop"));
    EXPECT_FALSE(node(d, "img").has("paint"));
    EXPECT_EQ(node(d, "img2").json()["crop"]["height"], 4);
    EXPECT_EQ(node(d, "img2").json()["paint"], true);

    // Both NaN and the too large 4 end as hardness 1, by default in one case and by clamping in
    // the other. The path flags need a real true: arrow given as 1 is dropped, and closed given as
    // false is not stored.
    EXPECT_EQ(node(d, "p").json()["hardness"], 1);
    EXPECT_FALSE(node(d, "p").has("arrow"));
    EXPECT_TRUE(node(d, "p").flag("line"));
    EXPECT_FALSE(node(d, "p").has("closed"));
    EXPECT_EQ(node(d, "p2").json()["hardness"], 1);

    const Json& t = node(d, "t").json();
    // The weight is kept as text, so the number 700 is stored as "700" and comparisons elsewhere
    // in this test must use the string form.
    EXPECT_EQ(t["fontWeight"], "700");
    EXPECT_EQ(t["lineHeight"], 3) << "numeric strings are numbers, clamped";
    EXPECT_EQ(t["letterSpacing"], -10);
    EXPECT_EQ(t["align"], "left");
    EXPECT_EQ(t["shadow"]["blur"], 100);
    // The input shadow had just a blur. Its blur is clamped from 500 to 100 and the fields it
    // lacked are filled in, here offsetX with 4.
    EXPECT_EQ(t["shadow"]["offsetX"], 4);
    EXPECT_EQ(t["textPath"]["startOffset"], 2000);
    // Unknown keys inside textPath survive although the known startOffset beside them is clamped
    // from 9999 to 2000.
    EXPECT_EQ(t["textPath"]["custom"], 1);
    // Neither boxWidth nor textCase was in the input; the read supplies both.
    EXPECT_EQ(t["boxWidth"], 0);
    EXPECT_EQ(t["textCase"], "original");

    EXPECT_EQ(node(d, "b").json()["operation"], "union");
    // The second source has no type and is discarded. That leaves one, and the list is then
    // emptied rather than kept with a single shape.
    EXPECT_TRUE(node(d, "b").json()["sources"].empty()) << "one valid source is not enough";

    EXPECT_EQ(node(d, "v").json()["media"]["speed"], 16);

    const Json& m = node(d, "m").json()["model"];
    // Model numbers are clamped, so scale 1000 becomes 100 and fov 1 becomes 10, and "red" falls
    // back to the default colour because it is not accepted as a colour value.
    EXPECT_EQ(m["scale"], 100);
    EXPECT_EQ(m["color"], "#d4d4d8");
    // Face numbers are rounded to whole numbers and non-numbers dropped: 1.4 gives 1, 2.6 gives 3
    // and "x" disappears.
    EXPECT_EQ(m["faces"], Json::array({1, 3}));
    EXPECT_EQ(m["camera"]["fov"], 10);
    // The camera record was present but had no distance, so defaults are filled in per field and
    // not just when the whole record is missing.
    EXPECT_EQ(m["camera"]["distance"], 3.3);
    EXPECT_EQ(m["mode"], "orbit");

    const Node& r = node(d, "r");
    // Regions are kept upright: rotation 30 and shear 10 were valid numbers for a rectangle but
    // are reset to 0 here.
    EXPECT_EQ(r.json()["rotation"], 0);
    EXPECT_EQ(r.json()["shear"], 0);
    EXPECT_EQ(r.json()["intent"], "place");
    EXPECT_FALSE(r.has("hostId")) << "host must be an image";
    // Points are rebuilt from x and y alone, so z is lost, and a point whose x is not a number is
    // left out without affecting its neighbour.
    EXPECT_EQ(r.json()["points"], Json::array({{{"x", 1}, {"y", 2}}}));
}

// Repairs links between nodes. A bad parentId or clipTo is removed from the node while the node
// stays, so every id below can still be looked up.
TEST(Deserialise, HierarchyRepairs) {
    Json nodes = Json::array({
        rect("base"),
        group("g1", {{"parentId", "g2"}}),
        group("g2", {{"parentId", "g1"}}),
        rect("inLoop", {{"parentId", "g1"}}),
        group("ok"),
        rect("child", {{"parentId", "ok"}}),
        rect("rectParent", {{"parentId", "base"}}),
        rect("missingParent", {{"parentId", "nowhere"}}),
        rect("numberParent", {{"parentId", 5}}),
        rect("clipOk", {{"clipTo", "base"}}),
        rect("clipAbove", {{"clipTo", "last"}}),
        rect("clipGroup", {{"clipTo", "ok"}}),
        rect("clipSelf", {{"clipTo", "clipSelf"}}),
        rect("clipMissing", {{"clipTo", "gone"}}),
        Json{{"id", "region"},
             {"kind", "region"},
             {"x", 0},
             {"y", 0},
             {"width", 20},
             {"height", 20}},
        rect("clipRegion", {{"clipTo", "region"}}),
        rect("last"),
    });
    PageDocument d = read(page(nodes));
    // g1 and g2 name each other as parent, so both links go. inLoop is not part of the loop
    // itself, but following its parents from g1 to g2 and back to g1 would never reach the top of
    // the page.
    EXPECT_FALSE(node(d, "g1").parentId());
    EXPECT_FALSE(node(d, "g2").parentId());
    EXPECT_FALSE(node(d, "inLoop").parentId()) << "a chain that runs into a loop is cut";
    ASSERT_TRUE(node(d, "child").parentId());
    EXPECT_EQ(*node(d, "child").parentId(), "ok");
    // The first has a parent that is not a group, the second one that does not exist and the third
    // an id that is not a string.
    for (const char* id : {"rectParent", "missingParent", "numberParent"})
        EXPECT_FALSE(node(d, id).has("parentId")) << id;
    ASSERT_TRUE(node(d, "clipOk").clipTo());
    // A clip target must stand earlier in the list and be a layer of a suitable kind. Here "last"
    // comes later, "ok" is a group, clipSelf names itself, "gone" does not exist and "region" is a
    // region, although the input lists it before clipRegion.
    for (const char* id : {"clipAbove", "clipGroup", "clipSelf", "clipMissing", "clipRegion"})
        EXPECT_FALSE(node(d, id).has("clipTo")) << id;
    EXPECT_EQ(d.nodes.back()->id(), "region") << "regions paint last";
}

// The move must be stable on both sides: r1, a, r2, b becomes a, b, r1, r2, so neither the
// ordinary layers nor the regions change their order among themselves.
TEST(Deserialise, RegionsMoveLastKeepingTheirOrder) {
    auto region = [](const char* id) {
        return Json{{"id", id}, {"kind", "region"}, {"x", 0},
                    {"y", 0},   {"width", 20},      {"height", 20}};
    };
    PageDocument d = read(page(Json::array({region("r1"), rect("a"), region("r2"), rect("b")})));
    std::vector<std::string> ids;
    for (auto& n : d.nodes)
        ids.push_back(n->id());
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "r1", "r2"}));
}

// The first node keeps its id, so links by that id still find a node, and later ones are given new
// ids instead of being dropped. The second and third must also differ from each other.
TEST(Deserialise, DuplicateIdsKeepEveryLayer) {
    PageDocument d = read(page(Json::array({rect("same"), rect("same"), rect("same")})));
    ASSERT_EQ(d.nodes.size(), 3u);
    EXPECT_EQ(d.nodes[0]->id(), "same");
    EXPECT_NE(d.nodes[1]->id(), "same");
    EXPECT_NE(d.nodes[2]->id(), d.nodes[1]->id());
}

TEST(Deserialise, HeaderRules) {
    Json extra = {
        {"version", 1},
        {"canvasId", "  page-x  "},
        {"backgroundColor", 5},
        {"psdDepth", 12},
        {"isCanvasRoot", "true"},
        {"crop", {{"x", 700}, {"y", 0}, {"width", 200}, {"height", 10}}},
        {"guides", Json::array({{{"type", "v"}, {"pos", 10}}, {{"type", "d"}, {"pos", 1}}})},
        {"colorVariables", Json::array({{{"id", "c1"}, {"name", "Brand"}, {"value", "#ff0000"}},
                                        {{"id", "c1"}, {"name", "Dup"}, {"value", "#00ff00"}},
                                        {{"id", "c2"}, {"name", ""}, {"value", "#00ff00"}},
                                        {{"id", "c3"}, {"name", "Bad"}, {"value", "red"}}})},
        {"comments", Json::array()},
        {"futureField", {{"a", 1}}}};
    // "bound" refers to one variable the header defines and one it does not. The "variable:" form
    // of the second node has no entry in the header list either.
    Json nodes = Json::array({rect("bound", {{"fillVariableId", "c1"}, {"strokeVariableId", "c9"}}),
                              rect("v2", {{"fillVariableId", "variable:abc"}})});
    PageDocument d = read(page(nodes, extra));
    const Json& h = d.header;
    // A version 1 page is held as version 2 once read, so later code sees a single format.
    EXPECT_EQ(h["version"], 2);
    EXPECT_EQ(h["canvasId"], "page-x");
    EXPECT_EQ(h["backgroundColor"], "transparent");
    EXPECT_FALSE(h.contains("psdDepth"));
    EXPECT_FALSE(h.contains("isCanvasRoot"));
    // The crop starts at 700 and is 200 wide, so it ends at 900 on a page 800 wide.
    EXPECT_FALSE(h.contains("crop")) << "crop outside the page";
    EXPECT_EQ(h["guides"].size(), 1u);
    // Four variables shrink to one: c1 appears twice and the first wins, c2 has an empty name and
    // "red" is not accepted as a value.
    ASSERT_EQ(h["colorVariables"].size(), 1u);
    EXPECT_FALSE(h.contains("comments"));
    // Unknown header fields are carried through unchanged, whereas the known but empty comments
    // list above is not kept.
    EXPECT_EQ(h["futureField"]["a"], 1);
    // The node had no fill of its own; it takes the value of variable c1. The unresolved stroke
    // link is removed, while a link in the "variable:" form is kept without being resolved.
    EXPECT_EQ(node(d, "bound").json()["fill"], "#ff0000");
    EXPECT_FALSE(node(d, "bound").has("strokeVariableId"));
    EXPECT_EQ(node(d, "v2").json()["fillVariableId"], "variable:abc");
}

// These two faults fail the whole read, unlike the invalid nodes above, which are just dropped.
// The source id has spaces around it and still matches the page's own "page-a", so it must be
// trimmed before the comparison.
TEST(Deserialise, RaisedErrors) {
    Json self = page(Json::array({Json{{"id", "i"},
                                       {"kind", "canvasInstance"},
                                       {"x", 0},
                                       {"y", 0},
                                       {"width", 320},
                                       {"height", 180},
                                       {"sourceCanvasId", " page-a "}}}));
    auto r = deserialiseDocument(self);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "A canvas cannot contain an instance of itself");

    Json noSource = page(Json::array({Json{{"id", "i"},
                                           {"kind", "canvasInstance"},
                                           {"x", 0},
                                           {"y", 0},
                                           {"width", 3},
                                           {"height", 3}}}));
    EXPECT_EQ(deserialiseDocument(noSource).error(), "Source canvas ID must be a non-empty string");
}

TEST(Deserialise, LegacyWarpPointsBecomeFractions) {
    Json img = {{"id", "img"},
                {"kind", "image"},
                {"x", 100},
                {"y", 50},
                {"width", 200},
                {"height", 100},
                {"perspectiveCorners", Json::array({{{"x", 100}, {"y", 50}},
                                                    {{"x", 300}, {"y", 50}},
                                                    {{"x", 300}, {"y", 150}},
                                                    {{"x", 0.5}, {"y", 1}}})}};
    // The same image is read as version 1 and, further down, as version 2, so the version alone
    // decides whether its corners are converted.
    Json legacy = page(Json::array({img}), {{"version", 1}});
    PageDocument d = read(legacy);
    const Json& c = node(d, "img").json()["perspectiveCorners"];
    // Page coordinates become fractions of the node's box. The first corner gives (100 - 100) /
    // 200 = 0 and (50 - 50) / 100 = 0; the third gives (300 - 100) / 200 = 1 and (150 - 50) / 100
    // = 1.
    EXPECT_EQ(c[0], Json({{"x", 0.0}, {"y", 0.0}}));
    EXPECT_EQ(c[2], Json({{"x", 1.0}, {"y", 1.0}}));
    EXPECT_EQ(c[3], Json({{"x", 0.5}, {"y", 1}})) << "already a fraction";

    PageDocument current = read(page(Json::array({img})));
    EXPECT_EQ(node(current, "img").json()["perspectiveCorners"][0]["x"], 100)
        << "version 2 stores fractions as they are";
}

// read passes a const reference, while the temporary Json(data) can be consumed by the callee. The
// fixture mixes a repaired rotation, a parent link and an unknown nested field, so a value lost on
// either route shows up in the serialised comparison.
TEST(Deserialise, MovingReadGivesTheSameResult) {
    Json data = page(Json::array({rect("a", {{"rotation", 400}}), group("g"),
                                  rect("b", {{"parentId", "g"}, {"custom", {1, 2}}})}));
    PageDocument copied = read(data);
    auto moved = deserialiseDocument(Json(data));
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(*serialiseDocument(copied), *serialiseDocument(moved.value()));
}

TEST(Deserialise, EffectsAndAdjustmentsOnEveryNode) {
    Json nodes = Json::array({
        rect("fx", {{"effects", {{"shadow", {{"blur", 500}, {"color", ""}}}, {"bogus", 1}}}}),
        rect("nofx", {{"effects", {{"sparkle", {{"x", 1}}}}}}),
        rect("adjDefault", {{"adjustments", {{"brightness", {{"value", 0}}}}}}),
        rect("adjSet", {{"adjustments", {{"brightness", {{"value", 400}}}}}}),
        Json{{"id", "adjLayer"},
             {"kind", "adjustment"},
             {"x", 0},
             {"y", 0},
             {"width", 1},
             {"height", 1},
             {"adjustments", {{"exposure", {{"value", "1.5"}}}}}},
    });
    PageDocument d = read(page(nodes));
    const Json& shadow = node(d, "fx").json()["effects"]["shadow"];
    EXPECT_EQ(shadow["blur"], 100);
    EXPECT_EQ(shadow["color"], "#000000");
    EXPECT_FALSE(node(d, "fx").json()["effects"].contains("bogus"));
    // When no known effect is left, the field stays present with the value null, unlike
    // adjustments, which are removed altogether.
    EXPECT_TRUE(node(d, "nofx").json()["effects"].is_null());
    EXPECT_FALSE(node(d, "adjDefault").has("adjustments")) << "defaults are not kept";
    EXPECT_EQ(node(d, "adjSet").json()["adjustments"]["brightness"]["value"], 100);
    // A numeric string is accepted for an adjustment value and stored as a number.
    EXPECT_EQ(node(d, "adjLayer").json()["adjustments"]["exposure"]["value"], 1.5);

    // A node built in memory with the full default record stores none.
    PageDocument edited = d;
    // Node::make is handed the full record directly, without a pass through the reader, so the
    // check below shows that serialising also strips default adjustments.
    edited.nodes.push_back(
        Node::make(rect("fresh", {{"adjustments", createDefaultAdjustments()}})));
    Json out = serialiseDocument(edited).value();
    EXPECT_FALSE(out["nodes"].back().contains("adjustments"));
    // Index 3 is adjSet, whose brightness of 100 differs from the default, so its record must
    // still be written.
    EXPECT_TRUE(out["nodes"][3].contains("adjustments"));
}
