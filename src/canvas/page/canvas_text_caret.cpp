/*
 * Maps between text offsets and positions on the canvas for an in-place edit: caret lines, pointer
 * hits, selection shapes and moves between lines. The constructor lays the text out once and
 * settles whether it runs in lines, in vertical columns or along a path. Lines and columns get a
 * table from each shown column to its source offset, while a path gets a table of glyph offsets.
 * Queries go from offset to line to column to coordinate, and hits take the reverse way.
 * Horizontal lines are shaped when first needed and then kept.
 */
#include "canvas_text_caret.h"

#include "canvas/text/line_breaking.h"

#include <QFontMetricsF>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace {

// UTF-16 units before the k-th code point of `s` (k past the end: the length).
int unitOfCodePoint(const QString& s, int k) {
    // A surrogate pair is one code point but two units: with an emoji between "a" and "b", k = 2
    // gives 3.
    int i = 0;
    for (; i < int(s.size()) && k > 0; --k)
        i += s[i].isHighSurrogate() && i + 1 < int(s.size()) ? 2 : 1;
    return i;
}

// The reverse count; a unit inside a surrogate pair counts the whole pair.
int codePointOfUnit(const QString& s, int unit) {
    int k = 0;
    for (int i = 0; i < unit && i < int(s.size()); ++k)
        i += s[i].isHighSurrogate() && i + 1 < int(s.size()) ? 2 : 1;
    return k;
}

// The angle is in radians; `across` is `along` turned by a quarter, and the corners run round the
// rectangle in order.
QPolygonF turnedRect(QPointF centre, double angle, double w, double h) {
    const QPointF along(std::cos(angle), std::sin(angle)), across(-along.y(), along.x());
    return QPolygonF({centre - along * w / 2 - across * h / 2, centre + along * w / 2 - across * h / 2,
                      centre + along * w / 2 + across * h / 2, centre - along * w / 2 + across * h / 2});
}

} // namespace

TextEditLayout::TextEditLayout(const TextStyle& style, std::optional<TextPathSpec> path)
    : style_(style), path_(std::move(path)) {
    font_ = fontForStyle(style_);
    auto measurer = makeQtMeasurer(style_);
    layout_ = layoutText(style_, *measurer);
    size_ = autoSize(style_, layout_);
    // A path takes precedence over vertical style.
    kind_ = path_ ? Kind::Path : style_.vertical ? Kind::Columns : Kind::Lines;
    const QString shown = applyTextCase(style_.text, style_.textCase);
    if (kind_ == Kind::Path) {
        glyphs_ = pathGlyphs(style_, *path_, font_);
        int at = 0;
        for (const QString& cp : codePoints(pathRunText(style_))) {
            glyphOffsets_.push_back(at);
            at += int(cp.size());
        }
        // The extra last entry is the end of the text, so the position behind the last glyph has
        // an offset too. Code points of 1, 2 and 1 units give 0, 1, 3, 4.
        glyphOffsets_.push_back(at);
    } else {
        traceLines(shown);
    }
    shaped_.resize(lines_.size());
}

TextEditLayout::~TextEditLayout() = default;

// Walks the shown lines and their source paragraphs side by side. "ab cd" shown as "ab" and "cd"
// gives offsets 0, 1, 2 and 3, 4, 5: the space at 2 is skipped when "c" is matched.
void TextEditLayout::traceLines(const QString& shown) {
    const QStringList paragraphs = shown.split(u'\n');
    std::vector<int> paragraphStart;
    int offset = 0;
    for (const QString& p : paragraphs) {
        paragraphStart.push_back(offset);
        // The one added is the line feed that split removed.
        offset += int(p.size()) + 1;
    }
    int pos = 0, current = -1;
    for (size_t i = 0; i < layout_.lines.size(); ++i) {
        const int p = std::clamp(layout_.paragraphIndexes[i], 0, int(paragraphs.size()) - 1);
        const QString& source = paragraphs[p];
        const QString& text = layout_.lines[i];
        const bool first = p != current;
        // Only a new paragraph restarts the source position; wrapped lines go on where the line
        // before stopped.
        if (first) {
            current = p;
            pos = 0;
        }
        const int base = paragraphStart[size_t(p)];
        Line line;
        // One entry more than the line has units, for the caret behind its last character.
        line.offsets.resize(size_t(text.size()) + 1);
        for (int j = 0; j < int(text.size()); ++j) {
            // Spaces the line does not show: a break, a collapsed run, leading ones.
            while (pos < int(source.size()) && source[pos] != text[j] && source[pos].isSpace() &&
                   !text[j].isSpace())
                ++pos;
            // Shown characters beyond the paragraph's source take its end offset, so a line never
            // points into the next paragraph.
            line.offsets[size_t(j)] = base + std::min(pos, int(source.size()));
            if (pos < int(source.size())) ++pos;
        }
        line.offsets.back() = base + std::min(pos, int(source.size()));
        // The first line starts at the paragraph itself, so hidden leading spaces still belong to
        // it. A space hidden at a break belongs to the line before.
        line.start = first ? base : line.offsets.front();
        lines_.push_back(std::move(line));
    }
}

// Shifts a line by the width it leaves free: 60 wide in 100 gives 20 when centred and 40 at the
// right.
double TextEditLayout::lineX(size_t i) const {
    if (i >= layout_.widths.size()) return 0;
    const double w = layout_.widths[i];
    return style_.align == "center"  ? (size_.width - w) / 2
           : style_.align == "right" ? size_.width - w
                                     : 0;
}

double TextEditLayout::baselineOf(size_t i) const {
    const double top = i < layout_.lineOffsets.size() ? layout_.lineOffsets[i] : 0;
    return top + layout_.baseline + style_.baselineShift;
}

size_t TextEditLayout::lineOf(int offset) const {
    if (lines_.empty()) return 0;
    auto it = std::upper_bound(lines_.begin(), lines_.end(), offset,
                               [](int o, const Line& l) { return o < l.start; });
    return it == lines_.begin() ? 0 : size_t(it - lines_.begin()) - 1;
}

// An offset inside a collapsed run falls back to the column before it: with offsets 0, 1, 3, 4,
// offset 2 gives column 1.
int TextEditLayout::columnOf(const Line& line, int offset) const {
    auto it = std::upper_bound(line.offsets.begin(), line.offsets.end(), offset);
    return it == line.offsets.begin() ? 0 : int(it - line.offsets.begin()) - 1;
}

// Shapes the line once and caches it. Wrapping is off and the width is huge, so the string stays
// in one QTextLine and alignment is left to lineX.
QTextLayout& TextEditLayout::shaped(size_t i) const {
    if (!shaped_[i]) {
        auto l = std::make_unique<QTextLayout>(layout_.lines[i], font_);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        l->setTextOption(option);
        l->beginLayout();
        QTextLine line = l->createLine();
        if (line.isValid()) line.setLineWidth(1e7);
        l->endLayout();
        shaped_[i] = std::move(l);
    }
    return *shaped_[i];
}

double TextEditLayout::xAt(size_t i, int column) const {
    QTextLayout& l = shaped(i);
    const QTextLine line = l.lineCount() ? l.lineAt(0) : QTextLine();
    return lineX(i) + (line.isValid() ? line.cursorToX(column) : 0);
}

QLineF TextEditLayout::caret(int offset) const {
    if (kind_ == Kind::Path) {
        const QFontMetricsF m(font_);
        const double half = (m.ascent() + m.descent()) / 2;
        // Index of the glyph whose offset range holds the offset.
        auto k = int(std::upper_bound(glyphOffsets_.begin(), glyphOffsets_.end(), offset) -
                     glyphOffsets_.begin()) -
                 1;
        const PathGlyph* at = nullptr;
        bool after = false;
        // The glyph itself gives its leading edge. If it is not placed, the trailing edge of the
        // one before serves, which covers the end of the text; the loop runs on in case the exact
        // glyph follows.
        for (const PathGlyph& g : glyphs_) {
            if (int(g.place.index) == k) {
                at = &g;
                after = false;
                break;
            }
            if (int(g.place.index) == k - 1) {
                at = &g;
                after = true;
            }
        }
        // With no glyph to stand beside, the caret is upright and ends at the path's first point,
        // or at the origin.
        if (!at) {
            const QPointF start = path_ && !path_->points.empty() ? path_->points.front() : QPointF();
            return QLineF(start - QPointF(0, 2 * half), start);
        }
        const double a = at->place.angle;
        const QPointF along(std::cos(a), std::sin(a)), across(-along.y(), along.x());
        const QPointF edge =
            at->place.centre + along * (m.horizontalAdvance(at->place.text) / 2) * (after ? 1 : -1);
        return QLineF(edge - across * half, edge + across * half);
    }
    if (lines_.empty()) return QLineF(0, 0, 0, layout_.lineStep);
    const size_t i = lineOf(offset);
    const int j = columnOf(lines_[i], offset);
    if (kind_ == Kind::Columns) {
        const double step = layout_.lineStep, charStep = style_.fontSize + style_.letterSpacing;
        const double x = double(lines_.size() - 1 - i) * step;
        const double y = codePointOfUnit(layout_.lines[i], j) * charStep;
        return QLineF(x, y, x + step, y);
    }
    const double x = xAt(i, j), top = layout_.lineOffsets[i];
    return QLineF(x, top, x, top + layout_.lineStep);
}

int TextEditLayout::hit(QPointF p) const {
    if (kind_ == Kind::Path) {
        const PathGlyph* best = nullptr;
        double bestDistance = 0;
        for (const PathGlyph& g : glyphs_) {
            const double d = std::hypot(p.x() - g.place.centre.x(), p.y() - g.place.centre.y());
            if (!best || d < bestDistance) {
                best = &g;
                bestDistance = d;
            }
        }
        if (!best) return 0;
        const QPointF along(std::cos(best->place.angle), std::sin(best->place.angle));
        const QPointF v = p - best->place.centre;
        // The projection on the glyph's direction tells which half was hit; the second half puts
        // the caret behind the glyph.
        const size_t k = best->place.index + (v.x() * along.x() + v.y() * along.y() > 0 ? 1 : 0);
        return glyphOffsets_[std::min(k, glyphOffsets_.size() - 1)];
    }
    if (lines_.empty()) return 0;
    if (kind_ == Kind::Columns) {
        const double step = layout_.lineStep, charStep = style_.fontSize + style_.letterSpacing;
        const int n = int(lines_.size());
        const int fromRight = step > 0 ? int(std::floor(p.x() / step)) : 0;
        const size_t i = size_t(std::clamp(n - 1 - fromRight, 0, n - 1));
        const QString& text = layout_.lines[i];
        // Rounds to the nearest gap between characters, so the lower half of a character gives the
        // position after it.
        const int k = charStep > 0 ? int(std::lround(std::max(0.0, p.y()) / charStep)) : 0;
        const int j = std::min(unitOfCodePoint(text, k), int(text.size()));
        return lines_[i].offsets[size_t(j)];
    }
    // Takes the last line whose top is at or above the point; points above the text stay on the
    // first line.
    size_t i = 0;
    while (i + 1 < lines_.size() && layout_.lineOffsets[i + 1] <= p.y())
        ++i;
    QTextLayout& l = shaped(i);
    int j = l.lineCount() ? l.lineAt(0).xToCursor(p.x() - lineX(i)) : 0;
    j = std::clamp(j, 0, int(lines_[i].offsets.size()) - 1);
    return lines_[i].offsets[size_t(j)];
}

// Gives the first shown character, so spaces hidden at the start are passed over. A path counts as
// a single line.
int TextEditLayout::lineStart(int offset) const {
    if (kind_ == Kind::Path || lines_.empty()) return 0;
    return lines_[lineOf(offset)].offsets.front();
}

int TextEditLayout::lineEnd(int offset) const {
    if (kind_ == Kind::Path) return glyphOffsets_.empty() ? 0 : glyphOffsets_.back();
    if (lines_.empty()) return 0;
    return lines_[lineOf(offset)].offsets.back();
}

std::optional<int> TextEditLayout::lineMove(int offset, int direction,
                                            std::optional<double>& goal) const {
    if (kind_ == Kind::Path || lines_.empty()) return std::nullopt;
    const size_t i = lineOf(offset);
    if (kind_ == Kind::Columns) {
        // Up and down run along the column, one character at a time.
        const QString& text = layout_.lines[i];
        const int k = codePointOfUnit(text, columnOf(lines_[i], offset)) + direction;
        // unitOfCodePoint stops at the length, so an index past the end shows as two equal
        // results: in "ab", 3 and 2 both give 2. Index 2 is still valid, as the end of the column.
        if (k < 0 || unitOfCodePoint(text, k) > int(text.size()) ||
            (k > 0 && unitOfCodePoint(text, k) == unitOfCodePoint(text, k - 1)))
            return std::nullopt;
        return lines_[i].offsets[size_t(unitOfCodePoint(text, k))];
    }
    // Set only while empty, so moves that pass the same goal on keep the original x even across a
    // shorter line.
    if (!goal) goal = caret(offset).x1();
    const long next = long(i) + direction;
    if (next < 0 || next >= long(lines_.size())) return std::nullopt;
    const size_t n = size_t(next);
    QTextLayout& l = shaped(n);
    int j = l.lineCount() ? l.lineAt(0).xToCursor(*goal - lineX(n)) : 0;
    j = std::clamp(j, 0, int(lines_[n].offsets.size()) - 1);
    return lines_[n].offsets[size_t(j)];
}

// Keeps the number of code points from the top and cuts it to the target's length. Direction +1 is
// the next line, which is drawn to the left.
std::optional<int> TextEditLayout::columnMove(int offset, int direction) const {
    if (kind_ != Kind::Columns || lines_.empty()) return std::nullopt;
    const size_t i = lineOf(offset);
    const long next = long(i) + direction;
    if (next < 0 || next >= long(lines_.size())) return std::nullopt;
    const int k = codePointOfUnit(layout_.lines[i], columnOf(lines_[i], offset));
    const QString& text = layout_.lines[size_t(next)];
    const int j = std::min(unitOfCodePoint(text, k), int(text.size()));
    return lines_[size_t(next)].offsets[size_t(j)];
}

std::vector<QPolygonF> TextEditLayout::spans(int from, int to) const {
    std::vector<QPolygonF> out;
    if (from >= to) return out;
    if (kind_ == Kind::Path) {
        const QFontMetricsF m(font_);
        for (const PathGlyph& g : glyphs_) {
            const int at = glyphOffsets_[g.place.index];
            // The range is half open: a glyph starting exactly at `to` is left out.
            if (at >= from && at < to)
                out.push_back(turnedRect(g.place.centre, g.place.angle,
                                         m.horizontalAdvance(g.place.text), m.ascent() + m.descent()));
        }
        return out;
    }
    const double step = layout_.lineStep, charStep = style_.fontSize + style_.letterSpacing;
    for (size_t i = lineOf(from); i < lines_.size() && lines_[i].start <= to; ++i) {
        const Line& line = lines_[i];
        // Clips the range to each line. For "ab cd" on two lines, 1 to 4 covers columns 1 to 2 of
        // the first and 0 to 1 of the second.
        const int a = line.offsets.front() >= from ? 0 : columnOf(line, from);
        const int b = line.offsets.back() <= to ? int(line.offsets.size()) - 1 : columnOf(line, to);
        // Drops blank lines and a line that starts exactly at `to`.
        if (a >= b) continue;
        if (kind_ == Kind::Columns) {
            const double x = double(lines_.size() - 1 - i) * step;
            const QString& text = layout_.lines[i];
            const double y0 = codePointOfUnit(text, a) * charStep;
            const double y1 = codePointOfUnit(text, b) * charStep;
            out.push_back(QPolygonF(QRectF(x, y0, step, y1 - y0)));
        } else {
            const double x0 = xAt(i, a), x1 = xAt(i, b), top = layout_.lineOffsets[i];
            // In right-to-left text x falls as the column grows, so the edges are put in order
            // first.
            out.push_back(QPolygonF(QRectF(std::min(x0, x1), top, std::fabs(x1 - x0), step)));
        }
    }
    return out;
}

} // namespace zuv::canvas
