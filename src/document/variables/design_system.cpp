/*
 * Checks a design system record field by field while building a clean copy of it, and hands back
 * either that copy or the full list of problems. One Checker is passed through the section checks,
 * which add good fields to the output and record a problem for bad ones, so a single run reports
 * errors from all sections. Unknown fonts and low contrast only produce warnings, which are
 * returned once the record has no errors. Reading and setting a design system both go through this
 * same validation, and the contrast calculation is also usable on its own.
 */
#include "design_system.h"

#include "document/paint/colour.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zuv::doc {

namespace {

// Each role listed here is required in `colors`, and the order sets the order of the error
// messages.
constexpr std::array<std::string_view, 15> kColourRoles = {
    "primary",          "onPrimary", "secondary", "onSecondary",    "tertiary",
    "onTertiary",       "neutral",   "surface",   "surfaceVariant", "onSurface",
    "onSurfaceVariant", "outline",   "error",     "onError",        "background"};
// Serves two checks: these are the required keys of typography.scale and also the permitted values
// of the button's fontRole.
constexpr std::array<std::string_view, 8> kTypeRoles = {
    "displayLg", "headlineLg", "headlineMd", "titleMd", "bodyLg", "bodyMd", "labelLg", "labelSm"};
// Entries must be lower case, because they are compared with a trimmed, lowered font name.
constexpr std::array<std::string_view, 7> kGenericFonts = {
    "arial", "georgia", "system-ui", "sans-serif", "serif", "monospace", "departuremono"};
// Foreground role first, then the background it is read against. Both names must also be in
// kColourRoles, since the contrast loop reads them from the output without checking that they
// exist.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kContrastPairs = {{
    {"onPrimary", "primary"},
    {"onSecondary", "secondary"},
    {"onTertiary", "tertiary"},
    {"onSurface", "surface"},
    {"onSurfaceVariant", "surfaceVariant"},
    {"onError", "error"},
    {"onSurface", "background"},
}};

// Used for comparisons only; the text that goes into the record keeps its own case.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Json number(double d) {
    // Stores whole values as integers, so 16.0 becomes 16 while 1.5 stays a double. The range test
    // has to come before the cast, because converting a double that does not fit in long long is
    // undefined.
    if (d > -9.0e15 && d < 9.0e15 && d == static_cast<double>(static_cast<long long>(d)))
        return static_cast<long long>(d);
    return d;
}

// Collects problems while building the normalised record.
class Checker {
  public:
    // A failed check adds an entry here and leaves its key out of the output. The output may
    // therefore be partial while checks run, and validateDesignSystem discards it if this list is
    // not empty.
    std::vector<std::string> errors;

    void fail(const std::string& path, std::string_view expectation) {
        errors.push_back(path + ": expected " + std::string(expectation));
    }

    // The record at `key`, or null after recording a problem.
    const Json* object(const Json& in, const std::string& path, std::string_view key) {
        // Callers skip the children when this returns null, so a missing parent gives one error
        // instead of one for each field below it.
        const Json* v = field(in, key);
        if (v && v->is_object()) return v;
        fail(path, "object");
        return nullptr;
    }

    void range(const Json& in, Json& out, const std::string& prefix, std::string_view key,
               double lo, double hi) {
        // Both bounds are inclusive. The prefix must already end in a dot, or be empty at the top
        // level, as it is joined directly to the key: a radius of -1 under "components.button."
        // reports "components.button.radius: expected number 0-9999".
        auto d = finiteNumber(field(in, key));
        if (!d || *d < lo || *d > hi) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "number %g-%g", lo, hi);
            fail(prefix + std::string(key), buf);
            return;
        }
        out[std::string(key)] = number(*d);
    }

    void label(const Json& in, Json& out, std::string_view key, size_t maxLength) {
        const std::string* s = stringField(in, key);
        // The length is measured after trimming, and the trimmed text is what gets stored. A
        // missing field becomes an empty string and fails the same test as a blank one.
        std::string t = s ? trimmed(*s) : std::string();
        if (t.empty() || t.size() > maxLength) {
            fail(std::string(key),
                 "non-empty string of at most " + std::to_string(maxLength) + " characters");
            return;
        }
        out[std::string(key)] = t;
    }

    template <size_t N>
    void choice(const Json& in, Json& out, const std::string& prefix, std::string_view key,
                const std::array<std::string_view, N>& allowed) {
        // The match is exact and case-sensitive, so "Light" is refused where "light" is allowed.
        const std::string* s = stringField(in, key);
        if (s && std::find(allowed.begin(), allowed.end(), *s) != allowed.end()) {
            out[std::string(key)] = *s;
            return;
        }
        std::string list;
        // Joins the options as a phrase: three values read as "none", "sm" or "md", with " or "
        // placed before the last one only.
        for (size_t i = 0; i < N; ++i)
            list +=
                (i ? (i + 1 == N ? " or " : ", ") : "") + ("\"" + std::string(allowed[i]) + "\"");
        fail(prefix + std::string(key), list);
    }
};

std::optional<std::string> hexColour(const Json* v) {
    if (!v || !v->is_string()) return std::nullopt;
    const std::string& s = v->get_ref<const std::string&>();
    // The length test runs first, so s[0] is not read from an empty string. Only the three-digit
    // and six-digit forms pass; forms with alpha digits do not.
    if ((s.size() != 4 && s.size() != 7) || s[0] != '#') return std::nullopt;
    if (!std::all_of(s.begin() + 1, s.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    std::string out = "#";
    for (size_t i = 1; i < s.size(); ++i) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
        out += c;
        // The short form doubles each digit, so "#1af" becomes "#11AAFF". Equal colours thus end
        // up with the same spelling.
        if (s.size() == 4) out += c;
    }
    return out;
}

// Splits at `sep` outside parentheses.
std::vector<std::string> splitTopLevel(std::string_view s, bool (*isSep)(char)) {
    // Keeps a function such as rgba(0, 0, 0, 0.1) in one piece whether the separator is a comma or
    // a space. Neighbouring separators yield empty parts, and the final part is always added, so
    // empty input gives one empty part.
    std::vector<std::string> parts;
    std::string cur;
    int depth = 0;
    for (char c : s) {
        if (c == '(') ++depth;
        // A stray closing parenthesis is ignored rather than taking the depth below zero, which
        // would stop later separators from splitting.
        if (c == ')' && depth > 0) --depth;
        if (depth == 0 && isSep(c)) {
            parts.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts.push_back(cur);
    return parts;
}

bool isLength(const std::string& t) {
    // Reads an optional sign, then digits with at most one dot, then takes the rest as the unit.
    // "-.5em" splits into ".5" and "em" and passes; "4" fails because only zero may stand without
    // a unit.
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    size_t digitsStart = i;
    bool dot = false;
    while (i < t.size() &&
           (std::isdigit(static_cast<unsigned char>(t[i])) || (t[i] == '.' && !dot))) {
        dot = dot || t[i] == '.';
        ++i;
    }
    std::string num = t.substr(digitsStart, i - digitsStart);
    // Catches text with no digits at all, such as "px", "+" or a lone dot, before the unit is
    // considered.
    if (num.empty() || num == ".") return false;
    std::string unit = lower(t.substr(i));
    if (unit.empty()) return std::strtod(num.c_str(), nullptr) == 0; // only 0 may drop its unit
    static constexpr std::array<std::string_view, 9> units = {"px", "em",   "rem",  "pt", "vw",
                                                              "vh", "vmin", "vmax", "ch"};
    return std::find(units.begin(), units.end(), unit) != units.end();
}

bool isShadowColour(const std::string& t) {
    // Real parsing comes first. What it does not accept can still pass by shape: hsl( or hsla(
    // with a closing parenthesis, or a word made only of the letters a to z, whose meaning is not
    // looked up.
    if (paint::parseColour(t)) return true;
    std::string l = lower(t);
    if ((l.rfind("hsl(", 0) == 0 || l.rfind("hsla(", 0) == 0) && l.back() == ')') return true;
    return !l.empty() &&
           std::all_of(l.begin(), l.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// One shadow: optional inset, two to four lengths, optional colour (either end).
bool isShadow(const std::string& text) {
    std::vector<std::string> tokens;
    // Runs of spaces, tabs or line feeds produce empty parts, which are dropped here so spacing
    // does not affect the counts below.
    for (std::string& t :
         splitTopLevel(text, [](char c) { return c == ' ' || c == '\t' || c == '\n'; }))
        if (!t.empty()) tokens.push_back(std::move(t));
    int lengths = 0, insets = 0, colours = 0;
    bool lengthsClosed = false;
    for (const std::string& t : tokens) {
        if (isLength(t)) {
            if (lengthsClosed) return false;
            ++lengths;
            continue;
        }
        // The lengths must stand together, so the first other token after a length closes the
        // group. In "1px red 2px", red closes it and 2px then fails.
        if (lengths > 0) lengthsClosed = true;
        // This must be tested before the colour, because isShadowColour would accept "inset" as a
        // plain word.
        if (lower(t) == "inset")
            ++insets;
        else if (isShadowColour(t))
            ++colours;
        else
            return false;
    }
    // For "0 1px 2px rgba(0,0,0,0.1)" the counts are three lengths, no inset and one colour, which
    // passes.
    return lengths >= 2 && lengths <= 4 && insets <= 1 && colours <= 1;
}

bool isBoxShadowList(const std::string& s) {
    if (s.size() > 500) return false;
    // "none" is valid only as the entire value. Inside a list it would count as a colour with no
    // lengths and fail, as does the empty part left by a trailing comma.
    if (trimmed(s) == "none") return true;
    for (const std::string& part : splitTopLevel(s, [](char c) { return c == ','; }))
        if (!isShadow(part)) return false;
    return true;
}

double luminance(const paint::Rgba& c) {
    // Undoes the sRGB curve for each channel before weighting, as WCAG relative luminance
    // requires. The weights add up to 1, so black gives 0 and white gives 1. Alpha plays no part.
    auto channel = [](int v) {
        double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

void checkTypography(Checker& ck, const Json& in, Json& out, const FontCatalogue& fonts,
                     std::vector<std::string>& warnings) {
    for (std::string_view key : {"fontHeadline", "fontBody", "fontLabel"}) {
        const std::string path = "typography." + std::string(key);
        const std::string* s = stringField(in, key);
        if (!s || trimmed(*s).empty()) {
            ck.fail(path, "non-empty string");
            continue;
        }
        // The font name is stored as written, including outer spaces; trimming and lowering serve
        // only the blank test and the generic lookup.
        out[std::string(key)] = *s;
        const std::string l = lower(trimmed(*s));
        bool generic =
            std::find(kGenericFonts.begin(), kGenericFonts.end(), l) != kGenericFonts.end();
        // fonts is tested before the call because invoking an empty std::function throws. With no
        // catalogue given, each font outside the generic set gets a warning.
        if (!generic && !(fonts && fonts(*s)))
            warnings.push_back(path + ": unknown font \"" + *s + "\" (preserved)");
    }
    const Json* scale = ck.object(in, "typography.scale", "scale");
    if (!scale) return;
    Json scaleOut = Json::object();
    for (std::string_view role : kTypeRoles) {
        const std::string path = "typography.scale." + std::string(role);
        const Json* r = ck.object(*scale, path, role);
        // Moves on to the next role rather than stopping, so problems in the remaining roles are
        // still reported.
        if (!r) continue;
        Json ro = Json::object();
        ck.range(*r, ro, path + ".", "fontSize", 8, 200);
        ck.range(*r, ro, path + ".", "lineHeight", 8, 300);
        ck.range(*r, ro, path + ".", "fontWeight", 100, 1000);
        ck.range(*r, ro, path + ".", "letterSpacing", -10, 30);
        scaleOut[std::string(role)] = std::move(ro);
    }
    out["scale"] = std::move(scaleOut);
}

void checkSpacing(Checker& ck, const Json& in, Json& out) {
    // The unit and the scale are judged independently, so both can appear among the errors of one
    // run.
    auto unit = finiteNumber(field(in, "unit"));
    if (!unit || (*unit != 4 && *unit != 8))
        ck.fail("spacing.unit", "4 or 8");
    else
        out["unit"] = static_cast<int>(*unit);
    const Json* scale = field(in, "scale");
    std::vector<double> values;
    // An empty scale is refused too, and the size limit is applied before any entry is read.
    bool ok = scale && scale->is_array() && !scale->empty() && scale->size() <= 100;
    if (ok)
        for (const Json& v : *scale) {
            auto d = finiteNumber(&v);
            if (!d || *d < 0 || *d > 1024) {
                // One bad entry rejects the whole scale with a single error; the values gathered
                // so far are not kept.
                ok = false;
                break;
            }
            values.push_back(*d);
        }
    if (!ok) {
        ck.fail("spacing.scale", "1 to 100 numbers between 0 and 1024");
        return;
    }
    // Sorting has to come first because std::unique removes only neighbouring duplicates: [16, 8,
    // 8, 4] becomes [4, 8, 16].
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    Json list = Json::array();
    for (double d : values)
        list.push_back(number(d));
    out["scale"] = std::move(list);
}

void checkComponents(Checker& ck, const Json& in, Json& out) {
    // Holds the steps shared by the components: find the object, let the body check its fields
    // into a fresh record, then attach that record. The body receives the path with its dot
    // already added, ready for range and choice.
    auto component = [&](std::string_view name, auto&& body) {
        const std::string path = "components." + std::string(name);
        if (const Json* c = ck.object(in, path, name)) {
            Json co = Json::object();
            body(*c, co, path + ".");
            out[std::string(name)] = std::move(co);
        }
    };
    component("button", [&](const Json& c, Json& co, const std::string& p) {
        ck.range(c, co, p, "radius", 0, 9999);
        ck.range(c, co, p, "paddingX", 0, 256);
        ck.range(c, co, p, "paddingY", 0, 256);
        ck.choice(c, co, p, "fontRole", kTypeRoles);
    });
    component("card", [&](const Json& c, Json& co, const std::string& p) {
        ck.range(c, co, p, "radius", 0, 9999);
        ck.range(c, co, p, "padding", 0, 256);
        ck.choice(c, co, p, "elevation", std::array<std::string_view, 3>{"none", "sm", "md"});
    });
    component("input", [&](const Json& c, Json& co, const std::string& p) {
        ck.range(c, co, p, "radius", 0, 9999);
        ck.range(c, co, p, "height", 16, 256);
        ck.range(c, co, p, "border", 0, 16);
    });
    component("chip", [&](const Json& c, Json& co, const std::string& p) {
        ck.range(c, co, p, "radius", 0, 9999);
    });
}

} // namespace

DesignSystemCheck validateDesignSystem(const Json& value, const FontCatalogue& fonts) {
    DesignSystemCheck result;
    Checker ck;
    if (!value.is_object()) {
        ck.fail("designSystem", "object");
        result.errors = std::move(ck.errors);
        result.value = nullptr;
        return result;
    }
    Json out = Json::object();
    // The output gets the integer 1 even when the input held 1.0.
    if (auto v = finiteNumber(field(value, "version")); !v || *v != 1)
        ck.fail("version", "1");
    else
        out["version"] = 1;
    ck.label(value, out, "id", 200);
    ck.label(value, out, "name", 200);
    ck.choice(value, out, "", "colorMode", std::array<std::string_view, 2>{"light", "dark"});

    // Kept apart from the result until the record is known to be valid, so a failed check returns
    // no warnings.
    std::vector<std::string> warnings;
    if (const Json* colors = ck.object(value, "colors", "colors")) {
        Json co = Json::object();
        for (std::string_view role : kColourRoles) {
            if (auto hex = hexColour(field(*colors, role)))
                co[std::string(role)] = *hex;
            else
                ck.fail("colors." + std::string(role), "#rgb or #rrggbb");
        }
        out["colors"] = std::move(co);
    }
    if (const Json* t = ck.object(value, "typography", "typography")) {
        Json to = Json::object();
        checkTypography(ck, *t, to, fonts, warnings);
        out["typography"] = std::move(to);
    }
    if (const Json* s = ck.object(value, "spacing", "spacing")) {
        Json so = Json::object();
        checkSpacing(ck, *s, so);
        out["spacing"] = std::move(so);
    }
    if (const Json* r = ck.object(value, "roundness", "roundness")) {
        Json ro = Json::object();
        for (std::string_view k : {"none", "sm", "md", "lg", "full"})
            ck.range(*r, ro, "roundness.", k, 0, 9999);
        out["roundness"] = std::move(ro);
    }
    if (const Json* e = ck.object(value, "elevation", "elevation")) {
        Json eo = Json::object();
        for (std::string_view k : {"sm", "md"}) {
            const std::string* s = stringField(*e, k);
            if (s && isBoxShadowList(*s))
                eo[std::string(k)] = *s;
            else
                ck.fail("elevation." + std::string(k), "\"none\" or a CSS box-shadow list");
        }
        out["elevation"] = std::move(eo);
    }
    if (const Json* c = ck.object(value, "components", "components")) {
        Json co = Json::object();
        checkComponents(ck, *c, co);
        out["components"] = std::move(co);
    }
    // The one field that may be absent without an error. When present it must be a string within
    // the limit, and it is copied untrimmed.
    if (const Json* md = field(value, "designMd")) {
        if (!md->is_string() || md->get_ref<const std::string&>().size() > 4000)
            ck.fail("designMd", "string of at most 4000 characters");
        else
            out["designMd"] = *md;
    }

    result.errors = std::move(ck.errors);
    result.ok = result.errors.empty();
    // This return must stay ahead of the contrast loop. Only a run without errors guarantees that
    // the colours are all present as strings, and the loop would throw on a missing one.
    if (!result.ok) {
        result.value = nullptr;
        return result;
    }
    for (auto [on, base] : kContrastPairs) {
        auto ratio = contrastRatio(out["colors"][std::string(on)].get<std::string>(),
                                   out["colors"][std::string(base)].get<std::string>());
        // The unrounded ratio is compared and two decimals are shown. "#777777" on "#FFFFFF" comes
        // to about 4.48 and gives a warning.
        if (ratio && *ratio < 4.5) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", *ratio);
            warnings.push_back("colors." + std::string(on) + "/" + std::string(base) +
                               ": contrast " + buf + ":1 is below WCAG AA 4.5:1");
        }
    }
    result.warnings = std::move(warnings);
    result.value = std::move(out);
    return result;
}

// A missing record and an invalid one both give nullopt, and errors and warnings are dropped.
// Callers that need the reasons have to use validateDesignSystem.
std::optional<Json> readDesignSystem(const Json* value, const FontCatalogue& fonts) {
    if (!value) return std::nullopt;
    DesignSystemCheck check = validateDesignSystem(*value, fonts);
    if (!check.ok) return std::nullopt;
    return std::move(check.value);
}

Result<PageDocument> setDesignSystem(const PageDocument& doc, const Json& value,
                                     const FontCatalogue& fonts) {
    DesignSystemCheck check = validateDesignSystem(value, fonts);
    if (!check.ok) {
        std::string message;
        // The line feed goes before every error but the first, so the text neither starts nor ends
        // with one.
        for (size_t i = 0; i < check.errors.size(); ++i)
            message += (i ? "\n" : "") + check.errors[i];
        return Error{message};
    }
    // Edits a copy, leaving the caller's document unchanged. The normalised record is stored
    // rather than the input, and any warnings are not passed on.
    PageDocument out = doc;
    out.header["designSystem"] = std::move(check.value);
    return out;
}

std::optional<double> contrastRatio(std::string_view colourA, std::string_view colourB) {
    auto a = paint::parseColour(colourA), b = paint::parseColour(colourB);
    if (!a || !b) return std::nullopt;
    double la = luminance(*a), lb = luminance(*b);
    // Putting the lighter colour on top makes the argument order irrelevant. The 0.05 terms also
    // keep the divisor above zero for black: black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace zuv::doc
