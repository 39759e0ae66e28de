/*
 * Reads a node's text properties into a TextStyle with bounded numbers and known keywords, and
 * derives the line step, the font's key string and the cased text from it. Bad input is replaced
 * or clamped here instead of being reported, so layout and drawing do no checks of their own on
 * alignment or case. lineStepOf divides by the font size, so a style built by other means must
 * also keep it above zero.
 */
#include "text_style.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zuv::canvas {

namespace {

// An out-of-range value moves to the nearest bound rather than to the fallback: a letterSpacing of
// 90 becomes 40.
double clamped(const doc::Node& node, const char* key, double fallback, double lo, double hi) {
    double v = node.number(key, fallback);
    return std::clamp(v, lo, hi);
}

bool oneOf(const std::string& value, std::initializer_list<const char*> allowed) {
    return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return value == a; });
}

std::string weightOf(const doc::Node& node) {
    const doc::Json* w = node.get("fontWeight");
    std::string text;
    if (w && w->is_string())
        text = w->get<std::string>();
    else if (auto d = doc::integerWithin(w, 1, 1000))
        text = std::to_string(*d);
    static const std::array<const char*, 11> known = {"normal", "bold", "100", "200", "300", "400",
                                                      "500",    "600",  "700", "800", "900"};
    // Only listed weights pass, whether they came as a string or a number: 700 becomes "700",
    // while 450 matches nothing and ends as "normal".
    for (const char* k : known)
        if (text == k) return text;
    return "normal";
}

} // namespace

TextStyle readTextStyle(const doc::Node& node) {
    TextStyle s;
    s.text = QString::fromStdString(node.string("text"));
    double size = node.number("fontSize", kDefaultFontSize);
    // Zero and negative sizes take the default; huge ones are cut to 10000.
    s.fontSize = size > 0 ? std::min(size, 10000.0) : kDefaultFontSize;
    std::string family = node.string("fontFamily");
    if (!family.empty()) s.fontFamily = family;
    s.fontWeight = weightOf(node);
    s.italic = node.flag("italic");
    s.underline = node.flag("underline");
    std::string align = node.string("align", "left");
    s.align = oneOf(align, {"left", "center", "right"}) ? align : "left";
    s.vertical = node.string("direction") == "vertical";
    s.letterSpacing = clamped(node, "letterSpacing", 0, -10, 40);
    // Up to 3 a multiple; above, pixels (imported text): both kept, only bounded.
    double lh = node.number("lineHeight", kDefaultLineHeight);
    s.lineHeight = lh > 0 ? std::min(lh, 10000.0) : kDefaultLineHeight;
    s.baselineShift = clamped(node, "baselineShift", 0, -100, 100);
    s.boxWidth = clamped(node, "boxWidth", 0, 0, 8192);
    std::string textCase = node.string("textCase", "original");
    s.textCase = oneOf(textCase, {"upper", "lower", "title"}) ? textCase : "original";
    s.paragraphSpacing = clamped(node, "paragraphSpacing", 0, 0, 200);
    const doc::Json* stroke = node.get("stroke");
    // Null and an empty string count as no stroke. A strokeWidth left on such a node is dropped,
    // so it does not enlarge the box autoSize computes.
    bool stroked = stroke && !stroke->is_null() &&
                   !(stroke->is_string() && stroke->get<std::string>().empty());
    double sw = node.number("strokeWidth", 0);
    s.strokeWidth = stroked && sw > 0 ? std::min(sw, 1000.0) : 0;
    return s;
}

double lineStepOf(const TextStyle& style) {
    // At font size 20, a lineHeight of 1.5 gives a step of 30, while 28 is divided by 20 and
    // multiplied back to 28 px.
    double multiplier =
        style.lineHeight <= 3 ? style.lineHeight : style.lineHeight / style.fontSize;
    return style.fontSize * multiplier;
}

// Part of the Qt measurer's identity and so of the paragraph cache key: a new style property that
// changes advances must show up here or in layoutText's prefix. Letter spacing is already in that
// prefix.
std::string fontString(const TextStyle& style) {
    std::string out;
    if (style.italic) out += "italic ";
    if (style.fontWeight == "bold")
        out += "bold ";
    else if (style.fontWeight != "normal")
        out += style.fontWeight + " ";
    char size[32];
    std::snprintf(size, sizeof size, "%gpx ", style.fontSize);
    return out + size + style.fontFamily;
}

// The result can differ in length from the input, as "ß" becomes "SS" in upper case, so offsets
// into one do not fit the other.
QString applyTextCase(const QString& text, const std::string& textCase) {
    if (textCase == "upper") return text.toUpper();
    if (textCase == "lower") return text.toLower();
    if (textCase != "title") return text;
    QString out;
    out.reserve(text.size());
    // Only whitespace starts a new run: "well-known FACT" becomes "Well-known Fact". A leading
    // quote or digit uses up the start, so the letter after it is lowered.
    bool startOfRun = true;
    for (qsizetype i = 0; i < text.size();) {
        // Whole code points, so that a cased letter outside the BMP keeps its pair.
        qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QString unit = text.mid(i, n);
        // Line feeds count as space, so each paragraph starts with a capital even though
        // layoutText changes case before splitting.
        if (unit.size() == 1 && unit[0].isSpace()) {
            out += unit;
            startOfRun = true;
        } else {
            out += startOfRun ? unit.toUpper() : unit.toLower();
            startOfRun = false;
        }
        i += n;
    }
    return out;
}

} // namespace zuv::canvas
