#pragma once
// Measuring strings in one font. Layout depends only on this interface, so line breaking can
// be tested with a fixed-width measurer and drawn text is measured by the font that draws it.

#include "text_style.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>

namespace zuv::canvas {

class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    // Advance width of `text` in pixels; letter spacing included only when
    // appliesLetterSpacing().
    virtual double advance(const QString& text) const = 0;
    virtual bool appliesLetterSpacing() const { return false; }
    // Ascent and descent of "M" in pixels.
    virtual double ascent() const = 0;
    virtual double descent() const = 0;
    // A key that differs between measurers that can measure differently (the font surface's
    // identity in the layout cache).
    virtual std::string identity() const = 0;
};

// Families of a CSS font stack in order, quotes removed; generic names kept as fontconfig
// knows them ("sans-serif", "serif", "monospace", "cursive", "system-ui").
QStringList fontStackFamilies(const std::string& stack);

// The QFont that draws a style: its stack's families, then the Noto fallbacks for Latin and
// CJK, pixel size, weight, italic; no hinting, so advances scale with the size and the
// layout does not change with zoom.
QFont fontForStyle(const TextStyle& style);

// Measures with Qt's shaper (HarfBuzz) in fontForStyle(style).
std::unique_ptr<TextMeasurer> makeQtMeasurer(const TextStyle& style);

} // namespace zuv::canvas
