#pragma once
// Where the caret and the selection of an in-place edit sit: the painter's own text layout
// (text_layout.h, text_geometry.h) of the edited string, with each laid-out character traced
// back to its offset in that string. Lines drop the spaces they break at and collapse runs
// of spaces, so the trace skips source spaces the line does not show.
//
// Coordinates are node-local pixels (0,0 = the node's top-left, before its rotation).
// Offsets are UTF-16 indexes into the laid-out string. Three kinds of layout: lines
// (horizontal text), columns (vertical text, right to left, characters top to bottom) and a
// path (one run of characters along the node's text path); the caret is a segment across
// the run's direction in each.

#include "canvas/text/text_geometry.h"
#include "canvas/text/text_layout.h"

#include <QFont>
#include <QLineF>
#include <QPolygonF>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <vector>

namespace zuv::canvas {

class TextEditLayout {
  public:
    enum class Kind { Lines, Columns, Path };

    // `style.text` is what is laid out (the edit's text with any composition inserted).
    TextEditLayout(const TextStyle& style, std::optional<TextPathSpec> path);
    ~TextEditLayout();
    TextEditLayout(const TextEditLayout&) = delete;
    TextEditLayout& operator=(const TextEditLayout&) = delete;

    Kind kind() const { return kind_; }
    const TextStyle& style() const { return style_; }
    const TextLayout& layout() const { return layout_; }
    const QFont& font() const { return font_; }
    // The box the text takes (autoSize), and the width lines are aligned in.
    TextSize size() const { return size_; }
    // The x of line `i` inside the box (alignment applied); lines layouts only.
    double lineX(size_t i) const;
    double baselineOf(size_t i) const;

    QLineF caret(int offset) const;
    int hit(QPointF local) const;
    // Start and end of the line (column) holding `offset`; the path is one line.
    int lineStart(int offset) const;
    int lineEnd(int offset) const;
    // The offset one line (column, or character in a column) up or down, keeping `goal` (the
    // caret's position across lines, updated when unset); nullopt past the first or last.
    std::optional<int> lineMove(int offset, int direction, std::optional<double>& goal) const;
    // Next or previous column for vertical text (Left goes to the next column); nullopt
    // when there is none or the layout is not columns.
    std::optional<int> columnMove(int offset, int direction) const;
    // The areas covering [from, to): one per line part or, on a path, per character.
    std::vector<QPolygonF> spans(int from, int to) const;

  private:
    struct Line {
        int start = 0;            // the first offset that belongs to this line
        std::vector<int> offsets; // source offset before each code unit, and one past the end
    };
    void traceLines(const QString& shown);
    size_t lineOf(int offset) const;
    int columnOf(const Line& line, int offset) const;
    QTextLayout& shaped(size_t i) const;
    double xAt(size_t i, int column) const;

    TextStyle style_;
    std::optional<TextPathSpec> path_;
    Kind kind_ = Kind::Lines;
    QFont font_;
    TextLayout layout_;
    TextSize size_;
    std::vector<Line> lines_;
    std::vector<PathGlyph> glyphs_; // path layouts
    std::vector<int> glyphOffsets_; // offset of each code point of the path run, and the end
    mutable std::vector<std::unique_ptr<QTextLayout>> shaped_;
};

} // namespace zuv::canvas
