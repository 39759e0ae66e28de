/*
 * Converts between the stored auto-layout record and the AutoLayout struct, and reads the child
 * fields that decide flow and sizing. A bad field falls back to a default; only a value that is no
 * record, or an unknown direction, gives no layout at all. The two name tables are indexed by enum
 * value and serve both reading and writing, so the two stay in step. Writing spells out unset
 * limits as null, which reads back as unset.
 */
#include "auto_layout_record.h"

#include <algorithm>
#include <array>

namespace zuv::doc::layout {

namespace {

// The order must match the Distribution enumerators, because names are cast to and from their
// index: "space-between" is entry 3, SpaceBetween. kAlignItems is tied to AlignItems in the same
// way.
constexpr std::array<std::string_view, 6> kDistributions = {
    "start", "center", "end", "space-between", "space-around", "space-evenly"};
constexpr std::array<std::string_view, 4> kAlignItems = {"start", "center", "end", "stretch"};

// The position of the stored name becomes the enum value. A missing, non-string or unknown name
// gives entry 0, which is Start for both enums; the match is exact, including case.
template <class E, size_t N>
E readChoice(const Json& record, std::string_view key, const std::array<std::string_view, N>& names) {
    if (const std::string* s = stringField(record, key))
        for (size_t i = 0; i < N; ++i)
            if (names[i] == *s) return static_cast<E>(i);
    return static_cast<E>(0);
}

// Unreadable values and negative ones both become 0, while a numeric string such as "12" gives 12.
double nonNegative(const Json* v) {
    return std::max(0.0, numericValue(v).value_or(0));
}

std::optional<double> limit(const Json& record, std::string_view key) {
    auto v = numericValue(field(record, key)); // null, "" and garbage read as unset
    if (!v) return std::nullopt;
    // A negative limit becomes a limit of 0, which is not the same as having no limit.
    return std::max(0.0, *v);
}

// A number for all sides, a CSS-style list [top, right, bottom, left] whose missing
// entries repeat the opposite side, or a record of sides.
Padding readPadding(const Json* v) {
    Padding p;
    if (!v) return p;
    if (v->is_array()) {
        // None means the list is too short. An entry that is present but unreadable is 0 and does
        // not repeat the opposite side, so [10, null] gives 10, 0, 10, 0.
        auto at = [&](size_t i) -> std::optional<double> {
            if (i >= v->size()) return std::nullopt;
            return nonNegative(&(*v)[i]);
        };
        // The order matters, as later sides fall back on earlier ones: [8, 4] gives top 8, right
        // 4, bottom 8, left 4, and an empty list gives 0 throughout.
        double a = at(0).value_or(0);
        double b = at(1).value_or(a);
        double c = at(2).value_or(a);
        double d = at(3).value_or(b);
        return {a, b, c, d};
    }
    if (v->is_object())
        return {nonNegative(field(*v, "top")), nonNegative(field(*v, "right")),
                nonNegative(field(*v, "bottom")), nonNegative(field(*v, "left"))};
    double all = nonNegative(v);
    return {all, all, all, all};
}

SizeMode readMode(const Json& record, std::string_view key) {
    const std::string* s = stringField(record, key);
    return s && *s == "hug" ? SizeMode::Hug : SizeMode::Fixed;
}

Json limitJson(const std::optional<double>& v) {
    return v ? Json(*v) : Json(nullptr);
}

} // namespace

std::optional<AutoLayout> normalizeAutoLayout(const Json* value) {
    if (!value || !value->is_object()) return std::nullopt;
    const std::string* dir = stringField(*value, "direction");
    if (!dir || (*dir != "horizontal" && *dir != "vertical")) return std::nullopt;
    AutoLayout a;
    a.direction = *dir == "horizontal" ? Direction::Horizontal : Direction::Vertical;
    a.wrap = isTrue(*value, "wrap");
    a.gap = nonNegative(field(*value, "gap"));
    const Json* crossGap = field(*value, "crossGap");
    // Needs `gap` to be read already, since an absent or null cross gap takes its value. A cross
    // gap that is present but unreadable gives 0 instead.
    a.crossGap = crossGap && !crossGap->is_null() ? nonNegative(crossGap) : a.gap;
    a.padding = readPadding(field(*value, "padding"));
    a.alignItems = readChoice<AlignItems>(*value, "alignItems", kAlignItems);
    a.justifyContent = readChoice<Distribution>(*value, "justifyContent", kDistributions);
    a.alignContent = readChoice<Distribution>(*value, "alignContent", kDistributions);
    a.widthMode = readMode(*value, "widthMode");
    a.heightMode = readMode(*value, "heightMode");
    a.minWidth = limit(*value, "minWidth");
    a.maxWidth = limit(*value, "maxWidth");
    a.minHeight = limit(*value, "minHeight");
    a.maxHeight = limit(*value, "maxHeight");
    return a;
}

std::string_view directionName(Direction d) {
    return d == Direction::Horizontal ? "horizontal" : "vertical";
}
std::string_view alignItemsName(AlignItems a) {
    return kAlignItems[size_t(a)];
}
std::string_view distributionName(Distribution d) {
    return kDistributions[size_t(d)];
}

// Padding is written as a record of sides, whichever of the three accepted forms it was read from.
Json autoLayoutJson(const AutoLayout& a) {
    const Padding& p = a.padding;
    return Json{{"direction", directionName(a.direction)},
                {"wrap", a.wrap},
                {"gap", a.gap},
                {"crossGap", a.crossGap},
                {"padding", {{"top", p.top}, {"right", p.right}, {"bottom", p.bottom}, {"left", p.left}}},
                {"alignItems", alignItemsName(a.alignItems)},
                {"justifyContent", distributionName(a.justifyContent)},
                {"alignContent", distributionName(a.alignContent)},
                {"widthMode", a.widthMode == SizeMode::Hug ? "hug" : "fixed"},
                {"heightMode", a.heightMode == SizeMode::Hug ? "hug" : "fixed"},
                {"minWidth", limitJson(a.minWidth)},
                {"maxWidth", limitJson(a.maxWidth)},
                {"minHeight", limitJson(a.minHeight)},
                {"maxHeight", limitJson(a.maxHeight)}};
}

bool isInFlow(const Node& child) {
    const std::string* pos = stringField(child.json(), "layoutPosition");
    if (pos && *pos == "absolute") return false;
    const Json* visible = child.get("visible");
    // Only a stored boolean false takes the child out of the flow; a missing or non-boolean
    // `visible` leaves it in.
    return !(visible && visible->is_boolean() && !visible->get<bool>());
}

ChildSizing childSizing(const Node& child, Direction axis) {
    // The axis picks the field, so one child can fill horizontally and hug vertically.
    const std::string* s =
        stringField(child.json(), axis == Direction::Horizontal ? "layoutWidth" : "layoutHeight");
    if (!s) return ChildSizing::Fixed;
    if (*s == "fill") return ChildSizing::Fill;
    if (*s == "hug") return ChildSizing::Hug;
    return ChildSizing::Fixed;
}

} // namespace zuv::doc::layout
