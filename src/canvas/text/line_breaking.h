#pragma once
// Breaking one paragraph into lines that fit a box width: greedy word fill, CJK text broken
// per character with closing punctuation kept on its line and opening brackets carried over,
// over-long words broken at the longest prefix that fits (binary search over prefix widths).

#include <QString>

#include <functional>
#include <vector>

namespace zuv::canvas {

// Width of a string in pixels, letter spacing included.
using MeasureFn = std::function<double(const QString&)>;

// The code points of a string, each as a string (a surrogate pair stays one unit).
std::vector<QString> codePoints(const QString& text);

// Han, Hiragana, Katakana, CJK symbols (U+3000-303F) or full-width forms (U+FF00-FFEF).
bool isCjk(char32_t c);
bool containsCjk(const QString& text);

// The lines of `paragraph` (no line feeds) for a box `width` > 0. An empty paragraph gives
// one empty line; every line holds at least one unit, so a box narrower than one character
// still ends.
std::vector<QString> breakParagraph(const QString& paragraph, double width,
                                    const MeasureFn& measure);

} // namespace zuv::canvas
