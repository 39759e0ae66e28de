/*
 * Turns SVG attribute text into numbers, matrices, view boxes and colours, and tells local url
 * references from external ones. parseNumber is the base: number lists, lengths and hsl() colours
 * call it repeatedly or once, and transforms and view boxes go through the list reader. It hands
 * back the unread tail, which is how callers walk through a value. The functions share no mutable
 * state, so they can be called in any order.
 */
#include "svg_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace zuv::io::svg {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Fixed ASCII tests: the locale has no influence, and bytes above 127, negative where char is
// signed, are simply neither.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct NamedColour {
    const char* name;
    unsigned rgb;
};
constexpr NamedColour kNamedColours[] = {
#include "svg_colour_names.inc"
};

// The mask keeps the output at six digits, so '#', the digits and the terminator fill the 8 bytes
// exactly.
std::string hex6(unsigned rgb) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", rgb & 0xFFFFFFu);
    return buf;
}

// One channel of the HSL conversion. `t` is a hue in turns shifted by at most a third, so a single
// step of 1 brings it back into 0..1.
double hueToRgb(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// hsl(h, s%, l%[, a]) and the space-separated form with "/ a".
std::optional<std::string> hslColour(std::string_view body) {
    // Separators and percent signs become blanks, so the comma form and the "/ a" form both read
    // as a plain run of numbers.
    std::string cleaned;
    for (char c : body)
        cleaned.push_back(c == ',' || c == '/' || c == '%' ? ' ' : c);
    std::vector<double> v;
    std::string_view rest = cleaned;
    while (auto n = parseNumber(rest, &rest)) {
        // Without this the next parseNumber would stop at the 'd' and lose saturation and
        // lightness.
        if (rest.substr(0, 3) == "deg") rest.remove_prefix(3);
        v.push_back(*n);
    }
    if (v.size() < 3) return std::nullopt;
    // The second fmod makes negative hues positive: -30 gives 330, then 330 / 360 turns.
    double h = std::fmod(std::fmod(v[0], 360) + 360, 360) / 360;
    double s = std::clamp(v[1] / 100, 0.0, 1.0), l = std::clamp(v[2] / 100, 0.0, 1.0);
    // The percent sign is gone by now, so an alpha above 1 is read as a percentage: 50 becomes
    // 0.5, while 0.5 stays.
    double a = v.size() > 3 ? std::clamp(v[3] > 1 ? v[3] / 100 : v[3], 0.0, 1.0) : 1;
    double r = l, g = l, b = l;
    // With no saturation the three channels keep the lightness, a grey. For hsl(120, 100%, 50%) q
    // is 1 and p is 0, so red and blue get 0, green gets 1, and the result is #00ff00.
    if (s > 0) {
        double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
        r = hueToRgb(p, q, h + 1.0 / 3);
        g = hueToRgb(p, q, h);
        b = hueToRgb(p, q, h - 1.0 / 3);
    }
    unsigned rgb = unsigned(std::lround(r * 255)) << 16 | unsigned(std::lround(g * 255)) << 8 |
                   unsigned(std::lround(b * 255));
    std::string out = hex6(rgb);
    // Alpha digits are added only below full opacity: 0.5 * 255 rounds to 128, written as 80.
    if (a < 1) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", unsigned(std::lround(a * 255)));
        out += buf;
    }
    return out;
}

} // namespace

// Order matters: translate(10, 0) * scale(2, 2) takes x = 1 to 12, the other way round to 22.
Matrix Matrix::operator*(const Matrix& m) const {
    return {a * m.a + c * m.b,       b * m.a + d * m.b,       a * m.c + c * m.d,
            b * m.c + d * m.d,       a * m.e + c * m.f + e,   b * m.e + d * m.f + f};
}

bool Matrix::isFinite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
           std::isfinite(e) && std::isfinite(f);
}

// With y pointing down, a positive angle turns clockwise: 90 degrees takes (1, 0) to (0, 1).
Matrix Matrix::rotate(double degrees) {
    double r = degrees * kPi / 180, cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
}

std::string trim(std::string_view t) {
    size_t a = 0, b = t.size();
    while (a < b && isSpace(t[a]))
        ++a;
    while (b > a && isSpace(t[b - 1]))
        --b;
    return std::string(t.substr(a, b - a));
}

std::string lowerAscii(std::string_view t) {
    std::string out(t);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Skips leading blanks and commas, measures the number by hand, then converts just that span.
// `rest` is left untouched when there are no digits, but is already moved on when a number is
// refused as infinite.
std::optional<double> parseNumber(std::string_view t, std::string_view* rest) {
    size_t i = 0;
    while (i < t.size() && (isSpace(t[i]) || t[i] == ','))
        ++i;
    size_t start = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t digits = 0;
    while (i < t.size() && isDigit(t[i]))
        ++i, ++digits;
    // Only one decimal point belongs to a number, so "1.5.5" reads as 1.5 and leaves ".5" for the
    // next call.
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i]))
            ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    // The 'e' is taken only when a digit follows, after an optional sign. That leaves the unit
    // intact in "2em", which reads as 2 with "em" remaining.
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        if (j < t.size() && isDigit(t[j])) {
            while (j < t.size() && isDigit(t[j]))
                ++j;
            i = j;
        }
    }
    // from_chars: no locale (strtod would read "1.5" as 1 where the decimal mark is a
    // comma), no terminated copy. It takes no leading '+'.
    const char* first = t.data() + start;
    if (*first == '+') ++first;
    double v = 0;
    if (std::from_chars(first, t.data() + i, v).ec == std::errc::result_out_of_range) {
        // As strtod: an underflow is zero, an overflow infinite (and refused below).
        std::string_view text(first, size_t(t.data() + i - first));
        v = text.find("e-") != text.npos || text.find("E-") != text.npos ? 0 : HUGE_VAL;
    }
    if (rest) *rest = t.substr(i);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::vector<double> parseNumberList(std::string_view t, size_t limit) {
    std::vector<double> out;
    while (out.size() < limit) {
        // The view is passed by value, so writing the tail back into the same variable does not
        // disturb the parse. Each success consumes at least one digit, so the loop ends.
        auto v = parseNumber(t, &t);
        if (!v) break;
        out.push_back(*v);
    }
    return out;
}

std::optional<double> parseLength(std::string_view text, const LengthContext& ctx) {
    std::string_view rest;
    auto v = parseNumber(text, &rest);
    if (!v) return std::nullopt;
    // The whole trimmed tail has to equal the unit; anything else keeps the factor 1. "12pt" gives
    // 12 * 96 / 72 = 16, and "50%" of a base of 200 gives 100.
    std::string unit = lowerAscii(trim(rest));
    double k = 1;
    if (unit == "pt") k = 96.0 / 72;
    else if (unit == "pc") k = 16;
    else if (unit == "mm") k = 96 / 25.4;
    else if (unit == "cm") k = 96 / 2.54;
    else if (unit == "in") k = 96;
    else if (unit == "em") k = ctx.fontSize;
    else if (unit == "ex") k = ctx.fontSize / 2;
    else if (unit == "%") k = ctx.percentBase / 100;
    // A finite number can still overflow once multiplied by the unit, hence the second check.
    double out = *v * k;
    if (!std::isfinite(out)) return std::nullopt;
    return out;
}

Matrix parseTransform(std::string_view t) {
    Matrix m;
    while (true) {
        size_t open = t.find('(');
        if (open == std::string_view::npos) break;
        std::string name = lowerAscii(trim(t.substr(0, open)));
        // From the second function on, the name may start with the comma that separates it from
        // the previous one, as in "translate(1), scale(2)".
        while (!name.empty() && (name.front() == ',' || isSpace(name.front())))
            name.erase(name.begin());
        size_t close = t.find(')', open);
        if (close == std::string_view::npos) break;
        std::vector<double> v = parseNumberList(t.substr(open + 1, close - open - 1), 6);
        t = t.substr(close + 1);
        Matrix step;
        if (name == "matrix" && v.size() == 6) {
            step = {v[0], v[1], v[2], v[3], v[4], v[5]};
        } else if (name == "translate" && !v.empty()) {
            step = Matrix::translate(v[0], v.size() > 1 ? v[1] : 0);
        } else if (name == "scale" && !v.empty()) {
            step = Matrix::scale(v[0], v.size() > 1 ? v[1] : v[0]);
        } else if (name == "rotate" && !v.empty()) {
            // With a centre, the point moves to the origin, turns and moves back, so the centre
            // itself stays put.
            step = Matrix::rotate(v[0]);
            if (v.size() >= 3)
                step = Matrix::translate(v[1], v[2]) * step * Matrix::translate(-v[1], -v[2]);
        } else if (name == "skewx" && !v.empty()) {
            step = {1, 0, std::tan(v[0] * kPi / 180), 1, 0, 0};
        } else if (name == "skewy" && !v.empty()) {
            step = {1, std::tan(v[0] * kPi / 180), 0, 1, 0, 0};
        } else {
            break;
        }
        // Multiplying on the right makes the last function listed act first on a point:
        // "translate(10) scale(2)" takes x = 1 to 12.
        m = m * step;
    }
    // Finite arguments can overflow when combined; the whole list then counts as the identity.
    return m.isFinite() ? m : Matrix{};
}

std::optional<ViewBox> parseViewBox(std::string_view text) {
    // Reading stops after four numbers, so a fifth is ignored. The size test below keeps zero out
    // of the divisions in viewBoxMatrix.
    std::vector<double> v = parseNumberList(text, 4);
    if (v.size() != 4 || !(v[2] > 0) || !(v[3] > 0)) return std::nullopt;
    return ViewBox{v[0], v[1], v[2], v[3]};
}

// Needs a box with non-zero sides. A 100 x 50 box in a 200 x 200 viewport has ratios 2 and 4:
// "meet" scales by 2 and centres with ty = 50, "slice" scales by 4 with tx = -100.
Matrix viewBoxMatrix(const ViewBox& box, double width, double height, std::string_view par) {
    std::string p = lowerAscii(trim(par));
    double sx = width / box.width, sy = height / box.height;
    if (p.rfind("none", 0) == 0)
        return Matrix::scale(sx, sy) * Matrix::translate(-box.x, -box.y);
    bool slice = p.find("slice") != std::string::npos;
    double s = slice ? std::max(sx, sy) : std::min(sx, sy);
    // The alignment word is eight letters, x part then y part, which is why the y part is looked
    // for at offset 4. An unknown word stays centred.
    std::string align = p.empty() ? "xmidymid" : p.substr(0, 8);
    double fx = 0.5, fy = 0.5;
    if (align.rfind("xmin", 0) == 0) fx = 0;
    if (align.rfind("xmax", 0) == 0) fx = 1;
    if (align.find("ymin") == 4) fy = 0;
    if (align.find("ymax") == 4) fy = 1;
    double tx = (width - box.width * s) * fx, ty = (height - box.height * s) * fy;
    return Matrix::translate(tx, ty) * Matrix::scale(s, s) * Matrix::translate(-box.x, -box.y);
}

std::optional<std::string> parseSvgColour(std::string_view text) {
    std::string t = trim(text);
    if (t.empty()) return std::nullopt;
    std::string l = lowerAscii(t);
    if (l == "transparent") return std::string("transparent");
    // Digits are tested on the lower-cased copy, but the trimmed original is returned, so its
    // letter case survives.
    if (l[0] == '#') {
        size_t n = l.size() - 1;
        bool hex = std::all_of(l.begin() + 1, l.end(), [](char c) {
            return isDigit(c) || (c >= 'a' && c <= 'f');
        });
        if (hex && (n == 3 || n == 4 || n == 6 || n == 8)) return t;
        return std::nullopt;
    }
    if (l.rfind("rgb", 0) == 0 && l.find('(') != std::string::npos) return t;
    if (l.rfind("hsl", 0) == 0) {
        // A missing closing bracket is tolerated: the body then runs to the end of the text.
        size_t open = l.find('('), close = l.rfind(')');
        if (open == std::string::npos) return std::nullopt;
        return hslColour(std::string_view(l).substr(open + 1, close == std::string::npos
                                                                  ? std::string::npos
                                                                  : close - open - 1));
    }
    // A binary search, so the table has to stay sorted by name in byte order, with names in lower
    // case.
    auto it = std::lower_bound(std::begin(kNamedColours), std::end(kNamedColours), l,
                               [](const NamedColour& c, const std::string& k) {
                                   return std::string_view(c.name) < k;
                               });
    // lower_bound gives the first name not less than the key, so equality still has to be checked.
    if (it != std::end(kNamedColours) && l == it->name) return hex6(it->rgb);
    return std::nullopt;
}

std::optional<std::string> localUrlReference(std::string_view text) {
    std::string t = trim(text);
    if (lowerAscii(t.substr(0, 4)) != "url(") return std::nullopt;
    // Without a closing bracket the rest of the text counts as the reference. Blanks inside the
    // brackets and one matching pair of quotes are removed, so `url( '#a' )` gives "a".
    size_t close = t.find(')');
    std::string inner = trim(std::string_view(t).substr(4, close == std::string::npos
                                                               ? std::string::npos
                                                               : close - 4));
    if (inner.size() >= 2 && (inner.front() == '"' || inner.front() == '\'') &&
        inner.back() == inner.front())
        inner = inner.substr(1, inner.size() - 2);
    if (inner.size() < 2 || inner[0] != '#') return std::nullopt;
    return inner.substr(1);
}

// Looks at the start of the text only; validateModelTree's helper calls it for each "url(" it
// finds. An empty "url(#)" names no id and so counts as external.
bool isExternalUrl(std::string_view text) {
    std::string t = lowerAscii(trim(text));
    return t.rfind("url(", 0) == 0 && !localUrlReference(text);
}

} // namespace zuv::io::svg
