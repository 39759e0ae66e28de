/*
 * Checks how canvas instance nodes are validated, filled in with defaults, built, and carried
 * through reading and writing a document. Validation takes raw JSON and returns either a
 * normalised node or a message naming the field at fault. The document reader and writer apply
 * these rules too, and add one that needs the page: an instance may not show the canvas it sits
 * on. Most tests start from one valid record and change a single field, so a failure can be traced
 * to that field.
 */
#include "document/components/errors.h"
#include "document/components/instance.h"
#include "document/serialise.h"

#include "components_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zuv::doc;
using namespace zuv::doc::testing::components;

namespace {

// The source id is padded so that trimming shows in the results, and the settings are left empty
// so that every default has to be filled in.
Json validInstance() {
    return Json::parse(R"({"id": "i", "kind": "canvasInstance", "x": 5, "y": 6,
        "width": 30, "height": 20, "sourceCanvasId": "  comp  ", "instance": {}})");
}

// Takes `base` by value, so the caller's record stays as it was. `path` is a JSON pointer, and
// assigning through it adds a last key that is not there yet, such as "/spatial".
Json withField(Json base, const std::string& path, Json value) {
    base[Json::json_pointer(path)] = std::move(value);
    return base;
}

} // namespace

// The message texts are compared in full, so rewording one in the validator breaks this test.
// Wrong types are refused, not converted: an x of "1" fails although it reads as a number.
TEST(CanvasInstance, ValidationMessages) {
    struct Row {
        const char* path;
        Json value;
        std::string message;
    };
    // The largest finite double, as the messages spell it. The lower limit for width and height,
    // 5e-324, is the smallest positive double, so it amounts to "greater than zero".
    const std::string big = "1.7976931348623157e+308";
    // Parameters and overrides are searched for forbidden keys such as "__proto__", "constructor"
    // and "prototype". For nested parameters the message gives the path to the object that holds
    // the key, as in "parameters.list[1]".
    const std::vector<Row> rows = {
        {"/id", "", "Instance ID must be a non-empty string"},
        {"/id", 7, "Instance ID must be a non-empty string"},
        {"/x", "1",
         "Instance x must be a finite number between -1.7976931348623157e+308 and "
         "1.7976931348623157e+308"},
        {"/height", 0,
         "Instance height must be a finite number between 5e-324 and 1.7976931348623157e+308"},
        {"/width", -4,
         "Instance width must be a finite number between 5e-324 and 1.7976931348623157e+308"},
        {"/sourceCanvasId", "   ", "Source canvas ID must be a non-empty string"},
        {"/sourceCanvasId", 12, "Source canvas ID must be a non-empty string"},
        {"/instance", Json::array(), "Canvas instance settings must be a plain object"},
        {"/instance/layoutMode", "stretch", "Unsupported instance layout mode"},
        {"/instance/playbackMode", 1, "Unsupported instance playback mode"},
        {"/instance/playbackStart", -1,
         "Instance playback start must be a finite number between 0 and 1.7976931348623157e+308"},
        {"/instance/cameraId", "", "Instance camera ID must be a non-empty string"},
        {"/instance/poster", false, "Instance poster must be a non-empty string"},
        {"/instance/videoAssetId", 3, "Instance video asset ID must be a non-empty string"},
        {"/instance/videoSrc", "", "Instance video source must be a non-empty string"},
        {"/instance/parameters", "x", "Instance parameters must be a plain object"},
        {"/instance/parameters", Json::parse(R"({"a": {"__proto__": 1}})"),
         "Instance parameters.a has an invalid key"},
        {"/instance/parameters", Json::parse(R"({"list": [1, {"constructor": 2}]})"),
         "Instance parameters.list[1] has an invalid key"},
        {"/instance/parameters", Json::parse(R"({"": 1})"),
         "Instance parameters has an invalid key"},
        {"/instance/overrides", 5, "Instance overrides must be a plain object"},
        {"/instance/overrides", Json::parse(R"({"prototype": {}})"),
         "Instance overrides has an invalid key"},
        {"/spatial", "up", "Node spatial transform must be a plain object"},
        {"/spatial", Json::parse(R"({"z": "deep"})"),
         "Node z must be a finite number between -" + big + " and " + big},
        {"/spatial", Json::parse(R"({"rotationX": true})"),
         "Node X rotation must be a finite number between -" + big + " and " + big},
        {"/spatial", Json::parse(R"({"rotationY": []})"),
         "Node Y rotation must be a finite number between -" + big + " and " + big},
    };
    for (const Row& r : rows) {
        auto result = validateCanvasInstanceNode(withField(validInstance(), r.path, r.value));
        // Stops here if the record was accepted, because there would be no error to compare on the
        // next line.
        ASSERT_FALSE(result.ok()) << r.path;
        EXPECT_EQ(result.error(), r.message) << r.path;
    }
    EXPECT_EQ(validateCanvasInstanceNode(Json::array()).error(),
              "Canvas instance node must be a plain object");
    // A non-finite number held in memory (JSON text cannot carry one).
    Json nan = validInstance();
    // Free-form parameters have no fixed fields, yet the numbers in them are still checked, and
    // the message names the key, "parameters.v".
    nan["instance"]["parameters"] = {{"v", std::nan("")}};
    EXPECT_EQ(validateCanvasInstanceNode(nan).error(),
              "Instance parameters.v must be a finite number between -" + big + " and " + big);
}

TEST(CanvasInstance, NormalisesSettingsWithDefaults) {
    auto result = validateCanvasInstanceNode(
        withField(validInstance(), "/spatial", Json::parse(R"({"z": 2})")));
    ASSERT_TRUE(result.ok()) << result.error();
    const Json& n = *result;
    // The stored id is the trimmed one, so later comparisons need not deal with spaces.
    EXPECT_EQ(n["sourceCanvasId"], "comp");
    // Optional settings come back as explicit nulls, so code that uses a normalised node can read
    // each key without testing whether it exists.
    EXPECT_EQ(n["instance"], Json::parse(R"({"layoutMode": "fixed", "playbackMode": "live",
        "playbackStart": 0, "cameraId": null, "poster": null, "videoAssetId": null,
        "videoSrc": null, "parameters": {}, "overrides": {}})"));
    // A `spatial` object that is present is completed with zero rotations.
    EXPECT_EQ(n["spatial"], Json::parse(R"({"z": 2, "rotationX": 0, "rotationY": 0})"));

    // Absent settings are the defaults as well; unknown settings keys are not kept.
    Json bare = validInstance();
    bare.erase("instance");
    EXPECT_EQ(validateCanvasInstanceNode(bare)->at("instance"), n["instance"]);
    // An unknown setting is not an error; it is left out of the result.
    Json extra = withField(validInstance(), "/instance/shiny", true);
    EXPECT_FALSE(validateCanvasInstanceNode(extra)->at("instance").contains("shiny"));
}

// Stored overrides are treated more gently than the other settings: a bad entry is dropped and the
// node still loads. Opacity 4 and "bogus" go, and "b" disappears because its one field was bad.
// The unusable rotationZ turns into 0, the camera goes with its bad fov, and `viewLocked` false is
// not kept. The unknown key "note" is kept. An `overrides` value that is no object, or that holds
// a forbidden key, still fails, as the table above shows.
TEST(CanvasInstance, StoredOverridesDropInvalidEntriesOnRead) {
    Json in = withField(validInstance(), "/instance/overrides", Json::parse(R"({
        "nodes": {"a": {"fill": "#abc", "opacity": 4, "bogus": 1},
                  "b": {"visible": "yes"}},
        "view": {"rotationX": 10, "rotationZ": "x"},
        "camera": {"fov": 500},
        "viewLocked": false,
        "note": [1, 2]})"));
    auto result = validateCanvasInstanceNode(in);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->at("instance").at("overrides"), Json::parse(R"({
        "nodes": {"a": {"fill": "#abc"}},
        "view": {"rotationX": 10, "rotationY": 0, "rotationZ": 0},
        "note": [1, 2]})"));
}

// Just the source id is required. The builder supplies the position, a 320 x 180 size and an id,
// and trims the name.
TEST(CanvasInstance, BuilderDefaultsAndErrors) {
    auto made = createCanvasInstanceNode({{"sourceCanvasId", "page-a"}, {"name", "  Card "}});
    ASSERT_TRUE(made.ok()) << made.error();
    // The first star opens the result, the second the node pointer inside it.
    const Node& n = **made;
    EXPECT_EQ(n.kind(), NodeKind::CanvasInstance);
    EXPECT_EQ(n.box(), (Rect{0, 0, 320, 180}));
    EXPECT_EQ(n.id().size(), 36u);
    EXPECT_EQ(n.string("name"), "Card");
    EXPECT_EQ(n.json()["instance"]["layoutMode"], "fixed");
    // Ids must differ between calls, or two instances built without an id would clash on one page.
    EXPECT_NE(createCanvasInstanceNode({{"sourceCanvasId", "a"}}).value()->id(), n.id());

    auto placed = createCanvasInstanceNode(
        {{"id", "x1"}, {"x", 4}, {"y", 5}, {"width", 10}, {"height", 20}, {"sourceCanvasId", "a"}});
    EXPECT_EQ((*placed)->box(), (Rect{4, 5, 10, 20}));
    EXPECT_EQ((*placed)->id(), "x1");

    EXPECT_EQ(createCanvasInstanceNode(Json::object()).error(),
              "Source canvas ID must be a non-empty string");
    // A default fills in a missing width, but does not replace a bad one: 0 is still refused.
    EXPECT_EQ(createCanvasInstanceNode({{"sourceCanvasId", "a"}, {"width", 0}}).error(),
              "Instance width must be a finite number between 5e-324 and 1.7976931348623157e+308");
}

// This text ends up in the range messages, so the extremes must come out exactly as those spell
// them, including the plus sign in "e+308".
TEST(CanvasInstance, NumberText) {
    EXPECT_EQ(numberText(0), "0");
    EXPECT_EQ(numberText(-12), "-12");
    EXPECT_EQ(numberText(0.5), "0.5");
    EXPECT_EQ(numberText(5e-324), "5e-324");
    EXPECT_EQ(numberText(1.7976931348623157e308), "1.7976931348623157e+308");
}

// One bad instance makes the whole document unreadable; it is not skipped. The "self" row pads the
// id, so " home " must be trimmed before it is compared with the page's own "home".
TEST(CanvasInstanceRead, DocumentReadFailsOnInvalidOrSelfInstance) {
    struct Row {
        const char* what;
        Json node;
        const char* error; // empty: the read succeeds
    };
    const std::vector<Row> rows = {
        {"valid", validInstance(), ""},
        {"self", withField(validInstance(), "/sourceCanvasId", " home "), errors::kSelfInstance},
        {"no source", withField(validInstance(), "/sourceCanvasId", nullptr),
         "Source canvas ID must be a non-empty string"},
        {"bad layout", withField(validInstance(), "/instance/layoutMode", "tile"),
         "Unsupported instance layout mode"},
        {"empty id", withField(validInstance(), "/id", ""),
         "Instance ID must be a non-empty string"},
    };
    for (const Row& r : rows) {
        Json doc = {{"version", 2},
                    {"canvasId", "home"},
                    {"width", 100},
                    {"height", 100},
                    {"nodes", Json::array({r.node})}};
        auto read = deserialiseDocument(doc);
        if (*r.error == 0) {
            ASSERT_TRUE(read.ok()) << r.what << ": " << read.error();
            EXPECT_EQ(read->nodes.at(0)->string("sourceCanvasId"), "comp");
        } else {
            EXPECT_EQ(read.error(), r.error) << r.what;
        }
        // The moving reader answers the same.
        auto moved = deserialiseDocument(Json(doc));
        // Compares success alone; the error text of the moving reader is not checked.
        EXPECT_EQ(moved.ok(), read.ok()) << r.what;
    }
}

// A blob URL works just in the browser session that created it, so the saved poster must become
// null, while an ordinary https video source is kept.
TEST(CanvasInstanceRead, RoundTripKeepsSettingsAndDropsBlobUrls) {
    Json node = withField(validInstance(), "/instance/poster", "blob:abc");
    node["instance"]["videoSrc"] = "https://v.example/x.mp4";
    node["instance"]["overrides"] = {{"nodes", {{"t", {{"text", "Hi"}}}}}};
    Json doc = {{"version", 2},
                {"canvasId", "home"},
                {"width", 100},
                {"height", 100},
                {"nodes", Json::array({node})}};
    auto read = deserialiseDocument(doc);
    ASSERT_TRUE(read.ok()) << read.error();
    auto written = serialiseDocument(*read);
    ASSERT_TRUE(written.ok());
    const Json& settings = (*written)["nodes"][0]["instance"];
    EXPECT_TRUE(settings["poster"].is_null());
    EXPECT_EQ(settings["videoSrc"], "https://v.example/x.mp4");
    EXPECT_EQ(settings["overrides"]["nodes"]["t"]["text"], "Hi");
    auto again = deserialiseDocument(*written);
    ASSERT_TRUE(again.ok());
    // Reading the written form gives the same settings again, so repeated saves do not drift.
    EXPECT_EQ(again->nodes[0]->json()["instance"], settings);
}

TEST(CanvasInstanceWrite, SelfInstanceIsNotWritten) {
    // Such a page would be refused when read back, so it is refused when written.
    PageDocument self = canvas("home", {instanceOf("i", " home ")});
    EXPECT_EQ(serialiseDocument(self).error(), errors::kSelfInstance);
    PageDocument other = canvas("home", {instanceOf("i", "elsewhere")});
    EXPECT_TRUE(serialiseDocument(other).ok());
}
