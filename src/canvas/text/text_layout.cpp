/*
 * Breaks text into lines, stacks them from the top and derives the box they need. Each paragraph
 * is looked up in one process-wide cache, and a miss is broken and then stored for the next
 * layout. cacheMutex guards both the cache and the count of breaks, while the generation counter
 * is atomic and read without it. Measuring a node may lay it out twice, first at its natural width
 * and then at the limit.
 */
#include "text_layout.h"

#include <atomic>

#include "line_breaking.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace zuv::canvas {

namespace {

// One paragraph's result: widths[i] belongs to lines[i], and layoutText walks both with one index,
// so they must stay equally long.
struct Broken {
    std::vector<QString> lines;
    std::vector<double> widths;
};

// Paragraph breaks by measurer identity, letter spacing, box width and paragraph text. The
// cache is bounded: past the budget it is dropped whole, which costs one relayout.
class ParagraphCache {
  public:
    // The pointer leads into the map and dies with the next clearing, so copy the entry before
    // releasing cacheMutex.
    const Broken* find(const QString& key) {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second;
    }
    const Broken& put(const QString& key, Broken b) {
        // The check comes before the insertion: with 50000 entries held, the next put leaves just
        // its own.
        if (map_.size() >= kMaxEntries) map_.clear();
        // Two threads can miss the same key and both store it; the later one simply overwrites.
        return map_.insert_or_assign(key, std::move(b)).first->second;
    }
    void clear() { map_.clear(); }
    size_t size() const { return map_.size(); }

  private:
    static constexpr size_t kMaxEntries = 50000;
    std::unordered_map<QString, Broken> map_;
};

std::mutex cacheMutex;
ParagraphCache& cache() {
    static ParagraphCache c;
    return c;
}
// Guarded by cacheMutex. Clearing the cache does not reset it.
uint64_t brokenCount = 0;

Broken breakOne(const QString& paragraph, const TextStyle& style, const TextMeasurer& measurer,
                bool wrap) {
    Broken b;
    // Breaking and the stored widths share this one measure, so a line's width agrees with the
    // decision that broke it.
    auto measure = [&](const QString& s) { return measureText(measurer, s, style.letterSpacing); };
    b.lines =
        wrap ? breakParagraph(paragraph, style.boxWidth, measure) : std::vector<QString>{paragraph};
    for (const QString& line : b.lines)
        b.widths.push_back(measure(line));
    return b;
}

} // namespace

double measureText(const TextMeasurer& measurer, const QString& text, double letterSpacing) {
    // Five units at spacing 2 add 10 px. The Qt measurer adds nothing here, since its font already
    // carries the spacing.
    double extra = measurer.appliesLetterSpacing() ? 0 : letterSpacing * double(text.size());
    return measurer.advance(text) + extra;
}

TextLayout layoutText(const TextStyle& style, const TextMeasurer& measurer) {
    TextLayout out;
    out.lineStep = lineStepOf(style);
    // Centres ascent plus descent within the line step: step 24, ascent 12 and descent 4 leave 8,
    // so the baseline is at 4 + 12 = 16.
    out.baseline = (out.lineStep - measurer.ascent() - measurer.descent()) / 2 + measurer.ascent();
    bool wrap = style.boxWidth > 0 && !style.vertical;
    // The separators keep neighbouring fields from running together, and 17 digits tell any two
    // doubles apart. Unwrapped text uses width 0, so a changed box width still finds its entries.
    QString prefix = QString::fromStdString(measurer.identity()) + QChar(0x1f) +
                     QString::number(style.letterSpacing, 'g', 17) + QChar(0x1f) +
                     QString::number(wrap ? style.boxWidth : 0, 'g', 17) + QChar(0x1f);
    const QStringList paragraphs = applyTextCase(style.text, style.textCase).split('\n');
    double top = 0;
    for (int p = 0; p < paragraphs.size(); ++p) {
        QString key = prefix + paragraphs[p];
        Broken local;
        const Broken* broken = nullptr;
        {
            std::lock_guard lock(cacheMutex);
            broken = cache().find(key);
            // Copied under the lock because another thread may clear the map right after; later
            // `broken` is only tested for null.
            if (broken) local = *broken;
        }
        if (!broken) {
            // Runs without the lock, so slow shaping does not hold up other threads.
            local = breakOne(paragraphs[p], style, measurer, wrap);
            std::lock_guard lock(cacheMutex);
            cache().put(key, local);
            ++brokenCount;
        }
        for (size_t i = 0; i < local.lines.size(); ++i) {
            // The very first line stays at 0. With step 20 and paragraph spacing 10, paragraphs of
            // two lines and one line get the tops 0, 20 and 50.
            if (!out.lines.empty()) top += out.lineStep + (i == 0 ? style.paragraphSpacing : 0);
            out.lines.push_back(local.lines[i]);
            out.widths.push_back(local.widths[i]);
            out.paragraphIndexes.push_back(p);
            out.lineOffsets.push_back(top);
        }
    }
    return out;
}

TextSize autoSize(const TextStyle& style, const TextLayout& layout) {
    TextSize size;
    if (style.vertical) {
        // Counted in code points, as the columns are drawn, so a surrogate pair takes one cell.
        size_t longest = 0;
        for (const QString& line : layout.lines)
            longest = std::max(longest, size_t(QStringView(line).toUcs4().size()));
        size.width = double(layout.lines.size()) * layout.lineStep;
        size.height = double(longest) * (style.fontSize + style.letterSpacing);
    } else {
        double longest = 0;
        for (double w : layout.widths)
            longest = std::max(longest, w);
        // A line that could not be broken to fit widens the box.
        size.width = style.boxWidth > 0 ? std::max(style.boxWidth, longest) : longest;
        size.height =
            (layout.lineOffsets.empty() ? 0 : layout.lineOffsets.back()) + layout.lineStep;
    }
    // Negative letter spacing can push a vertical size below zero, hence the floor. A width of
    // 40.2 with stroke 2 becomes 43.
    size.width = std::ceil(std::max(0.0, size.width + style.strokeWidth));
    size.height = std::ceil(std::max(0.0, size.height + style.strokeWidth));
    return size;
}

TextSize measureTextNode(const doc::Node& node, double maxWidth) {
    TextStyle style = readTextStyle(node);
    const bool limited = maxWidth > 0 && std::isfinite(maxWidth);
    auto measurer = makeQtMeasurer(style);
    if (limited && !style.vertical) {
        if (style.boxWidth > 0) {
            style.boxWidth = std::min(style.boxWidth, maxWidth);
        } else {
            const TextSize natural = autoSize(style, layoutText(style, *measurer));
            // The rounded size, stroke included, must fit. Otherwise the text wraps at maxWidth,
            // and autoSize then reports at least that width even if every line is shorter.
            if (natural.width <= maxWidth) return natural;
            style.boxWidth = maxWidth;
        }
    }
    return autoSize(style, layoutText(style, *measurer));
}

namespace {
std::atomic<uint64_t> layoutGeneration{0};
}

void clearTextLayoutCache() {
    std::lock_guard lock(cacheMutex);
    cache().clear();
    // Raised after the entries are gone, so whoever sees the new number finds the old ones already
    // dropped.
    ++layoutGeneration;
}

uint64_t textLayoutGeneration() {
    return layoutGeneration.load();
}

size_t textLayoutCacheSize() {
    std::lock_guard lock(cacheMutex);
    return cache().size();
}

uint64_t paragraphsBroken() {
    std::lock_guard lock(cacheMutex);
    return brokenCount;
}

} // namespace zuv::canvas
