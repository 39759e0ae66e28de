#include "document/node.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zuv::doc;

// The layout's fast rewrite of numbers keeps the node whole: record and parsed box agree,
// and a non-finite value leaves its key as it was.
TEST(Node, WithNumbersKeepsRecordAndBoxTogether) {
    NodePtr n = Node::make({{"id", "a"}, {"kind", "text"}, {"x", 1}, {"y", 2}, {"width", 3},
                            {"height", 4}, {"rotation", 10}, {"text", "hi"}, {"flipH", true}});
    ASSERT_TRUE(n);
    NodePtr m = n->withNumbers({{"x", 5}, {"height", NAN}, {"boxWidth", 40}, {"rotation", 20}});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->x(), 5);
    EXPECT_EQ(m->height(), 4);
    EXPECT_EQ(m->rotation(), 20);
    EXPECT_TRUE(m->flipH());
    EXPECT_EQ(m->kind(), NodeKind::Text);
    EXPECT_EQ(m->json()["x"], 5);
    EXPECT_EQ(m->json()["height"], 4);
    EXPECT_EQ(m->json()["boxWidth"], 40);
    EXPECT_EQ(m->json()["text"], "hi");
    // Read again from its record, the node is the same.
    NodePtr again = Node::make(m->json());
    EXPECT_EQ(again->box(), m->box());
    EXPECT_EQ(again->rotation(), m->rotation());
    EXPECT_EQ(n->x(), 1); // the original is untouched
}
