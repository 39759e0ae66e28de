/*
 * Turns a node's stored `animations` JSON into tracks that can be evaluated, writes tracks back,
 * and edits single keyframes. readAnimationTracks is the way in from JSON: it checks, clamps,
 * sorts and merges, and interpolateTrack and setKeyframe search by binary search on the sorted,
 * distinct times it leaves. setKeyframe reads a node's tracks, changes one, and writes them back
 * through animationTracksJson, returning the input document when the stored form would stay equal.
 * Easing text passes through parseEasing and easingText, and applyEasing turns an easing into the
 * fraction of the way between two keyframes.
 */
#include "animation.h"

#include "numbers.h"

#include "document/queries.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zuv::doc {

// The position in kAnimatableProperties is cast to the enum, so the array and AnimProperty must
// keep the same order: "width" at index 2 gives Width. The match is exact, without trimming or
// case folding.
std::optional<AnimProperty> parseAnimProperty(std::string_view name) {
    for (size_t i = 0; i < kAnimatableProperties.size(); ++i)
        if (kAnimatableProperties[i] == name) return static_cast<AnimProperty>(i);
    return std::nullopt;
}

std::string_view animPropertyName(AnimProperty property) {
    return kAnimatableProperties[static_cast<size_t>(property)];
}

// Applied when keyframes are read or set, and again after interpolation, because a curve may
// overshoot: opacity going from 0 to 1 at an eased fraction of 1.1 would be 1.1 and is cut to 1.
double clampAnimatedValue(AnimProperty property, double value) {
    switch (property) {
    case AnimProperty::Opacity:
        return std::clamp(value, 0.0, 1.0);
    case AnimProperty::Width:
    case AnimProperty::Height:
        return std::max(value, 1.0);
    default:
        return value;
    }
}

namespace {

std::optional<double> parseNumberText(std::string_view text) {
    std::string s = trimmed(text);
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up, so "0.5x" fails. from_chars also accepts "inf" and "nan",
    // hence the finite check.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<Easing> parseCubicBezier(std::string_view text) {
    constexpr std::string_view open = "cubic-bezier(";
    // The size test leaves room for the closing bracket, so the length computed for `inner` cannot
    // wrap below zero.
    if (text.size() < open.size() + 1 || text.substr(0, open.size()) != open || text.back() != ')')
        return std::nullopt;
    std::string_view inner = text.substr(open.size(), text.size() - open.size() - 1);
    double v[4];
    for (int i = 0; i < 4; ++i) {
        size_t comma = inner.find(',');
        // A comma must follow each of the first three numbers and none may follow the fourth:
        // "0,0,1" fails at i = 2, "0,0,1,1,0" at i = 3.
        if ((i < 3) != (comma != std::string_view::npos)) return std::nullopt;
        auto n = parseNumberText(inner.substr(0, comma));
        if (!n) return std::nullopt;
        v[i] = *n;
        inner = i < 3 ? inner.substr(comma + 1) : std::string_view();
    }
    // applyEasing's bisection needs x1 and x2 in 0-1; y may leave that range, which lets a curve
    // overshoot.
    if (v[0] < 0 || v[0] > 1 || v[2] < 0 || v[2] > 1) return std::nullopt;
    if (std::fabs(v[1]) > 2 || std::fabs(v[3]) > 2) return std::nullopt;
    return Easing{EasingKind::CubicBezier, v[0], v[1], v[2], v[3]};
}

// One coordinate of a cubic curve that starts at 0 and ends at 1; the start point's term is zero
// and left out. With p = 0.5, c1 = 0 and c2 = 1 it gives 0.375 + 0.125 = 0.5.
double bezier(double p, double c1, double c2) {
    double q = 1 - p;
    return 3 * q * q * p * c1 + 3 * q * p * p * c2 + p * p * p;
}

} // namespace

Easing parseEasing(std::string_view raw) {
    // Stored keyframes hold exact names; only other spellings pay for trimming.
    if (raw == "linear") return {};
    if (raw == "hold") return {EasingKind::Hold};
    if (raw == "ease-in") return {EasingKind::EaseIn};
    if (raw == "ease-out") return {EasingKind::EaseOut};
    if (raw == "ease-in-out") return {EasingKind::EaseInOut};
    std::string text = trimmed(raw);
    if (text == "hold") return {EasingKind::Hold};
    if (text == "ease-in") return {EasingKind::EaseIn};
    if (text == "ease-out") return {EasingKind::EaseOut};
    if (text == "ease-in-out") return {EasingKind::EaseInOut};
    if (auto curve = parseCubicBezier(text)) return *curve;
    // Padded "linear" ends here too, since a default Easing is linear.
    return {};
}

Easing parseEasing(const Json* value) {
    if (!value || !value->is_string()) return {};
    return parseEasing(value->get_ref<const std::string&>());
}

// The names must stay ones that parseEasing accepts, or an easing would turn linear at the next
// read.
std::string easingText(const Easing& e) {
    switch (e.kind) {
    case EasingKind::Hold:
        return "hold";
    case EasingKind::EaseIn:
        return "ease-in";
    case EasingKind::EaseOut:
        return "ease-out";
    case EasingKind::EaseInOut:
        return "ease-in-out";
    case EasingKind::CubicBezier:
        return "cubic-bezier(" + anim::formatNumber(e.x1) + ", " + anim::formatNumber(e.y1) + ", " +
               anim::formatNumber(e.x2) + ", " + anim::formatNumber(e.y2) + ")";
    case EasingKind::Linear:
        break;
    }
    return "linear";
}

double applyEasing(const Easing& e, double u) {
    // Tested before u >= 1, so a hold stays at 0 even there; the jump comes from interpolateTrack,
    // which returns the next keyframe's value at its exact time.
    if (e.kind == EasingKind::Hold) return 0;
    if (!(u > 0)) return 0; // also NaN
    if (u >= 1) return 1;
    switch (e.kind) {
    case EasingKind::EaseIn:
        return u * u;
    case EasingKind::EaseOut:
        return 1 - (1 - u) * (1 - u);
    case EasingKind::EaseInOut:
        // Two parabolas that meet at 0.5: u = 0.25 gives 0.125 and u = 0.75 gives 0.875.
        return u < 0.5 ? 2 * u * u : 1 - (-2 * u + 2) * (-2 * u + 2) / 2;
    case EasingKind::CubicBezier: {
        // x(p) rises monotonically on 0-1 because x1 and x2 lie in 0-1, so bisection finds
        // the one p with x(p) = u; 24 halvings give about 6e-8 in p.
        double lo = 0, hi = 1;
        for (int i = 0; i < 24; ++i) {
            double mid = (lo + hi) / 2;
            if (bezier(mid, e.x1, e.x2) < u)
                lo = mid;
            else
                hi = mid;
        }
        return bezier((lo + hi) / 2, e.y1, e.y2);
    }
    default:
        return u;
    }
}

std::vector<AnimationTrack> readAnimationTracks(const Json* tracks) {
    std::vector<AnimationTrack> out;
    if (!tracks || !tracks->is_array()) return out;
    struct Entry {
        Keyframe key;
        // Reading position counted across all tracks, so a later track of the same property also
        // counts as later.
        size_t order;
    };
    std::vector<std::vector<Entry>> entries; // parallel to `out`
    size_t order = 0;
    for (const Json& track : *tracks) {
        const std::string* name = stringField(track, "property");
        auto property = name ? parseAnimProperty(*name) : std::nullopt;
        const Json* keys = field(track, "keyframes");
        if (!property || !keys || !keys->is_array()) continue;
        size_t slot = 0;
        while (slot < out.size() && out[slot].property != *property)
            ++slot;
        // The slot is made before its keyframes are checked, so it may stay empty; the last step
        // removes such tracks.
        if (slot == out.size()) {
            out.push_back({*property, {}});
            entries.emplace_back();
        }
        for (const Json& k : *keys) {
            auto time = finiteNumber(k, "time");
            auto value = finiteNumber(k, "value");
            if (!time || *time < 0 || !value) continue;
            Keyframe key{*time, clampAnimatedValue(*property, *value),
                         parseEasing(field(k, "easing"))};
            entries[slot].push_back({key, order++});
        }
    }
    for (size_t i = 0; i < out.size(); ++i) {
        auto& list = entries[i];
        // std::sort is not stable, so `order` breaks ties and puts the last-read keyframe at the
        // end of its group of equal times.
        std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
            return a.key.time != b.key.time ? a.key.time < b.key.time : a.order < b.order;
        });
        // Keeps the last of each group: times 0, 1, 1 with values 5, 6, 7 leave 5 at 0 and 7 at 1.
        for (size_t j = 0; j < list.size(); ++j)
            if (j + 1 == list.size() || list[j + 1].key.time != list[j].key.time)
                out[i].keyframes.push_back(list[j].key); // the last at each time wins
    }
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const AnimationTrack& t) { return t.keyframes.empty(); }),
              out.end());
    return out;
}

Json animationTracksJson(const std::vector<AnimationTrack>& tracks) {
    Json out = Json::array();
    for (const AnimationTrack& t : tracks) {
        Json keys = Json::array();
        for (const Keyframe& k : t.keyframes)
            keys.push_back(
                {{"time", k.time}, {"value", k.value}, {"easing", easingText(k.easing)}});
        out.push_back({{"property", std::string(animPropertyName(t.property))},
                       {"keyframes", std::move(keys)}});
    }
    return out;
}

Json normalizeAnimationTracks(const Json* tracks) {
    return animationTracksJson(readAnimationTracks(tracks));
}

std::optional<double> interpolateTrack(const AnimationTrack& track, double t) {
    const auto& keys = track.keyframes;
    if (keys.empty()) return std::nullopt;
    auto clamp = [&](double v) { return clampAnimatedValue(track.property, v); };
    // Written as a negation so that NaN returns here; lower_bound would give the first keyframe
    // for it, and b - 1 would then lie before the list.
    if (!(t > keys.front().time)) return clamp(keys.front().value);
    if (t > keys.back().time) return clamp(keys.back().value);
    // Here t is above the first time and at most the last, so b is neither the end nor the first
    // keyframe.
    auto b = std::lower_bound(keys.begin(), keys.end(), t,
                              [](const Keyframe& k, double at) { return k.time < at; });
    if (b->time == t) return clamp(b->value);
    const Keyframe& a = *(b - 1);
    // Distinct times keep the divisor above zero. With 10 at time 1 and 20 at time 3, linear, t =
    // 1.5 gives a fraction of 0.25 and the value 12.5.
    double f = applyEasing(a.easing, (t - a.time) / (b->time - a.time));
    return clamp(a.value + (b->value - a.value) * f);
}

PageDocument setKeyframe(const PageDocument& doc, std::string_view nodeId,
                         std::string_view property, double time, const Json& value) {
    auto prop = parseAnimProperty(property);
    if (!prop || !std::isfinite(time) || time < 0) return doc;
    bool remove = value.is_null();
    auto number = finiteNumber(&value);
    if (!remove && !number) return doc;
    int index = doc.indexOf(nodeId);
    if (index < 0) return doc;
    const Node& node = *doc.nodes[size_t(index)];
    if (truthy(node.get("locked")) || isLockedByGroup(doc, node)) return doc;

    std::vector<AnimationTrack> tracks = readAnimationTracks(node.get("animations"));
    auto track = std::find_if(tracks.begin(), tracks.end(),
                              [&](const AnimationTrack& t) { return t.property == *prop; });
    if (track == tracks.end()) {
        if (remove) return doc;
        tracks.push_back({*prop, {}});
        track = tracks.end() - 1;
    }
    auto& keys = track->keyframes;
    auto at = std::lower_bound(keys.begin(), keys.end(), time,
                               [](const Keyframe& k, double t) { return k.time < t; });
    // Times are compared exactly; one that differs in the last bit makes a second keyframe.
    bool exists = at != keys.end() && at->time == time;
    if (remove) {
        if (!exists) return doc;
        keys.erase(at);
        // Erasing the track leaves `keys` and `track` dangling, so neither may be used after this.
        if (keys.empty()) tracks.erase(track);
    } else if (exists) {
        at->value = clampAnimatedValue(*prop, *number);
    } else {
        keys.insert(at, Keyframe{time, clampAnimatedValue(*prop, *number), Easing{}});
    }

    Json stored = animationTracksJson(tracks);
    const Json* before = node.get("animations");
    // Compares with the stored JSON, not the tracks as read, so an edit that sets an equal value
    // still writes when the stored list was not in normal form.
    if (before ? *before == stored : stored.empty()) return doc;
    NodePtr next = stored.empty() ? node.without("animations")
                                  : node.with(Json{{"animations", std::move(stored)}});
    if (!next) return doc;
    PageDocument out = doc;
    out.nodes[size_t(index)] = std::move(next);
    return out;
}

} // namespace zuv::doc
