#pragma once
// The text style fields of a text node as layout and painting read them: defaults and
// ranges applied, line height resolved to a pixel line step.

#include "document/node.h"

#include <QString>

#include <string>

namespace zuv::canvas {

inline constexpr const char* kDefaultFontStack = "system-ui, -apple-system, 'Segoe UI', sans-serif";
inline constexpr double kDefaultFontSize = 32;
inline constexpr double kDefaultLineHeight = 1.25;

struct TextStyle {
    QString text;
    double fontSize = kDefaultFontSize; // pixels, > 0
    std::string fontFamily = kDefaultFontStack;
    std::string fontWeight = "normal"; // "normal", "bold" or "100".."900"
    bool italic = false;
    bool underline = false;
    std::string align = "left"; // "left", "center", "right"
    bool vertical = false;
    double letterSpacing = 0;               // pixels after every character
    double lineHeight = kDefaultLineHeight; // <= 3: multiple of the size; above: pixels
    double baselineShift = 0;               // pixels added to every baseline
    double boxWidth = 0;                    // 0: auto width; > 0: wrap at this width
    std::string textCase = "original";
    double paragraphSpacing = 0; // pixels between paragraphs
    double strokeWidth = 0;      // > 0 only when the text is stroked
};

// Reads a text node's fields; unknown or out-of-range values fall back to the defaults or
// are clamped to the field's bounds.
TextStyle readTextStyle(const doc::Node& node);

// Pixels from one line's top to the next: fontSize x lineHeight, or lineHeight itself when
// it is above 3 (pixel line heights of imported text).
double lineStepOf(const TextStyle& style);

// "[italic ][bold |NNN ]SIZEpx STACK", as a canvas font string.
std::string fontString(const TextStyle& style);

// "upper", "lower", "title" (first character of every run of non-space characters upper,
// the rest lower); anything else leaves the text. Unicode-aware.
QString applyTextCase(const QString& text, const std::string& textCase);

} // namespace zuv::canvas
