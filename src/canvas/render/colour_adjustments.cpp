/*
 * Turns stored adjustment records into closures that recolour one pixel, plus steps for filters
 * that look at neighbours, and runs both over premultiplied images. prepareAdjustments reads the
 * JSON once and builds a program; applyPreparedAdjustments first runs the program's steps in
 * place, then draws each live filter on a copy and mixes it back with blendBack. The kernels work
 * on straight RGB in 0..1 and may overshoot that range, because whoever runs them clamps after
 * each one. adjustColour takes the same kernels to a single colour, so a swatch and an image
 * follow the same formulas.
 */
#include "colour_adjustments.h"

#include "image_filters.h"
#include "pixel.h"
#include "selection_mask.h"

#include "document/effects/adjustment_catalogue.h"
#include "document/effects/adjustments.h"
#include "document/effects/live_filters.h"
#include "document/paint/colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace zuv::canvas {

namespace {

using Kernel = std::function<void(Rgbf&)>;

// Rec. 709 luma, the weights of the CSS filter matrices.
constexpr float kLr = 0.2126f, kLg = 0.7152f, kLb = 0.0722f;

float luma(const Rgbf& c) {
    return kLr * c.r + kLg * c.g + kLb * c.b;
}
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
// Eases from 0 at e0 to 1 at e1 and is flat outside them; e0 and e1 must differ because their
// distance divides. smoothstep(0.5, 1, 0.75) has t = 0.5 and gives 0.5.
float smoothstep(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
template <class F> void each(Rgbf& c, F&& f) {
    c.r = f(c.r);
    c.g = f(c.g);
    c.b = f(c.b);
}

double num(const doc::Json& rec, std::string_view key, double fallback = 0) {
    return doc::finiteNumber(rec, key).value_or(fallback);
}
// Returns a reference into `rec`, or to one shared empty object when the field is absent or not an
// object, so a missing group reads as all fallbacks. The result must not outlive `rec`.
const doc::Json& sub(const doc::Json& rec, std::string_view key) {
    static const doc::Json empty = doc::Json::object();
    const doc::Json* v = doc::field(rec, key);
    return v && v->is_object() ? *v : empty;
}
// A missing or unparseable stored colour takes `fallback`, which itself must parse since its
// result is dereferenced without a test. Alpha is dropped.
Rgbf colourOf(const doc::Json& rec, std::string_view key, const char* fallback) {
    const std::string* s = doc::stringField(rec, key);
    auto c = doc::paint::parseColour(s ? *s : fallback);
    if (!c) c = doc::paint::parseColour(fallback);
    return {c->r / 255.0f, c->g / 255.0f, c->b / 255.0f};
}

// The CSS saturate() matrix.
void saturate(Rgbf& c, float s) {
    // Each row needs all three original channels, hence the copy. The weights of a row sum to 1,
    // so greys stay put at any s; s = 1 leaves the colour alone and s = 0 gives three equal
    // channels.
    Rgbf o = c;
    c.r = (0.213f + 0.787f * s) * o.r + (0.715f - 0.715f * s) * o.g + (0.072f - 0.072f * s) * o.b;
    c.g = (0.213f - 0.213f * s) * o.r + (0.715f + 0.285f * s) * o.g + (0.072f - 0.072f * s) * o.b;
    c.b = (0.213f - 0.213f * s) * o.r + (0.715f - 0.715f * s) * o.g + (0.072f + 0.928f * s) * o.b;
}

// Moves c towards 1 for positive t and towards 0 for negative t, staying in range while t is
// within -1..1: 0.4 becomes 0.7 at t = 0.5 and 0.2 at t = -0.5.
float lighten(float c, float t) {
    return t > 0 ? c + (1 - c) * t : c * (1 + t);
}

// Saturation and lightness are 0..1. The hue may leave its range while a kernel adds shifts;
// fromHsl wraps it.
struct Hsl {
    float h = 0, s = 0, l = 0; // h in degrees 0..360
};
Hsl toHsl(const Rgbf& c) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    Hsl o;
    o.l = (mx + mn) / 2;
    float d = mx - mn;
    // A grey has no hue: returning here leaves h and s at 0 and keeps the divisions by d below
    // away from zero.
    if (d <= 1e-6f) return o;
    o.s = o.l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
    // Hue in sixths of a turn, counted from the largest channel. The 6 added when blue exceeds
    // green keeps it from going negative: (1, 0, 0.5) gives -0.5 + 6 = 5.5, which is 330 degrees.
    if (mx == c.r)
        o.h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
    else if (mx == c.g)
        o.h = (c.b - c.r) / d + 2;
    else
        o.h = (c.r - c.g) / d + 4;
    o.h *= 60;
    return o;
}
Rgbf fromHsl(Hsl x) {
    // fmod keeps the sign of its argument, so a negative hue needs the added turn and a second
    // fmod: -30 becomes 330.
    x.h = std::fmod(std::fmod(x.h, 360.0f) + 360.0f, 360.0f);
    // q is the largest channel of the result and p the smallest; l = 0.5 with s = 1 gives q = 1
    // and p = 0.
    float q = x.l < 0.5f ? x.l * (1 + x.s) : x.l + x.s - x.l * x.s, p = 2 * x.l - q;
    // One channel as a function of hue in turns: it climbs from p to q over a sixth, holds q to a
    // half, falls back by two thirds and rests at p. A single wrap is enough, since the callers'
    // offsets are a third of a turn.
    auto ch = [&](float t) {
        t = t < 0 ? t + 1 : (t > 1 ? t - 1 : t);
        if (t < 1.0f / 6) return p + (q - p) * 6 * t;
        if (t < 0.5f) return q;
        if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
        return p;
    };
    float h = x.h / 360;
    return {ch(h + 1.0f / 3), ch(h), ch(h - 1.0f / 3)};
}

// The sRGB transfer curve, with its straight segment near black; linearToSrgb is the inverse.
// Exposure multiplies between the two so that its gain acts on linear light.
float srgbToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float linearToSrgb(float c) {
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

// Monotone cubic interpolation (Fritsch-Carlson) through sorted curve points.
class Curve {
  public:
    // Points must come in ascending x, since nothing sorts them here, and an entry lacking either
    // coordinate is dropped. The constructor works out one tangent per point in m_, so evaluating
    // the curve needs only a search and one cubic.
    explicit Curve(const doc::Json* points) {
        if (points && points->is_array())
            for (const doc::Json& p : *points) {
                auto x = doc::finiteNumber(p, "x"), y = doc::finiteNumber(p, "y");
                if (x && y) x_.push_back(float(*x)), y_.push_back(float(*y));
            }
        // Fewer than two usable points cannot form a segment, so the curve becomes the straight
        // line that returns its input.
        if (x_.size() < 2) x_ = {0, 1}, y_ = {0, 1};
        size_t n = x_.size();
        // Slope of the straight line across each segment; the floor on the x distance keeps two
        // points at the same x from dividing by zero.
        std::vector<float> d(n - 1);
        for (size_t i = 0; i + 1 < n; ++i)
            d[i] = (y_[i + 1] - y_[i]) / std::max(1e-6f, x_[i + 1] - x_[i]);
        m_.assign(n, 0);
        m_[0] = d[0];
        m_[n - 1] = d[n - 2];
        // Where the slope changes sign or is flat, the point is a local extreme and gets a level
        // tangent, so the curve does not swing past it. Elsewhere the tangent is the mean of both
        // neighbouring slopes.
        for (size_t i = 1; i + 1 < n; ++i)
            m_[i] = d[i - 1] * d[i] <= 0 ? 0 : (d[i - 1] + d[i]) / 2;
        for (size_t i = 0; i + 1 < n; ++i) {
            // A level segment needs level tangents at both ends, or the cubic would bulge between
            // two equal values; this also avoids dividing by d[i].
            if (d[i] == 0) {
                m_[i] = m_[i + 1] = 0;
                continue;
            }
            // Tangents relative to the segment's slope must stay within a circle of radius 3 for
            // the cubic to be monotone. With points (0, 0), (0.5, 0.05), (1, 1) the slopes are 0.1
            // and 1.9 and the middle tangent is 1; in the first segment a = 1, b = 10, s = 101, so
            // both ends shrink by about 0.3 and the middle one becomes about 0.3.
            float a = m_[i] / d[i], b = m_[i + 1] / d[i], s = a * a + b * b;
            if (s > 9) {
                float t = 3 / std::sqrt(s);
                m_[i] = t * a * d[i];
                m_[i + 1] = t * b * d[i];
            }
        }
    }
    // Beyond the first and last points the curve holds their values. The result is clamped even
    // between points.
    float operator()(float v) const {
        if (v <= x_.front()) return clamp01(y_.front());
        if (v >= x_.back()) return clamp01(y_.back());
        // v lies strictly between the end points here, so upper_bound finds neither the first
        // point nor the end, and both i and i + 1 are valid.
        size_t i = size_t(std::upper_bound(x_.begin(), x_.end(), v) - x_.begin()) - 1;
        float h = std::max(1e-6f, x_[i + 1] - x_[i]), t = (v - x_[i]) / h;
        float t2 = t * t, t3 = t2 * t;
        // Cubic Hermite form. The tangents are per unit of x while t runs 0..1 over the segment,
        // hence the factor h on both of them.
        return clamp01((2 * t3 - 3 * t2 + 1) * y_[i] + (t3 - 2 * t2 + t) * h * m_[i] +
                       (-2 * t3 + 3 * t2) * y_[i + 1] + (t3 - t2) * h * m_[i + 1]);
    }
    bool identity() const {
        for (size_t i = 0; i < x_.size(); ++i)
            if (x_[i] != y_[i]) return false;
        return true;
    }

  private:
    std::vector<float> x_, y_, m_;
};

// Gradient-map stops {color "#rrggbb", location 0..1}, sorted; black to white by default.
std::vector<std::pair<float, Rgbf>> stopsOf(const doc::Json& entry) {
    // A stop without a numeric location or a colour string is skipped, while one whose colour
    // string does not parse stays as black.
    std::vector<std::pair<float, Rgbf>> out;
    if (const doc::Json* list = doc::field(entry, "stops"); list && list->is_array())
        for (const doc::Json& s : *list) {
            auto at = doc::finiteNumber(s, "location");
            if (!at || !doc::stringField(s, "color")) continue;
            out.emplace_back(clamp01(float(*at)), colourOf(s, "color", "#000000"));
        }
    // Stable, so two stops at one location keep their stored order and form a hard edge in the
    // direction they were written.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // gradientMap relies on at least two stops; a single one is dropped for the default ramp.
    if (out.size() < 2) out = {{0.0f, Rgbf{0, 0, 0}}, {1.0f, Rgbf{1, 1, 1}}};
    return out;
}

Rgbf mix(const Rgbf& a, const Rgbf& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Selective colour: how much of a pixel belongs to each range, in the order of kRanges.
constexpr std::array<std::string_view, 9> kRanges = {
    "reds", "yellows", "greens", "cyans", "blues", "magentas", "whites", "neutrals", "blacks"};

// Splits a colour by its sorted channels. (0.8, 0.5, 0.2) has max 0.8, middle 0.5 and min 0.2:
// reds get 0.3, yellows 0.3 and neutrals 1 - (0.3 + 0.3) = 0.4, the rest 0. When two channels tie
// for largest or smallest, the matching amount is 0, so the order of the tests does not matter.
std::array<float, 9> rangeAmounts(const Rgbf& c) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    float md = c.r + c.g + c.b - mx - mn;
    std::array<float, 9> a{};
    if (mx > mn) {
        // Primaries by the largest channel, secondaries by the smallest.
        if (mx == c.r)
            a[0] = mx - md;
        else if (mx == c.g)
            a[2] = mx - md;
        else
            a[4] = mx - md;
        if (mn == c.b)
            a[1] = md - mn;
        else if (mn == c.r)
            a[3] = md - mn;
        else
            a[5] = md - mn;
    }
    // Whites are judged by the smallest channel and blacks by the largest, so a pixel counts only
    // when all its channels are on that side of the middle.
    a[6] = mn > 0.5f ? (mn - 0.5f) * 2 : 0;
    a[7] = std::max(0.0f, 1 - (std::fabs(mx - 0.5f) + std::fabs(mn - 0.5f)));
    a[8] = mx < 0.5f ? (0.5f - mx) * 2 : 0;
    return a;
}

Kernel selectiveColour(const doc::Json& e) {
    // Only the exact word "absolute" selects absolute mode; a missing or unknown mode is relative.
    bool relative =
        doc::stringField(e, "mode") == nullptr || *doc::stringField(e, "mode") != "absolute";
    // One row per entry of kRanges, in that order, with columns cyan, magenta, yellow, black. The
    // first three line up with the channel each ink darkens: red, green, blue.
    std::array<std::array<float, 4>, 9> adj{};
    for (size_t i = 0; i < kRanges.size(); ++i) {
        const doc::Json& r = sub(e, kRanges[i]);
        adj[i] = {float(num(r, "c") / 100), float(num(r, "m") / 100), float(num(r, "y") / 100),
                  float(num(r, "k") / 100)};
    }
    return [adj, relative](Rgbf& c) {
        auto amount = rangeAmounts(c);
        float d[3] = {0, 0, 0};
        // The ranges all measure against the untouched channels and their changes add up in d, so
        // the order of the ranges has no effect.
        float v[3] = {c.r, c.g, c.b};
        for (size_t i = 0; i < 9; ++i) {
            if (amount[i] <= 0) continue;
            for (int ch = 0; ch < 3; ++ch) {
                // More ink (cyan for red, ...) or black takes the channel down; relative
                // mode scales by the ink already there.
                float ink = adj[i][size_t(ch)] + adj[i][3];
                // Take cyan +50 on reds for pure red (1, 0, 0), whose reds amount is 1: absolute
                // mode lowers red by 0.5, while relative mode leaves it, as 1 - v is 0 and there
                // is no cyan to scale.
                d[ch] -= ink * (relative ? 1 - v[ch] : 1) * amount[i];
            }
        }
        c = {v[0] + d[0], v[1] + d[1], v[2] + d[2]};
    };
}

Kernel colourBalance(const doc::Json& e) {
    // Rows are the tonal ranges and columns the red, green and blue shifts. A slider at 100
    // becomes a shift of 0.5 at full weight.
    std::array<std::array<float, 3>, 3> tone{};
    const char* ranges[] = {"shadows", "midtones", "highlights"};
    for (int i = 0; i < 3; ++i) {
        const doc::Json& r = sub(e, ranges[i]);
        tone[size_t(i)] = {float(num(r, "cyanRed") / 200), float(num(r, "magentaGreen") / 200),
                           float(num(r, "yellowBlue") / 200)};
    }
    const doc::Json* keep = doc::field(e, "preserveLuminosity");
    // Luminosity is kept unless the record holds an explicit boolean false; a missing field or
    // another type counts as true.
    bool preserve = !(keep && keep->is_boolean() && !keep->get<bool>());
    return [tone, preserve](Rgbf& c) {
        float l = luma(c);
        // The three weights sum to 1 for every luma: at l = 0.5 they are 0.25, 0.5 and 0.25, at
        // black only the shadows count and at white only the highlights.
        float w[3] = {(1 - l) * (1 - l), 2 * l * (1 - l), l * l};
        Rgbf o = c;
        for (int i = 0; i < 3; ++i) {
            o.r += w[i] * tone[size_t(i)][0];
            o.g += w[i] * tone[size_t(i)][1];
            o.b += w[i] * tone[size_t(i)][2];
        }
        // Clamping comes before the luma is measured, so the correction below makes up for the
        // colour as it can be shown.
        each(o, clamp01);
        if (preserve) {
            // The luma weights sum to 1, so adding d to all three channels moves the luma by
            // exactly d.
            float d = l - luma(o);
            each(o, [d](float v) { return v + d; });
        }
        c = o;
    };
}

Kernel hueKernel(const doc::Json& e) {
    float value = float(num(e, "value"));
    bool colorize = doc::isTrue(e, "colorize");
    // Band centres: reds 0, yellows 60, ... magentas 300 degrees.
    constexpr std::array<std::string_view, 6> kBands = {"reds",  "yellows", "greens",
                                                        "cyans", "blues",   "magentas"};
    std::array<std::array<float, 3>, 6> bands{};
    bool anyBand = false;
    if (const doc::Json* b = doc::field(e, "bands"); b && b->is_object())
        for (size_t i = 0; i < kBands.size(); ++i) {
            const doc::Json& band = sub(*b, kBands[i]);
            bands[i] = {float(num(band, "h")), float(num(band, "s")), float(num(band, "l"))};
            anyBand |= bands[i][0] != 0 || bands[i][1] != 0 || bands[i][2] != 0;
        }
    return [=](Rgbf& c) {
        Hsl x = toHsl(c);
        // When colorizing, `value` is the hue itself rather than a shift, the bands are ignored,
        // and only the pixel's lightness survives.
        if (colorize) {
            x.h = value;
            x.s = 0.25f;
            c = fromHsl(x);
            return;
        }
        // A grey belongs to no hue band, so it skips them.
        if (anyBand && x.s > 0) {
            float dh = 0, ds = 0, dl = 0;
            for (size_t i = 0; i < 6; ++i) {
                // Shortest way round the hue circle to the band's centre. The 540 is a full turn
                // to stay positive plus a half turn to centre the result: hue 350 against reds
                // gives 890 mod 360 = 170, then -10, so 10 degrees.
                float dist = std::fabs(std::fmod(x.h - 60.0f * float(i) + 540.0f, 360.0f) - 180.0f);
                // The weight falls to 0 at 60 degrees, so neighbouring bands cross-fade: hue 30 is
                // half red and half yellow. The factor x.s lets near-greys hardly move, which
                // hides their unstable hue.
                float w = std::max(0.0f, 1 - dist / 60) * x.s;
                dh += w * bands[i][0];
                ds += w * bands[i][1] / 100;
                dl += w * bands[i][2] / 100;
            }
            x.h += dh;
            x.s = clamp01(x.s * (1 + ds));
            x.l = lighten(x.l, std::clamp(dl, -1.0f, 1.0f));
        }
        // The overall shift comes after the bands, so that the bands are picked by the pixel's
        // original hue.
        x.h += value;
        c = fromHsl(x);
    };
}

Kernel blackAndWhite(const doc::Json& e) {
    // Weights of the six hue ranges: primaries by the largest channel, secondaries by the
    // two largest.
    float reds = float(num(e, "reds", 40) / 100), yellows = float(num(e, "yellows", 60) / 100);
    float greens = float(num(e, "greens", 40) / 100), cyans = float(num(e, "cyans", 60) / 100);
    float blues = float(num(e, "blues", 20) / 100), magentas = float(num(e, "magentas", 80) / 100);
    // The tint colour is read up front like the weights; a missing or unparseable one is white.
    bool tint = doc::isTrue(e, "useTint");
    Rgbf tintColour = colourOf(e, "tintColor", "#ffffff");
    return [=](Rgbf& c) {
        float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
        float md = c.r + c.g + c.b - mx - mn;
        float primary = mx == c.r ? reds : (mx == c.g ? greens : blues);
        float secondary = mn == c.b ? yellows : (mn == c.r ? cyans : magentas);
        // Builds the grey up from the smallest channel, weighting the step to the middle one by
        // the secondary hue and the step to the largest by the primary. (1, 0.5, 0) with the
        // default reds 0.4 and yellows 0.6 gives 0 + 0.5 * 0.6 + 0.5 * 0.4 = 0.5. A neutral pixel
        // has no steps and keeps its value.
        float gray = clamp01(mn + (md - mn) * secondary + (mx - md) * primary);
        // With the tint as backdrop and the grey as source, luminosity mode takes hue and
        // saturation from the tint and brightness from the grey.
        c = tint ? blendNonSeparable(BlendMode::Luminosity, tintColour, Rgbf{gray, gray, gray})
                 : Rgbf{gray, gray, gray};
    };
}

Kernel channelMixer(const doc::Json& e) {
    // Reads one output channel as three input factors and an offset, in percent; an absent number
    // counts as 0.
    auto row = [&](const char* key) {
        const doc::Json& r = sub(e, key);
        return std::array<float, 4>{float(num(r, "red") / 100), float(num(r, "green") / 100),
                                    float(num(r, "blue") / 100), float(num(r, "constant") / 100)};
    };
    bool mono = doc::isTrue(e, "monochrome");
    std::array<std::array<float, 4>, 3> m = {row("red"), row("green"), row("blue")};
    // One "gray" row feeds all three outputs, so the result is neutral, and the colour rows read
    // above are discarded.
    if (mono) m[0] = m[1] = m[2] = row("gray");
    return [m](Rgbf& c) {
        Rgbf o = c;
        auto out = [&](const std::array<float, 4>& k) {
            return k[0] * o.r + k[1] * o.g + k[2] * o.b + k[3];
        };
        c = {out(m[0]), out(m[1]), out(m[2])};
    };
}

Kernel levels(const doc::Json& e) {
    float black = float(num(e, "black", 0) / 100), white = float(num(e, "white", 100) / 100);
    float outBlack = float(num(e, "outBlack", 0) / 100);
    float outWhite = float(num(e, "outWhite", 100) / 100);
    // The lower limit keeps 1 / gamma finite.
    float gamma = float(std::clamp(num(e, "gamma", 1), 0.1, 5.0));
    return [=](Rgbf& c) {
        each(c, [&](float v) {
            // With white at or below black there is no ramp to divide by, so the input becomes a
            // hard step at black. Otherwise black 20 and white 60 map v = 0.4 to t = 0.5, which
            // gamma 2 lifts to about 0.71. An outBlack above outWhite simply reverses the output.
            float t = white - black > 1e-4f ? clamp01((v - black) / (white - black))
                                            : (v >= black ? 1.0f : 0.0f);
            return outBlack + (outWhite - outBlack) * std::pow(t, 1 / gamma);
        });
    };
}

Kernel curves(const doc::Json& e) {
    // The channel's own curve runs first and the "luminance" curve on its result. A missing curve
    // is the identity line, so it only clamps.
    Curve master(doc::field(e, "luminance")), r(doc::field(e, "r")), g(doc::field(e, "g")),
        b(doc::field(e, "b"));
    return [=](Rgbf& c) { c = {master(r(c.r)), master(g(c.g)), master(b(c.b))}; };
}

Kernel photoFilter(const doc::Json& e) {
    Rgbf f = colourOf(e, "color", "#f5a623");
    float d = float(num(e, "density") / 100);
    const doc::Json* keep = doc::field(e, "preserveLuminosity");
    bool preserve = !(keep && keep->is_boolean() && !keep->get<bool>());
    return [=](Rgbf& c) {
        // Multiplying by the filter colour is what a full-density filter does; the density sets
        // how far the pixel moves towards that.
        Rgbf o = mix(c, Rgbf{c.r * f.r, c.g * f.g, c.b * f.b}, d);
        // Keeps the filtered hue and saturation but puts back the luminosity of the original pixel
        // c.
        c = preserve ? blendNonSeparable(BlendMode::Luminosity, o, c) : o;
    };
}

Kernel gradientMap(const doc::Json& e) {
    auto stops = stopsOf(e);
    bool reverse = doc::isTrue(e, "reverse");
    return [stops, reverse](Rgbf& c) {
        // The luma is the position on the gradient; reversing flips the position rather than the
        // stops, which stay sorted.
        float t = clamp01(luma(c));
        if (reverse) t = 1 - t;
        if (t <= stops.front().first) {
            c = stops.front().second;
            return;
        }
        // Reaching stop i means t lies above stop i - 1, so the fraction falls within 0..1. At a
        // location shared by two stops, t exactly there takes the earlier colour and anything
        // above starts from the later one.
        for (size_t i = 1; i < stops.size(); ++i)
            if (t <= stops[i].first) {
                float span = stops[i].first - stops[i - 1].first;
                c = mix(stops[i - 1].second, stops[i].second,
                        span > 0 ? (t - stops[i - 1].first) / span : 1);
                return;
            }
        c = stops.back().second;
    };
}

// Per-pixel colour entries; null for filters and unknown kinds.
std::optional<Kernel> colourKernel(std::string_view kind, const doc::Json& e) {
    // t is the value as a fraction, so brightness 20 multiplies by 1.2. Exposure and posterize use
    // the raw v instead, and threshold reads the field again with its own default.
    float v = float(num(e, "value"));
    float t = v / 100;
    if (kind == "brightness")
        return Kernel([t](Rgbf& c) { each(c, [t](float x) { return x * (1 + t); }); });
    if (kind == "contrast")
        return Kernel(
            [t](Rgbf& c) { each(c, [t](float x) { return (x - 0.5f) * (1 + t) + 0.5f; }); });
    if (kind == "saturation") return Kernel([t](Rgbf& c) { saturate(c, 1 + t); });
    if (kind == "lightness")
        return Kernel([t](Rgbf& c) { each(c, [t](float x) { return lighten(x, t); }); });
    if (kind == "temperature")
        return Kernel([t](Rgbf& c) {
            c.r *= 1 + 0.2f * t;
            c.b *= 1 - 0.2f * t;
        });
    if (kind == "tint") return Kernel([t](Rgbf& c) { c.g *= 1 - 0.2f * t; });
    if (kind == "highlights" || kind == "shadows") {
        bool high = kind == "highlights";
        return Kernel([t, high](Rgbf& c) {
            // The weight fades each effect out towards luma 0.5, where both are 0. Lifting scales
            // the room left up to 1 and lowering scales the value itself, so neither overshoots
            // while t is within -1..1.
            float l = luma(c);
            float w = high ? smoothstep(0.5f, 1, l) : 1 - smoothstep(0, 0.5f, l);
            each(c, [&](float x) { return x + t * w * (t > 0 ? 1 - x : x); });
        });
    }
    if (kind == "vibrance")
        return Kernel([t](Rgbf& c) {
            // The less saturated a pixel is, the more of t it gets: at a channel spread of 0.2 it
            // receives 80% of the change, and a pure primary none.
            float sat = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
            saturate(c, 1 + t * (1 - sat));
        });
    if (kind == "hue") return hueKernel(e);
    if (kind == "exposure") {
        // The value counts doublings of light, held to two either way: 1 doubles it, -2 leaves a
        // quarter.
        float gain = std::exp2(std::clamp(v, -2.0f, 2.0f));
        return Kernel([gain](Rgbf& c) {
            each(c, [gain](float x) { return linearToSrgb(clamp01(srgbToLinear(x) * gain)); });
        });
    }
    if (kind == "posterize") {
        // Number of levels per channel, from 32 at value 0 down to 2 at 100, so n - 1 is never 0
        // in the division below.
        float n = std::round(2 + (100 - std::clamp(v, 0.0f, 100.0f)) * 0.3f);
        return Kernel([n](Rgbf& c) {
            each(c, [n](float x) { return std::round(clamp01(x) * (n - 1)) / (n - 1); });
        });
    }
    if (kind == "solarize") {
        // Channels above this point are inverted: value 30 puts it at 0.7, so 0.9 becomes 0.1 and
        // 0.6 stays.
        float at = 1 - std::clamp(t, 0.0f, 1.0f);
        return Kernel([at](Rgbf& c) { each(c, [at](float x) { return x > at ? 1 - x : x; }); });
    }
    if (kind == "sepia") {
        // k = 1 makes the matrix the identity and k = 0 the full sepia matrix; values between
        // blend the two.
        float k = 1 - std::clamp(t, 0.0f, 1.0f);
        return Kernel([k](Rgbf& c) {
            Rgbf o = c;
            c.r = (0.393f + 0.607f * k) * o.r + (0.769f - 0.769f * k) * o.g +
                  (0.189f - 0.189f * k) * o.b;
            c.g = (0.349f - 0.349f * k) * o.r + (0.686f + 0.314f * k) * o.g +
                  (0.168f - 0.168f * k) * o.b;
            c.b = (0.272f - 0.272f * k) * o.r + (0.534f - 0.534f * k) * o.g +
                  (0.131f + 0.869f * k) * o.b;
        });
    }
    if (kind == "levels") return levels(e);
    if (kind == "curves") return curves(e);
    if (kind == "invert") return Kernel([](Rgbf& c) { each(c, [](float x) { return 1 - x; }); });
    if (kind == "threshold") {
        // This value is on a 0..255 scale, not a percentage, and a luma exactly at it turns white.
        float at = float(std::clamp(num(e, "value", 128), 0.0, 255.0));
        return Kernel([at](Rgbf& c) {
            float g = luma(c) * 255 >= at ? 1.0f : 0.0f;
            c = {g, g, g};
        });
    }
    if (kind == "colorBalance") return colourBalance(e);
    if (kind == "blackAndWhite") return blackAndWhite(e);
    if (kind == "photoFilter") return photoFilter(e);
    if (kind == "channelMixer") return channelMixer(e);
    if (kind == "selectiveColor") return selectiveColour(e);
    if (kind == "gradientMap") return gradientMap(e);
    // No kernel tells prepareAdjustments to treat the kind as a neighbourhood filter, and
    // adjustColour to refuse it.
    return std::nullopt;
}

// Runs the kernels over every pixel with alpha, straight colour in 0..1.
void runKernels(QImage& image, const std::vector<Kernel>& kernels) {
    if (kernels.empty()) return;
    // The result depends on the pixel value alone and pages repeat few colours: remember
    // recent answers in a direct-mapped table.
    constexpr size_t kCacheSize = 4096;
    // The table lives for one call, because its answers hold only for this list of kernels.
    // Transparent pixels are skipped before the lookup, so the 0 key of an unused slot never
    // matches a real pixel.
    std::vector<std::pair<uint32_t, uint32_t>> cache(kCacheSize, {0, 0}); // 0 maps to 0
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            uint32_t p = row[x], a = p >> 24;
            if (a == 0) continue;
            // The multiplication wraps at 32 bits and its top 12 bits pick one of the 4096 slots,
            // so the shift and kCacheSize must change together. The slot stores the whole pixel,
            // so a collision costs a recomputation, not a wrong colour.
            auto& slot = cache[((p * 2654435761u) >> 20) & (kCacheSize - 1)];
            if (slot.first == p) {
                row[x] = slot.second;
                continue;
            }
            float inv = 1.0f / float(a);
            Rgbf c{float((p >> 16) & 255) * inv, float((p >> 8) & 255) * inv, float(p & 255) * inv};
            // Kernels run in program order, and the clamp between them means each starts from
            // channels in 0..1.
            for (const Kernel& k : kernels) {
                k(c);
                each(c, clamp01);
            }
            // Channels are at most 1 here, so none rounds above a and the pixel stays valid
            // premultiplied; alpha itself is carried over.
            auto ch = [a](float v) { return uint32_t(std::lround(v * float(a))); };
            row[x] = (a << 24) | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
            slot = {p, row[x]};
        }
    }
}

} // namespace

// Returns false with the colour untouched when the entry is inactive or its kind has no colour
// kernel, as for neighbourhood filters.
bool adjustColour(std::string_view kind, const doc::Json& stored, Rgbf& colour) {
    if (!doc::isAdjustmentActive(kind, stored)) return false;
    auto k = colourKernel(kind, doc::normalizeAdjustmentEntry(kind, &stored));
    if (!k) return false;
    (*k)(colour);
    each(colour, clamp01);
    return true;
}

// One step of a prepared record: a run of colour entries sharing a pass over the pixels, or
// a neighbourhood filter with its normalised entry.
struct AdjustmentStep {
    // A filled list decides how the step runs: the fields below are then unused.
    std::vector<Kernel> kernels; // a colour run when not empty
    std::string kind;            // a filter otherwise
    doc::Json entry;
    double value = 0;
};

struct LiveFilterStep {
    std::string kind;
    // Strength is 0..100 and opacity 0..1, both clamped by prepareAdjustments, which drops a
    // filter where either is 0.
    double strength = 0, opacity = 1;
    doc::Json params;
    std::optional<doc::Json> mask; // a selection the filter is limited to
    bool maskInvalid = false;      // a stored mask of another type: a broken selection
    std::optional<Kernel> colour;  // sepia, posterize and solarize: drawn by their kernels
    BlendMode mode = BlendMode::SourceOver;
};

// What prepareAdjustments builds and applyPreparedAdjustments reads. Several entries can share a
// step, so colourEntries keeps their number for the applied count. It holds copies of what it
// needs and does not refer back to the stored JSON.
struct AdjustmentProgram {
    std::vector<AdjustmentStep> steps;
    int colourEntries = 0;
    std::vector<LiveFilterStep> live;
};

// Never returns null: a record that is not an object gives an empty program. Entries run in the
// order of ADJUSTMENT_KINDS, not the order they are stored in.
std::shared_ptr<const AdjustmentProgram> prepareAdjustments(const doc::Json& adjustments) {
    auto program = std::make_shared<AdjustmentProgram>();
    if (!adjustments.is_object()) return program;
    for (std::string_view kind : doc::ADJUSTMENT_KINDS) {
        const doc::Json* stored = doc::field(adjustments, kind);
        if (!stored || !doc::isAdjustmentActive(kind, *stored)) continue;
        doc::Json entry = doc::normalizeAdjustmentEntry(kind, stored);
        if (auto k = colourKernel(kind, entry)) {
            // Consecutive colour entries share one pass over the pixels.
            if (program->steps.empty() || program->steps.back().kernels.empty())
                program->steps.emplace_back();
            // A filter step has no kernels and so ends the run, which keeps the order intact: two
            // colour entries, a filter and another colour entry make three steps.
            program->steps.back().kernels.push_back(std::move(*k));
            ++program->colourEntries;
            continue;
        }
        AdjustmentStep step;
        step.kind = std::string(kind);
        // Read before the entry is moved into the step on the next line.
        step.value = num(entry, "value");
        step.entry = std::move(entry);
        program->steps.push_back(std::move(step));
    }
    const doc::Json* filters = doc::field(adjustments, "liveFilters");
    if (!filters || !filters->is_array()) return program;
    for (const doc::Json& stored : *filters) {
        doc::Json f = doc::normalizeLiveFilter(stored);
        if (!f.is_object() || !doc::isTrue(f, "enabled")) continue;
        const std::string* kind = doc::stringField(f, "kind");
        double strength = std::clamp(doc::liveFilterStrength(f), 0.0, 100.0);
        double opacity = std::clamp(num(f, "opacity", 1), 0.0, 1.0);
        if (!kind || strength <= 0 || opacity <= 0) continue;
        LiveFilterStep step;
        step.kind = *kind;
        step.strength = strength;
        step.opacity = opacity;
        step.params = sub(f, "params");
        // The normaliser turns a mask that is not a record into none, which would filter the
        // whole layer: a stored mask of another type is a broken selection instead.
        if (const doc::Json* raw = stored.is_object() ? doc::field(stored, "mask") : nullptr;
            raw && !raw->is_null() && !raw->is_object())
            step.maskInvalid = true;
        if (const doc::Json* mask = doc::field(f, "mask"); mask && mask->is_object()) step.mask = *mask;
        // The kernels read their amount from "value", so the strength is wrapped in a small
        // record. Kinds without a kernel leave this empty and go through applyFilter.
        step.colour = colourKernel(*kind, doc::Json{{"value", strength}});
        const std::string* mode = doc::stringField(f, "blendMode");
        step.mode = blendModeFromName(mode ? *mode : "normal");
        program->live.push_back(std::move(step));
    }
    return program;
}

// Changes the image in place, each step and live filter working on the result of the one before.
// One that cannot run is recorded and the rest still go ahead; an image in another format is
// returned untouched with an empty outcome.
AdjustmentOutcome applyPreparedAdjustments(QImage& image, const AdjustmentProgram& program,
                                   const FilterContext& context) {
    AdjustmentOutcome out;
    if (image.format() != QImage::Format_ARGB32_Premultiplied) return out;
    out.applied += program.colourEntries;
    for (const AdjustmentStep& step : program.steps) {
        if (!step.kernels.empty()) {
            runKernels(image, step.kernels);
            continue;
        }
        if (applyFilter(image, step.kind, step.entry, step.value, context))
            ++out.applied;
        else
            out.unsupported.push_back(step.kind);
    }
    for (const LiveFilterStep& f : program.live) {
        // A filter limited by a selection that cannot be drawn is left out: applying it to
        // the whole layer would change pixels the selection kept.
        if (f.maskInvalid) {
            out.failures.emplace_back("adjustment-mask-invalid");
            continue;
        }
        // Left empty when there is no mask, which becomes a null pointer below and lets the filter
        // act on the whole image.
        std::vector<uint8_t> coverage;
        if (f.mask) {
            // Without the page transform the selection cannot be placed on this image, so the
            // filter is reported instead of being drawn unmasked.
            if (!context.pageToImage) {
                out.unsupported.emplace_back("mask");
                continue;
            }
            SelectionCoverage sel =
                selectionCoverage(*f.mask, *context.pageToImage, image.width(), image.height());
            if (!sel.error.empty()) {
                out.failures.push_back(std::move(sel.error));
                continue;
            }
            if (!sel.any) continue; // the selection lies off this layer
            coverage = std::move(sel.data);
        }
        // The filter draws on a copy because blendBack still needs the unfiltered pixels for the
        // blend mode, the opacity and the mask.
        QImage filtered = image.copy();
        if (f.colour && !filtered.isNull()) {
            runKernels(filtered, {*f.colour});
        } else if (filtered.isNull() || !applyFilter(filtered, f.kind, f.params, f.strength, context)) {
            out.unsupported.push_back(f.kind);
            continue;
        }
        blendBack(image, filtered, f.mode, f.opacity, coverage.empty() ? nullptr : coverage.data());
        ++out.applied;
    }
    return out;
}

AdjustmentOutcome applyAdjustments(QImage& image, const doc::Json& adjustments,
                                   const FilterContext& context) {
    if (!adjustments.is_object() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return {};
    return applyPreparedAdjustments(image, *prepareAdjustments(adjustments), context);
}

// `src` must be at least as large as `dst`, whose size drives both loops. `coverage` holds one
// byte per pixel in rows of exactly dst.width(), with no padding.
void blendBack(QImage& dst, const QImage& src, BlendMode mode, double opacity,
               const uint8_t* coverage) {
    const uint32_t full = uint32_t(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    for (int y = 0; y < dst.height(); ++y) {
        auto* d = reinterpret_cast<uint32_t*>(dst.scanLine(y));
        auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(y));
        const uint8_t* c = coverage ? coverage + size_t(y) * size_t(dst.width()) : nullptr;
        for (int x = 0; x < dst.width(); ++x) {
            // Opacity times coverage, both in 0..255, divided with rounding: 128 and 128 give
            // 16511 / 255 = 64.
            uint32_t o = c ? (full * c[x] + 127) / 255 : full;
            if (o == 0) continue;
            // In source-over mode, or over a transparent pixel, the target is the filtered pixel
            // itself. The mix at the end is an interpolation rather than a composite, so a blur
            // can lower alpha as well as raise it.
            uint32_t result = s[x];
            uint32_t a = d[x] >> 24;
            if (mode != BlendMode::SourceOver && a > 0) {
                uint32_t sa = s[x] >> 24;
                auto straight = [](uint32_t p, uint32_t alpha) {
                    float inv = alpha ? 1.0f / float(alpha) : 0;
                    return Rgbf{float((p >> 16) & 255) * inv, float((p >> 8) & 255) * inv,
                                float(p & 255) * inv};
                };
                // The blend formulas expect straight colour; a filtered pixel with no alpha reads
                // as black.
                Rgbf cb = straight(d[x], a), cs = straight(s[x], sa), r;
                if (isSeparable(mode))
                    r = {blendChannel(mode, cb.r, cs.r), blendChannel(mode, cb.g, cs.g),
                         blendChannel(mode, cb.b, cs.b)};
                else
                    r = blendNonSeparable(mode, cb, cs);
                auto ch = [a](float v) { return uint32_t(std::lround(clamp01(v) * float(a))); };
                // The blended colour is premultiplied by the destination's alpha, so these modes
                // recolour the layer without changing its shape.
                result = (a << 24) | (ch(r.r) << 16) | (ch(r.g) << 8) | ch(r.b);
            }
            // d + (result - d) * o, per channel, on premultiplied values.
            d[x] = byteMul(result, o) + byteMul(d[x], 255 - o);
        }
    }
}

} // namespace zuv::canvas
