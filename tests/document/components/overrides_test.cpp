/*
 * Checks the edits that change what one instance shows without touching its source: layer
 * overrides, view rotation, camera, view lock and video. Each setter takes a settings object and
 * returns a changed one or an error, so edits are chained by feeding one result into the next.
 * Setters are strict and name the bad field. Applying the overrides gives a new document that
 * shares the unchanged nodes with the source. The last test makes such changes on a whole host
 * page, through the instance's id.
 */
#include "document/components/errors.h"
#include "document/components/overrides.h"

#include "components_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace zuv::doc;
using namespace zuv::doc::testing::components;

namespace {

// Shared starting point for the tests; it is const, and the edits return new objects, so no test
// can affect another.
const Json kSettings = Json::parse(R"({"layoutMode": "fixed", "overrides": {}})");

// One layer each of four kinds, because the kind decides which fields are offered for overriding.
PageDocument source() {
    return canvas("comp",
                  {layer("g", "group"), layer("t", "text", {{"text", "Hello"}, {"parentId", "g"}}),
                   layer("r", "rect", {{"fill", "#111111"}}), layer("img", "image")});
}

} // namespace

// Colours are stricter than in CSS: "#abcd", "red" and "none" are refused, while the tests below
// accept 3 and 8 hex digits and "transparent". An unknown field fails even when its value is null,
// so asking to remove it is an error as well.
TEST(Overrides, SetRejectsBadValues) {
    struct Row {
        Json patch;
        const char* error;
    };
    const std::vector<Row> rows = {
        {{{"text", 5}}, errors::kTextOverride},
        {{{"fill", "red"}}, errors::kFillOverride},
        {{{"fill", "#abcd"}}, errors::kFillOverride},
        {{{"stroke", "none"}}, errors::kStrokeOverride},
        {{{"visible", 1}}, errors::kVisibleOverride},
        {{{"effects", Json::object()}}, errors::kEffectsOverride},
        {{{"strokeWidth", 1001}}, "A strokeWidth override is out of range"},
        {{{"fillOpacity", -0.1}}, "A fillOpacity override is out of range"},
        {{{"strokeOpacity", "0.5"}}, "A strokeOpacity override is out of range"},
        {{{"opacity", 2}}, "A opacity override is out of range"},
        {{{"cornerRadius", 10001}}, "A cornerRadius override is out of range"},
        {{{"fontSize", 0.5}}, "A fontSize override is out of range"},
        {{{"fontWeight", 950}}, "A fontWeight override is out of range"},
        {{{"width", 3}}, "Unknown override field: width"},
        {{{"width", nullptr}}, "Unknown override field: width"},
    };
    for (const Row& r : rows) {
        // Text and font fields are tried on the rect too. The setter receives settings and an id,
        // not the layer, so it cannot judge by kind.
        auto result = setInstanceOverrides(kSettings, "r", r.patch);
        ASSERT_FALSE(result.ok()) << r.patch.dump();
        EXPECT_EQ(result.error(), r.error) << r.patch.dump();
    }
    EXPECT_EQ(setInstanceOverrides(kSettings, "  ", {{"fill", "#fff"}}).error(),
              errors::kLayerIdRequired);
}

// The values sit on the edge of what is allowed, such as strokeWidth 1000, where the test above
// refuses 1001. The text layer's twelve fields are all set at once.
TEST(Overrides, SetAcceptsEveryFieldAtItsBounds) {
    const Json patch = Json::parse(R"({"text": "", "fill": "#aabbccdd", "stroke": "transparent",
        "visible": false, "effects": [], "strokeWidth": 1000, "fillOpacity": 0, "strokeOpacity": 1,
        "opacity": 1, "cornerRadius": 10000, "fontSize": 512, "fontWeight": 100})");
    auto result = setInstanceOverrides(kSettings, "t", patch);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ((*result)["overrides"]["nodes"]["t"], patch);
    EXPECT_EQ(overriddenFields(*result, "t").size(), 12u);
    // Overrides are kept per layer id, so setting "t" leaves "r" without any.
    EXPECT_TRUE(overriddenFields(*result, "r").empty());
}

// A null removes a field, and containers left empty are removed with it. After "fill" goes, "r"
// still holds opacity; after opacity goes too, both "r" and "nodes" vanish, so "overrides" is
// empty again and not a shell of empty objects.
TEST(Overrides, NullRemovesFieldThenLayerThenNodes) {
    auto one = setInstanceOverrides(kSettings, "r", {{"fill", "#123"}, {"opacity", 0.5}});
    auto two = setInstanceOverrides(*one, "r", {{"fill", nullptr}});
    EXPECT_EQ((*two)["overrides"]["nodes"]["r"], Json({{"opacity", 0.5}}));
    auto three = setInstanceOverrides(*two, "r", {{"opacity", nullptr}});
    EXPECT_EQ((*three)["overrides"], Json::object());
    EXPECT_FALSE(hasNodeOverrides(*three));

    // Starts from `one`, which still has both fields of "r", because the later edits returned new
    // objects.
    auto both = setInstanceOverrides(*one, "t", {{"text", "Bye"}});
    Json cleared = clearLayerOverrides(*both, "r");
    EXPECT_EQ(cleared["overrides"]["nodes"], Json({{"t", {{"text", "Bye"}}}}));
    EXPECT_FALSE(clearLayerOverrides(cleared, "t")["overrides"].contains("nodes"));
    auto viewed = setViewOverride(*both, {{"rotationX", 5}});
    // A reset also removes the view override, but keeps settings outside "overrides", such as the
    // layout mode.
    EXPECT_EQ(resetOverrides(*viewed)["overrides"], Json::object());
    EXPECT_EQ(resetOverrides(*viewed)["layoutMode"], "fixed");
}

// Nodes are compared by pointer: a layer without overrides must be the same object as in the
// source, not an equal copy.
TEST(Overrides, ApplySharesUnchangedNodes) {
    const PageDocument src = source();
    const PageDocument same = applyOverrides(src, kSettings);
    for (size_t i = 0; i < src.nodes.size(); ++i)
        EXPECT_EQ(same.nodes[i], src.nodes[i]);

    auto settings = setInstanceOverrides(kSettings, "t", {{"text", "Bye"}, {"fontWeight", 700}});
    // Overrides may name a layer the source does not have, for example after it was deleted there.
    // Applying skips them, and no node is added.
    settings = setInstanceOverrides(*settings, "missing", {{"visible", false}});
    const PageDocument out = applyOverrides(src, *settings);
    ASSERT_EQ(out.nodes.size(), src.nodes.size());
    EXPECT_EQ(out.nodes[0], src.nodes[0]);
    EXPECT_NE(out.nodes[1], src.nodes[1]);
    EXPECT_EQ(out.nodes[2], src.nodes[2]);
    EXPECT_EQ(out.nodes[1]->string("text"), "Bye");
    // The override is the number 700, but the node stores it as the text "700".
    EXPECT_EQ(out.nodes[1]->json()["fontWeight"], "700");
    EXPECT_EQ(out.nodes[1]->string("parentId"), "g");
    EXPECT_EQ(src.nodes[1]->string("text"), "Hello");
}

// Layers come in page order without the group. The text offers all twelve fields, the rect nine,
// and the image just `visible`.
TEST(Overrides, OverridableLayersSkipGroups) {
    auto layers = overridableLayers(source());
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].id, "t");
    EXPECT_EQ(layers[0].fields.size(), 12u);
    EXPECT_EQ(layers[1].fields.size(), 9u);
    EXPECT_EQ(layers[2].fields, std::vector<std::string_view>{"visible"});
    EXPECT_TRUE(overrideFieldsOffered(NodeKind::Group).empty());
}

TEST(Overrides, ViewCameraLockAndVideoErrors) {
    using Edit = std::function<zuv::Result<Json>()>;
    // Each row holds a function and not a finished result, since the setters take different
    // arguments.
    struct Row {
        Edit edit;
        const char* error;
    };
    const std::vector<Row> rows = {
        {[] {
             return setViewOverride(kSettings, {{"rotationW", 1}});
         },
         "Unknown view field: rotationW"},
        {[] {
             return setViewOverride(kSettings, {{"rotationY", "9"}});
         },
         "View rotationY must be a finite number"},
        {[] { return setCameraOverride(kSettings, 4); }, errors::kCameraNotObject},
        {[] {
             return setCameraOverride(kSettings, {{"roll", 1}});
         },
         "Unknown camera field: roll"},
        {[] {
             return setCameraOverride(kSettings, {{"projection", "fisheye"}});
         },
         errors::kCameraProjection},
        {[] {
             return setCameraOverride(kSettings, {{"fov", 180}});
         },
         errors::kCameraFov},
        {[] {
             return setCameraOverride(kSettings, {{"fov", 0}});
         },
         errors::kCameraFov},
        {[] {
             return setCameraOverride(kSettings, {{"zoom", 0}});
         },
         errors::kCameraZoom},
        {[] {
             return setCameraOverride(kSettings, {{"position", 3}});
         },
         "position must be a coordinate object"},
        {[] {
             return setCameraOverride(kSettings, {{"target", {{"w", 1}}}});
         },
         "Unknown target field: w"},
        {[] {
             return setCameraOverride(kSettings, {{"target", {{"x", 1}, {"y", 2}}}});
         },
         "target.z must be a finite number"},
        {[] { return setViewLock(kSettings, "yes"); }, errors::kViewLock},
        {[] { return setVideoSource(kSettings, "ftp://host/v.mp4"); }, errors::kVideoUrl},
        {[] { return setVideoSource(kSettings, "https://"); }, errors::kVideoUrl},
    };
    // The functions cannot be printed, so the row index identifies a failure.
    for (size_t i = 0; i < rows.size(); ++i) {
        auto result = rows[i].edit();
        ASSERT_FALSE(result.ok()) << i;
        EXPECT_EQ(result.error(), rows[i].error) << i;
    }
}

TEST(Overrides, ViewCameraLockAndVideoValues) {
    auto view = setViewOverride(kSettings, {{"rotationX", 10}});
    // Axes that were not given are stored as 0, so a view override is complete whenever it exists.
    EXPECT_EQ((*view)["overrides"]["view"],
              Json::parse(R"({"rotationX": 10, "rotationY": 0, "rotationZ": 0})"));
    // Turning the last non-zero axis back to 0 removes the override, since such a view is the same
    // as none.
    auto zero = setViewOverride(*view, {{"rotationX", 0}});
    EXPECT_FALSE((*zero)["overrides"].contains("view"));
    EXPECT_FALSE(clearViewOverride(*view)["overrides"].contains("view"));

    const Json cam =
        Json::parse(R"({"projection": "perspective", "position": {"x": 1, "y": 2, "z": 3},
        "target": {"x": 0, "y": 0, "z": 0}, "fov": 45, "zoom": 2})");
    auto camera = setCameraOverride(kSettings, cam);
    EXPECT_EQ((*camera)["overrides"]["camera"], cam);
    EXPECT_FALSE(clearCameraOverride(*camera)["overrides"].contains("camera"));

    auto locked = setViewLock(kSettings, true);
    EXPECT_EQ((*locked)["overrides"]["viewLocked"], true);
    // Unlocking deletes the key; false is not stored.
    EXPECT_FALSE((*setViewLock(*locked, false))["overrides"].contains("viewLocked"));

    auto video = setVideoSource(kSettings, " HTTPS://cdn.example/a.mp4 ");
    // Surrounding spaces are cut and the scheme is matched without regard to case, but the URL
    // keeps its spelling.
    EXPECT_EQ((*video)["videoSrc"], "HTTPS://cdn.example/a.mp4");
    // Setting a source also switches playback to video, and clearing it below returns to "live"
    // and nulls the asset id too.
    EXPECT_EQ((*video)["playbackMode"], "video");
    auto cleared = setVideoSource(*video, "");
    EXPECT_TRUE((*cleared)["videoSrc"].is_null());
    EXPECT_TRUE((*cleared)["videoAssetId"].is_null());
    EXPECT_EQ((*cleared)["playbackMode"], "live");
}

TEST(Overrides, RetargetResetsOverridesAndChecksTheNode) {
    auto settings = setInstanceOverrides(kSettings, "r", {{"fill", "#fff"}});
    PageDocument host =
        canvas("host", {layer("r", "rect"), instanceOf("i", "comp", {{"instance", *settings}})});
    // After trimming this is the source already in use, so the node stays the same object and its
    // overrides survive.
    auto same = retargetInstance(host, "i", " comp ");
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same->nodes[1], host.nodes[1]);
    auto moved = retargetInstance(host, "i", "other");
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved->nodes[1]->string("sourceCanvasId"), "other");
    // Overrides are keyed by layer ids of the old source, so they are dropped when the instance
    // points to another canvas.
    EXPECT_EQ(moved->nodes[1]->json()["instance"]["overrides"], Json::object());
    EXPECT_EQ(moved->nodes[0], host.nodes[0]);
    // "r" exists on the page but is a rect, and that counts as a missing instance.
    EXPECT_EQ(retargetInstance(host, "r", "other").error(), errors::kMissingInstance);
    EXPECT_EQ(retargetInstance(host, "i", "host").error(), errors::kSelfInstance);
    EXPECT_EQ(retargetInstance(host, "i", "").error(),
              "Source canvas ID must be a non-empty string");

    auto set = setInstanceSettings(host, "i", {{"layoutMode", "fill"}});
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(set->nodes[1]->json()["instance"]["layoutMode"], "fill");
    // The changed node goes through the instance rules again, so a bad layout mode gives the
    // validator's own message.
    EXPECT_EQ(setInstanceSettings(host, "i", {{"layoutMode", "x"}}).error(),
              "Unsupported instance layout mode");
    EXPECT_EQ(setInstanceSettings(host, "nope", kSettings).error(), errors::kMissingInstance);
}
