/*
 * Builds small pages from rectangle nodes and gives the tests a clock that moves only through
 * advance. Each page call returns a new document object, so two equal pages still differ by
 * pointer.
 */
#pragma once
// Small documents and a manual clock for the history tests.

#include "document/document.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zuv::doc::testing {

inline NodePtr rectNode(const std::string& id, double x, double y, double w = 10,
                        double h = 10) {
    return Node::make(
        {{"id", id}, {"kind", "rect"}, {"x", x}, {"y", y}, {"width", w}, {"height", h}});
}

inline DocumentPtr pageWith(std::vector<NodePtr> nodes) {
    PageDocument doc = createDocument(800, 600).value();
    doc.nodes = std::move(nodes);
    return std::make_shared<const PageDocument>(std::move(doc));
}

inline DocumentPtr threeRects() {
    return pageWith({rectNode("a", 0, 0), rectNode("b", 20, 0), rectNode("c", 40, 0)});
}

struct ManualClock {
    std::shared_ptr<std::int64_t> now = std::make_shared<std::int64_t>(1000);
    std::function<std::int64_t()> fn() const {
        // Holds the shared counter and not this, so later advance calls reach the function and it
        // may outlive the clock.
        auto t = now;
        return [t] { return *t; };
    }
    void advance(std::int64_t ms) const { *now += ms; }
};

} // namespace zuv::doc::testing
