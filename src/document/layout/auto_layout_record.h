#pragma once
// The auto-layout record of a group (`autoLayout`) and the child fields that take part in
// it. Stored records may be partial or hold garbage; everything reads them through
// normalizeAutoLayout. Lengths are document pixels.

#include "document/json.h"
#include "document/node.h"

#include <optional>
#include <string_view>

namespace zuv::doc::layout {

enum class Direction { Horizontal, Vertical };
enum class AlignItems { Start, Center, End, Stretch };
// justifyContent and alignContent.
enum class Distribution { Start, Center, End, SpaceBetween, SpaceAround, SpaceEvenly };
enum class SizeMode { Fixed, Hug };

struct Padding {
    double top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const Padding&) const = default;
};

struct AutoLayout {
    Direction direction = Direction::Vertical;
    bool wrap = false;
    double gap = 0, crossGap = 0;
    Padding padding;
    AlignItems alignItems = AlignItems::Start;
    Distribution justifyContent = Distribution::Start;
    Distribution alignContent = Distribution::Start;
    SizeMode widthMode = SizeMode::Fixed, heightMode = SizeMode::Fixed;
    std::optional<double> minWidth, maxWidth, minHeight, maxHeight;
    bool operator==(const AutoLayout&) const = default;
};

// None when the value is not a record or its direction is neither "horizontal" nor
// "vertical". Numbers accept numeric strings; gaps, paddings and limits are at least 0.
std::optional<AutoLayout> normalizeAutoLayout(const Json* value);
// The normalised record in stored form (limits null when unset).
Json autoLayoutJson(const AutoLayout& layout);

std::string_view directionName(Direction d);
std::string_view alignItemsName(AlignItems a);
std::string_view distributionName(Distribution d);

// Child fields.
enum class ChildSizing { Fixed, Hug, Fill };
// Out of the flow: `layoutPosition` "absolute" or `visible` false.
bool isInFlow(const Node& child);
ChildSizing childSizing(const Node& child, Direction axis); // layoutWidth / layoutHeight

} // namespace zuv::doc::layout
