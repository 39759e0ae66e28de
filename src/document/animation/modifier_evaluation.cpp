/*
 * Expands array modifiers into positioned copies of their source nodes. evaluateModifiers
 * validates the list, sets aside modifiers that yield no copies, and checks the combined total
 * before building anything. It then walks the nodes once, and for each targeted node arrayCopies
 * works out ids and offsets while makeCopy writes the new records.
 */
#include "modifier_evaluation.h"

#include "modifier_validation.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace zuv::doc {

namespace {

// Builds the copy's record in place: a patch applied through Node::with would copy every
// patched value twice.
NodePtr makeCopy(const Node& source, const ArrayOrientation& turn, std::string id,
                 const ArrayOffset& raw, Json instance) {
    // The offset is turned by the source's orientation first, so the sums below add it in the same
    // axes as the source position.
    ArrayOffset o = turn.apply(raw);
    Json record = source.json();
    record["id"] = std::move(id);
    record["x"] = source.x() + o.dx;
    record["y"] = source.y() + o.dy;
    record["arrayInstance"] = std::move(instance);
    // A source without `spatial` stays without it unless the depth offset is real. With dz 10, a
    // missing `spatial` becomes {z: 10}, and one with z 5 becomes 15.
    const Json* spatial = source.get("spatial");
    if (spatial || std::fabs(o.dz) > 1e-9) {
        Json& s = record["spatial"];
        if (!s.is_object()) s = Json::object();
        s["z"] = finiteNumber(s, "z").value_or(0) + o.dz;
    }
    return Node::make(std::move(record));
}

std::string slotPrefix(const Node& source, const ArrayModifier& m) {
    return source.id() + "__arr_" + m.id + "_s";
}

} // namespace

std::vector<NodePtr> arrayCopies(const Node& source, const ArrayModifier& m) {
    std::vector<NodePtr> out;
    std::int64_t total = m.instanceCount();
    // The total includes the source, so 1 means no copies. A total over the limit yields none
    // instead of a partial array.
    if (total <= 1 || total > kMaxArrayInstances) return out;
    out.reserve(size_t(total - 1));
    const ArrayOrientation turn = arrayOrientation(source);
    // Drops copies for which no node could be made. The others keep their indices, so the ids may
    // have gaps.
    auto keep = [&out](NodePtr n) {
        if (n) out.push_back(std::move(n));
    };
    if (m.type == ModifierType::Grid) {
        std::string prefix = source.id() + "__grid_" + m.id + "_r";
        for (std::int64_t l = 0; l < m.layers; ++l)
            for (std::int64_t r = 0; r < m.rows; ++r)
                for (std::int64_t c = 0; c < m.cols; ++c) {
                    // Cell (0, 0, 0) is the source itself. A 2 x 2 x 1 grid therefore gives three
                    // copies, the first ending in "_r0_c1_l0".
                    if (r == 0 && c == 0 && l == 0) continue;
                    std::string id = prefix + std::to_string(r) + "_c" + std::to_string(c) + "_l" +
                                     std::to_string(l);
                    Json inst = {{"modifierId", m.id}, {"sourceId", source.id()},
                                 {"type", GRID_ARRAY}, {"row", r},
                                 {"col", c},           {"layer", l}};
                    keep(makeCopy(source, turn, std::move(id), gridCellOffset(m, r, c, l),
                                  std::move(inst)));
                }
        return out;
    }
    std::string prefix = slotPrefix(source, m);
    bool circular = m.type == ModifierType::Circular;
    // Slot 0 is the source, so a count of 3 gives "_s1" and "_s2".
    for (std::int64_t s = 1; s < m.count; ++s) {
        ArrayOffset raw =
            circular ? circularSlotOffset(m, double(s)).value() : linearSlotOffset(m, s);
        Json inst = {{"modifierId", m.id}, {"sourceId", source.id()}, {"slot", s}};
        keep(makeCopy(source, turn, prefix + std::to_string(s), raw, std::move(inst)));
    }
    return out;
}

Result<std::vector<NodePtr>> evaluateModifiers(const std::vector<NodePtr>& nodes,
                                               const Json& modifiers) {
    auto valid = validateModifiers(modifiers, nodes);
    if (!valid) return Error{valid.error()};
    std::unordered_map<std::string_view, ArrayModifier> active;
    std::vector<ArrayModifier> parsed;
    std::int64_t total = 0;
    for (const Json& record : valid.value()) {
        ArrayModifier m = *readArrayModifier(record);
        if (!m.enabled || m.instanceCount() <= 1) continue;
        // Only copies are counted: a linear count of 3 and a 2 x 2 grid add 2 + 3 = 5.
        total += m.instanceCount() - 1;
        parsed.push_back(std::move(m));
    }
    if (total > kMaxEvaluatedCopies) return Error{kEvaluationBoundsError};
    // The keys are views of the strings in `parsed`, so the map is filled only once that vector
    // has stopped growing, and the vector must stay unchanged while the map is used.
    for (const ArrayModifier& m : parsed)
        active.emplace(m.targetId, m);

    // Validation already kept derived ids off existing ids, and one modifier's ids are
    // distinct; only copies of different modifiers can still meet.
    bool track = active.size() > 1;
    std::unordered_set<std::string> seen;
    if (track) seen.reserve(size_t(total));

    std::vector<NodePtr> out;
    out.reserve(nodes.size() + size_t(total));
    for (const NodePtr& node : nodes) {
        out.push_back(node);
        auto it = active.find(node->id());
        if (it == active.end()) continue;
        for (NodePtr& copy : arrayCopies(*node, it->second)) {
            // Two modifiers can form the same id: target "a" with id "b__arr_c" and target
            // "a__arr_b" with id "c" both give "a__arr_b__arr_c_s1". The whole evaluation fails
            // then, so no partial node list is returned.
            if (track && !seen.insert(copy->id()).second)
                return Error{"Derived instance ID collision: \"" + copy->id() +
                             "\" already exists in document"};
            out.push_back(std::move(copy));
        }
        active.erase(it); // a duplicated source id expands once
    }
    return out;
}

} // namespace zuv::doc
