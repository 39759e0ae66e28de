// Characters on a path keep the spacing of the same text laid straight: no gaps open inside
// words where the guide turns.

#include "canvas/text/line_breaking.h"
#include "canvas/text/text_geometry.h"

#include "gui_app.h"

#include <QGlyphRun>
#include <QPolygonF>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace zuv::canvas;
using zuv::doc::Json;
using zuv::doc::Node;

namespace {

// An arch: the guide of the showcase's "Text follows the curve".
const Json kArch = Json::array({{{"x", 0}, {"y", 120}},
                                {{"x", 60}, {"y", 40}},
                                {{"x", 130}, {"y", 20}},
                                {{"x", 200}, {"y", 40}},
                                {{"x", 260}, {"y", 120}}});
// The same upside down: the glyphs stand inside its turns.
const Json kValley = Json::array({{{"x", 0}, {"y", 20}},
                                  {{"x", 60}, {"y", 100}},
                                  {{"x", 130}, {"y", 120}},
                                  {{"x", 200}, {"y", 100}},
                                  {{"x", 260}, {"y", 20}}});

// Builds a 20 px text node on the given guide. `extra` is merged last, so a case can replace any
// default, such as the font size, or add keys like `letterSpacing`.
zuv::doc::NodePtr pathText(Json textPath, Json extra = Json::object()) {
    Json rec = {{"id", "onpath"},
                {"kind", "text"},
                {"x", 900},
                {"y", 560},
                {"width", 260},
                {"height", 160},
                {"text", "Text follows the curve"},
                {"fontSize", 20},
                {"fill", "#222222"},
                {"fontFamily", "sans-serif"},
                {"textPath", std::move(textPath)}};
    for (auto& [k, v] : extra.items())
        rec[k] = v;
    return Node::make(rec);
}

// Distance from `p` to the nearest point of the segment `a`-`b`. The projection is clamped to the
// ends, and a segment of zero length counts as the point `a`. For p (5, 3) and the segment (0,
// 0)-(10, 0), t is 0.5, the nearest point is (5, 0) and the result is 3.
double pointSegment(QPointF p, QPointF a, QPointF b) {
    QPointF d = b - a;
    double l2 = d.x() * d.x() + d.y() * d.y();
    double t = l2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / l2, 0.0, 1.0) : 0;
    QPointF q = a + d * t - p;
    return std::hypot(q.x(), q.y());
}

// Smallest distance between the ink of two outlines (0 when they overlap).
double inkGap(const QPainterPath& a, const QPainterPath& b) {
    // Must come first: the scan below measures vertices against edges, so two crossing outlines
    // would still get a distance above zero.
    if (a.intersects(b)) return 0;
    double best = std::numeric_limits<double>::infinity();
    const QList<QPolygonF> pa = a.toFillPolygons(), pb = b.toFillPolygons();
    // Measures each vertex of one outline against each edge of the other. An outline without ink
    // has no polygons, so the distance stays infinite.
    auto scan = [&](const QList<QPolygonF>& from, const QList<QPolygonF>& to) {
        for (const QPolygonF& f : from)
            for (QPointF p : f)
                for (const QPolygonF& t : to)
                    for (qsizetype i = 0; i + 1 < t.size(); ++i)
                        best = std::min(best, pointSegment(p, t[i], t[i + 1]));
    };
    // Both directions are needed: the nearest vertex may belong to either outline, with an edge of
    // the other facing it.
    scan(pa, pb);
    scan(pb, pa);
    return best;
}

// The run laid straight by the shaper, as the horizontal layout draws it: each glyph's
// outline at its pen position, and the centre of its advance.
struct Straight {
    // `outlines` and `centres` are indexed by glyph, `chars` by code point. They correspond only
    // while each character gives one glyph, which the spacing test asserts.
    std::vector<QString> chars;
    std::vector<QPainterPath> outlines;
    std::vector<double> centres;
};

// Shapes the run with Qt alone, independent of the path code under test, so that it can serve as
// the reference for spacing.
Straight straightRun(const QString& run, const QFont& font) {
    Straight s;
    s.chars = codePoints(run);
    QTextLayout layout(run, font);
    layout.beginLayout();
    // The line gets no width, so the whole run stays on it and no wrapping resets the pen.
    QTextLine line = layout.createLine();
    layout.endLayout();
    std::vector<double> pens;
    for (const QGlyphRun& glyphs : layout.glyphRuns()) {
        const QRawFont raw = glyphs.rawFont();
        const QList<quint32> ids = glyphs.glyphIndexes();
        const QList<QPointF> at = glyphs.positions();
        for (qsizetype i = 0; i < ids.size(); ++i) {
            // Only x is applied, which leaves the baselines at y = 0. The gap between two outlines
            // does not depend on it.
            s.outlines.push_back(raw.pathForGlyph(ids[i]).translated(at[i].x(), 0));
            pens.push_back(at[i].x());
        }
    }
    // The end of the text closes the last advance. Pens 0, 12 and 20 stand for two glyphs, with
    // centres at 6 and 16.
    pens.push_back(line.naturalTextWidth());
    for (size_t i = 0; i + 1 < pens.size(); ++i)
        s.centres.push_back((pens[i] + pens[i + 1]) / 2);
    return s;
}

// Returns a new guide with both coordinates multiplied by `f`; the input stays as it is.
Json scaled(const Json& points, double f) {
    Json out = Json::array();
    for (const Json& p : points)
        out.push_back({{"x", p["x"].get<double>() * f}, {"y", p["y"].get<double>() * f}});
    return out;
}

struct Case {
    const char* name;
    Json points;
    Json textPath; // merged over {points}
    Json node;     // merged over the node
};

// Most cases change one thing about the arch. The last one doubles guide and font size together,
// so the bend relative to the letters stays the same while the distances double.
std::vector<Case> cases() {
    return {
        {"arch", kArch, Json::object(), Json::object()},
        {"arch, hanging below", kArch, {{"side", "bottom"}}, Json::object()},
        {"valley", kValley, Json::object(), Json::object()},
        {"arch, letter spacing 3", kArch, Json::object(), {{"letterSpacing", 3}}},
        {"arch, reversed", kArch, {{"reverse", true}}, Json::object()},
        // A wrapping width breaks lines (and here words): a path is one line regardless.
        {"arch, narrow box", kArch, Json::object(), {{"boxWidth", 40}}},
        {"arch and text at twice the size", scaled(kArch, 2), Json::object(), {{"fontSize", 40}}},
    };
}

class TextPathSpacing : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { zuv::canvas::testing::ensureGuiApp(); }
};

} // namespace

// Compares the direct distance between neighbouring centres, not the length along the guide. Where
// a guide turns, the direct distance is the shorter of the two, so stepping by path length alone
// would crowd the characters.
TEST_F(TextPathSpacing, CentresLieTheirStraightAdvancesApart) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Json tp = {{"points", c.points}};
        // The case's keys are merged over the points, adding `side` or `reverse` where it has
        // them.
        tp.update(c.textPath);
        auto node = pathText(tp, c.node);
        TextStyle style = readTextStyle(*node);
        auto spec = readTextPath(*node);
        ASSERT_TRUE(spec.has_value());
        QFont font = fontForStyle(style);
        Straight straight = straightRun("Text follows the curve", font);
        ASSERT_EQ(pathRunText(style), "Text follows the curve");
        std::vector<PathGlyph> placed = pathGlyphs(style, *spec, font);
        // One glyph per character (no ligatures here), and the path is long enough for all.
        ASSERT_EQ(straight.outlines.size(), straight.chars.size());
        // Guards the indexing below: both lists are read at i and i + 1.
        ASSERT_EQ(placed.size(), straight.chars.size());
        for (size_t i = 0; i + 1 < placed.size(); ++i) {
            // A placed glyph carries the index of its character. If one were dropped or reordered,
            // the distances would be compared with the wrong pair.
            ASSERT_EQ(placed[i].place.index, i);
            QPointF d = placed[i + 1].place.centre - placed[i].place.centre;
            double want = straight.centres[i + 1] - straight.centres[i];
            EXPECT_NEAR(std::hypot(d.x(), d.y()), want, 0.25)
                << "between '" << straight.chars[i].toStdString() << "' and '"
                << straight.chars[i + 1].toStdString() << "'";
        }
    }
}

// The check is one-sided: glyphs may move closer or even overlap, as they can inside the turns of
// the valley, but a gap may not grow past the tolerance.
TEST_F(TextPathSpacing, NoGapInsideAWordIsWiderThanOnAStraightLine) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Json tp = {{"points", c.points}};
        tp.update(c.textPath);
        auto node = pathText(tp, c.node);
        TextStyle style = readTextStyle(*node);
        QFont font = fontForStyle(style);
        Straight straight = straightRun("Text follows the curve", font);
        std::vector<PathGlyph> placed = pathGlyphs(style, *readTextPath(*node), font);
        ASSERT_EQ(placed.size(), straight.chars.size());
        // 0.6 px at font size 20 and 1.2 px at 40, so the allowance grows with the letters.
        const double tolerance = 0.03 * style.fontSize; // the turn opens the tops a little
        for (size_t i = 0; i + 1 < placed.size(); ++i) {
            // A space has no ink, so there is no gap to measure on either side of it.
            if (straight.chars[i] == " " || straight.chars[i + 1] == " ") continue;
            double flat = inkGap(straight.outlines[i], straight.outlines[i + 1]);
            double bent = inkGap(placed[i].outline, placed[i + 1].outline);
            EXPECT_LE(bent, flat + tolerance)
                << "between '" << straight.chars[i].toStdString() << "' and '"
                << straight.chars[i + 1].toStdString() << "'";
        }
        // The straight reference is what the horizontal layout draws on one line.
        TextStyle line = style;
        // Drops the 40 px box of the narrow case, which would otherwise break the reference text
        // into several lines.
        line.boxWidth = 0;
        QRectF drawn = textGeometry(line, layoutText(line, *makeQtMeasurer(line)), std::nullopt, 0)
                           .glyphs.boundingRect();
        // Starts as a null rectangle, which `united` ignores, and so are the null bounds of
        // spaces. Only left and right are compared below, because the reference stands on y = 0
        // while the layout places its baseline inside the line box.
        QRectF ref;
        for (const QPainterPath& p : straight.outlines)
            ref = ref.united(p.boundingRect());
        EXPECT_NEAR(ref.left(), drawn.left(), 0.5);
        EXPECT_NEAR(ref.right(), drawn.right(), 0.5);
    }
}
