/*
 * Packs SVG text and JSON settings into fill strings and reads them back. JSON placed in an SVG
 * attribute is escaped twice, by encodeDataJson and then by svgFillUrl with the whole SVG, so a
 * double quote becomes %22 and then %2522. Reading goes in reverse: svgTextOfFill removes the
 * outer level, svgAttribute cuts out the still escaped value, and decodeDataJson removes the inner
 * level. Unescaping before the cut would let a quote in the JSON end the attribute early.
 */
#include "svg_data_url.h"

#include "css_text.h"

#include "document/json_text.h"

namespace zuv::doc::paint {

namespace {

constexpr std::string_view kSvgDataPrefix = "data:image/svg+xml";
// Paint settings are flat records and short lists.
constexpr int kMaxDataJsonDepth = 8;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' ||
           c == ')';
}

// Strict mode rejects a malformed escape. Otherwise the % stays as text and reading goes on with
// the next character, so a raw offset="50%" survives.
std::optional<std::string> percentDecode(std::string_view text, bool strict) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        int hi = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        // The second digit is read only after a valid first one, which also proves that i + 2 is
        // in range.
        int lo = hi >= 0 ? hexValue(text[i + 2]) : -1;
        if (lo < 0) {
            if (strict) return std::nullopt;
            out += '%';
            continue;
        }
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Takes both the standard and the URL alphabet, and skips padding and whitespace wherever they
// stand.
std::optional<std::string> base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+' || c == '-')
            v = 62;
        else if (c == '/' || c == '_')
            v = 63;
        else if (c == '=' || isSpace(c))
            continue;
        else
            return std::nullopt;
        // Each character adds 6 bits, and a byte is written once 8 are held. "TQ==" gives 19 and
        // 16, which make 12 bits: the top 8 are 77, the letter M, and the last 4 are dropped. Bits
        // already written may shift off the top of the unsigned buffer.
        buffer = (buffer << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

} // namespace

std::string encodeUriComponent(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3 / 2);
    // Unsigned bytes keep c >> 4 within 0..15 for non-ASCII text; a negative char would index
    // outside digits.
    for (unsigned char c : text) {
        if (unreserved(c)) {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::optional<std::string> decodeUriComponent(std::string_view text) {
    return percentDecode(text, true);
}

// The result is a view into `fill` and must not outlive it. A missing closing parenthesis is
// tolerated, and text without url( comes back trimmed.
std::string_view unwrapCssUrl(std::string_view fill) {
    std::string_view t = trimView(fill);
    if (!startsWithNoCase(t, "url(")) return t;
    t = t.substr(4);
    if (!t.empty() && t.back() == ')') t.remove_suffix(1);
    t = trimView(t);
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
        t = t.substr(1, t.size() - 2);
    return t;
}

// The encoder leaves apostrophes and parentheses as they are, so the double quotes keep them from
// ending the url().
std::string svgFillUrl(std::string_view svg) {
    return "url(\"" + std::string(kSvgDataPrefix) + "," + encodeUriComponent(svg) + "\")";
}

std::optional<std::string> svgTextOfFill(std::string_view fill) {
    std::string_view url = unwrapCssUrl(fill);
    if (!startsWithNoCase(url, kSvgDataPrefix)) return std::nullopt;
    std::size_t comma = url.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view params = url.substr(kSvgDataPrefix.size(), comma - kSvgDataPrefix.size());
    std::string_view payload = url.substr(comma + 1);
    if (findNoCase(params, ";base64") != std::string_view::npos) return base64Decode(payload);
    return percentDecode(payload, false);
}

std::optional<std::string_view> svgAttribute(std::string_view svg, std::string_view name) {
    for (std::size_t at = svg.find(name); at != std::string_view::npos;
         at = svg.find(name, at + 1)) {
        // This skips longer names that end in `name`; the test for = below skips those that begin
        // with it.
        if (at == 0 || !isSpace(svg[at - 1])) continue;
        std::size_t i = at + name.size();
        while (i < svg.size() && isSpace(svg[i]))
            ++i;
        if (i >= svg.size() || svg[i] != '=') continue;
        ++i;
        while (i < svg.size() && isSpace(svg[i]))
            ++i;
        if (i >= svg.size() || (svg[i] != '"' && svg[i] != '\'')) continue;
        std::size_t end = svg.find(svg[i], i + 1);
        if (end == std::string_view::npos) return std::nullopt;
        return svg.substr(i + 1, end - i - 1);
    }
    return std::nullopt;
}

// Invalid UTF-8 becomes the replacement character instead of making dump throw.
std::string encodeDataJson(const Json& value) {
    return encodeUriComponent(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<Json> decodeDataJson(std::string_view encoded) {
    auto text = decodeUriComponent(encoded);
    if (!text) return std::nullopt;
    auto value = parseOutsideJson(*text, kMaxDataJsonDepth);
    if (!value) return std::nullopt;
    return std::move(value).value();
}

// A missing attribute and an empty one look the same to the caller.
std::string svgGradientType(std::string_view svg) {
    auto type = svgAttribute(svg, "data-gradient-type");
    return type ? std::string(*type) : std::string();
}

} // namespace zuv::doc::paint
