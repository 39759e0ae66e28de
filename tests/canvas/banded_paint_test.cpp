// Frames painted in bands on several threads have the bytes of one painter over the whole
// target: the showcase page (blend modes, effects, blurs, text, dissolve) at two pixel
// ratios, a page with a checkerboard, and odd band counts.

#include "scene_test_support.h"
#include "text/gui_app.h"

#include "canvas/render/banded_paint.h"
#include "canvas/text/bundled_fonts.h"

#include <fstream>
#include <sstream>
#include <random>
#include <thread>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

doc::PageDocument showcase() {
    std::ifstream in(std::string(ZUV_RESOURCES_DIR) + "/../tests/app/fixtures/showcase.json");
    std::stringstream ss;
    ss << in.rdbuf();
    auto page = doc::deserialiseDocument(doc::Json::parse(ss.str()));
    EXPECT_TRUE(page.ok());
    return page.ok() ? page.value() : doc::PageDocument{};
}

QImage paintWith(const doc::PageDocument& page, double dpr, int threads, bool checker = false) {
    RenderOptions o;
    o.doc = &page;
    o.dpr = dpr;
    o.stageWidth = int(page.width());
    o.stageHeight = int(page.height());
    o.checkerboardTransparent = checker;
    QImage img(deviceSize(o), QImage::Format_ARGB32_Premultiplied);
    if (threads == 0)
        paintScene(img, o);
    else
        paintSceneInBands(img, o, threads);
    return img;
}

int differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += pixelAt(a, x, y) != pixelAt(b, x, y);
    return n;
}

TEST(BandedPaint, ShowcaseEqualsOnePainter) {
    ensureGuiApp();
    registerBundledFonts(QString::fromUtf8(ZUV_RESOURCES_DIR "/fonts"));
    const doc::PageDocument page = showcase();
    ASSERT_GT(page.nodes.size(), 50u);
    // The page as it is (its warped node keeps the frame whole), and without the warp, cut
    // into bands through its effects, blurs and text.
    doc::PageDocument flat = page;
    std::erase_if(flat.nodes, [](const doc::NodePtr& n) {
        return n->has("warpMesh") || n->has("perspectiveQuad") || n->has("perspectiveCorners");
    });
    ASSERT_LT(flat.nodes.size(), page.nodes.size());
    RenderOptions o;
    o.stageWidth = 1200;
    o.stageHeight = 900;
    RenderRecords records;
    EXPECT_EQ(planBands(*records.prepare(page), o, {1200, 900}, 2).size(), 1u);
    EXPECT_EQ(planBands(*records.prepare(flat), o, {1200, 900}, 2).size(), 2u);
    for (const doc::PageDocument* p : {&page, static_cast<const doc::PageDocument*>(&flat)})
        for (double dpr : {1.0, 2.0}) {
            const QImage one = paintWith(*p, dpr, 0);
            for (int threads : {1, 2, 3}) {
                EXPECT_EQ(differing(paintWith(*p, dpr, threads), one), 0)
                    << "dpr " << dpr << ", " << threads << " threads";
            }
        }
}

TEST(BandedPaint, CheckerboardKeepsItsCells) {
    doc::PageDocument page =
        pageOf(doc::Json::array({rectNode("a", 10, 10, 50, 30, "#ff000080")}), 97, 83,
               "transparent");
    for (double dpr : {1.0, 1.5, 1.25}) {
        const QImage one = paintWith(page, dpr, 0, true);
        EXPECT_EQ(differing(paintWith(page, dpr, 2, true), one), 0) << dpr;
    }
}

TEST(BandedPaint, BandsCoverEveryRowOnce) {
    for (int height : {1, 2, 7, 100, 1081})
        for (int count : {1, 2, 3, 4, 16, 5000}) {
            std::vector<IntRect> bands = frameBands(10, height, count);
            int next = 0;
            for (const IntRect& b : bands) {
                EXPECT_EQ(b.y, next);
                EXPECT_GT(b.height, 0);
                next = b.bottom();
            }
            EXPECT_EQ(next, height) << height << " in " << count;
        }
}

} // namespace

namespace {

// Frames painted in bands at once from two threads (the canvas on the UI thread, an export
// on a worker) each get the bytes of one painter: the band pool serves one frame and the
// other caller paints its bands itself.
TEST(BandedPaint, FramesFromTwoThreadsAtOnceStayWhole) {
    ensureGuiApp();
    doc::PageDocument page = showcase();
    const QImage expected = paintWith(page, 2, 0);
    std::vector<QImage> got(16);
    std::thread other([&] {
        for (int i = 0; i < 8; ++i) got[size_t(i)] = paintWith(page, 2, 8);
    });
    for (int i = 8; i < 16; ++i) got[size_t(i)] = paintWith(page, 2, 8);
    other.join();
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(differing(got[i], expected), 0) << "frame " << i;
}

} // namespace

namespace {

// Antialiased edges, strokes and shadows that cross band edges: bands painting only their
// own rows give the bytes of one painter.
TEST(BandedPaint, ShapesAcrossBandEdgesMatchOnePainter) {
    ensureGuiApp();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pos(-20, 300), size(3, 90), angle(0, 90), alpha(0.2, 1);
    doc::Json nodes = doc::Json::array();
    for (int i = 0; i < 300; ++i) {
        doc::Json n = rectNode("n" + std::to_string(i), pos(rng), pos(rng), size(rng), size(rng),
                               i % 2 ? "#3366cc" : "#cc6633");
        n["kind"] = i % 3 == 0 ? "ellipse" : "rect";
        n["rotation"] = angle(rng);
        n["opacity"] = alpha(rng);
        if (i % 5 == 0) {
            n["stroke"] = "#111111";
            n["strokeWidth"] = 1.5;
        }
        if (i % 17 == 0)
            n["effects"] = doc::Json::array({{{"type", "drop-shadow"}, {"offsetX", 3}, {"offsetY", 5},
                                              {"blur", 6}, {"spread", 0}, {"color", "#00000080"}}});
        nodes.push_back(n);
    }
    doc::PageDocument page = pageOf(nodes, 300, 280);
    for (double dpr : {1.0, 1.5}) {
        SCOPED_TRACE(dpr);
        EXPECT_EQ(differing(paintWith(page, dpr, 7), paintWith(page, dpr, 0)), 0);
    }
}

} // namespace
