/*
 * Checks that replacing an instance with copies of its source's layers leaves the page looking as
 * it did. Overrides are applied first, then the layers are scaled and moved to where the instance
 * showed them, given new ids, and put at the instance's place in the node order. The tests work
 * with source coordinates small enough to follow by hand. They also cover how the instance's own
 * opacity, visibility and view rotations pass to the copies.
 */
#include "document/components/detach.h"
#include "document/components/errors.h"
#include "document/components/overrides.h"

#include "components_fixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace zuv::doc;
using namespace zuv::doc::testing::components;

namespace {

// A 100 x 50 source: a frame holding a rect and a text, a pen path, a rect clipped to the
// first rect.
PageDocument source() {
    return canvas(
        "comp",
        {layer("frame", "group", {{"width", 100}, {"height", 50}, {"opacity", 0.8}}),
         layer("r", "rect",
               {{"parentId", "frame"},
                {"x", 10},
                {"y", 5},
                {"width", 20},
                {"height", 10},
                {"cornerRadius", {{"tl", 1}, {"tr", 2}, {"br", 3}, {"bl", 4}}},
                {"strokeWidth", 2}}),
         layer("t", "text", {{"parentId", "frame"}, {"text", "Hi"}, {"fontSize", 12}}),
         layer("p", "path",
               {{"x", 0},
                {"y", 0},
                {"width", 10},
                {"height", 10},
                {"baseWidth", 5},
                {"baseHeight", 5},
                {"points",
                 Json::parse(R"([{"x": 1, "y": 2, "in": [1, 1], "out": null}, [3, 4, 0.5]])")},
                {"animations",
                 Json::parse(R"([{"property": "x", "keyframes": [{"time": 0, "value": 10}]},
                                                                       {"property": "width", "keyframes": [{"time": 0, "value": 4}]}])")}}),
         layer("clipped", "rect", {{"clipTo", "r"}, {"spatial", {{"z", 4}}}})},
        100, 50);
}

// The 300 x 300 instance has another shape than the 100 x 50 source, so fitting has to leave a
// margin. Fields in `instanceExtra` win over the ones set here.
PageDocument host(Json instanceExtra) {
    Json extra = {{"x", 1000},     {"y", 2000},      {"width", 300},
                  {"height", 300}, {"opacity", 0.5}, {"parentId", "holder"}};
    for (auto it = instanceExtra.begin(); it != instanceExtra.end(); ++it)
        extra[it.key()] = it.value();
    return canvas("host",
                  {layer("below", "rect"), layer("holder", "group"),
                   instanceOf("inst", "comp", extra), layer("above", "rect")},
                  800, 600);
}

} // namespace

// A layer of another kind and an id that is not on the page give the same error. A null source is
// an accepted argument and is reported as a missing main component.
TEST(Detach, Errors) {
    const PageDocument src = source();
    const PageDocument h = host(Json::object());
    EXPECT_EQ(detachInstance(h, "below", &src).error(), errors::kDetachNotInstance);
    EXPECT_EQ(detachInstance(h, "nothing", &src).error(), errors::kDetachNotInstance);
    EXPECT_EQ(detachInstance(h, "inst", nullptr).error(), errors::kMainComponentMissing);
}

TEST(Detach, FitsLayersWhereTheInstanceShowedThem) {
    const PageDocument src = source();
    auto result = detachInstance(host(Json::object()), "inst", &src);
    ASSERT_TRUE(result.ok()) << result.error();
    const PageDocument& doc = result->doc;
    // below, holder, the five copies, above: the copies stand where the instance stood.
    ASSERT_EQ(doc.nodes.size(), 8u);
    EXPECT_EQ(doc.nodes[1]->id(), "holder");
    EXPECT_EQ(doc.nodes[7]->id(), "above");

    // The copies need ids of their own: the set proves the five are distinct, and the loop that
    // none is carried over from the source.
    std::set<std::string> ids;
    for (int i = 2; i < 7; ++i)
        ids.insert(doc.nodes[i]->id());
    EXPECT_EQ(ids.size(), 5u);
    for (const char* old : {"frame", "r", "t", "p", "clipped"})
        EXPECT_EQ(ids.count(old), 0u);

    // Scale 3, offset (0, 75): origin (1000, 2075).
    const Node& frame = *doc.nodes[2];
    // The scale is the smaller of 300/100 and 300/50, so 3. The content is then 150 high, and half
    // of the 150 left over gives the 75 offset.
    EXPECT_EQ(frame.box(), (Rect{1000, 2075, 300, 150}));
    EXPECT_EQ(frame.string("parentId"), "holder");
    EXPECT_DOUBLE_EQ(frame.number("opacity", 0), 0.4); // 0.8 x 0.5
    const Node& r = *doc.nodes[3];
    // Source (10, 5) becomes (1000 + 10 x 3, 2075 + 5 x 3), and 20 x 10 becomes 60 x 30.
    EXPECT_EQ(r.box(), (Rect{1030, 2090, 60, 30}));
    // References between layers are rewritten to the new ids, here and in `clipTo` below.
    EXPECT_EQ(r.string("parentId"), frame.id());
    EXPECT_EQ(r.json()["cornerRadius"],
              Json::parse(R"({"tl": 3.0, "tr": 6.0, "br": 9.0, "bl": 12.0})"));
    EXPECT_DOUBLE_EQ(r.number("strokeWidth", 0), 6);
    EXPECT_DOUBLE_EQ(r.number("opacity", 1), 1); // not top level: its own opacity
    EXPECT_DOUBLE_EQ(doc.nodes[4]->number("fontSize", 0), 36);

    const Json& p = doc.nodes[5]->json();
    EXPECT_DOUBLE_EQ(p["width"].get<double>(), 30);
    // The base size is reset to the new drawn size, so the points must absorb the old ratio: 2 x 3
    // = 6. The third number of an array point and a null handle stay as they are.
    EXPECT_DOUBLE_EQ(p["baseWidth"].get<double>(), 30);
    // Drawn scale was 10 / 5 = 2; now 30 / 30 = 1, so points grow by 6.
    EXPECT_EQ(p["points"],
              Json::parse(
                  R"([{"x": 6.0, "y": 12.0, "in": [6.0, 6.0], "out": null}, [18.0, 24.0, 0.5]])"));
    // Animated positions are scaled and moved, 1000 + 10 x 3, while animated sizes are just
    // scaled, 4 x 3.
    EXPECT_DOUBLE_EQ(p["animations"][0]["keyframes"][0]["value"].get<double>(), 1030);
    EXPECT_DOUBLE_EQ(p["animations"][1]["keyframes"][0]["value"].get<double>(), 12);

    const Node& clipped = *doc.nodes[6];
    EXPECT_EQ(clipped.string("clipTo"), r.id());
    // Depth is scaled like a length, 4 x 3, with no offset added.
    EXPECT_DOUBLE_EQ(clipped.json()["spatial"]["z"].get<double>(), 12);

    // Top-level copies share the instance's parent and become the selection.
    EXPECT_EQ(result->ids,
              (std::vector<std::string>{frame.id(), doc.nodes[5]->id(), clipped.id()}));
    // The source is untouched.
    EXPECT_EQ(src.nodes[1]->x(), 10);
}

TEST(Detach, AppliesOverridesHiddenInstanceAndFillLayout) {
    const PageDocument src = source();
    auto settings = setInstanceOverrides(Json::object(), "t", {{"text", "Bye"}, {"fontSize", 20}});
    // Each setter returns a complete new settings object, so the second edit must start from the
    // first one's result or the text override would be lost.
    settings = setViewOverride(*settings, {{"rotationX", 10}, {"rotationZ", 30}});
    Json instance = *settings;
    instance["layoutMode"] = "fill";
    auto result = detachInstance(host({{"visible", false}, {"instance", instance}}), "inst", &src);
    ASSERT_TRUE(result.ok()) << result.error();
    const PageDocument& doc = result->doc;
    // Fill: laid out over the page 800 x 600 -> scale (8, 12), uniform 8.
    EXPECT_EQ(doc.nodes[2]->box(), (Rect{0, 0, 800, 600}));
    // Hiding the instance hides the top-level copies, otherwise detaching would make the content
    // appear.
    EXPECT_FALSE(doc.nodes[2]->flag("visible"));
    EXPECT_EQ(doc.nodes[2]->json()["visible"], false);
    EXPECT_EQ(doc.nodes[4]->string("text"), "Bye");
    // The override is applied before scaling: 20 x 8 = 160, where the source's own 12 would give
    // 96.
    EXPECT_DOUBLE_EQ(doc.nodes[4]->number("fontSize", 0), 160);
    // The layer with `spatial` is 3D: it takes the view rotations.
    const Json& clipped = doc.nodes[6]->json();
    // The X rotation goes into `spatial`, but the Z rotation becomes the layer's plain `rotation`.
    EXPECT_DOUBLE_EQ(clipped["spatial"]["rotationX"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(clipped["rotation"].get<double>(), 30);
    // A flat layer must not gain a `spatial` object, since having one is what makes a layer 3D.
    EXPECT_FALSE(doc.nodes[3]->has("spatial"));
}

TEST(Detach, SourceRegionsGoToTheEnd) {
    PageDocument src = canvas("comp", {layer("a", "rect"), layer("reg", "region")});
    PageDocument h = canvas(
        "host", {instanceOf("inst", "comp"), layer("top", "rect"), layer("hostRegion", "region")});
    auto result = detachInstance(h, "inst", &src);
    ASSERT_TRUE(result.ok());
    // The instance is gone and two copies were added: 3 - 1 + 2. The copied region does not stay
    // beside the copied rect but goes behind "top", so regions remain last. Which of the two
    // regions comes first is not checked.
    ASSERT_EQ(result->doc.nodes.size(), 4u);
    EXPECT_TRUE(result->doc.nodes[2]->isRegion());
    EXPECT_TRUE(result->doc.nodes[3]->isRegion());
    EXPECT_EQ(result->doc.nodes[1]->id(), "top");
}
