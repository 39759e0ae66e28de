#include "text_measurer.h"

#include <QFontMetricsF>
#include <QImage>

namespace zuv::canvas {

namespace {

// The device every measurement and drawing targets: a QImage, 96 dots per inch.
const QPaintDevice* referenceDevice() {
    static const QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    return &image;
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
        : font_(fontForStyle(style)), metrics_(font_, referenceDevice()), key_(fontString(style)) {
        QRectF m = metrics_.tightBoundingRect(QStringLiteral("M"));
        // An empty box means no glyph for "M": fall back to the usual proportions.
        ascent_ = m.isEmpty() ? 0.8 * style.fontSize : -m.top();
        descent_ = m.isEmpty() ? 0.2 * style.fontSize : std::max(0.0, m.bottom());
    }
    double advance(const QString& text) const override { return metrics_.horizontalAdvance(text); }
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
    // Point size at the 96 dpi that QImage targets gives fractional pixel sizes.
    font.setPointSizeF(std::max(style.fontSize, 0.1) * 72.0 / 96.0);
    font.setWeight(QFont::Weight(qtWeight(style.fontWeight)));
    font.setItalic(style.italic);
    font.setUnderline(false); // drawn by the painter with the layout's own rule
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

std::unique_ptr<TextMeasurer> makeQtMeasurer(const TextStyle& style) {
    return std::make_unique<QtMeasurer>(style);
}

} // namespace zuv::canvas
