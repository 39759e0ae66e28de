/*
 * Checks copying layers, turning them into text and back, and pasting them. A copy takes the
 * selected units with their dependants in document order and records the id of the page they came
 * from. Encoding and decoding carry that across as JSON, where decoding refuses payloads it cannot
 * use and repairs single fields. Pasting makes new nodes, picks a parent from the selection and
 * keeps links to nodes outside the copy only on the page they came from.
 */
#include "document/edit/layer_clipboard.h"

#include "edit_fixture.h"

#include <set>

using namespace zuv;
using namespace zuv::doc;
using namespace zuv::doc::edit;
using namespace zuv::doc::testing;

namespace {

// A frame f with one child, a group g whose member m2 is clipped to its sibling m1, a loose rect
// and a region on top. The frame spans 200 by 100, so its centre is at 100, 50, which the paste
// test depends on.
PageDocument framed() {
    PageDocument doc = page({node("group", "f", {{"isFrame", true}}, 0, 0, 200, 100),
                             rect("inside", {{"parentId", "f"}}, 10, 10),
                             node("group", "g", {}, 300, 300, 20, 20),
                             rect("m1", {{"parentId", "g"}}, 300, 300, 10, 10),
                             rect("m2", {{"parentId", "g"}, {"clipTo", "m1"}}, 310, 310, 10, 10),
                             rect("z"), node("region", "r")});
    // Copying records this id and pasting compares it, to tell whether the target is the source
    // page.
    doc.header["canvasId"] = "page-1";
    return doc;
}

} // namespace

TEST(LayerClipboard, CopyHoldsTheUnitsDependantsInDocumentOrder) {
    PageDocument doc = framed();
    // Only g is selected; m1 and m2 come along as its descendants.
    LayerClipboard clip = copyLayers(doc, {{"g"}, std::string("g")});
    EXPECT_EQ(clip.setIds, (std::vector<std::string>{"g", "m1", "m2"}));
    EXPECT_EQ(clip.sourceCanvasId, "page-1");
    // The copy's index 1 is m1, which the page holds at index 3, after f, inside and g.
    EXPECT_EQ(clip.nodes[1], doc.nodes[3]); // the same immutable node, no copy needed
}

TEST(LayerClipboard, EncodeDecodeRoundTripKeepsNodesAndLinks) {
    PageDocument doc = framed();
    // With m2 alone, both its parent g and its clip base m1 stay outside the payload.
    LayerClipboard clip = copyLayers(doc, sel({"m2"}));
    clip.nodes.push_back(rect("img", {{"imageId", "img-1"}}));
    clip.images = {{"img-1", "data:image/png;base64,AAAA"}, {"unused", "data:image/png;base64,BBBB"}};
    auto back = decodeLayerClipboard(encodeLayerClipboard(clip));
    ASSERT_TRUE(back.ok()) << back.error();
    ASSERT_EQ(back->nodes.size(), 2u);
    EXPECT_EQ(back->nodes[0]->id(), "m2");
    // Links to nodes outside the payload survive for the paste to judge.
    EXPECT_EQ(*back->nodes[0]->parentId(), "g");
    EXPECT_EQ(*back->nodes[0]->clipTo(), "m1");
    EXPECT_EQ(back->sourceCanvasId, "page-1");
    EXPECT_EQ(back->images.size(), 1u); // only images a node names
}

TEST(LayerClipboard, BadPayloadsAreRefusedWithACode) {
    // A payload that decodes, so that cutting it in half is the only thing wrong with the
    // truncated case.
    std::string good = encodeLayerClipboard(copyLayers(framed(), sel({"z"})));
    struct Case {
        const char* name;
        std::string bytes;
        const char* code;
    };
    // The oversized bytes are all blanks and no valid JSON either, so getting the size code shows
    // that the limit is applied ahead of parsing. The deeply nested case must end in an ordinary
    // refusal instead of exhausting the stack. A version given as text does not count as the
    // number 1, and a list in which every node is rejected counts as empty.
    const Case cases[] = {
        {"empty", "", kClipboardMalformed},
        {"truncated", good.substr(0, good.size() / 2), kClipboardMalformed},
        {"not json", "<svg xmlns='http://www.w3.org/2000/svg'/>", kClipboardMalformed},
        {"deep", std::string(100000, '[') + std::string(100000, ']'), kClipboardMalformed},
        {"oversized", std::string(kMaxClipboardBytes + 1, ' '), kClipboardTooLarge},
        {"other format", R"({"format":"other","version":1,"nodes":[]})", kClipboardForeign},
        {"future version", R"({"format":"zuv-layers","version":2,"nodes":[]})", kClipboardForeign},
        {"version as text", R"({"format":"zuv-layers","version":"1","nodes":[]})", kClipboardForeign},
        {"nodes not a list", R"({"format":"zuv-layers","version":1,"nodes":{}})", kClipboardEmpty},
        {"only invalid nodes",
         R"({"format":"zuv-layers","version":1,"nodes":[{"id":1,"kind":"rect"},{"kind":"frame","id":"x","x":0,"y":0,"width":1,"height":1}]})",
         kClipboardEmpty},
        {"top-level array", "[1,2,3]", kClipboardForeign},
    };
    for (const Case& c : cases) {
        auto out = decodeLayerClipboard(c.bytes);
        ASSERT_FALSE(out.ok()) << c.name;
        EXPECT_EQ(out.error(), c.code) << c.name;
    }
}

TEST(LayerClipboard, DecodingRepairsFieldsAndDropsLocalFileReferences) {
    // The raw string needs the J delimiter because the payload itself contains a closing bracket
    // followed by a quote, which would end a plain one.
    const char* bytes = R"J({"format":"zuv-layers","version":1,"nodes":[
        {"id":"a","kind":"image","x":0,"y":0,"width":10,"height":10,"src":"file:///etc/passwd",
         "rotation":540,"locked":"yes"},
        {"id":"b","kind":"rect","x":0,"y":0,"width":10,"height":10,
         "fill":"url( 'FILE:///home/user/secret.png' )","clipTo":"b"},
        {"id":"c","kind":"rect","x":"NaN","y":0,"width":10,"height":10},
        {"id":"d","kind":"image","x":0,"y":0,"width":10,"height":10,"src":"data:image/png;base64,AAAA"}]})J";
    auto out = decodeLayerClipboard(bytes);
    ASSERT_TRUE(out.ok()) << out.error();
    ASSERT_EQ(out->nodes.size(), 3u); // c has no finite x
    const Node& a = *out->nodes[0];
    EXPECT_FALSE(a.get("src") && a.get("src")->is_string());
    // A rotation is brought back into one turn: 540 less 360 is 180.
    EXPECT_EQ(a.rotation(), 180);
    // The text value is turned into a real boolean, not dropped.
    EXPECT_EQ(*a.get("locked"), true);
    const Json* fill = out->nodes[1]->get("fill");
    // The reference is caught although it is in upper case, quoted and padded with blanks inside
    // the url.
    EXPECT_FALSE(fill && fill->is_string() && fill->get<std::string>().find("FILE") != std::string::npos);
    EXPECT_EQ(out->nodes[1]->clipTo(), nullptr); // a node cannot clip to itself
    EXPECT_EQ(out->nodes[2]->string("src"), "data:image/png;base64,AAAA");
}

TEST(LayerClipboard, PasteIntoTheSelectedNodesFrameCentresAndAdopts) {
    PageDocument doc = framed();
    LayerClipboard clip = copyLayers(doc, {{"g"}, std::string("g")});
    // The selected node is not a frame, so the paste goes to its parent f. The anchor 999, 999 has
    // no effect here, because the frame's centre decides the position.
    auto out = pasteLayers(doc, sel({"inside"}), clip, Point{999, 999});
    ASSERT_TRUE(out.ok()) << out.error();
    ASSERT_EQ(out->selection.ids.size(), 1u);
    const std::string g2 = out->selection.ids.front();
    const Node* g = out->doc.find(g2);
    EXPECT_EQ(parentOf(out->doc, g2), "f");
    // The copies' boxes (300..320) centred on the frame's centre (100, 50).
    std::vector<std::string> members;
    // Copies keep the source order, so the first member found is the copy of m1 and the second
    // that of m2.
    for (const NodePtr& n : out->doc.nodes)
        if (parentOf(out->doc, n->id()) == g2) members.push_back(n->id());
    ASSERT_EQ(members.size(), 2u);
    // The copied box has its centre at 310, 310, so everything moves by -210 and -260. That takes
    // m1 from x 300 to 90 and m2 from y 310 to 50.
    EXPECT_DOUBLE_EQ(out->doc.find(members[0])->x(), 90);
    EXPECT_DOUBLE_EQ(out->doc.find(members[1])->y(), 50);
    EXPECT_EQ(clipOf(out->doc, members[1]), members[0]);
    EXPECT_FALSE(g->flag("locked"));
    // Inserted after the frame's block, below the region.
    EXPECT_EQ(out->doc.nodes[2]->id(), g2);
    EXPECT_EQ(out->doc.nodes.back()->id(), "r");
    expectConsistent(out->doc);
}

TEST(LayerClipboard, PasteLinksOutsideTheCopiesOnlyOnTheSamePage) {
    PageDocument doc = framed();
    LayerClipboard clip = copyLayers(doc, sel({"m2"}));
    auto same = pasteLayers(doc, {}, clip, Point{0, 0});
    ASSERT_TRUE(same.ok());
    const std::string c1 = same->selection.ids.front();
    EXPECT_EQ(parentOf(same->doc, c1), "g");
    EXPECT_EQ(clipOf(same->doc, c1), "m1"); // same parent as its base
    // The 10 wide copy is centred on the anchor at 0, so its left edge is at -5.
    EXPECT_EQ(same->doc.find(c1)->x(), -5);
    expectConsistent(same->doc);

    // The same nodes under another page id. It has a g and an m1 too, so the links are dropped
    // because the pages differ, not because the ids are absent.
    PageDocument other = framed();
    other.header["canvasId"] = "page-2";
    auto elsewhere = pasteLayers(other, {}, clip);
    ASSERT_TRUE(elsewhere.ok());
    const std::string c2 = elsewhere->selection.ids.front();
    EXPECT_EQ(parentOf(elsewhere->doc, c2), "");
    EXPECT_EQ(clipOf(elsewhere->doc, c2), "");
    // The source m2 is at x 310, and 310 plus 20 gives 330.
    EXPECT_EQ(elsewhere->doc.find(c2)->x(), 330); // no anchor: 20 off
    // Top-level copies go just below the regions.
    EXPECT_EQ(elsewhere->doc.nodes[elsewhere->doc.nodes.size() - 2]->id(), c2);
    EXPECT_EQ(pasteLayers(doc, {}, LayerClipboard{}).error(), kClipboardEmpty);
}
