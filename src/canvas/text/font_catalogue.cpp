/*
 * Holds the font tables and the text work around them: parsing font lists, choosing CSS stacks and
 * weight specs, and building stylesheet requests. Tab-separated files pass through forEachLine()
 * and splitTabs(), then the validators, and become a sorted WebFontIndex or a list of picker
 * entries. For a font in use, loadableFamilyOf() takes a family out of its stack, weightSpecFor()
 * finds the weights and googleFontUrl() joins both into a request. The featured tables are
 * consulted before file data or general rules, so their entries win.
 */
#include "font_catalogue.h"

#include <QFile>
#include <unordered_set>

#include <QByteArray>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace zuv::canvas {

// In each row the first field equals fontSlug() of the family. Row order counts: bundledFamilyOf()
// returns the first row whose family occurs in a stack.
const std::array<BundledFont, 17> BUNDLED_FONTS = {{
    {"inter", "Inter", "'Inter', system-ui, sans-serif"},
    {"roboto", "Roboto", "'Roboto', sans-serif"},
    {"montserrat", "Montserrat", "'Montserrat', sans-serif"},
    {"poppins", "Poppins", "'Poppins', sans-serif"},
    {"open-sans", "Open Sans", "'Open Sans', sans-serif"},
    {"lato", "Lato", "'Lato', sans-serif"},
    {"oswald", "Oswald", "'Oswald', sans-serif"},
    {"raleway", "Raleway", "'Raleway', sans-serif"},
    {"noto-sans-sc", "Noto Sans SC", "'Noto Sans SC', sans-serif"},
    {"ma-shan-zheng", "Ma Shan Zheng", "'Ma Shan Zheng', cursive"},
    {"zcool-xiaowei", "ZCOOL XiaoWei", "'ZCOOL XiaoWei', serif"},
    {"playfair-display", "Playfair Display", "'Playfair Display', serif"},
    {"bitter", "Bitter", "'Bitter', 'Rockwell', serif"},
    {"archivo-black", "Archivo Black", "'Archivo Black', 'Arial Black', sans-serif"},
    {"caveat", "Caveat", "'Caveat', cursive"},
    {"zcool-kuaile", "ZCOOL KuaiLe", "'ZCOOL KuaiLe', 'PingFang SC', sans-serif"},
    {"intel-one-mono", "Intel One Mono", "'Intel One Mono', ui-monospace, monospace"},
}};

// Covers the same families as BUNDLED_FONTS. ".." gives a continuous range and ";" separates
// single weights; an empty spec makes a request that names no weights.
const std::array<FontWeightSpec, 17> GOOGLE_FONT_WEIGHT_SPECS = {{
    {"Inter", ":wght@100..900"},
    {"Roboto", ":wght@100..900"},
    {"Montserrat", ":wght@100..900"},
    {"Poppins", ":wght@100;200;300;400;500;600;700;800;900"},
    {"Open Sans", ":wght@300..800"},
    {"Lato", ":wght@100;300;400;700;900"},
    {"Oswald", ":wght@200..700"},
    {"Raleway", ":wght@100..900"},
    {"Noto Sans SC", ":wght@100..900"},
    {"Ma Shan Zheng", ""},
    {"ZCOOL XiaoWei", ""},
    {"Playfair Display", ":wght@400..900"},
    {"Bitter", ":wght@100..900"},
    {"Archivo Black", ""},
    {"Caveat", ":wght@400..700"},
    {"ZCOOL KuaiLe", ""},
    {"Intel One Mono", ""},
}};

// No stack here contains the name of a BUNDLED_FONTS family. One that did would be taken for that
// featured font by bundledFamilyOf(), which searches the whole stack.
const std::array<SystemFontStack, 15> SYSTEM_FONT_STACKS = {{
    {"System Sans", "system-ui, -apple-system, 'Segoe UI', sans-serif"},
    {"PingFang SC / Helvetica", "'PingFang SC', 'Helvetica Neue', Helvetica, sans-serif"},
    {"Microsoft YaHei (微软雅黑)", "'Microsoft YaHei', '微软雅黑', sans-serif"},
    {"Songti SC (宋体)", "'Songti SC', SimSun, '宋体', serif"},
    {"Kaiti SC (楷体)", "'Kaiti SC', KaiTi, '楷体', serif"},
    {"Yuanti SC (圆体)", "'Yuanti SC', 'YouYuan', '圆体', sans-serif"},
    {"Heiti SC (黑体)", "'Heiti SC', SimHei, '黑体', sans-serif"},
    {"SF Pro / Apple System", "-apple-system, 'SF Pro Display', 'SF Pro Text', sans-serif"},
    {"SF Mono / Menlo", "'SF Mono', Menlo, Monaco, Consolas, monospace"},
    {"Arial / Helvetica", "Arial, Helvetica, sans-serif"},
    {"Georgia / Times", "Georgia, 'Times New Roman', Times, serif"},
    {"Impact / Compact", "Impact, 'Haettenschweiler', 'Arial Narrow Bold', sans-serif"},
    {"Trebuchet MS", "'Trebuchet MS', 'Lucida Grande', sans-serif"},
    {"Verdana", "Verdana, Geneva, sans-serif"},
    {"Comic Sans MS", "'Comic Sans MS', 'Comic Sans', cursive"},
}};

std::string webFontsTabLabel(size_t count) {
    return "Google Fonts (" + std::to_string(count) + ")";
}

std::string systemFontsTabLabel(size_t count) {
    return "System (" + std::to_string(count) + ")";
}

WebFontIndex::WebFontIndex(std::vector<WebFontEntry> entries) : entries_(std::move(entries)) {
    // find() needs this order for its binary search. The sort is stable, so among entries with the
    // same family the one given first is found.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.family < b.family; });
}

// Matches by exact bytes, case included. The pointer refers into this index and must not outlive
// it.
const WebFontEntry* WebFontIndex::find(std::string_view family) const {
    auto it =
        std::lower_bound(entries_.begin(), entries_.end(), family,
                         [](const WebFontEntry& e, std::string_view f) { return e.family < f; });
    // lower_bound stops at the first family not less than the one asked for, which may be a
    // different family or the end.
    return it != entries_.end() && it->family == family ? &*it : nullptr;
}

// Weights "100,400,700" become ":wght@100;400;700". An unknown family or an entry without weights
// gives an empty spec.
std::string indexedWeightSpec(const WebFontIndex& index, std::string_view family) {
    const WebFontEntry* entry = index.find(family);
    if (!entry || entry->weights.empty()) return {};
    std::string joined = entry->weights;
    std::replace(joined.begin(), joined.end(), ',', ';');
    joined.erase(std::remove_if(joined.begin(), joined.end(),
                                [](unsigned char c) { return std::isspace(c); }),
                 joined.end());
    return ":wght@" + joined;
}

// A featured family returns from the loop even when its spec is empty, so weights listed for it in
// the index are not used.
std::string weightSpecFor(const WebFontIndex& index, std::string_view family) {
    for (const auto& featured : GOOGLE_FONT_WEIGHT_SPECS)
        if (featured.family == family) return std::string(featured.spec);
    return indexedWeightSpec(index, family);
}

std::vector<FontPickerEntry> webFontPickerEntries(const std::vector<FontPickerEntry>& curated,
                                                  const WebFontIndex& index) {
    // Curated entries keep their order and come first; the rest follow in the index's family
    // order. A family in both appears once, with the curated category and stack.
    std::vector<FontPickerEntry> out = curated;
    auto isCurated = [&](const std::string& family) {
        return std::any_of(curated.begin(), curated.end(),
                           [&](const FontPickerEntry& c) { return c.family == family; });
    };
    for (const auto& entry : index.entries())
        if (!isCurated(entry.family))
            out.push_back({entry.family, entry.category, "'" + entry.family + "', sans-serif"});
    return out;
}

namespace {

// N tabs give N + 1 fields, empty ones included: "A", tab, "B", tab yields "A", "B" and "".
// Callers rely on this to reject a wrong field count. The views point into the line and live no
// longer than its text.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> out;
    size_t from = 0;
    for (;;) {
        size_t tab = line.find('\t', from);
        out.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
        if (tab == std::string_view::npos) return out;
        from = tab + 1;
    }
}

// Each line without its end (also a "\r" before it), comments and blank lines left out.
template <class Fn> void forEachLine(const QByteArray& text, Fn fn) {
    std::string_view all(text.constData(), size_t(text.size()));
    size_t from = 0;
    while (from < all.size()) {
        size_t end = all.find('\n', from);
        // A last line without a newline ends at the text's end; the next start then lies past the
        // size and stops the loop.
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        from = end + 1;
        if (line.empty() || line.front() == '#') continue;
        fn(line);
    }
}

// Accepts whole numbers from 1 to 1000, strictly rising and separated by single commas without
// spaces. "400,700" passes; "700,400", "400,400", "400,,700" and an empty text fail.
bool validWeights(std::string_view weights) {
    int previous = 0;
    size_t from = 0;
    for (;;) {
        size_t comma = weights.find(',', from);
        std::string_view part =
            weights.substr(from, comma == std::string_view::npos ? comma : comma - from);
        // Four digits at most keep the value at 9999 or below, so the sum can't overflow before
        // the range check.
        if (part.empty() || part.size() > 4) return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 1000 || value <= previous) return false;
        previous = value;
        if (comma == std::string_view::npos) return true;
        from = comma + 1;
    }
}

bool validFamily(std::string_view family) {
    // Names go into stacks and requests: keep out quotes and control characters.
    if (family.empty() || family.size() > 128) return false;
    // Bytes are read as unsigned so that UTF-8 names pass: as negative chars, bytes from 0x80 up
    // would fall below 0x20 and be refused.
    for (unsigned char c : family)
        if (c < 0x20 || c == '\'' || c == '"' || c == 0x7f) return false;
    return true;
}

// The flag tells a file that can't be opened from one that is empty, as both return no bytes. A
// file above 8 MiB is cut there with the flag still true.
QByteArray readAll(const QString& path, bool& opened) {
    QFile file(path);
    opened = file.open(QIODevice::ReadOnly);
    // The shipped files are tens of kilobytes; anything far larger is not ours.
    return opened ? file.read(8 << 20) : QByteArray();
}

} // namespace

WebFontIndexRead readWebFontIndex(const QByteArray& text) {
    WebFontIndexRead out;
    out.opened = true;
    static const std::array<std::string_view, 5> kCategories = {"Sans Serif", "Serif", "Display",
                                                                "Handwriting", "Monospace"};
    std::vector<WebFontEntry> entries;
    std::unordered_set<std::string> seen;
    forEachLine(text, [&](std::string_view line) {
        auto fields = splitTabs(line);
        // The field count comes first because the later tests index fields 0 to 2.
        bool ok =
            fields.size() == 3 && validFamily(fields[0]) &&
            std::find(kCategories.begin(), kCategories.end(), fields[1]) != kCategories.end() &&
            validWeights(fields[2]);
        if (!ok) {
            ++out.skippedLines;
            return;
        }
        // The first line for a family wins. A repeat is well formed, so it is dropped without
        // counting as skipped.
        if (!seen.insert(std::string(fields[0])).second) return;
        // Copies the fields, which are views into the text and would dangle once it is gone.
        entries.push_back({std::string(fields[0]), std::string(fields[1]), std::string(fields[2])});
    });
    out.index = WebFontIndex(std::move(entries));
    return out;
}

// An empty file that opens still goes through the parser, which marks the result as opened.
WebFontIndexRead loadWebFontIndex(const QString& path) {
    bool opened = false;
    QByteArray text = readAll(path, opened);
    if (!opened) return {};
    return readWebFontIndex(text);
}

// Unlike the index reader, this accepts any non-empty category and drops malformed or repeated
// lines without counting them.
std::vector<FontPickerEntry> readCuratedFonts(const QByteArray& text) {
    std::vector<FontPickerEntry> out;
    std::unordered_set<std::string> seen;
    forEachLine(text, [&](std::string_view line) {
        auto fields = splitTabs(line);
        if (fields.size() != 2 || !validFamily(fields[0]) || fields[1].empty()) return;
        std::string family(fields[0]);
        if (!seen.insert(family).second) return;
        std::string stack;
        // A featured family takes its stack from the table, whatever category the line gives.
        for (const auto& featured : BUNDLED_FONTS)
            if (featured.family == family) stack = std::string(featured.stack);
        // Other families get a fallback from their category: "Lora" with "Serif" becomes "'Lora',
        // serif". An unknown category ends in sans-serif.
        if (stack.empty()) {
            std::string_view category = fields[1];
            std::string_view generic = category == "Serif"         ? "serif"
                                       : category == "Handwriting" ? "cursive"
                                       : category == "Monospace"   ? "monospace"
                                       : category == "Chinese"
                                           ? "'PingFang SC', 'Microsoft YaHei', sans-serif"
                                           : "sans-serif";
            stack = "'" + family + "', " + std::string(generic);
        }
        out.push_back({family, std::string(fields[1]), stack});
    });
    return out;
}

// A file that can't be opened and one without usable lines both give an empty list.
std::vector<FontPickerEntry> loadCuratedFonts(const QString& path) {
    bool opened = false;
    QByteArray text = readAll(path, opened);
    return opened ? readCuratedFonts(text) : std::vector<FontPickerEntry>{};
}

// A case-sensitive search anywhere in the stack, not only in its first name: "Arial, 'Lato',
// serif" gives Lato.
std::optional<std::string> bundledFamilyOf(std::string_view stack) {
    for (const auto& font : BUNDLED_FONTS)
        if (stack.find(font.family) != std::string_view::npos) return std::string(font.family);
    return std::nullopt;
}

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The text between the first pair of matching quotes (' or ").
std::optional<std::string> firstQuotedName(std::string_view stack) {
    size_t open = stack.find_first_of("'\"");
    if (open == std::string_view::npos) return std::nullopt;
    // Looks for the same kind of quote that opened the name, so a name in double quotes may hold
    // an apostrophe. An unclosed quote gives no name.
    size_t close = stack.find(stack[open], open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(stack.substr(open + 1, close - open - 1));
}

} // namespace

// Tries featured families first, then the first quoted name; unquoted names are passed over.
// "Georgia, 'Times New Roman', Times, serif" gives Times New Roman, and a stack without quotes or
// a featured name gives nothing.
std::optional<std::string> loadableFamilyOf(std::string_view stack) {
    if (auto featured = bundledFamilyOf(stack)) return featured;
    auto quoted = firstQuotedName(stack);
    if (!quoted || quoted->empty()) return std::nullopt;
    // Lowered so that the generic names are recognised in any case: 'System Font' is refused like
    // 'system-ui'.
    std::string l = lower(*quoted);
    if (l.find("system") != std::string::npos || l.find("sans-serif") != std::string::npos)
        return std::nullopt;
    return quoted;
}

std::string fontSlug(std::string_view family) {
    std::string out;
    bool inSpace = false;
    for (char c : family) {
        bool space = std::isspace(static_cast<unsigned char>(c));
        // Only the first space of a run writes a hyphen, so "Open  Sans" with two spaces still
        // gives "open-sans". Leading and trailing spaces leave a hyphen too, and punctuation is
        // kept.
        if (space && !inSpace) out.push_back('-');
        if (!space) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        inSpace = space;
    }
    return out;
}

// "Open Sans" with ":wght@300..800" becomes the query value "Open%20Sans:wght@300..800"; an empty
// spec adds nothing after the family.
QString googleFontUrl(std::string_view family, std::string_view spec, std::string_view endpoint) {
    QByteArray base(endpoint.data(), qsizetype(endpoint.size()));
    // The path added below starts with its own slash, so slashes at the end of the endpoint would
    // double it.
    while (base.endsWith('/'))
        base.chop(1);
    QByteArray encodedFamily =
        QUrl::toPercentEncoding(QString::fromUtf8(family.data(), qsizetype(family.size())));
    // The spec's ":", "@", ";" and ".." belong to the service's syntax and stay as they are;
    // anything else in it is encoded like the family.
    QByteArray encodedSpec =
        QUrl::toPercentEncoding(QString::fromUtf8(spec.data(), qsizetype(spec.size())), ":@;.,");
    return QString::fromLatin1(base + "/css2?family=" + encodedFamily + encodedSpec +
                               "&display=swap");
}

} // namespace zuv::canvas
