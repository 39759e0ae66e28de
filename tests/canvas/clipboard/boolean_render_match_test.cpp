// A boolean container drawn by the painter (its sources combined by Qt's path operations)
// and the same container flattened into one pen path by the document layer (2Geom, checked
// by Clipper) must cover the same pixels, up to antialiasing along the outline.

#include "canvas/render/scene_painter.h"
#include "document/edit/structure_edits.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::doc;

namespace {

// Every shape is opaque black, so alpha alone tells whether a pixel is covered.
NodePtr shape(const char* kind, const std::string& id, double x, double y, double w, double h) {
    return Node::make({{"id", id}, {"kind", kind}, {"x", x}, {"y", y}, {"width", w}, {"height", h},
                       {"fill", "#000000"}});
}

// With the page background off, pixels outside the shapes stay transparent and compare() can read
// coverage from alpha.
QImage draw(const PageDocument& doc) {
    canvas::RenderOptions o;
    o.doc = &doc;
    o.stageWidth = 240;
    o.stageHeight = 160;
    o.pageBackground = false;
    QImage target(canvas::deviceSize(o), QImage::Format_ARGB32_Premultiplied);
    canvas::paintScene(target, o);
    return target;
}

struct Diff {
    int covered = 0, apart = 0;
};

// Walks the size of a, so b must be at least as large; both images here come from draw() with the
// same stage size.
Diff compare(const QImage& a, const QImage& b) {
    Diff d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            int pa = qAlpha(a.pixel(x, y)), pb = qAlpha(b.pixel(x, y));
            d.covered += pa > 127;
            // Alphas 255 and 160 differ by 95 and still match; 255 and 150 differ by 105 and count
            // as apart.
            d.apart += std::abs(pa - pb) > 96; // more than an edge pixel's rounding
        }
    return d;
}

} // namespace

TEST(BooleanRenderMatch, FlattenedPathCoversWhatThePainterDrawsForTheBoolean) {
    struct Case {
        const char* op;
        std::vector<NodePtr> nodes;
    };
    // The pairs are overlapping ellipses, an ellipse wholly inside another (a hole when
    // subtracted), two rects that share only the edge x = 110, and a rect crossed by an ellipse.
    const Case cases[] = {
        {"union", {shape("ellipse", "a", 20, 20, 100, 100), shape("ellipse", "b", 80, 20, 100, 100)}},
        {"exclude", {shape("ellipse", "a", 20, 20, 100, 100), shape("ellipse", "b", 80, 20, 100, 100)}},
        {"subtract", {shape("ellipse", "a", 20, 20, 120, 120), shape("ellipse", "b", 50, 50, 60, 60)}},
        {"union", {shape("rect", "a", 10, 10, 100, 100), shape("rect", "b", 110, 10, 100, 100)}},
        {"intersect", {shape("rect", "a", 10, 10, 100, 100), shape("ellipse", "b", 60, 30, 120, 80)}},
    };
    for (const Case& c : cases) {
        PageDocument doc = createDocument(240, 160).value();
        doc.nodes = c.nodes;
        // The ids must match those given to the shapes above. The new selection's first id is what
        // flattenBoolean() then takes as the container.
        auto combined = edit::combineSelected(doc, {{"a", "b"}, {}}, c.op);
        ASSERT_TRUE(combined.ok()) << c.op;
        auto flat = edit::flattenBoolean(combined->doc, combined->selection.ids.front());
        ASSERT_TRUE(flat.ok()) << c.op << ": " << flat.error();
        QImage live = draw(combined->doc), path = draw(flat->doc);
        Diff d = compare(live, path);
        // Two empty images would also match, so a minimum coverage is required.
        EXPECT_GT(d.covered, 1000) << c.op;
        // Half a percent of the covered area plus 4 pixels may differ: the two rects cover 20000
        // pixels, which allows 104.
        EXPECT_LE(d.apart, d.covered / 200 + 4) << c.op << ": " << d.apart << " of " << d.covered;
        if (std::string(c.op) == "subtract") {
            live.save("/tmp/boolean_live.png");
            path.save("/tmp/boolean_path.png");
        }
    }
}
