/*
 * Builds file names in a fixed order: clean the base, work out the scale suffix and extension, cut
 * the base to the room left, then join them. Text is walked as UTF-8 throughout, with a byte that
 * does not decode treated as one character, so that cleaning and cutting do not split a valid
 * character. Functions keep no state, and exportFileName does its own sanitising, so callers can
 * pass a raw title.
 */
#include "export_naming.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace zuv::io::exporting {

namespace {

// Length of the UTF-8 sequence starting at s[i] and its code point; 0 when invalid.
size_t decodeUtf8(std::string_view s, size_t i, char32_t& cp) {
    // Reads s[i] unchecked, so i must be below s.size(). The top bits of the first byte give the
    // length; for C3 A9 that is 2, and the code point becomes (3 << 6) | 0x29 = 0xE9.
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c >> 6) != 2) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Smallest code point allowed per length, indexed by n. It rejects overlong forms such as C0
    // 80, which would decode to 0; surrogates and values past U+10FFFF are refused too.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool forbidden(char32_t cp) {
    switch (cp) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '/':
    case '\\':
    case '|':
    case '?':
    case '*':
        return true;
    default:
        return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
    }
}

// Tabs and line breaks are missing from the set because sanitizeExportBase has turned them into
// "_" before trimming. On an invalid byte len is 0 and the answer is false.
bool isSpaceAt(std::string_view s, size_t i, size_t& len) {
    char32_t cp = 0;
    len = decodeUtf8(s, i, cp);
    return len && (cp == ' ' || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
                   cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000 ||
                   cp == 0xFEFF);
}

// Start offsets of every character, for trimming and cutting by whole characters.
std::vector<size_t> charStarts(std::string_view s) {
    std::vector<size_t> out;
    for (size_t i = 0; i < s.size();) {
        out.push_back(i);
        char32_t cp = 0;
        size_t n = decodeUtf8(s, i, cp);
        i += n ? n : 1;
    }
    return out;
}

std::string trim(std::string_view s) {
    size_t begin = 0, len = 0;
    while (begin < s.size() && isSpaceAt(s, begin, len))
        begin += len;
    // UTF-8 is decoded forwards, so trimming the end needs the character starts collected first.
    // For "a" and two spaces, end goes from 3 to 2 to 1.
    std::vector<size_t> starts = charStarts(s.substr(begin));
    size_t end = s.size() - begin;
    while (!starts.empty()) {
        size_t at = starts.back();
        if (!isSpaceAt(s.substr(begin), at, len) || at + len != end) break;
        end = at;
        starts.pop_back();
    }
    return std::string(s.substr(begin, end));
}

void dropTrailingDotsAndSpaces(std::string& s) {
    // Working on bytes is fine here: '.' and ' ' do not occur inside a multi-byte character.
    while (!s.empty() && (s.back() == '.' || s.back() == ' '))
        s.pop_back();
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void dropOneExtension(std::string& s) {
    static constexpr std::array<std::string_view, 9> kExtensions = {
        ".zuv", ".png", ".jpg", ".jpeg", ".webp", ".svg", ".fig", ".psd", ".pdf"};
    const std::string low = lower(s);
    for (std::string_view ext : kExtensions)
        if (low.size() >= ext.size() &&
            low.compare(low.size() - ext.size(), ext.size(), ext) == 0) {
            // Returns after the first match, so "a.png.jpg" becomes "a.png". Lowercasing keeps the
            // length, which lets the match in low be cut from s.
            s.resize(s.size() - ext.size());
            return;
        }
}

bool reservedDeviceName(const std::string& s) {
    std::string low = lower(s);
    size_t dot = low.find('.');
    // The part before the first dot decides: "con.v2" is reserved, "console" is not.
    std::string stem = dot == std::string::npos ? low : low.substr(0, dot);
    for (const char* word : {"con", "prn", "aux", "nul"})
        if (stem == word) return true;
    for (const char* word : {"com", "lpt"}) {
        if (stem.size() < 4 || stem.compare(0, 3, word) != 0) continue;
        std::string digit = stem.substr(3);
        // One digit exactly, so "com1" is reserved while "com0" and "com10" are not. The
        // superscript digits take several bytes in UTF-8 and are compared as strings.
        if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return true;
        if (digit == "\u00B9" || digit == "\u00B2" || digit == "\u00B3") return true;
    }
    return false;
}

// The longest prefix of whole characters within `bytes`.
std::string cutToBytes(std::string_view s, size_t bytes) {
    size_t keep = 0;
    while (keep < s.size()) {
        char32_t cp = 0;
        size_t n = decodeUtf8(s, keep, cp);
        if (n == 0) n = 1;
        // Stops before the character that would not fit: with 4 bytes, "aéé" (1 + 2 + 2) is cut to
        // "aé", 3 bytes.
        if (keep + n > bytes) break;
        keep += n;
    }
    return std::string(s.substr(0, keep));
}

} // namespace

std::string sanitizeExportBase(std::string_view base) {
    std::string replaced;
    replaced.reserve(base.size());
    for (size_t i = 0; i < base.size();) {
        char32_t cp = 0;
        size_t n = decodeUtf8(base, i, cp);
        if (n == 0 || forbidden(cp)) {
            replaced.push_back('_');
            i += n ? n : 1;
        } else {
            replaced.append(base.substr(i, n));
            i += n;
        }
    }
    // The order matters: trailing dots must go before an extension can be seen, and removing the
    // extension can expose new ones. "Report: v1.png. " becomes "Report_ v1.png.", then "Report_
    // v1.png", then "Report_ v1".
    std::string name = trim(replaced);
    dropTrailingDotsAndSpaces(name);
    dropOneExtension(name);
    dropTrailingDotsAndSpaces(name);
    if (name.empty()) return "Untitled";
    if (reservedDeviceName(name)) name.insert(name.begin(), '_');
    return name;
}

std::string shortestNumber(double v) {
    if (!std::isfinite(v)) return "0";
    // A value whose fixed notation needs more than 64 characters, such as 1e100, makes to_chars
    // fail and yields "0".
    char buffer[64];
    // Fixed notation: PDF numbers have no exponent.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string scaleSuffix(double scale, ExportFormat format) {
    // Written as !(scale > 1), so 1 and smaller scales give no suffix; 1.5 gives "@1.5x".
    if (!usesScale(format) || !std::isfinite(scale) || !(scale > 1)) return {};
    return "@" + shortestNumber(scale) + "x";
}

std::string exportFileName(std::string_view base, ExportFormat format, double scale) {
    // Built first because it must survive whole: "@2x.png" takes 7 bytes and leaves 113 for the
    // base.
    const std::string suffix = scaleSuffix(scale, format) + "." + formatInfo(format).extension;
    std::string name = sanitizeExportBase(base);
    const size_t room =
        suffix.size() < kMaxExportNameBytes ? kMaxExportNameBytes - suffix.size() : 0;
    name = cutToBytes(name, room);
    // The cut can end right after a dot or space inside the name, so the cleaning is repeated.
    dropTrailingDotsAndSpaces(name);
    if (name.empty()) name = "Untitled";
    return name + suffix;
}

std::string sliceLabel(std::string_view label, std::string_view name, std::string_view id) {
    std::string s = !label.empty()  ? std::string(label)
                    : !name.empty() ? std::string(name)
                                    : "slice-" + std::string(id);
    for (char& c : s)
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
    return s;
}

} // namespace zuv::io::exporting
