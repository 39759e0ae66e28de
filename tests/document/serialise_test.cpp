/*
 * Covers the path from stored JSON to a document and back, the promotion of a fixed page to a
 * canvas root, and the creation of new documents. Most cases start from one sample that mixes an
 * old version, an unknown plugin key, blob URLs and keys that must not be written. Writing
 * normalises the data, so the rule being kept is that a second read and write changes nothing, not
 * that the first output equals its input. Fallible calls return a result whose ok() is checked
 * before its value matters, or whose error text is compared.
 */
#include "document/serialise.h"

#include <gtest/gtest.h>

using namespace zuv::doc;

namespace {

// The guides stand before psdDepth and the four corner radii are equal on purpose: later checks
// rely on the writer reordering the former and collapsing the latter.
Json sample() {
    return Json::parse(R"({
      "version": 1, "canvasId": "c1", "width": 640, "height": 480, "backgroundColor": "#ffffff",
      "stroke": "#000000", "strokeWidth": 2, "fills": [{"fill": "#ff0000"}], "fillOpacity": 0.5,
      "components": {"x": {}}, "guides": [{"type": "h", "pos": 3}], "psdDepth": 16,
      "nodes": [
        {"id": "r", "kind": "rect", "x": 1, "y": 2, "width": 3, "height": 4, "myPlugin": {"k": [1, 2]},
         "cornerRadius": {"tl": 2, "tr": 2, "br": 2, "bl": 2}},
        {"id": "i", "kind": "image", "x": 0, "y": 0, "width": 5, "height": 5, "src": "blob:http://x/1",
         "imageId": "img-1"},
        {"id": "ci", "kind": "canvasInstance", "x": 0, "y": 0, "width": 320, "height": 180,
         "sourceCanvasId": "other", "instance": {"poster": "blob:p", "videoSrc": "https://v"}}
      ]})");
}

} // namespace

TEST(Serialise, RoundTripIsStableAndKeepsUnknownKeys) {
    auto first = deserialiseDocument(sample());
    ASSERT_TRUE(first.ok()) << first.error();
    auto written = serialiseDocument(first.value());
    ASSERT_TRUE(written.ok());
    const Json& out = written.value();
    EXPECT_EQ(out["version"], 2) << "a version-1 document is written as version 2";
    // Keys the program does not know belong to others and must survive with their nested content.
    EXPECT_EQ(out["nodes"][0]["myPlugin"]["k"][1], 2);
    // Four equal radii are written as the single number 2.
    EXPECT_EQ(out["nodes"][0]["cornerRadius"], 2);
    EXPECT_FALSE(out["nodes"][1].contains("src")) << "blob URLs are never stored";
    EXPECT_EQ(out["nodes"][1]["imageId"], "img-1");
    // A blob URL in the poster becomes null with its key kept, whereas the image's src key is
    // removed altogether. An https URL is left alone.
    EXPECT_TRUE(out["nodes"][2]["instance"]["poster"].is_null());
    EXPECT_EQ(out["nodes"][2]["instance"]["videoSrc"], "https://v");
    for (const char* key : {"fills", "fillOpacity", "components"})
        EXPECT_FALSE(out.contains(key)) << key << " is held in memory only";
    EXPECT_EQ(out["psdDepth"], 16);

    // Reading what we wrote and writing it again changes nothing.
    auto second = deserialiseDocument(out);
    ASSERT_TRUE(second.ok());
    // Comparing the dumped text makes key order count as well as the values.
    EXPECT_EQ(serialiseDocument(second.value()).value().dump(), out.dump());
}

TEST(Serialise, HeaderKeysInStoredOrderNodesLast) {
    auto doc = deserialiseDocument(sample());
    Json out = serialiseDocument(doc.value()).value();
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it)
        keys.push_back(it.key());
    auto pos = [&](const std::string& k) {
        // The result is an index into the written order; a key that is absent gives keys.size().
        return std::find(keys.begin(), keys.end(), k) - keys.begin();
    };
    EXPECT_EQ(keys.front(), "version");
    EXPECT_EQ(keys.back(), "nodes");
    EXPECT_LT(pos("canvasId"), pos("width"));
    EXPECT_LT(pos("width"), pos("backgroundColor"));
    EXPECT_LT(pos("backgroundColor"), pos("stroke"));
    // The sample has these two the other way round, so the order comes from the writer and not
    // from the input.
    EXPECT_LT(pos("psdDepth"), pos("guides"));
}

TEST(Serialise, RefusesEvaluatedFrames) {
    auto doc = deserialiseDocument(sample()).value();
    PageDocument evaluated = doc;
    // Either sign is enough for a refusal. This document has only the header flag, and the next
    // one has only a node marked with arrayInstance.
    evaluated.header["isEvaluatedFrame"] = true;
    EXPECT_EQ(serialiseDocument(evaluated).error(), kEvaluatedFrameError);

    PageDocument withCopy = doc;
    withCopy.nodes.push_back(
        doc.nodes[0]->with({{"id", "copy"}, {"arrayInstance", {{"index", 1}}}}));
    EXPECT_EQ(serialiseDocument(withCopy).error(), kEvaluatedFrameError);
}

TEST(Serialise, UnchangedNodesAreShared) {
    auto doc = deserialiseDocument(sample()).value();
    PageDocument edited = doc;
    edited.nodes[0] = doc.nodes[0]->with({{"x", 50}});
    // Copying a document copies its node pointers, and with() returns a new node. Comparing
    // addresses shows that the image node was not duplicated by editing another one.
    EXPECT_EQ(edited.nodes[1].get(), doc.nodes[1].get());
    EXPECT_EQ(doc.nodes[0]->x(), 1) << "the old version is untouched";
    EXPECT_EQ(edited.nodes[0]->x(), 50);
}

TEST(Promote, FixedPageBecomesCanvasRootWithFrame) {
    auto doc = deserialiseDocument(sample()).value();
    PageDocument root = promoteFixedPageToFrame(doc, "Artboard");
    EXPECT_TRUE(root.isCanvasRoot());
    // The page's paint moves to the frame, so the root is left transparent with no stroke; keeping
    // it in both places would paint it twice.
    EXPECT_EQ(root.header["backgroundColor"], "transparent");
    EXPECT_TRUE(root.header["stroke"].is_null());
    EXPECT_EQ(root.header["strokeHidden"], true);
    // The frame is inserted ahead of the original nodes, which is why the loop below starts at 1.
    ASSERT_EQ(root.nodes.size(), doc.nodes.size() + 1);
    const Node& frame = *root.nodes[0];
    EXPECT_TRUE(frame.isFrame());
    EXPECT_EQ(frame.json()["name"], "Artboard");
    EXPECT_EQ(frame.box(), (Rect{0, 0, 640, 480}));
    EXPECT_EQ(frame.json()["fill"], "#ffffff");
    EXPECT_EQ(frame.json()["fills"], Json::parse(R"([{"fill": "#ff0000"}])"));
    EXPECT_EQ(frame.json()["fillOpacity"], 0.5);
    EXPECT_EQ(frame.json()["stroke"], "#000000");
    EXPECT_EQ(frame.json()["strokeWidth"], 2);
    EXPECT_EQ(frame.json()["strokeAlign"], "inside");
    EXPECT_EQ(frame.json()["clipContent"], true);
    // The frame refers to itself here, so the key must hold the id it was finally given.
    EXPECT_EQ(frame.json()["psdPageFrameId"], frame.id());
    for (size_t i = 1; i < root.nodes.size(); ++i)
        EXPECT_EQ(*root.nodes[i]->parentId(), frame.id());

    // Promoting twice must not wrap the page in a second frame.
    EXPECT_EQ(promoteFixedPageToFrame(root).nodes.size(), root.nodes.size())
        << "a canvas root is returned as it is";
}

TEST(Promote, DefaultFillLayerAndEmptyPage) {
    Json fixed = {
        {"version", 2},
        {"width", 100},
        {"height", 50},
        {"fillOpacity", 0.25},
        {"fillHidden", true},
        {"nodes",
         Json::array(
             {{{"id", "a"}, {"kind", "rect"}, {"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}})}};
    // With no fills list, one layer is built from the single-fill keys: opacity 0.25 is copied,
    // and fillHidden true turns into visible false. The name argument is left out, so the frame
    // gets the default one.
    PageDocument root = promoteFixedPageToFrame(deserialiseDocument(fixed).value());
    const Json& fills = root.nodes[0]->json()["fills"];
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]["fill"], "transparent") << "a stored background colour, even transparent";
    EXPECT_EQ(fills[0]["opacity"], 0.25);
    EXPECT_EQ(fills[0]["visible"], false);
    EXPECT_EQ(root.nodes[0]->json()["name"], "Frame");

    fixed["nodes"] = Json::array();
    PageDocument empty = promoteFixedPageToFrame(deserialiseDocument(fixed).value());
    // An empty page still becomes a canvas root, but no frame is added.
    EXPECT_TRUE(empty.isCanvasRoot());
    EXPECT_TRUE(empty.nodes.empty());
}

TEST(CreateDocument, OptionsAndErrors) {
    auto d = createDocument(1200, 800);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d->header["version"], 2);
    EXPECT_EQ(d->header["canvasType"], "design");
    EXPECT_EQ(d->header["backgroundColor"], "transparent");
    // Without a canvasId option an id of 36 characters is generated.
    EXPECT_EQ(d->header["canvasId"].get<std::string>().size(), 36u);

    EXPECT_EQ(createDocument(1, 1, "#fff", Json::array()).error(),
              "Canvas options must be an object");
    EXPECT_EQ(createDocument(1, 1, "#fff", {{"canvasType", "slides"}}).error(),
              "Unsupported canvas type");
    // The id is trimmed before the check for emptiness, so two spaces are refused while " a "
    // below is accepted as "a".
    EXPECT_EQ(createDocument(1, 1, "#fff", {{"canvasId", "  "}}).error(),
              "Canvas ID must be a non-empty string");
    EXPECT_EQ(createDocument(1, 1, "#fff", {{"canvasId", " a "}})->canvasId(), "a");
}
