/*
 * Checks how selected layers are taken out of a page into a new master document, and how that
 * master then becomes a page of a project. The first step yields the master, the instance that
 * stands in for the selection, and the host document with the swap made. The second step takes
 * that host document and the master and returns a new project, leaving the one it was given as it
 * was.
 */
#include "document/components/create_component.h"
#include "document/components/errors.h"

#include "components_fixture.h"

#include <gtest/gtest.h>

using namespace zuv::doc;
using namespace zuv::doc::testing::components;

namespace {

// The hidden "gchild" reaches x 155, far outside its group, so it would widen the result
// noticeably if hidden layers were measured. "clipped" depends on "a" through `clipTo`, which lets
// tests select the base with or without it.
PageDocument scene() {
    return canvas(
        "host",
        {layer("frame", "group", {{"width", 500}, {"height", 500}}),
         layer("a", "rect",
               {{"parentId", "frame"}, {"x", 10.4}, {"y", 20}, {"width", 30}, {"height", 40}}),
         layer("below", "rect"),
         layer("g", "group",
               {{"parentId", "frame"}, {"x", 50}, {"y", 50}, {"width", 20}, {"height", 20}}),
         layer("gchild", "ellipse",
               {{"parentId", "g"},
                {"x", 55},
                {"y", 55},
                {"width", 100},
                {"height", 5},
                {"visible", false}}),
         layer("clipped", "rect", {{"parentId", "frame"}, {"clipTo", "a"}, {"x", 12}, {"y", 22}}),
         layer("hidden", "rect", {{"visible", false}})});
}

} // namespace

// An id that matches no layer gives the same error as selecting nothing. A layer that exists but
// is hidden gets further and fails for want of a visible box.
TEST(CreateComponent, Errors) {
    EXPECT_EQ(createComponentFromSelection(scene(), {}).error(), errors::kSelectLayer);
    EXPECT_EQ(createComponentFromSelection(scene(), {"nope"}).error(), errors::kSelectLayer);
    EXPECT_EQ(createComponentFromSelection(scene(), {"hidden"}).error(), errors::kNoVisibleArea);
}

TEST(CreateComponent, MovesTheSelectionIntoAMaster) {
    // "gchild" is inside "g"; "clipped" is not selected, stays and loses its clip.
    auto result = createComponentFromSelection(scene(), {"g", "a", "gchild"}, " Card ");
    ASSERT_TRUE(result.ok()) << result.error();
    const PageDocument& master = result->master;
    // Visible box: a (10.4, 20)-(40.4, 60) and g (50, 50)-(70, 70); the hidden child is out.
    EXPECT_EQ(master.width(), 60);
    EXPECT_EQ(master.height(), 50);
    EXPECT_EQ(master.header["backgroundColor"], "transparent");
    EXPECT_EQ(master.header["canvasType"], "design");
    EXPECT_EQ(master.header["name"], "Card");
    ASSERT_EQ(master.nodes.size(), 3u);
    // The master keeps page order, not the order of the selection, which named "g" first.
    EXPECT_EQ(master.nodes[0]->id(), "a");
    EXPECT_DOUBLE_EQ(master.nodes[0]->x(), 0);
    EXPECT_DOUBLE_EQ(master.nodes[0]->y(), 0);
    EXPECT_FALSE(master.nodes[0]->parentId()); // its parent stayed behind
    EXPECT_EQ(master.nodes[2]->id(), "gchild");
    EXPECT_EQ(*master.nodes[2]->parentId(), "g");
    // Layer coordinates are relative to the page, not to the parent, so a nested layer is shifted
    // by the same 10.4 as its group: 55 becomes 44.6.
    EXPECT_DOUBLE_EQ(master.nodes[2]->x(), 55 - 10.4);

    const Node& inst = *result->instance;
    EXPECT_EQ(inst.kind(), NodeKind::CanvasInstance);
    EXPECT_DOUBLE_EQ(inst.x(), 10.4);
    EXPECT_DOUBLE_EQ(inst.width(), 59.6);
    EXPECT_EQ(inst.string("sourceCanvasId"), master.canvasId());
    // Both "a" and "g" were children of "frame", so the instance takes their place inside it.
    EXPECT_EQ(inst.string("parentId"), "frame");
    EXPECT_EQ(inst.string("name"), "Card");

    // Host: frame, instance (where "a" was), below, clipped (without its clip), hidden.
    const PageDocument& doc = result->doc;
    // Seven layers, less the three that moved, plus the instance.
    ASSERT_EQ(doc.nodes.size(), 5u);
    EXPECT_EQ(doc.nodes[1], result->instance);
    EXPECT_EQ(doc.nodes[2]->id(), "below");
    EXPECT_EQ(doc.nodes[3]->id(), "clipped");
    EXPECT_FALSE(doc.nodes[3]->has("clipTo"));
}

// When base and clipped layer move together the clip survives, and it still resolves because
// layers keep their ids in the master.
TEST(CreateComponent, ClippedSelectionFollowsItsBase) {
    auto result = createComponentFromSelection(scene(), {"a", "clipped"});
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result->master.nodes.size(), 2u);
    EXPECT_EQ(result->master.nodes[1]->string("clipTo"), "a");
}

TEST(CreateComponent, PageIsPlacedRightOfTheHostPastOverlaps) {
    Project project = projectOf({canvas("host"), canvas("other")});
    project.editorArtboardLayouts["p-host"] = {0, 0, 100, 100};
    project.editorArtboardLayouts["p-other"] = {180, 20, 50, 50}; // in the way
    project.editingNodeId = "p-host";
    project.editingNodeIds = {"p-host"};
    auto made = createComponentFromSelection(
        canvas("host", {layer("a", "rect", {{"width", 40}, {"height", 30}})}), {"a"});
    ASSERT_TRUE(made.ok());
    auto page = createComponentPage(project, "p-host", made->doc, made->master);
    ASSERT_TRUE(page.ok()) << page.error();
    const Project& p = page->project;
    ASSERT_EQ(p.pages.size(), 3u);
    const PageRecord& added = p.pages.back();
    EXPECT_EQ(added.id, page->pageId);
    EXPECT_EQ(added.label, "Component");
    EXPECT_TRUE(added.document.isCanvasRoot());
    EXPECT_EQ(added.document.canvasId(), made->master.canvasId());
    const ArtboardLayout& at = p.editorArtboardLayouts.at(page->pageId);
    // With the same 64 gap after the host, the 40 x 30 page would start at 164 and cover 164-204,
    // hitting "other" at 180-230. It goes 64 past that page's right edge instead, at 294, with the
    // host's y.
    EXPECT_DOUBLE_EQ(at.x, 180 + 50 + 64);
    EXPECT_DOUBLE_EQ(at.y, 0);
    EXPECT_DOUBLE_EQ(at.width, 40);
    EXPECT_EQ(p.editingNodeId, page->pageId);
    EXPECT_EQ(p.editingNodeIds.size(), 2u);
    // The host page stored in `project` has no layers, so this single node shows that the document
    // passed in has replaced it.
    EXPECT_EQ(p.pages[0].document.nodes.size(), 1u);
    EXPECT_EQ(p.pages[0].document.nodes[0]->kind(), NodeKind::CanvasInstance);
    // Undo is the project as it was.
    EXPECT_EQ(project.pages.size(), 2u);

    auto labelled = createComponentPage(project, "p-host", made->doc, made->master, " Button ");
    EXPECT_EQ(labelled->project.pages.back().label, "Button");
    EXPECT_EQ(createComponentPage(project, "p-none", made->doc, made->master).error(),
              errors::kPageMissing);
}
