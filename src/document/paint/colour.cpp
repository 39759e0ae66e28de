/*
 * Converts between colour text and Rgba values. Parsing trims the text, chooses the keyword, hex
 * or functional form, and returns an empty optional as soon as a piece does not fit. Formatting
 * goes the other way and sends each channel through one hex byte writer. Opacity crosses between
 * the 0-1, percent and byte scales through alphaByte and opacityPercent, so rounding stays the
 * same everywhere.
 */
#include "colour.h"

#include "css_text.h"

#include <algorithm>
#include <cmath>

namespace zuv::doc::paint {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes the digits without the leading '#'. The length check comes first because v has room for
// eight digits.
std::optional<Rgba> parseHex(std::string_view s) {
    std::size_t n = s.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    int v[8];
    for (std::size_t i = 0; i < n; ++i)
        if ((v[i] = hexDigit(s[i])) < 0) return std::nullopt;
    // In the short forms a digit stands for itself doubled, and times 17 does that: 8 gives 136,
    // the same as "88".
    auto channel = [&](std::size_t i) { return n <= 4 ? v[i] * 17 : v[2 * i] * 16 + v[2 * i + 1]; };
    Rgba c{channel(0), channel(1), channel(2), 1};
    if (n == 4 || n == 8) c.a = channel(3) / 255.0;
    return c;
}

std::optional<int> channelValue(std::string_view token) {
    auto d = parseDimension(token);
    if (!d || (!d->unit.empty() && d->unit != "%")) return std::nullopt;
    double v = d->unit == "%" ? d->value / 100 * 255 : d->value;
    // Clamping before rounding keeps the result within 0-255. "50%" is 127.5 and becomes 128.
    return int(std::lround(std::clamp(v, 0.0, 255.0)));
}

std::optional<double> alphaValue(std::string_view token) {
    auto d = parseDimension(token);
    if (!d || (!d->unit.empty() && d->unit != "%")) return std::nullopt;
    double v = d->unit == "%" ? d->value / 100 : d->value;
    return std::clamp(v, 0.0, 1.0);
}

// rgb()/rgba() body: "r, g, b[, a]" or "r g b[ / a]".
std::optional<Rgba> parseFunctional(std::string_view body) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= body.size(); ++i) {
        // Commas, slashes and spaces count alike, and runs of them make no empty parts. The end of
        // the text acts as a last separator so the final part is stored.
        bool sep = i == body.size() || body[i] == ',' || body[i] == '/' || isSpace(body[i]);
        if (!sep) continue;
        if (i > start) parts.push_back(body.substr(start, i - start));
        if (parts.size() > 4) return std::nullopt;
        start = i + 1;
    }
    if (parts.size() < 3) return std::nullopt;
    Rgba c;
    int* channels[3] = {&c.r, &c.g, &c.b};
    for (int i = 0; i < 3; ++i) {
        auto v = channelValue(parts[i]);
        if (!v) return std::nullopt;
        *channels[i] = *v;
    }
    if (parts.size() == 4) {
        auto a = alphaValue(parts[3]);
        if (!a) return std::nullopt;
        c.a = *a;
    }
    return c;
}

void appendHexByte(std::string& out, int v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    v = std::clamp(v, 0, 255);
    out += digits[v >> 4];
    out += digits[v & 15];
}

} // namespace

std::optional<Rgba> parseColour(std::string_view text) {
    std::string_view t = trimView(text);
    if (equalsNoCase(t, "transparent") || equalsNoCase(t, "none")) return Rgba{0, 0, 0, 0};
    if (!t.empty() && t.front() == '#') return parseHex(t.substr(1));
    std::string_view rest;
    // "rgba" is tested first because "rgb" is also a prefix of it. Both names accept three or four
    // parts.
    if (startsWithNoCase(t, "rgba"))
        rest = t.substr(4);
    else if (startsWithNoCase(t, "rgb"))
        rest = t.substr(3);
    else
        return std::nullopt;
    rest = trimView(rest);
    // The size test guards front() and back(), and keeps size - 2 below from wrapping around.
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return std::nullopt;
    return parseFunctional(rest.substr(1, rest.size() - 2));
}

// Empty text counts as no paint here, although parseColour refuses it. A hex colour with zero
// alpha is not recognised as no paint.
bool isNoPaint(std::string_view text) {
    std::string_view t = trimView(text);
    return t.empty() || equalsNoCase(t, "transparent") || equalsNoCase(t, "none");
}

std::string formatHex6(const Rgba& c) {
    std::string out = "#";
    appendHexByte(out, c.r);
    appendHexByte(out, c.g);
    appendHexByte(out, c.b);
    return out;
}

std::string formatHex8(const Rgba& c) {
    std::string out = formatHex6(c);
    // alphaByte expects a percentage, hence the factor 100: an alpha of 0.5 becomes 50, then 128,
    // written "80".
    appendHexByte(out, alphaByte(c.a * 100));
    return out;
}

std::string formatStopColour(const Rgba& c, double opacityPercent) {
    std::string out = formatHex6(c);
    // Written as a negation so that NaN also enters the branch, where alphaByte treats it as 100
    // and appends "FF".
    if (!(opacityPercent >= 100)) appendHexByte(out, alphaByte(opacityPercent));
    return out;
}

Rgba mixColour(const Rgba& from, const Rgba& to, double t) {
    // NaN counts as 0 and gives the first colour. Halfway between 0 and 255 is 127.5, which rounds
    // to 128; alpha is mixed without rounding.
    t = clampOr(t, 0, 1, 0);
    auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), from.a + (to.a - from.a) * t};
}

int alphaByte(double opacityPercent) {
    return int(std::lround(clampOr(opacityPercent, 0, 100, 100) / 100 * 255));
}

double opacityPercent(double alpha) {
    return double(std::lround(clampOr(alpha, 0, 1, 1) * 100));
}

} // namespace zuv::doc::paint
