/*
 * Turns stored array modifier records into typed values and works out the ids and page-space
 * offsets of the copies they describe. A JSON record enters through readArrayModifier; the slot
 * and cell functions then give an unrotated offset for an index, and arrayOrientation builds a
 * matrix from the source node that turns such an offset along with the source. The id builders and
 * offset functions share one numbering, so an id and an offset made from the same index belong to
 * the same copy. Apart from newModifierId, which uses the clock and a random engine, results
 * depend on the arguments alone.
 */
#include "modifiers.h"

#include "numbers.h"

#include <cmath>

namespace zuv::doc {

using anim::isInteger;
using anim::isSafeInteger;

std::optional<ModifierType> parseModifierType(const Json* type) {
    if (!type || !type->is_string()) return std::nullopt;
    const auto& s = type->get_ref<const std::string&>();
    if (s == LINEAR_ARRAY) return ModifierType::Linear;
    if (s == GRID_ARRAY) return ModifierType::Grid;
    if (s == CIRCULAR_ARRAY) return ModifierType::Circular;
    return std::nullopt;
}

const char* modifierTypeName(ModifierType type) {
    switch (type) {
    case ModifierType::Grid:
        return GRID_ARRAY;
    case ModifierType::Circular:
        return CIRCULAR_ARRAY;
    case ModifierType::Linear:
        break;
    }
    // Linear leaves the switch to reach this return, so the function has a result on every path.
    return LINEAR_ARRAY;
}

std::int64_t ArrayModifier::instanceCount() const {
    // The product is not checked for overflow, so the dimensions must already be bounded by
    // validation. 3 rows, 4 cols and 2 layers give 24 instances.
    if (type == ModifierType::Grid) return rows * cols * layers;
    return count;
}

namespace {

// A missing or fractional value yields the fallback and is not rounded: 2.5 with fallback 1 reads
// as 1.
std::int64_t wholeNumber(const Json& record, const char* key, std::int64_t fallback) {
    auto v = finiteNumber(record, key);
    // Validated records hold bounded integers; the guard keeps a stray value from overflowing.
    if (!v || !isInteger(*v) || std::fabs(*v) > anim::kMaxSafeInteger) return fallback;
    return static_cast<std::int64_t>(*v);
}

} // namespace

std::optional<ArrayModifier> readArrayModifier(const Json& record) {
    auto type = parseModifierType(field(record, "type"));
    if (!type) return std::nullopt;
    ArrayModifier m;
    m.type = *type;
    if (const std::string* id = stringField(record, "id")) m.id = *id;
    if (const std::string* t = stringField(record, "targetId")) m.targetId = *t;
    const Json* enabled = field(record, "enabled");
    // Only an explicit boolean false disables the modifier; a missing key or a value of another
    // type leaves it enabled.
    m.enabled = !(enabled && enabled->is_boolean() && !enabled->get<bool>());
    m.count = wholeNumber(record, "count", 1);
    m.rows = wholeNumber(record, "rows", 1);
    m.cols = wholeNumber(record, "cols", 1);
    m.layers = wholeNumber(record, "layers", 1);
    if (const Json* step = field(record, "step")) {
        m.step.x = finiteNumber(*step, "x").value_or(0);
        m.step.y = finiteNumber(*step, "y").value_or(0);
        m.step.z = finiteNumber(*step, "z").value_or(0);
    }
    m.radius = finiteNumber(record, "radius").value_or(0);
    m.startAngle = finiteNumber(record, "startAngle").value_or(0);
    // The default of 360 selects the full-circle spacing in circularSlotAngle.
    m.arcSpan = finiteNumber(record, "arcSpan").value_or(360);
    return m;
}

bool isThreeDimensionalNode(const Node& node) {
    // A key that holds JSON null counts as absent, so a null `spatial` does not make a node 3D.
    for (const char* key : {"spatial", "model", "geometry"})
        if (const Json* v = node.get(key); v && !v->is_null()) return true;
    return node.flag("is3d") || node.kind() == NodeKind::Model3d;
}

namespace {

// The string of a successful result carries nothing; callers only test for an error and hand it on
// as their own result. Trimming serves the emptiness test alone, and the ids go into the derived
// id as given.
Result<std::string> checkIds(std::string_view sourceId, std::string_view modifierId) {
    if (trimmed(sourceId).empty()) return Error{"sourceId must be a non-empty string"};
    if (trimmed(modifierId).empty()) return Error{"modifierId must be a non-empty string"};
    return std::string();
}

std::string indexText(double v) {
    // The cast drops the decimals that to_string would print for a double. It relies on the caller
    // having passed the index through isSafeInteger, since casting an out-of-range double is
    // undefined.
    return std::to_string(static_cast<std::int64_t>(v));
}

} // namespace

Result<std::string> getLinearArraySlotId(std::string_view sourceId, std::string_view modifierId,
                                         double slotIndex) {
    if (auto ok = checkIds(sourceId, modifierId); !ok) return ok;
    // Slot 0 is an error here, while the circular builder maps it to the source id. Source "a",
    // modifier "m" and slot 2 give "a__arr_m_s2".
    if (!isSafeInteger(slotIndex) || slotIndex < 1)
        return Error{"slotIndex must be an integer >= 1"};
    return std::string(sourceId) + "__arr_" + std::string(modifierId) + "_s" + indexText(slotIndex);
}

Result<std::string> getCircularArraySlotId(std::string_view sourceId, std::string_view modifierId,
                                           double slotIndex) {
    if (auto ok = checkIds(sourceId, modifierId); !ok) return ok;
    if (!isSafeInteger(slotIndex) || slotIndex < 0)
        return Error{"slotIndex must be a safe integer >= 0"};
    if (slotIndex == 0) return std::string(sourceId);
    return std::string(sourceId) + "__arr_" + std::string(modifierId) + "_s" + indexText(slotIndex);
}

Result<std::string> getGridArrayCellId(std::string_view sourceId, std::string_view modifierId,
                                       double row, double col, double layer) {
    if (auto ok = checkIds(sourceId, modifierId); !ok) return ok;
    // Beyond 2^53 an index no longer names one cell, so it is refused like a fraction.
    if (!isSafeInteger(row) || row < 0) return Error{"row must be an integer >= 0"};
    if (!isSafeInteger(col) || col < 0) return Error{"col must be an integer >= 0"};
    if (!isSafeInteger(layer) || layer < 0) return Error{"layer must be an integer >= 0"};
    if (row == 0 && col == 0 && layer == 0) return std::string(sourceId);
    // Source "a", modifier "m", row 1, col 2 and layer 0 give "a__grid_m_r1_c2_l0".
    return std::string(sourceId) + "__grid_" + std::string(modifierId) + "_r" + indexText(row) +
           "_c" + indexText(col) + "_l" + indexText(layer);
}

std::string newModifierId(ModifierType type) {
    const char* prefix = type == ModifierType::Grid ? "mod_grid_" : "mod_arr_";
    auto ms = static_cast<std::int64_t>(anim::nowMilliseconds());
    // The random characters tell apart ids made within the same millisecond.
    return prefix + std::to_string(ms) + "_" + anim::randomBase36(5);
}

ArrayOffset linearSlotOffset(const ArrayModifier& m, std::int64_t slot) {
    double s = double(slot);
    return {m.step.x * s, m.step.y * s, m.step.z * s};
}

ArrayOffset gridCellOffset(const ArrayModifier& m, std::int64_t row, std::int64_t col,
                           std::int64_t layer) {
    // Columns advance along x and rows along y, so the argument order differs from the axis order.
    // With step (10, 20, 0), row 1 and col 2 give (20, 20, 0).
    return {m.step.x * double(col), m.step.y * double(row), m.step.z * double(layer)};
}

double circularSlotAngle(const ArrayModifier& m, std::int64_t slot) {
    // On a full circle the slot after the last would fall on the first, so the arc is split into
    // count parts; a partial arc has a copy at both ends and one part fewer. For count 4 starting
    // at 0, a span of 360 gives 0, 90, 180, 270 and a span of 180 gives 0, 60, 120, 180.
    double n = m.arcSpan >= 360 ? double(m.count) : double(m.count - 1);
    // A count of 1 on a partial arc makes n zero; the test avoids dividing by it.
    double step = n > 0 ? m.arcSpan / n : 0;
    return m.startAngle + double(slot) * step;
}

namespace {

ArrayOffset circularOffsetAt(const ArrayModifier& m, std::int64_t slot) {
    anim::SinCos a = anim::sinCosDegrees(circularSlotAngle(m, slot));
    anim::SinCos a0 = anim::sinCosDegrees(m.startAngle);
    // Subtracting the position at the start angle keeps the source in place as slot 0. With radius
    // 100 and start angle 0, a slot at 90 degrees gets (-100, 100).
    return {m.radius * (a.cos - a0.cos), m.radius * (a.sin - a0.sin), 0};
}

} // namespace

Result<ArrayOffset> circularSlotOffset(const ArrayModifier& m, double slotIndex) {
    if (!isSafeInteger(slotIndex) || slotIndex < 0)
        return Error{"slotIndex must be a safe integer >= 0"};
    // For count 4, slots 0 to 3 pass and 4 is refused; a count of 0 refuses every slot.
    if (slotIndex > double(m.count - 1))
        return Error{"slotIndex " + anim::formatNumber(slotIndex) + " exceeds the " +
                     std::to_string(m.count - 1) + " derived slot(s) for count " +
                     std::to_string(m.count)};
    return circularOffsetAt(m, static_cast<std::int64_t>(slotIndex));
}

Result<std::vector<CircularSlot>> circularArraySlots(const ArrayModifier& m) {
    // This comes before reserve so that an oversized count allocates nothing. A count below 1 is
    // not an error and gives an empty list.
    if (m.count > kMaxArrayInstances) return Error{kCountBoundsError};
    std::vector<CircularSlot> slots;
    if (m.count < 1) return slots;
    slots.reserve(size_t(m.count));
    for (std::int64_t s = 0; s < m.count; ++s)
        slots.push_back({s, circularSlotAngle(m, s), circularOffsetAt(m, s)});
    return slots;
}

namespace {

struct Vec3 {
    double x, y, z;
};

// The sign convention of the three helpers matters to turn: a positive angle carries y towards z
// here, z towards x in rotateY and x towards y in rotateZ.
Vec3 rotateX(Vec3 v, double degrees) {
    anim::SinCos t = anim::sinCosDegrees(degrees);
    return {v.x, t.cos * v.y - t.sin * v.z, t.sin * v.y + t.cos * v.z};
}

Vec3 rotateY(Vec3 v, double degrees) {
    anim::SinCos t = anim::sinCosDegrees(degrees);
    return {t.cos * v.x + t.sin * v.z, v.y, -t.sin * v.x + t.cos * v.z};
}

Vec3 rotateZ(Vec3 v, double degrees) {
    anim::SinCos t = anim::sinCosDegrees(degrees);
    return {t.cos * v.x - t.sin * v.y, t.sin * v.x + t.cos * v.y, v.z};
}

// A model's own turn; the model record's defaults apply to axes it does not store.
Vec3 modelRotation(const Node& node) {
    // Each axis falls back on its own, so a stored rotation with only y = 90 gives (14, 90, 0).
    Vec3 r{14, -28, 0};
    if (node.kind() != NodeKind::Model3d) return {0, 0, 0};
    const Json* model = node.get("model");
    const Json* rot = model ? field(*model, "rotation") : nullptr;
    if (!rot) return r;
    r.x = finiteNumber(*rot, "x").value_or(r.x);
    r.y = finiteNumber(*rot, "y").value_or(r.y);
    r.z = finiteNumber(*rot, "z").value_or(r.z);
    return r;
}

} // namespace

namespace {

// The source's turn applied to one offset, as the rule states it.
ArrayOffset turn(bool deep, const ArrayOffset& offset, Vec3 angles) {
    if (!deep) {
        anim::SinCos t = anim::sinCosDegrees(angles.z);
        return {offset.dx * t.cos - offset.dy * t.sin, offset.dx * t.sin + offset.dy * t.cos,
                offset.dz};
    }
    // The y axis points down on the page and up in the 3D view, hence the two negations.
    Vec3 v{offset.dx, -offset.dy, offset.dz};
    // The innermost call runs first: z, then y, then x. Rotations do not commute, so another order
    // gives another layout. With z = 90 alone, offset (1, 0, 0) becomes (0, -1, 0) here and (0, 1,
    // 0) once y is negated back, which matches the 2D branch.
    v = rotateX(rotateY(rotateZ(v, -angles.z), angles.y), -angles.x);
    return {v.x, -v.y, v.z};
}

} // namespace

ArrayOffset ArrayOrientation::apply(const ArrayOffset& o) const {
    if (identity) return o;
    return {m[0][0] * o.dx + m[0][1] * o.dy + m[0][2] * o.dz,
            m[1][0] * o.dx + m[1][1] * o.dy + m[1][2] * o.dz,
            m[2][0] * o.dx + m[2][1] * o.dy + m[2][2] * o.dz};
}

ArrayOrientation arrayOrientation(const Node& source) {
    ArrayOrientation r;
    bool deep = isThreeDimensionalNode(source);
    Vec3 angles{0, 0, source.rotation()};
    if (deep) {
        const Json* spatial = source.get("spatial");
        Vec3 model = modelRotation(source);
        angles.x = (spatial ? finiteNumber(*spatial, "rotationX").value_or(0) : 0) + model.x;
        angles.y = (spatial ? finiteNumber(*spatial, "rotationY").value_or(0) : 0) + model.y;
        angles.z += model.z;
        // The test is on the sums, so a spatial turn that cancels the model's own turn also leaves
        // offsets as they are.
        if (std::fabs(angles.x) < 1e-6 && std::fabs(angles.y) < 1e-6 && std::fabs(angles.z) < 1e-6)
            return r;
    } else if (!(std::fabs(angles.z) > 1e-6)) {
        // The negated comparison also sends a NaN rotation here, which keeps NaN out of the
        // matrix.
        return r;
    }
    // The turn is linear, so the images of the unit axes are the matrix columns.
    const ArrayOffset axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // For a 2D source at 90 degrees the first column is (0, 1, 0) and the second (-1, 0, 0), so
    // apply turns (10, 0, 0) into (0, 10, 0).
    for (int j = 0; j < 3; ++j) {
        ArrayOffset col = turn(deep, axes[j], angles);
        r.m[0][j] = col.dx;
        r.m[1][j] = col.dy;
        r.m[2][j] = col.dz;
    }
    // apply ignores the matrix while this flag is set.
    r.identity = false;
    return r;
}

ArrayOffset orientArrayOffset(const Node& source, const ArrayOffset& offset) {
    // The matrix is rebuilt on each call; for many offsets of one source, keep the result of
    // arrayOrientation and call apply on it.
    return arrayOrientation(source).apply(offset);
}

} // namespace zuv::doc
