// Live filters limited by a selection mask: the filter changes only what the selection
// covers. Each case renders the page three times (no filter, the filter on the whole layer,
// the filter with the mask) and compares pixel by pixel, so the expectations do not depend
// on how any filter computes its colours.

#include "scene_test_support.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

struct View {
    double zoom = 1, panX = 0, panY = 0, dpr = 1;
    int stageWidth = 40, stageHeight = 30;
};

doc::PageDocument rawPage(const std::vector<doc::Json>& records, double w = 40, double h = 30) {
    doc::PageDocument page;
    page.header = {{"version", 2}, {"width", w}, {"height", h}, {"backgroundColor", "#ffffff"}};
    for (const doc::Json& r : records)
        if (doc::NodePtr n = doc::Node::make(r)) page.nodes.push_back(n);
    return page;
}

Rendered renderView(const doc::PageDocument& page, const View& v) {
    RenderOptions o;
    o.doc = &page;
    o.viewport = {v.panX, v.panY, v.zoom};
    o.dpr = v.dpr;
    o.stageWidth = v.stageWidth;
    o.stageHeight = v.stageHeight;
    Rendered r{QImage(deviceSize(o), QImage::Format_ARGB32_Premultiplied), {}};
    r.report = paintScene(r.image, o);
    return r;
}

// Vertical stripes of two colours, so both point filters and neighbourhood filters show.
std::vector<doc::Json> stripes(double w = 40, double h = 30) {
    std::vector<doc::Json> out;
    for (int i = 0; i * 4 < w; ++i)
        out.push_back(
            rectNode("s" + std::to_string(i), i * 4, 0, 4, h, i % 2 ? "#e0c040" : "#336699"));
    return out;
}

doc::Json rectRing(double x0, double y0, double x1, double y1) {
    return doc::Json::array({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

doc::Json selection(doc::Json contours, doc::Json feather = 0) {
    return {{"nodeId", "s0"}, {"contours", std::move(contours)}, {"feather", std::move(feather)}};
}

doc::Json filterWith(doc::Json filter, doc::Json mask) {
    filter["mask"] = std::move(mask);
    return filter;
}

doc::Json adjustmentLayer(doc::Json filter, double w = 40, double h = 30) {
    return {{"id", "adj"},
            {"kind", "adjustment"},
            {"x", 0},
            {"y", 0},
            {"width", w},
            {"height", h},
            {"adjustments", {{"liveFilters", doc::Json::array({std::move(filter)})}}}};
}

// The three renders of one case: nothing, the filter everywhere, the filter masked.
struct Trio {
    Rendered none, whole, masked;
};

Trio renderTrio(const std::vector<doc::Json>& content, const doc::Json& filter,
                const doc::Json& mask, const View& view, double w = 40, double h = 30) {
    auto with = [&](const doc::Json* f) {
        std::vector<doc::Json> nodes = content;
        if (f) nodes.push_back(adjustmentLayer(*f, w, h));
        return renderView(rawPage(nodes, w, h), view);
    };
    doc::Json masked = filterWith(filter, mask);
    return {with(nullptr), with(&filter), with(&masked)};
}

// A page point against a region: +1 inside, -1 outside, 0 too near its edge to say.
using Region = std::function<int(double, double)>;

// Device pixel (x, y) by where its square lies: +1 wholly inside, -1 wholly outside, 0 on
// the edge (skipped).
int classify(int x, int y, const View& v, const Region& region) {
    int in = 0, out = 0;
    for (double dy : {0.0, 0.5, 1.0})
        for (double dx : {0.0, 0.5, 1.0}) {
            int c =
                region(((x + dx) / v.dpr - v.panX) / v.zoom, ((y + dy) / v.dpr - v.panY) / v.zoom);
            in += c > 0;
            out += c < 0;
        }
    return in == 9 ? 1 : out == 9 ? -1 : 0;
}

// Inside pixels equal the whole-layer result, outside ones the unfiltered one; the filter
// must visibly change some pixels on both sides, else the case proves nothing.
void expectLimitedTo(const Trio& t, const View& v, const Region& inside) {
    int changedInside = 0, changedOutside = 0, checked = 0;
    for (int y = 0; y < t.masked.image.height(); ++y)
        for (int x = 0; x < t.masked.image.width(); ++x) {
            int c = classify(x, y, v, inside);
            if (c == 0) continue;
            ++checked;
            uint32_t none = pixelAt(t.none.image, x, y), whole = pixelAt(t.whole.image, x, y);
            uint32_t got = pixelAt(t.masked.image, x, y);
            if (c > 0) {
                changedInside += whole != none;
                ASSERT_EQ(got, whole) << "inside at " << x << ", " << y;
            } else {
                changedOutside += whole != none;
                ASSERT_EQ(got, none) << "outside at " << x << ", " << y;
            }
        }
    EXPECT_GT(checked, 0);
    EXPECT_GT(changedInside, 0);
    EXPECT_GT(changedOutside, 0);
    EXPECT_TRUE(t.masked.report.adjustmentFailures.empty());
}

// Points within `margin` of the rectangle's sides are undecided.
Region rectRegion(double x0, double y0, double x1, double y1, double margin = 0) {
    return [=](double x, double y) {
        if (x >= x0 + margin && x <= x1 - margin && y >= y0 + margin && y <= y1 - margin) return 1;
        return x < x0 - margin || x > x1 + margin || y < y0 - margin || y > y1 + margin ? -1 : 0;
    };
}

struct FilterCase {
    const char* name;
    doc::Json filter;
};

TEST(SceneMaskedFilters, ChangeOnlyPixelsInsideARectangle) {
    const FilterCase cases[] = {
        {"blur", {{"kind", "blur"}, {"params", {{"value", 20}}}}},
        {"posterize", {{"kind", "posterize"}, {"params", {{"value", 90}}}}},
        {"solarize", {{"kind", "solarize"}, {"params", {{"value", 80}}}}},
        {"pixelate", {{"kind", "pixelate"}, {"params", {{"value", 30}}}}},
        {"sepia at half opacity",
         {{"kind", "sepia"}, {"opacity", 0.5}, {"params", {{"value", 100}}}}},
        {"emboss in multiply",
         {{"kind", "emboss"}, {"blendMode", "multiply"}, {"params", {{"value", 60}}}}},
    };
    const View view;
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        Trio t = renderTrio(stripes(), c.filter,
                            selection(doc::Json::array({rectRing(10, 5, 30, 20)})), view);
        expectLimitedTo(t, view, rectRegion(10, 5, 30, 20));
    }
}

TEST(SceneMaskedFilters, EvenOddRingsLeaveTheHoleUntouched) {
    const View view;
    // Both rings run the same way: a non-zero fill would cover the hole.
    doc::Json mask =
        selection(doc::Json::array({rectRing(5, 5, 35, 25), rectRing(15, 10, 25, 20)}));
    Trio t =
        renderTrio(stripes(), {{"kind", "posterize"}, {"params", {{"value", 90}}}}, mask, view);
    Region outer = rectRegion(5, 5, 35, 25);
    // The hole's own border belongs to the band, so pixels across it count as edge pixels.
    Region band = [&](double x, double y) {
        return outer(x, y) > 0 && !(x > 15 && x < 25 && y > 10 && y < 20) ? 1 : -1;
    };
    expectLimitedTo(t, view, band);
    EXPECT_EQ(pixelAt(t.masked.image, 20, 15), pixelAt(t.none.image, 20, 15));
    EXPECT_NE(pixelAt(t.masked.image, 10, 15), pixelAt(t.none.image, 10, 15));
}

// On a flat colour the filtered share of each pixel is the selection's coverage there:
// a Gaussian step, whose 10 %..90 % rise spans 2.563 sigma.
TEST(SceneMaskedFilters, FeatherIsAMonotonicRampOfTheGaussianWidth) {
    struct Case {
        double feather, zoom;
    };
    for (Case c : {Case{4, 1}, Case{4, 2}, Case{10, 1}, Case{1, 3}}) {
        SCOPED_TRACE("feather " + std::to_string(c.feather) + " zoom " + std::to_string(c.zoom));
        const double w = 120, h = 6, edge = 60;
        View view{c.zoom, 0, 0, 1, int(w * c.zoom), int(h * c.zoom)};
        doc::Json sepia = {{"kind", "sepia"}, {"params", {{"value", 100}}}};
        Trio t =
            renderTrio({rectNode("flat", 0, 0, w, h, "#0000ff")}, sepia,
                       selection(doc::Json::array({rectRing(edge, -1000, 1000, 1000)}), c.feather),
                       view, w, h);
        const int row = t.masked.image.height() / 2;
        const double lo = pixelAt(t.whole.image, 0, row) & 255;
        const double hi = pixelAt(t.none.image, 0, row) & 255;
        ASSERT_GT(hi - lo, 200);
        std::vector<double> share;
        for (int x = 0; x < t.masked.image.width(); ++x)
            share.push_back((hi - double(pixelAt(t.masked.image, x, row) & 255)) / (hi - lo));
        for (size_t x = 1; x < share.size(); ++x)
            ASSERT_GE(share[x], share[x - 1] - 1e-9) << "at " << x;
        const double sigma = std::sqrt(c.feather * (c.feather + 1)) * c.zoom;
        EXPECT_EQ(share.front(), 0);
        EXPECT_EQ(share.back(), 1);
        auto crossing = [&](double level) { // first x (pixel centre) reaching `level`
            for (size_t x = 1; x < share.size(); ++x)
                if (share[x] >= level)
                    return double(x - 1) + 0.5 + (level - share[x - 1]) / (share[x] - share[x - 1]);
            return -1.0;
        };
        EXPECT_NEAR(crossing(0.5), edge * c.zoom, 0.1 * sigma + 0.5);
        EXPECT_NEAR(crossing(0.9) - crossing(0.1), 2.563 * sigma, 0.15 * 2.563 * sigma);
    }
}

// The selection is in page units wherever the filtered layer lies and however the view
// scales and moves it: node adjustments of a rotated node, and an adjustment layer, under a
// zoomed, panned, high-density view.
TEST(SceneMaskedFilters, MaskIsPlacedInPageUnitsUnderAnyView) {
    const View views[] = {
        {2, 7, -5, 1, 90, 70},
        {1.5, -12.25, 9.5, 1.5, 70, 60},
    };
    doc::Json posterize = {{"kind", "posterize"}, {"params", {{"value", 90}}}};
    Region region = rectRegion(12, 8, 27, 19);
    doc::Json mask = selection(doc::Json::array({rectRing(12, 8, 27, 19)}));
    for (const View& v : views) {
        SCOPED_TRACE("zoom " + std::to_string(v.zoom) + " dpr " + std::to_string(v.dpr));
        {
            SCOPED_TRACE("adjustment layer");
            expectLimitedTo(renderTrio(stripes(), posterize, mask, v), v, region);
        }
        SCOPED_TRACE("rotated node with its own adjustments");
        auto node = [&](const doc::Json* filter) {
            doc::Json n = rectNode("n", 6, 4, 28, 22, "#336699");
            n["rotation"] = 30;
            if (filter) n["adjustments"] = {{"liveFilters", doc::Json::array({*filter})}};
            return renderView(rawPage({n}), v);
        };
        // The baseline goes through the same node layer, with a filter that mixes in nothing.
        doc::Json idle = posterize;
        idle["opacity"] = 0;
        doc::Json masked = filterWith(posterize, mask);
        Trio t{node(&idle), node(&posterize), node(&masked)};
        expectLimitedTo(t, v, region);
    }
}

// A warped node's picture carries its selection along: the mask is placed on the node's
// unwarped box, then moved with the picture (here the mesh shifts it right by a quarter of
// the box, 5 units). Resampling blurs the edge by up to a unit.
TEST(SceneMaskedFilters, SelectionMovesWithAWarpedPicture) {
    View view{2, 0, 0, 1, 80, 60};
    doc::Json mesh = {{"cols", 1}, {"rows", 1}};
    mesh["points"] = doc::Json::array();
    for (double v : {0.0, 1.0})
        for (double u : {0.0, 1.0})
            mesh["points"].push_back({{"x", u + 0.25}, {"y", v}, {"origU", u}, {"origV", v}});
    doc::Json posterize = {{"kind", "posterize"}, {"params", {{"value", 90}}}};
    auto node = [&](doc::Json filter) {
        doc::Json n = rectNode("n", 6, 4, 20, 20, "#336699");
        n["warpMesh"] = mesh;
        n["adjustments"] = {{"liveFilters", doc::Json::array({std::move(filter)})}};
        return renderView(rawPage({n}), view);
    };
    doc::Json idle = posterize;
    idle["opacity"] = 0;
    Trio t{node(idle), node(posterize),
           node(filterWith(posterize, selection(doc::Json::array({rectRing(10, 8, 20, 19)}))))};
    expectLimitedTo(t, view, rectRegion(15, 8, 25, 19, 1));
}

struct HostileCase {
    const char* name;
    doc::Json mask;
    const char* code;   // expected failure, "" for none
    bool appliesInside; // the filter still changes the selected middle pixel
};

doc::Json manyPoints(size_t n, double amplitude) {
    doc::Json ring = doc::Json::array();
    for (size_t i = 0; i < n; ++i)
        ring.push_back({double(i % 40), i % 2 ? amplitude : -amplitude});
    return doc::Json::array({std::move(ring)});
}

TEST(SceneMaskedFilters, HostileMasksNeverCrashAndSayWhy) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const doc::Json everything = doc::Json::array({rectRing(-1e308, -1e308, 1e308, 1e308)});
    const HostileCase cases[] = {
        {"no contours", {{"nodeId", "s0"}}, "adjustment-mask-invalid", false},
        {"mask not a record", "everything", "adjustment-mask-invalid", false},
        {"bare list of rings", doc::Json::array({rectRing(0, 0, 40, 30)}),
         "adjustment-mask-invalid", false},
        {"contours not a list", selection("abc"), "adjustment-mask-invalid", false},
        {"ring not a list", selection(doc::Json::array({42})), "adjustment-mask-invalid", false},
        {"point as a record", selection(doc::Json::array({{{{"x", 1}, {"y", 2}}, {3, 4}, {5, 6}}})),
         "adjustment-mask-invalid", false},
        {"point of strings", selection(doc::Json::array({{{"1", "2"}, {3, 4}, {5, 6}}})),
         "adjustment-mask-invalid", false},
        {"NaN coordinate", selection(doc::Json::array({{{0, 0}, {nan, 0}, {40, 30}}})),
         "adjustment-mask-invalid", false},
        {"infinite coordinate", selection(doc::Json::array({{{0, 0}, {inf, 0}, {40, 30}}})),
         "adjustment-mask-invalid", false},
        {"empty list", selection(doc::Json::array()), "adjustment-mask-empty", false},
        {"rings of two points", selection(doc::Json::array({{{0, 0}, {40, 30}}, {{1, 1}, {2, 2}}})),
         "adjustment-mask-empty", false},
        {"a million points", selection(manyPoints(1000000, 10)), "adjustment-mask-too-complex",
         false},
        {"edges crossing the layer over and over", selection(manyPoints(200000, 1e6)),
         "adjustment-mask-too-complex", false},
        {"huge coordinates are clamped", selection(everything), "", true},
        {"degenerate rings beside a good one",
         selection(doc::Json::array({{{0, 0}, {1, 1}}, rectRing(0, 0, 40, 30)})), "", true},
        {"negative feather counts as none", selection(everything, -5), "", true},
        {"huge feather is clamped", selection(everything, 1e12), "", true},
        {"feather not a number", selection(everything, "wide"), "", true},
    };
    doc::Json posterize = {{"kind", "posterize"}, {"params", {{"value", 90}}}};
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Trio t = renderTrio(stripes(), posterize, c.mask, View{});
        const auto& failures = t.masked.report.adjustmentFailures;
        if (*c.code) {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].nodeId, "adj");
            EXPECT_EQ(failures[0].code, c.code);
        } else {
            EXPECT_TRUE(failures.empty()) << failures[0].code;
        }
        const QImage& want = c.appliesInside ? t.whole.image : t.none.image;
        EXPECT_EQ(pixelAt(t.masked.image, 20, 15), pixelAt(want, 20, 15));
        EXPECT_NE(pixelAt(t.whole.image, 20, 15), pixelAt(t.none.image, 20, 15));
    }
}

} // namespace
