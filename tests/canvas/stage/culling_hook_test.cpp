// The painter's cull step asking a spatial index for the visible set.
#include "stage_test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace zuv::canvas {
namespace {

using namespace testing;

// The seed is fixed, but the order in which the random arguments are drawn is up to the compiler,
// so exact positions may differ between builds. The tests hold regardless, since both pictures
// come from the same page. The translucent nodes make a wrong paint order visible where they
// overlap others.
doc::PageDocument scatteredPage() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(0, 2900), size(4, 80);
    doc::Json nodes = doc::Json::array();
    for (int i = 0; i < 300; ++i) {
        doc::Json n = rectNode("n" + std::to_string(i), pos(rng), pos(rng), size(rng), size(rng),
                               i % 2 ? "#cc3366" : "#3366cc");
        if (i % 5 == 0) n["opacity"] = 0.6;
        if (i % 7 == 0) n["kind"] = "ellipse";
        nodes.push_back(n);
    }
    return pageOf(nodes, 3000, 3000);
}

// The parameter selects which spatial index is created; both kinds must satisfy the same test.
class CullingHook : public ::testing::TestWithParam<bool> {};

TEST_P(CullingHook, PaintsWhatTestingEveryNodePaints) {
    ensureGuiApp();
    doc::PageDocument page = scatteredPage();
    auto index = engine::createSpatialIndex(GetParam());
    // The index must be told about the nodes before painting, because the painter skips those it
    // does not report.
    index->update(page.nodes);
    for (Viewport v :
         {Viewport{0, 0, 1}, Viewport{-1200.5, -800.25, 1.5}, Viewport{-10, -5, 0.2}}) {
        QImage plain = referencePaint(page, v, 1, 400, 300);
        RenderOptions o;
        o.doc = &page;
        o.viewport = v;
        o.stageWidth = 400;
        o.stageHeight = 300;
        o.spatialIndex = index.get();
        QImage indexed(deviceSize(o), QImage::Format_ARGB32_Premultiplied);
        RenderReport r = paintScene(indexed, o);
        // Without this, two blank pictures would compare equal and the test would prove nothing.
        EXPECT_GT(r.nodesPainted, 0);
        EXPECT_EQ(differingPixels(plain, indexed), 0) << v.panX << " " << v.zoom;
    }
}

INSTANTIATE_TEST_SUITE_P(Indexes, CullingHook, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SceneEngine" : "Fallback"; });

// The painter takes the index's answer as final: the node lies in full view, yet an index that was
// never updated hides it.
TEST(CullingHookContract, NodesTheIndexDoesNotKnowAreCulled) {
    ensureGuiApp();
    auto page = pageOf(doc::Json::array({rectNode("a", 0, 0, 10, 10, "#ff0000")}), 20, 20);
    auto index = engine::createSpatialIndex(false); // never told about "a"
    RenderOptions o;
    o.doc = &page;
    o.stageWidth = o.stageHeight = 20;
    o.spatialIndex = index.get();
    QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(paintScene(img, o).nodesPainted, 0);
    o.cullOffscreen = false; // the index is only asked when culling
    EXPECT_EQ(paintScene(img, o).nodesPainted, 1);
}

} // namespace
} // namespace zuv::canvas
