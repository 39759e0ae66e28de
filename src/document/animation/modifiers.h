#pragma once
// Array modifiers: non-destructive repetition of one node in a line, a grid or a circle.
//
// A modifier record lives in the page document's `modifiers` list and names its source
// node by `targetId`. Copies exist only in evaluated frames (see modifier_evaluation.h);
// slot 0 / cell (0, 0, 0) is the source itself. Offsets are document pixels in page space,
// angles degrees. Nothing here throws; failures come back as Result errors.

#include "document/document.h"
#include "document/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc {

inline constexpr const char* LINEAR_ARRAY = "linearArray";
inline constexpr const char* GRID_ARRAY = "gridArray";
inline constexpr const char* CIRCULAR_ARRAY = "circularArray";

enum class ModifierType { Linear, Grid, Circular };

std::optional<ModifierType> parseModifierType(const Json* type);
const char* modifierTypeName(ModifierType type);

// Most instances (the source included) one modifier may make. Larger counts are refused by
// validation so that evaluation never tries to allocate them.
inline constexpr std::int64_t kMaxArrayInstances = 100000;
// Most nodes one evaluation may add over all modifiers together.
inline constexpr std::int64_t kMaxEvaluatedCopies = 1000000;
inline constexpr const char* kCountBoundsError = "Modifier count exceeds safe allocation bounds";
inline constexpr const char* kGridBoundsError =
    "Modifier grid dimensions exceed safe allocation bounds";
inline constexpr const char* kEvaluationBoundsError =
    "Evaluated copies exceed safe allocation bounds";

struct ArrayStep {
    double x = 0, y = 0, z = 0;
};

// A validated modifier in typed form. Fields that do not belong to the type keep defaults.
struct ArrayModifier {
    std::string id;
    ModifierType type = ModifierType::Linear;
    std::string targetId;
    bool enabled = true;
    std::int64_t count = 1;                           // linear and circular, source included
    std::int64_t rows = 1, cols = 1, layers = 1;      // grid
    ArrayStep step;                                   // linear and grid
    double radius = 0, startAngle = 0, arcSpan = 360; // circular, degrees

    // Instances including the source.
    std::int64_t instanceCount() const;
};

// Reads a record that validateModifier accepted; null for anything without a known type.
std::optional<ArrayModifier> readArrayModifier(const Json& record);

// A target is 3D when it has `spatial`, `model` or `geometry`, `is3d` true, or is a model3d.
bool isThreeDimensionalNode(const Node& node);

// Derived ids. Errors: "sourceId must be a non-empty string", "modifierId must be a
// non-empty string", and per builder the index error. Circular slot 0 and grid cell
// (0, 0, 0) name the source itself, so they return `sourceId`.
// "slotIndex must be an integer >= 1"
Result<std::string> getLinearArraySlotId(std::string_view sourceId, std::string_view modifierId,
                                         double slotIndex);
// "slotIndex must be a safe integer >= 0"
Result<std::string> getCircularArraySlotId(std::string_view sourceId, std::string_view modifierId,
                                           double slotIndex);
// "row must be an integer >= 0", "col must be ...", "layer must be ..."
Result<std::string> getGridArrayCellId(std::string_view sourceId, std::string_view modifierId,
                                       double row, double col, double layer);

// "mod_arr_" (linear, circular) or "mod_grid_" + time in ms + "_" + 5 base-36 characters.
std::string newModifierId(ModifierType type);

struct ArrayOffset {
    double dx = 0, dy = 0, dz = 0;
};

// Unrotated offsets of a slot or cell from the source position.
ArrayOffset linearSlotOffset(const ArrayModifier& m, std::int64_t slot);
ArrayOffset gridCellOffset(const ArrayModifier& m, std::int64_t row, std::int64_t col,
                           std::int64_t layer);
// startAngle + slot * arcSpan / n, n = count for a full circle, else count - 1 (0 step when
// n is 0).
double circularSlotAngle(const ArrayModifier& m, std::int64_t slot);
// radius * (cos a_s - cos a_0, sin a_s - sin a_0). Errors: "slotIndex must be a safe integer
// >= 0"; "slotIndex <s> exceeds the <count - 1> derived slot(s) for count <count>".
Result<ArrayOffset> circularSlotOffset(const ArrayModifier& m, double slotIndex);

struct CircularSlot {
    std::int64_t slot = 0;
    double angle = 0; // degrees
    ArrayOffset offset;
};
// Every slot from 0 (the source, zero offset) to count - 1. Refuses counts above
// kMaxArrayInstances with kCountBoundsError.
Result<std::vector<CircularSlot>> circularArraySlots(const ArrayModifier& m);

// The source's orientation as a matrix on page-space offsets: a 2D source rotates (dx, dy) by
// its rotation (when above 1e-6 degrees); a 3D source multiplies (dx, -dy, dz) by
// Rx(-a) Ry(b) Rz(-g) and negates y back, with a = spatial.rotationX + model x, b =
// spatial.rotationY + model y, g = rotation + model z (model turn only for model3d, its
// record's defaults 14, -28, 0 where it stores none); all three below 1e-6 leave offsets as
// they are. Built once per source so each copy costs one matrix product.
struct ArrayOrientation {
    bool identity = true;
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    ArrayOffset apply(const ArrayOffset& offset) const;
};
ArrayOrientation arrayOrientation(const Node& source);
ArrayOffset orientArrayOffset(const Node& source, const ArrayOffset& offset);

} // namespace zuv::doc
