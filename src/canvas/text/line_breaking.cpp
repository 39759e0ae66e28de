/*
 * Breaks a paragraph into lines using widths supplied by the caller's measure function.
 * breakParagraph fills lines greedily with words split at whitespace, but treats a paragraph
 * containing any CJK character as a single word. A word too wide for a line goes to breakToken,
 * which cuts it into units, takes the longest fitting prefix each time and adjusts the cut around
 * punctuation. The last piece is handed back as the current line, so that following words can
 * continue it.
 */
#include "line_breaking.h"

#include <QRegularExpression>
#include <QStringView>

#include <algorithm>
#include <utility>

namespace zuv::canvas {

namespace {

// Characters that should not begin a line, then those that should not end one. They also apply
// when an over-long Latin word is broken.
const QString kClosing = QStringLiteral("。，、；：？！）】〉》」』”’%!?,.:;)]}");
const QString kOpening = QStringLiteral("（【〈《「『“‘([{");

char32_t firstCodePoint(const QString& unit) {
    return unit.isEmpty() ? 0 : QStringView(unit).toUcs4().value(0);
}

bool isSpaceUnit(const QString& unit) {
    return unit.size() == 1 && unit[0].isSpace();
}

// CJK tokens: every CJK character and every space alone, runs of anything else whole.
std::vector<QString> cjkUnits(const QString& token) {
    // "Hi 世界" gives "Hi", " ", "世", "界": a Latin word inside CJK text moves to the next line whole
    // if it fits there.
    std::vector<QString> out;
    QString run;
    for (const QString& cp : codePoints(token)) {
        if (isCjk(firstCodePoint(cp)) || isSpaceUnit(cp)) {
            if (!run.isEmpty()) out.push_back(std::exchange(run, QString()));
            out.push_back(cp);
        } else {
            run += cp;
        }
    }
    if (!run.isEmpty()) out.push_back(run);
    return out;
}

QString join(const std::vector<QString>& units, size_t from, size_t to) {
    QString out;
    for (size_t i = from; i < to; ++i)
        out += units[i];
    return out;
}

// Breaks one token into lines; the last line is returned in `rest` so that later words can
// join it.
void breakToken(const QString& token, double width, const MeasureFn& measure, bool cjk,
                std::vector<QString>& lines, QString& rest) {
    std::vector<QString> units;
    for (const QString& u : cjk ? cjkUnits(token) : codePoints(token)) {
        // A run wider than a full line could never fit, so it is broken up into code points.
        if (u.size() > 1 && measure(u) > width)
            for (const QString& c : codePoints(u))
                units.push_back(c);
        else
            units.push_back(u);
    }
    size_t pos = 0;
    bool first = true;
    while (pos < units.size()) {
        // Spaces are dropped where a line was broken, while those at the start of the token stay.
        if (!first)
            while (pos < units.size() && isSpaceUnit(units[pos]))
                ++pos;
        if (pos == units.size()) break;
        // Longest prefix that fits, at least one unit: gallop to bound it, then bisect, so
        // a line costs about its own length however long the token is.
        size_t avail = units.size() - pos, lo = 1, hi = 1;
        // With 10 units of which 5 fit: 2 and 4 fit, 8 does not, so lo is 4 and hi becomes 8.
        // Bisecting tries 6 (too wide), then 5 (fits). This relies on longer prefixes not being
        // narrower.
        while (hi < avail && measure(join(units, pos, pos + std::min(avail, hi * 2))) <= width) {
            lo = std::min(avail, hi * 2);
            hi = lo;
        }
        if (lo == hi) hi = std::min(avail, hi * 2);
        while (lo < hi) {
            size_t mid = (lo + hi + 1) / 2;
            if (measure(join(units, pos, pos + mid)) <= width)
                lo = mid;
            else
                hi = mid - 1;
        }
        size_t end = pos + lo;
        // Closing punctuation joins the line even past the width: if three characters fit in
        // "你好吗。", the line still takes the fourth.
        while (end < units.size() && units[end].size() == 1 && kClosing.contains(units[end][0]))
            ++end;
        // Opening brackets at the end move to the next line, but one unit always stays, so `pos`
        // advances and the loop ends.
        while (end - pos > 1 && units[end - 1].size() == 1 && kOpening.contains(units[end - 1][0]))
            --end;
        lines.push_back(join(units, pos, end));
        pos = end;
        first = false;
    }
    rest = lines.empty() ? QString() : lines.back();
    if (!lines.empty()) lines.pop_back();
}

} // namespace

std::vector<QString> codePoints(const QString& text) {
    std::vector<QString> out;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        out.push_back(text.mid(i, n));
        i += n;
    }
    return out;
}

// Hangul is outside these ranges, so Korean text breaks at spaces like Latin text.
bool isCjk(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x20000 && c <= 0x2FA1F) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x3040 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF) ||
           (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool containsCjk(const QString& text) {
    for (char32_t c : QStringView(text).toUcs4())
        if (isCjk(c)) return true;
    return false;
}

std::vector<QString> breakParagraph(const QString& paragraph, double width,
                                    const MeasureFn& measure) {
    if (paragraph.isEmpty()) return {QString()};
    bool cjk = containsCjk(paragraph);
    std::vector<QString> words;
    // The split collapses whitespace runs, since words are rejoined with one space; a CJK
    // paragraph keeps its spaces except at breaks.
    if (cjk)
        words.push_back(paragraph);
    else
        for (const QString& w :
             paragraph.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            words.push_back(w);
    if (words.empty()) return {QString()}; // only whitespace
    std::vector<QString> lines;
    QString current;
    for (const QString& word : words) {
        QString joined = current.isEmpty() ? word : current + ' ' + word;
        // With width 10 and one per character, "hello big" (9) fits, but adding "world" gives 15,
        // so "world" starts the next line.
        if (measure(joined) <= width) {
            current = joined;
        } else if (measure(word) <= width) {
            if (!current.isEmpty()) lines.push_back(current);
            current = word;
        } else {
            if (!current.isEmpty()) lines.push_back(current);
            breakToken(word, width, measure, cjk, lines, current);
        }
    }
    if (!current.isEmpty() || lines.empty()) lines.push_back(current);
    return lines;
}

} // namespace zuv::canvas
