/*
 * Turns a laid-out text style into glyph outlines, underline bars and highlight rectangles. The
 * overload taking a node reads its style, lays the text out with a Qt measurer and passes the
 * result on with the node's path and width. The other overload picks one builder: a path wins over
 * vertical columns, which win over horizontal lines. All three draw with fontForStyle, the font
 * that also did the measuring, so stored widths match the outlines. On a path the layout's lines
 * go unused and the run is rebuilt from the style.
 */
#include "text_geometry.h"

#include "line_breaking.h"

#include <QFontMetricsF>
#include <QStringView>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

// 7% of the font size in whole pixels, at least one: size 24 gives 1.68, so 2; size 16 gives 1.12,
// so 1.
double underlineThickness(const TextStyle& style) {
    return std::max(1.0, std::round(0.07 * style.fontSize));
}

void horizontal(const TextStyle& style, const TextLayout& layout, const QFont& font,
                double boxWidth, TextGeometry& g) {
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        double w = layout.widths[i];
        // A 50 px line in a 200 px box starts at 75 when centred and at 150 when right-aligned. A
        // line wider than the box gets a negative x and sticks out on the left.
        double x = style.align == "center"  ? (boxWidth - w) / 2
                   : style.align == "right" ? boxWidth - w
                                            : 0;
        double top = layout.lineOffsets[i];
        // y grows downwards, so a positive shift lowers the glyphs and the underline, while the
        // highlight band stays on the line's own box.
        double baselineY = top + layout.baseline + style.baselineShift;
        g.highlights.push_back(QRectF(x, top, w, layout.lineStep));
        g.glyphs.addText(QPointF(x, baselineY), font, layout.lines[i]);
        if (style.underline && w > 0)
            g.underline.addRect(QRectF(x, baselineY + 3, w, underlineThickness(style)));
    }
}

void vertical(const TextStyle& style, const TextLayout& layout, const QFont& font,
              TextGeometry& g) {
    const QFontMetricsF metrics(font);
    const double step = layout.lineStep;
    const double charStep = style.fontSize + style.letterSpacing;
    const size_t columns = layout.lines.size();
    for (size_t i = 0; i < columns; ++i) {
        double x = double(columns - 1 - i) * step; // the first line is the rightmost column
        std::vector<QString> chars = codePoints(layout.lines[i]);
        // An empty column still gets a band one character high.
        g.highlights.push_back(
            QRectF(x, 0, step, std::max(charStep, double(chars.size()) * charStep)));
        for (size_t k = 0; k < chars.size(); ++k) {
            double advance = metrics.horizontalAdvance(chars[k]);
            // Each character owns a cell of charStep; the letter spacing is split above and below
            // it and the baseline sits at 0.8 of the font size. Size 20 with spacing 4 puts the
            // second character (k = 1) at 24 + 2 + 16 = 42.
            double baselineY = double(k) * charStep + (charStep - style.fontSize) / 2 +
                               style.fontSize * 0.8 + style.baselineShift;
            g.glyphs.addText(QPointF(x + (step - advance) / 2, baselineY), font, chars[k]);
        }
    }
}

// Each code point's advance as the shaper lays the whole run: kerning and letter spacing
// included, so the characters on a path sit as far apart as on a straight line.
std::vector<double> runAdvances(const QString& run, const std::vector<QString>& chars,
                                const QFont& font) {
    QTextLayout layout(run, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough that an ordinary run stays on one line.
    if (line.isValid()) line.setLineWidth(1e7);
    layout.endLayout();
    std::vector<double> out;
    int pos = 0;
    double x = line.isValid() ? line.cursorToX(0) : 0;
    for (const QString& c : chars) {
        // Cursor positions count UTF-16 units, so a surrogate pair moves on by two.
        pos += int(c.size());
        double next = line.isValid() ? line.cursorToX(pos) : x;
        // The cursor moves left in right-to-left text, hence the absolute value. Exactly one entry
        // is added per character, zero without a valid line, because pathGlyphs looks advances up
        // by character index.
        out.push_back(std::fabs(next - x));
        x = next;
    }
    return out;
}

// Only the glyphs are filled here; highlights and underline stay empty for text on a path.
void onPath(const TextStyle& style, const TextPathSpec& path, const QFont& font, TextGeometry& g) {
    for (const PathGlyph& p : pathGlyphs(style, path, font))
        g.glyphs.addPath(p.outline);
}

} // namespace

QString pathRunText(const TextStyle& style) {
    QString run = applyTextCase(style.text, style.textCase);
    run.replace(QChar('\n'), QChar(' '));
    return run;
}

std::vector<PathGlyph> pathGlyphs(const TextStyle& style, const TextPathSpec& path,
                                  const QFont& font) {
    const QFontMetricsF metrics(font);
    const QString run = pathRunText(style);
    std::vector<QString> chars = codePoints(run);
    std::vector<double> advances = runAdvances(run, chars, font);
    const double ascent = metrics.ascent(), descent = metrics.descent();
    std::vector<PathGlyph> out;
    // With ascent 15 and descent 5 the rise is 10 and the baseline lies 5 below the centre, so the
    // glyph box spans 10 either way and its edge touches the guide. Placement may drop characters,
    // so advances are found through p.index, not by counting results.
    for (const PlacedGlyph& p : placeOnPath(path, chars, advances, (ascent + descent) / 2)) {
        QPainterPath glyph;
        // Centred on its point: half its advance back, baseline half the glyph height down.
        glyph.addText(QPointF(-advances[p.index] / 2, (ascent - descent) / 2), font, p.text);
        // QTransform applies the later call first: the outline turns about its own centre at the
        // origin and then moves. Swapping the two calls would swing it around the node's corner.
        QTransform t;
        t.translate(p.centre.x(), p.centre.y());
        t.rotateRadians(p.angle);
        out.push_back({p, t.map(glyph)});
    }
    return out;
}

TextGeometry textGeometry(const TextStyle& style, const TextLayout& layout,
                          const std::optional<TextPathSpec>& path, double boxWidth) {
    TextGeometry g;
    const QFont font = fontForStyle(style);
    if (path)
        onPath(style, *path, font, g);
    else if (style.vertical)
        vertical(style, layout, font, g);
    else
        horizontal(style, layout, font, boxWidth, g);
    return g;
}

TextGeometry textGeometry(const doc::Node& node) {
    TextStyle style = readTextStyle(node);
    auto measurer = makeQtMeasurer(style);
    TextLayout layout = layoutText(style, *measurer);
    // Wrapping went by style.boxWidth, but alignment uses the node's own width; the two can
    // differ.
    return textGeometry(style, layout, readTextPath(node), node.width());
}

} // namespace zuv::canvas
