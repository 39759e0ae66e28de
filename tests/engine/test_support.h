/*
 * Builds the nodes, pages and flat float buffers that engine tests feed in or compare against. An
 * operation is seven floats in a row, and a buffer is such runs laid end to end without
 * separators.
 */
#pragma once
// Node and page builders shared by the engine tests.

#include "document/document.h"
#include "document/node.h"
#include "engine/core/op_buffer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace zuv::engine::test {

// A node from a record; `extra` keys are merged over the box.
inline doc::NodePtr node(const std::string& id, double x, double y, double w, double h,
                         doc::Json extra = doc::Json::object(), const char* kind = "rect") {
    doc::Json record = {{"id", id}, {"kind", kind}, {"x", x},
                        {"y", y},   {"width", w},   {"height", h}};
    // Runs after the box is filled in, so a key in extra replaces the default of the same name.
    for (auto& [key, value] : extra.items())
        record[key] = value;
    doc::NodePtr n = doc::Node::make(std::move(record));
    // The fatal ASSERT form needs a void function, so an invalid record is reported here and the
    // null pointer still reaches the caller.
    EXPECT_TRUE(n) << "invalid test node " << id;
    return n;
}

// Gives a new node and leaves n as it was, which lets tests compare old and new.
inline doc::NodePtr moved(const doc::NodePtr& n, double x, double y) {
    return n->with({{"x", x}, {"y", y}});
}

inline doc::PageDocument page(std::vector<doc::NodePtr> nodes, double width = 1000,
                              double height = 1000) {
    // Nodes keep the given order, which is their stacking order.
    doc::PageDocument d;
    d.header = {{"version", 2}, {"width", width}, {"height", height}};
    d.nodes = std::move(nodes);
    return d;
}

// Seven floats of one operation.
inline std::vector<float> op(float code, float slot, float a = 0, float b = 0, float c = 0,
                             float d = 0, float e = 0) {
    return {code, slot, a, b, c, d, e};
}

inline void appendOp(std::vector<float>& out, const std::vector<float>& one) {
    out.insert(out.end(), one.begin(), one.end());
}

inline std::vector<float> ops(std::initializer_list<std::vector<float>> list) {
    std::vector<float> out;
    for (const auto& o : list)
        out.insert(out.end(), o.begin(), o.end());
    return out;
}

} // namespace zuv::engine::test
