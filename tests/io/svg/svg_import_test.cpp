// Recognising SVG, SVG files as projects, and inserting or re-reading markup on a page.

#include "io/svg/svg_import.h"

#include "document/builders.h"
#include "document/serialise.h"

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::io::svg;
using doc::Json;

namespace {

struct SvgStringCase {
    const char* text;
    bool svg;
};

class SvgStrings : public ::testing::TestWithParam<SvgStringCase> {};

TEST_P(SvgStrings, AreRecognised) {
    EXPECT_EQ(isSvgString(GetParam().text), GetParam().svg) << GetParam().text;
}

// A byte order mark, white space, comments, an XML declaration and a doctype may stand before the
// root. The root must be svg itself and have its closing tag, so "<svg>" alone is not recognised.
// In the last two rows the svg lies inside a comment or a doctype subset that is never closed, and
// so does not count.
INSTANTIATE_TEST_SUITE_P(
    Svg, SvgStrings,
    ::testing::Values(SvgStringCase{"<svg></svg>", true},
                      SvgStringCase{"  \n<svg width='1'><rect/></svg>  ", true},
                      SvgStringCase{"<?xml version=\"1.0\"?><svg></svg>", true},
                      SvgStringCase{"<!-- made by a tool --><?xml version='1.0'?>\n<svg></svg>", true},
                      SvgStringCase{"<?xml version='1.0'?><!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x\" [<!ENTITY a 'b'>]><svg></svg>", true},
                      SvgStringCase{"\xEF\xBB\xBF<svg></svg>", true},
                      SvgStringCase{"<svg>", false},
                      SvgStringCase{"<svgx></svg>", false},
                      SvgStringCase{"<html><svg></svg></html>", false},
                      SvgStringCase{"", false},
                      SvgStringCase{"<!-- <svg></svg>", false},
                      SvgStringCase{"<!DOCTYPE svg [ <svg></svg>", false}));

// The dot is part of the ending, so a file called just "svg" does not match, and neither does the
// compressed form "svgz".
TEST(SvgFiles, NamesEndInSvgAnyCase) {
    EXPECT_TRUE(isSvgFileName("logo.svg"));
    EXPECT_TRUE(isSvgFileName("LOGO.SVG"));
    EXPECT_FALSE(isSvgFileName("logo.svgz"));
    EXPECT_FALSE(isSvgFileName("svg"));
}

TEST(SvgFiles, ProjectFileHoldsATransparentPage) {
    auto file = svgBytesToZuvFile(R"(<svg viewBox="0 0 300 150"><rect width="10" height="10"/>
        <image width="4" height="4" href="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="/></svg>)");
    ASSERT_TRUE(file.ok()) << file.error();
    // The record and the page inside it carry separate version numbers: the record is at 1, while
    // the page documents built in these tests are at 2.
    const Json& record = file->file.record;
    EXPECT_EQ(record["format"], "zuv-editor");
    EXPECT_EQ(record["version"], 1);
    const Json& d = file->file.document();
    // The markup gives no width or height, so the page takes its size from the viewBox, 300 x 150.
    EXPECT_EQ(d["width"], 300);
    EXPECT_EQ(d["height"], 150);
    EXPECT_EQ(d["backgroundColor"], "transparent");
    ASSERT_EQ(d["nodes"].size(), 2u);
    // The picture moved into the image table.
    const Json& image = d["nodes"][1];
    EXPECT_FALSE(image.contains("src"));
    ASSERT_TRUE(image["imageId"].is_string());
    // The id in the node must be a key of the image table, as the node no longer holds the picture
    // itself.
    EXPECT_TRUE(file->file.assets.contains(image["imageId"].get<std::string>()));
    // What the import produced must also pass the check made when a stored document is opened.
    EXPECT_TRUE(doc::deserialiseDocument(d).ok());
}

// All three give the bare code with no cause behind it: JSON, an empty file, and an svg cut off
// inside a tag.
TEST(SvgFiles, NotSvgIsInvalid) {
    EXPECT_EQ(svgBytesToZuvFile("{\"version\":2}").error(), kInvalidSvgFile);
    EXPECT_EQ(svgBytesToZuvFile("").error(), kInvalidSvgFile);
    EXPECT_EQ(svgBytesToZuvFile("<svg><rect").error(), kInvalidSvgFile);
}

// Builds the page through the normal loader, so the nodes in these tests pass the same checks as a
// stored document. The editor gets the page as shared and constant.
doc::history::PageEditor editorOf(Json nodes, double w = 400, double h = 200) {
    Json d = {{"version", 2}, {"width", w}, {"height", h}, {"nodes", std::move(nodes)}};
    auto page = doc::deserialiseDocument(d);
    EXPECT_TRUE(page.ok());
    return doc::history::PageEditor(std::make_shared<const doc::PageDocument>(page.value()));
}

// The two shapes cover 0 to 40 across and 0 to 10 down. Centring that box on the 400 x 200 page
// puts its left edge at 200 - 20 = 180 and its top at 100 - 5 = 95.
TEST(SvgInsert, CentresOnThePageAndIsOneEntry) {
    auto editor = editorOf(Json::array());
    int before = int(editor.getHistoryEntries().size());
    auto ids = insertSvg(editor, R"(<svg><rect width="20" height="10"/><rect x="30" width="10" height="10"/></svg>)");
    ASSERT_TRUE(ids.ok()) << ids.error();
    ASSERT_EQ(ids->size(), 2u);
    const auto& nodes = editor.doc()->nodes;
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_DOUBLE_EQ(nodes[0]->x(), 200 - 20);
    EXPECT_DOUBLE_EQ(nodes[0]->y(), 100 - 5);
    // Two shapes make one history entry, so a single undo has to take both away again.
    EXPECT_EQ(int(editor.getHistoryEntries().size()), before + 1);
    EXPECT_EQ(editor.getHistoryEntries().back().name, kInsertEntry);
    EXPECT_EQ(editor.selection().ids, ids.value());
    ASSERT_TRUE(editor.undo());
    // The document is asked for again because the reference above belongs to the state before the
    // undo.
    EXPECT_TRUE(editor.doc()->nodes.empty());
}

// The point is where the centre goes, not the corner: a box 10 wide centred on 50 starts at 45.
// The inserted group and its member both stand at 45, so a member's position is not relative to
// its group. Groups come before their members in the node list.
TEST(SvgInsert, AtAPointIntoAParent) {
    auto editor = editorOf(Json::array({{{"id", "g"}, {"kind", "group"}, {"x", 0}, {"y", 0}, {"width", 50}, {"height", 50}}}));
    auto ids = insertSvg(editor, R"(<svg><g id="Logo"><rect width="10" height="10"/></g></svg>)",
                         doc::Point{50, 60}, "g");
    ASSERT_TRUE(ids.ok()) << ids.error();
    const auto& nodes = editor.doc()->nodes;
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(*nodes[1]->parentId(), "g");                     // the new group
    EXPECT_EQ(*nodes[2]->parentId(), nodes[1]->id());          // its member
    EXPECT_DOUBLE_EQ(nodes[2]->x(), 45);
    EXPECT_DOUBLE_EQ(nodes[1]->x(), 45) << "groups move too";
    // One shape and its group: the first node (the group) is selected.
    EXPECT_EQ(editor.selection().ids, std::vector<std::string>{nodes[1]->id()});
}

// Shapes inside defs are not drawn unless something refers to them, so there is nothing to insert.
// The history must still hold just the entry the editor started with.
TEST(SvgInsert, NothingRenderableIsAnError) {
    auto editor = editorOf(Json::array());
    auto ids = insertSvg(editor, "<svg><defs><rect width='5' height='5'/></defs></svg>");
    ASSERT_FALSE(ids.ok());
    EXPECT_EQ(ids.error(), kNoRenderableShapes);
    EXPECT_EQ(editor.getHistoryEntries().size(), 1u);
}

// The circle covers 90 to 110 in its own markup, yet the result must stand at 30, 40, where the
// old node was. Id, parent and place in the list stay as well, while the kind changes from rect to
// ellipse.
TEST(SvgUpdate, OneShapeKeepsTheIdAndParent) {
    auto editor = editorOf(Json::array({{{"id", "g"}, {"kind", "group"}, {"x", 0}, {"y", 0}, {"width", 50}, {"height", 50}},
                                        {{"id", "r"}, {"kind", "rect"}, {"x", 30}, {"y", 40}, {"width", 5}, {"height", 5}, {"parentId", "g"}},
                                        {{"id", "top"}, {"kind", "rect"}, {"x", 0}, {"y", 0}, {"width", 5}, {"height", 5}}}));
    auto r = updateNodeFromSvg(editor, "r", R"(<svg><circle cx="100" cy="100" r="10" fill="red"/></svg>)");
    ASSERT_TRUE(r.ok()) << r.error();
    const auto& nodes = editor.doc()->nodes;
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1]->id(), "r");
    EXPECT_EQ(nodes[1]->kindName(), "ellipse");
    EXPECT_EQ(*nodes[1]->parentId(), "g");
    EXPECT_DOUBLE_EQ(nodes[1]->x(), 30);
    EXPECT_DOUBLE_EQ(nodes[1]->y(), 40);
    EXPECT_EQ(nodes[2]->id(), "top");
    EXPECT_EQ(editor.getHistoryEntries().back().name, kUpdateEntry);
}

// With several shapes no single one can inherit the id, so "a" disappears. The group of shapes
// moves as a whole to the old corner: 0 and 10 become 10 and 20, which keeps the distance between
// them, and "b" stays behind them in the list.
TEST(SvgUpdate, SeveralShapesTakeTheNodesPlace) {
    auto editor = editorOf(Json::array({{{"id", "a"}, {"kind", "rect"}, {"x", 10}, {"y", 10}, {"width", 5}, {"height", 5}},
                                        {{"id", "b"}, {"kind", "rect"}, {"x", 0}, {"y", 0}, {"width", 5}, {"height", 5}}}));
    auto r = updateNodeFromSvg(editor, "a", "<svg><rect width='5' height='5'/><rect x='10' width='5' height='5'/></svg>");
    ASSERT_TRUE(r.ok());
    const auto& nodes = editor.doc()->nodes;
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_NE(nodes[0]->id(), "a");
    EXPECT_DOUBLE_EQ(nodes[0]->x(), 10);
    EXPECT_DOUBLE_EQ(nodes[1]->x(), 20);
    EXPECT_EQ(nodes[2]->id(), "b");
    // A failing apply changes nothing.
    auto before = editor.doc();
    EXPECT_EQ(updateNodeFromSvg(editor, "b", "<svg></svg>").error(), kNoRenderableShapes);
    // The markup is valid here, so the error can come just from the unknown id.
    EXPECT_EQ(updateNodeFromSvg(editor, "zz", "<svg><rect width='1' height='1'/></svg>").error(), "node-not-found");
    // After both failures the editor must still hold the document it had before.
    EXPECT_EQ(editor.doc(), before);
}

} // namespace
