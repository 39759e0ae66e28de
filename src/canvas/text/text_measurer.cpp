#include "text_measurer.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace zuv::canvas {

namespace {

// Point sizes are turned into pixels at the default resolution, which measuring and glyph
// outlines (QFontMetricsF and QPainterPath::addText without a device) both use.
double defaultDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

int qtWeight(const std::string& weight) {
    if (weight == "bold") return QFont::Bold;
    if (weight == "normal") return QFont::Normal;
    bool ok = false;
    int w = QString::fromStdString(weight).toInt(&ok);
    return ok && w >= 100 && w <= 900 ? w : int(QFont::Normal);
}

class QtMeasurer final : public TextMeasurer {
  public:
    explicit QtMeasurer(const TextStyle& style)
        : font_(fontForStyle(style)), metrics_(font_), key_(fontString(style)) {
        QRectF m = metrics_.tightBoundingRect(QStringLiteral("M"));
        // An empty box means no glyph for "M": fall back to the usual proportions.
        ascent_ = m.isEmpty() ? 0.8 * style.fontSize : -m.top();
        descent_ = m.isEmpty() ? 0.2 * style.fontSize : std::max(0.0, m.bottom());
    }
    double advance(const QString& text) const override { return metrics_.horizontalAdvance(text); }
    bool appliesLetterSpacing() const override { return true; }
    double ascent() const override { return ascent_; }
    double descent() const override { return descent_; }
    std::string identity() const override { return "qt:" + key_; }

  private:
    QFont font_;
    QFontMetricsF metrics_;
    std::string key_;
    double ascent_ = 0, descent_ = 0;
};

} // namespace

QStringList fontStackFamilies(const std::string& stack) {
    QStringList out;
    for (QString part : QString::fromStdString(stack).split(',')) {
        part = part.trimmed();
        if (part.size() >= 2 && (part.front() == '\'' || part.front() == '"') &&
            part.back() == part.front())
            part = part.mid(1, part.size() - 2).trimmed();
        if (part == "-apple-system" || part == "BlinkMacSystemFont") continue;
        if (!part.isEmpty() && !out.contains(part)) out << part;
    }
    return out;
}

QFont fontForStyle(const TextStyle& style) {
    QFont font;
    QStringList families = fontStackFamilies(style.fontFamily);
    for (const char* fallback : {"Noto Sans", "Noto Sans CJK SC"})
        if (!families.contains(fallback)) families << fallback;
    font.setFamilies(families);
    // Whole pixel sizes are exact at any resolution; fractional ones go through points.
    double px = std::max(style.fontSize, 0.1);
    if (px >= 1 && px == std::round(px) && px < 1e6)
        font.setPixelSize(int(px));
    else
        font.setPointSizeF(px * 72.0 / defaultDpi());
    font.setWeight(QFont::Weight(qtWeight(style.fontWeight)));
    font.setItalic(style.italic);
    font.setUnderline(false); // drawn by the painter with the layout's own rule
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

std::unique_ptr<TextMeasurer> makeQtMeasurer(const TextStyle& style) {
    return std::make_unique<QtMeasurer>(style);
}

} // namespace zuv::canvas
