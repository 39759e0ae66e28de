#pragma once
// Shared helpers of the pen path tests: anchors from short lists, curve sampling and a
// page holding one pen node.

#include "document/document.h"
#include "document/paths/pen_anchor.h"
#include "document/paths/pen_node.h"

#include <gtest/gtest.h>

#include <vector>

namespace zuv::doc::paths::test {

inline PenAnchor corner(double x, double y) {
    return anchorAt({x, y});
}

inline PenAnchor smooth(double x, double y, Point in, Point out) {
    PenAnchor a = anchorAt({x, y});
    a.in = in;
    a.out = out;
    return a;
}

// Points along every segment at `perSegment` parameters, ends included.
inline std::vector<Point> sampleOutline(const PenAnchors& a, int perSegment = 32) {
    std::vector<Point> out;
    for (const Segment& s : segmentsOf(a)) {
        Cubic c = cubicOf(a, s);
        for (int i = 0; i <= perSegment; ++i)
            out.push_back(c.at(double(i) / perSegment));
    }
    return out;
}

inline void expectNear(Point a, Point b, double tolerance = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

inline void expectSameAnchors(const PenAnchors& a, const PenAnchors& b, double tolerance = 1e-9) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        expectNear(a[i].p, b[i].p, tolerance);
        ASSERT_EQ(a[i].in.has_value(), b[i].in.has_value());
        ASSERT_EQ(a[i].out.has_value(), b[i].out.has_value());
        if (a[i].in) expectNear(*a[i].in, *b[i].in, tolerance);
        if (a[i].out) expectNear(*a[i].out, *b[i].out, tolerance);
        EXPECT_EQ(a[i].close, b[i].close);
        EXPECT_EQ(a[i].moveTo, b[i].moveTo);
    }
}

// A page of 800 x 600 with the given nodes.
inline PageDocument pageWith(std::vector<NodePtr> nodes) {
    PageDocument d = createDocument(800, 600).value();
    d.nodes = std::move(nodes);
    return d;
}

inline NodePtr penNode(const PenAnchors& a, Json patch = Json::object()) {
    NodePtr n = buildPenNode(a, PenStyle{"#ff0000", 2, std::nullopt});
    return patch.empty() ? n : n->with(patch);
}

} // namespace zuv::doc::paths::test
