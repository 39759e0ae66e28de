/*
 * Tests how boolean nodes stay in step with their members. syncBooleanNode copies the members'
 * outlines into the boolean's sources, relative to its box. resyncBooleans takes the document
 * before an edit and the node list after it: a change to a container's box is passed down to its
 * members, a change to a member refits the container, and the sources are then rebuilt from the
 * result. A boolean without member nodes has its stored sources scaled instead. Nodes are shared
 * pointers to fixed versions, so many checks compare pointers to tell an untouched node from a
 * copied one.
 */
#include "document/boolean_sync.h"
#include "document/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zuv::doc {
namespace {

constexpr double kEps = 1e-9;

// A defaulted extra is a JSON null, not an empty object, hence the is_object check. Its entries
// are written last and can replace the basic fields.
Json record(const char* kind, const char* id, double x, double y, double w, double h,
            const Json& extra = {}) {
    Json r = {{"id", id}, {"kind", kind}, {"x", x}, {"y", y}, {"width", w}, {"height", h}};
    if (extra.is_object())
        for (auto it = extra.begin(); it != extra.end(); ++it)
            r[it.key()] = it.value();
    return r;
}

// ASSERT macros need a void function, so a bad record is reported here and the null pointer is
// still returned to the caller.
NodePtr make(const Json& r) {
    NodePtr n = Node::make(r);
    if (!n) ADD_FAILURE() << "test record is not a valid node: " << r.dump();
    return n;
}

NodePtr patched(const NodePtr& n, const Json& patch) {
    NodePtr p = n->with(patch);
    if (!p) ADD_FAILURE() << "patch made an invalid node";
    return p;
}

// Keeps the order of the records; tests rely on it when they index before.nodes.
PageDocument docOf(const std::vector<Json>& records) {
    PageDocument d;
    for (const Json& r : records)
        d.nodes.push_back(make(r));
    return d;
}

NodePtr find(const std::vector<NodePtr>& nodes, const std::string& id) {
    for (const NodePtr& n : nodes)
        if (n->id() == id) return n;
    return nullptr;
}

// `nodes` with the node of the same id swapped for `replacement`.
std::vector<NodePtr> replaced(std::vector<NodePtr> nodes, const NodePtr& replacement) {
    // The list was taken by value, so the caller's copy keeps the old node. Positions stay the
    // same, and an unknown id changes nothing.
    for (NodePtr& n : nodes)
        if (n->id() == replacement->id()) n = replacement;
    return nodes;
}

// The pointer leads into the boolean's own record and is good only as long as that node lives.
const Json* sourceOf(const Node& boolean, const std::string& id) {
    const Json* sources = boolean.get("sources");
    if (!sources || !sources->is_array()) return nullptr;
    for (const Json& s : *sources)
        if (stringField(s, "id") && *stringField(s, "id") == id) return &s;
    return nullptr;
}

// A missing or non-numeric field becomes NaN, which fails the numeric comparisons instead of
// passing as 0.
double num(const Json& j, const char* key) {
    return finiteNumber(j, key).value_or(NAN);
}

void expectBox(const Node& n, const Rect& expected, double tol = kEps) {
    EXPECT_NEAR(n.x(), expected.x, tol) << n.id();
    EXPECT_NEAR(n.y(), expected.y, tol) << n.id();
    EXPECT_NEAR(n.width(), expected.width, tol) << n.id();
    EXPECT_NEAR(n.height(), expected.height, tol) << n.id();
}

Rect unionOf(const Rect& a, const Rect& b) {
    double x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.width, b.x + b.width) - x,
            std::max(a.y + a.height, b.y + b.height) - y};
}

TEST(SyncBooleanNode, SnapshotsMembersRelativeToTheBoxItEndsWith) {
    Json points = Json::array({Json::array({0, 0}), Json::array({20, 10})});
    Json innerSources =
        Json::array({{{"id", "q"}, {"type", "rect"}, {"x", 0}, {"y", 0}, {"w", 5}, {"h", 5}}});
    // The plain boxes span x 10 to 70 and y 5 to 60, which gives the fitted box {10, 5, 60, 55}.
    // The rotation of a and the shear of p do not widen it.
    std::vector<NodePtr> members = {
        make(record("rect", "a", 10, 20, 30, 40,
                    {{"rotation", 30}, {"cornerRadius", 4}, {"flipH", true}, {"fill", "#f00"}})),
        make(record("path", "p", 50, 10, 20, 20,
                    {{"points", points}, {"baseWidth", 40}, {"baseHeight", 20}, {"shear", 15}})),
        make(record("boolean", "c", 15, 5, 5, 5,
                    {{"operation", "subtract"}, {"sources", innerSources}})),
    };
    NodePtr stale = make(record("boolean", "b", 0, 0, 5, 5, {{"sources", Json::array()}}));
    for (bool preserve : {false, true}) {
        SCOPED_TRACE(preserve ? "box kept" : "box fitted");
        NodePtr b = syncBooleanNode(*stale, members, preserve);
        ASSERT_TRUE(b);
        Rect expected = preserve ? stale->box() : Rect{10, 5, 60, 55};
        expectBox(*b, expected);
        ASSERT_EQ(b->get("sources")->size(), members.size());

        const Json* a = sourceOf(*b, "a");
        ASSERT_TRUE(a);
        EXPECT_EQ(*stringField(*a, "type"), "rect");
        // Fitted, a lands at 10 - 10 = 0 and 20 - 5 = 15; with the box kept at the origin it stays
        // at 10 and 20.
        EXPECT_EQ(num(*a, "x"), 10 - expected.x);
        EXPECT_EQ(num(*a, "y"), 20 - expected.y);
        EXPECT_EQ(num(*a, "w"), 30);
        EXPECT_EQ(num(*a, "h"), 40);
        EXPECT_EQ(num(*a, "rotation"), 30);
        EXPECT_EQ(num(*a, "cornerRadius"), 4);
        EXPECT_TRUE(isTrue(*a, "flipH"));
        // Flags and angles that are not set are left out of the snapshot, and so is paint such as
        // fill, which does not shape the outline.
        EXPECT_FALSE(field(*a, "flipV"));
        EXPECT_FALSE(field(*a, "shear"));
        EXPECT_FALSE(field(*a, "fill"));

        const Json* p = sourceOf(*b, "p");
        ASSERT_TRUE(p);
        EXPECT_EQ(num(*p, "x"), 50 - expected.x);
        EXPECT_EQ(num(*p, "shear"), 15);
        // Points are copied unscaled, so the snapshot also needs the base size they were drawn at.
        EXPECT_EQ(*field(*p, "points"), points);
        EXPECT_EQ(num(*p, "baseWidth"), 40);
        EXPECT_EQ(num(*p, "baseHeight"), 20);

        const Json* c = sourceOf(*b, "c");
        ASSERT_TRUE(c);
        // A nested boolean's operation and sources are stored under different names in the
        // snapshot than on the node.
        EXPECT_EQ(*stringField(*c, "booleanOperation"), "subtract");
        EXPECT_EQ(*field(*c, "booleanSources"), innerSources);
    }
}

TEST(ResyncBooleans, MovingAMemberRefitsTheBooleanUnlessItIsTransformed) {
    struct Case {
        const char* name;
        Json booleanExtra;
        double dx, dy;
        bool fits;
    };
    // Refitting is meant for an upright box. With a rotation or a flip the box stays put, and the
    // member's new place shows up in the snapshot alone.
    const Case cases[] = {
        {"moved outward grows", Json::object(), 50, 30, true},
        {"moved inward shrinks", Json::object(), -20, -20, true},
        {"rotated boolean keeps its box", {{"rotation", 20}}, 50, 30, false},
        {"mirrored boolean keeps its box", {{"flipV", true}}, -20, -20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageDocument before = docOf({
            record("boolean", "b", 0, 0, 100, 100, c.booleanExtra),
            record("rect", "m1", 0, 0, 40, 40, {{"parentId", "b"}}),
            record("ellipse", "m2", 60, 60, 40, 40, {{"parentId", "b"}}),
            record("rect", "other", 500, 500, 10, 10),
        });
        NodePtr moved = patched(before.nodes[2], {{"x", 60 + c.dx}, {"y", 60 + c.dy}});
        auto after = resyncBooleans(before, replaced(before.nodes, moved), false);

        ASSERT_EQ(after.size(), before.nodes.size());
        NodePtr b = find(after, "b");
        // Moved outward, m2 is at 110, 90 and the box grows to 150 by 130; moved inward it is at
        // 40, 40 and the box shrinks to 80 by 80.
        Rect expected =
            c.fits ? unionOf(before.nodes[1]->box(), moved->box()) : Rect{0, 0, 100, 100};
        expectBox(*b, expected);
        const Json* s = sourceOf(*b, "m2");
        ASSERT_TRUE(s);
        EXPECT_NEAR(num(*s, "x"), moved->x() - expected.x, kEps);
        EXPECT_NEAR(num(*s, "y"), moved->y() - expected.y, kEps);
        // The resync writes to the boolean alone here; the members and the unrelated node must
        // come back as the same objects.
        EXPECT_EQ(find(after, "m1"), before.nodes[1]);
        EXPECT_EQ(find(after, "m2"), moved);
        EXPECT_EQ(find(after, "other"), before.nodes[3]);
    }
}

TEST(ResyncBooleans, WideningTheContainerShearsARotatedMemberAboutItsScaledCentre) {
    PageDocument before = docOf({
        record("boolean", "b", 0, 0, 100, 100),
        record("rect", "tilted", 60, 40, 20, 20, {{"parentId", "b"}, {"rotation", 45}}),
        record("rect", "plain", 0, 0, 20, 20, {{"parentId", "b"}}),
    });
    NodePtr wider = patched(before.nodes[0], {{"width", 200}});
    auto after = resyncBooleans(before, replaced(before.nodes, wider), false);

    NodePtr tilted = find(after, "tilted");
    // The centre starts at 60 + 20 / 2 = 70 and doubles with the container's width, while y keeps
    // its 50.
    EXPECT_NEAR(tilted->x() + tilted->width() / 2, 2 * 70, kEps);
    EXPECT_NEAR(tilted->y() + tilted->height() / 2, 50, kEps);
    // Stretching a tilted square along one axis leaves its sides no longer at right angles, which
    // size and rotation alone cannot express.
    EXPECT_GT(std::abs(tilted->shear()), 1);
    // The outline lands where the container's scaling sends the old one.
    const NodePtr& old = before.nodes[1];
    const Point corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (Point f : corners) {
        // Corners are compared on the page, after rotation and shear, because the stored x and y
        // describe the untransformed box.
        Point was = localToPage(*old, {f.x * old->width(), f.y * old->height()});
        Point now = localToPage(*tilted, {f.x * tilted->width(), f.y * tilted->height()});
        EXPECT_NEAR(now.x, was.x * 2, 1e-9);
        EXPECT_NEAR(now.y, was.y, 1e-9);
    }
    expectBox(*find(after, "plain"), {0, 0, 40, 20});
    NodePtr b = find(after, "b");
    // A resized container keeps the box it was given and is not fitted to its members, which do
    // not reach x = 200.
    expectBox(*b, {0, 0, 200, 100});
    // The box starts at 0, 0, so the snapshot relative to the page origin is the one to expect.
    EXPECT_EQ(*sourceOf(*b, "tilted"), booleanSourceSnapshot(*tilted, 0, 0));
}

TEST(ResyncBooleans, InheritDecidesWhetherMembersEditedAlongsideKeepTheirGeometry) {
    struct Case {
        const char* name;
        bool inherit;
        Json memberEdit;
        double expectedX;
        const char* expectedFill;
    };
    // The width doubles, so an untouched x of 10 maps to 20. Without inherit, a member moved in
    // the same edit keeps its 30; with it, the container's scaling is applied to the old 10 and
    // the move is lost. A new fill is no change of geometry, so that member is mapped either way
    // and keeps its colour.
    const Case cases[] = {
        {"moved member keeps its move", false, {{"x", 30}}, 30, "#111111"},
        {"moved member inherits the container", true, {{"x", 30}}, 20, "#111111"},
        {"recoloured member is still re-mapped", false, {{"fill", "#222222"}}, 20, "#222222"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageDocument before = docOf({
            record("boolean", "b", 0, 0, 100, 100),
            record("rect", "m", 10, 10, 20, 20, {{"parentId", "b"}, {"fill", "#111111"}}),
        });
        // Braces with auto make an initializer_list, which is why it is copied into a vector for
        // the call.
        auto edited = {patched(before.nodes[0], {{"width", 200}}),
                       patched(before.nodes[1], c.memberEdit)};
        auto after = resyncBooleans(before, std::vector<NodePtr>(edited), c.inherit);
        NodePtr m = find(after, "m");
        EXPECT_NEAR(m->x(), c.expectedX, kEps);
        EXPECT_EQ(m->string("fill"), c.expectedFill);
    }
}

TEST(ResyncBooleans, ShrunkBooleanWithoutMembersRemapsItsUntouchedSources) {
    // t is placed relative to s2, so scaling has to reach into booleanSources as well as the outer
    // list.
    Json sources = Json::array(
        {{{"id", "s1"},
          {"type", "rect"},
          {"x", 10},
          {"y", 10},
          {"w", 20},
          {"h", 20},
          {"rotation", 0}},
         {{"id", "s2"},
          {"type", "boolean"},
          {"x", 50},
          {"y", 0},
          {"w", 50},
          {"h", 100},
          {"rotation", 0},
          {"booleanSources",
           Json::array(
               {{{"id", "t"}, {"type", "rect"}, {"x", 0}, {"y", 50}, {"w", 25}, {"h", 50}}})}}});
    Json edited = sources;
    edited[0]["x"] = 0;
    struct Case {
        const char* name;
        Json patch;
        Rect box;
        double s1x, s1y, s2w, tY, tH;
    };
    // Stretched by 2 and 0.5, s1 goes from 10, 10 to 20, 5 and t's height from 50 to 25. A width
    // of 0 is raised to 1, so the factor is 0.01 and s1's x becomes 0.1. When the patch brings its
    // own sources they are taken as final and not scaled, as in the last case, where s1 keeps its
    // new x of 0.
    const Case cases[] = {
        {"stretched", {{"width", 200}, {"height", 50}}, {0, 0, 200, 50}, 20, 5, 100, 25, 25},
        {"collapsed width becomes 1", {{"width", 0}}, {0, 0, 1, 100}, 0.1, 10, 0.5, 50, 50},
        {"edited sources stay",
         {{"width", 200}, {"sources", edited}},
         {0, 0, 200, 100},
         0,
         10,
         50,
         50,
         50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageDocument before =
            docOf({record("boolean", "b", 0, 0, 100, 100, {{"sources", sources}})});
        auto after = resyncBooleans(before, {patched(before.nodes[0], c.patch)}, false);
        ASSERT_EQ(after.size(), 1u);
        expectBox(*after[0], c.box);
        const Json* s1 = sourceOf(*after[0], "s1");
        const Json* s2 = sourceOf(*after[0], "s2");
        ASSERT_TRUE(s1 && s2);
        EXPECT_NEAR(num(*s1, "x"), c.s1x, kEps);
        EXPECT_NEAR(num(*s1, "y"), c.s1y, kEps);
        EXPECT_NEAR(num(*s2, "w"), c.s2w, kEps);
        const Json& t = (*field(*s2, "booleanSources"))[0];
        EXPECT_NEAR(num(t, "y"), c.tY, kEps);
        EXPECT_NEAR(num(t, "h"), c.tH, kEps);
    }
}

TEST(ResyncBooleans, NestedBooleansFinishBeforeTheirContainerIsRebuilt) {
    PageDocument before = docOf({
        record("boolean", "outer", 0, 0, 100, 100),
        record("boolean", "inner", 0, 0, 50, 50, {{"parentId", "outer"}}),
        record("rect", "r1", 0, 0, 20, 20, {{"parentId", "inner"}}),
        record("ellipse", "r2", 30, 30, 20, 20, {{"parentId", "inner"}}),
        record("rect", "r3", 60, 60, 40, 40, {{"parentId", "outer"}}),
    });
    // Doubling outer has to travel down two levels: inner grows to 100 by 100 and r2 goes from 30
    // to 60, where inner's new box exactly encloses its members again.
    NodePtr scaled = patched(before.nodes[0], {{"width", 200}, {"height", 200}});
    auto after = resyncBooleans(before, replaced(before.nodes, scaled), false);

    expectBox(*find(after, "inner"), {0, 0, 100, 100});
    expectBox(*find(after, "r1"), {0, 0, 40, 40});
    expectBox(*find(after, "r2"), {60, 60, 40, 40});
    expectBox(*find(after, "r3"), {120, 120, 80, 80});
    NodePtr inner = find(after, "inner");
    EXPECT_NEAR(num(*sourceOf(*inner, "r2"), "x"), 60, kEps);
    const Json* innerSnapshot = sourceOf(*find(after, "outer"), "inner");
    ASSERT_TRUE(innerSnapshot);
    // Rebuilding outer first would copy inner's old sources, and the two would differ here.
    EXPECT_EQ(*field(*innerSnapshot, "booleanSources"), *inner->get("sources"));
}

// Old member -> expected outline. Local points are in the old member's box; the traced
// path must visit their images under the old transform and the container's scaling, and
// every curved segment must pass through the image of its local midpoint.
TEST(ResyncBooleans, MemberShearedPastTheLimitBecomesAnEquivalentPenPath) {
    // The middle of a quarter arc lies at 45 degrees, sqrt(0.5) of the radius away from the centre
    // on each axis.
    const double k = 0.5;
    struct Case {
        const char* name;
        Json member;
        std::vector<Point> anchors;
        std::vector<Point> curveMids; // empty: straight segments
        bool closed;
        std::vector<Json> extra; // further nodes of the page
        const char* removed;
    };
    Json brush =
        Json::array({Json::array({0, 0}), Json::array({60, 0}), Json::array({30, 60, 0.5})});
    // Handles are offsets from their anchor. The control points are (0, 0), (10, 0), (20, 30) and
    // (30, 30), so the curve passes (15, 15) halfway.
    Json pen = Json::array({{{"x", 0}, {"y", 0}, {"in", nullptr}, {"out", {10, 0}}},
                            {{"x", 30}, {"y", 30}, {"in", {-10, 0}}, {"out", nullptr}}});
    // The member is already sheared by 70, and tripling the container's width pushes it further,
    // past what a shear value may hold.
    const Json sheared = {{"parentId", "b"}, {"shear", 70}, {"rotation", 10}, {"fill", "#123456"}};
    auto member = [&](const char* kind, const Json& extra) {
        Json r = record(kind, "m", 20, 20, 30, 30, sheared);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            r[it.key()] = it.value();
        return r;
    };
    // Anchors are given in the member's 30 by 30 box. Brush points are drawn at a base of 60, so
    // (30, 60) becomes (15, 30). An open path yields one segment fewer than it has anchors, a
    // closed one as many. A boolean member turns into the outline of its box, and its own members
    // are removed with it.
    const std::vector<Case> cases = {
        {"rectangle",
         member("rect", {{"flipH", true}}),
         {{0, 0}, {30, 0}, {30, 30}, {0, 30}},
         {},
         true,
         {},
         nullptr},
        {"ellipse",
         member("ellipse", Json::object()),
         {{15, 0}, {30, 15}, {15, 30}, {0, 15}},
         {{15 + 15 * std::sqrt(k), 15 - 15 * std::sqrt(k)},
          {15 + 15 * std::sqrt(k), 15 + 15 * std::sqrt(k)},
          {15 - 15 * std::sqrt(k), 15 + 15 * std::sqrt(k)},
          {15 - 15 * std::sqrt(k), 15 - 15 * std::sqrt(k)}},
         true,
         {},
         nullptr},
        {"brush path scaled from its base size",
         member("path", {{"points", brush}, {"baseWidth", 60}, {"baseHeight", 60}}),
         {{0, 0}, {30, 0}, {15, 30}},
         {},
         false,
         {},
         nullptr},
        {"closed polygon closes its outline",
         member("path", {{"points", brush}, {"baseWidth", 60}, {"baseHeight", 60}, {"poly", true}}),
         {{0, 0}, {30, 0}, {15, 30}},
         {},
         true,
         {},
         nullptr},
        {"pen path keeps its handles",
         member("path", {{"pen", true}, {"points", pen}, {"baseWidth", 30}, {"baseHeight", 30}}),
         {{0, 0}, {30, 30}},
         {{15, 15}},
         false,
         {},
         nullptr},
        {"boolean member drops its own members",
         member("boolean", Json::object()),
         {{0, 0}, {30, 0}, {30, 30}, {0, 30}},
         {},
         true,
         {record("rect", "inside", 25, 25, 10, 10, {{"parentId", "m"}})},
         "inside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The member must stay second, because it is read back as before.nodes[1] further down.
        std::vector<Json> records = {record("boolean", "b", 0, 0, 100, 100), c.member,
                                     record("rect", "anchor", 0, 0, 10, 10, {{"parentId", "b"}})};
        records.insert(records.end(), c.extra.begin(), c.extra.end());
        PageDocument before = docOf(records);
        NodePtr wider = patched(before.nodes[0], {{"width", 300}});
        auto after = resyncBooleans(before, replaced(before.nodes, wider), false);

        if (c.removed) {
            EXPECT_FALSE(find(after, c.removed));
        }
        EXPECT_EQ(after.size(), before.nodes.size() - (c.removed ? 1 : 0));
        NodePtr path = find(after, "m");
        ASSERT_TRUE(path);
        EXPECT_EQ(path->kind(), NodeKind::Path);
        EXPECT_TRUE(path->flag("pen"));
        // Rotation, shear and flip now live in the points; a value left on the node would apply
        // them twice.
        EXPECT_EQ(path->rotation(), 0);
        EXPECT_EQ(path->shear(), 0);
        EXPECT_FALSE(path->flipH());
        // With base size and box equal, the points are drawn at scale 1 and can be read as plain
        // offsets from the box corner.
        EXPECT_EQ(path->number("baseWidth", -1), path->width());
        EXPECT_EQ(path->number("baseHeight", -1), path->height());
        EXPECT_EQ(path->string("fill"), "#123456");
        EXPECT_EQ(*path->parentId(), "b");

        const Node& old = *before.nodes[1];
        // The container sits at the origin and grows from 100 to 300, so its scaling is x times 3
        // about page zero.
        auto image = [&](Point local) {
            Point p = localToPage(old, local);
            return Point{p.x * 3, p.y};
        };
        const Json& points = *path->get("points");
        ASSERT_EQ(points.size(), c.anchors.size());
        std::vector<Point> p0, p1, p2, p3; // page control points of each segment
        for (size_t i = 0; i < points.size(); ++i) {
            const Json& a = points[i];
            Point at{path->x() + num(a, "x"), path->y() + num(a, "y")};
            Point want = image(c.anchors[i]);
            EXPECT_NEAR(at.x, want.x, 1e-9) << "anchor " << i;
            EXPECT_NEAR(at.y, want.y, 1e-9) << "anchor " << i;
            EXPECT_GE(num(a, "x"), -1e-9);
            EXPECT_LE(num(a, "x"), path->width() + 1e-9);
            EXPECT_GE(num(a, "y"), -1e-9);
            EXPECT_LE(num(a, "y"), path->height() + 1e-9);
            // Just the last anchor of a closed outline carries the close mark.
            EXPECT_EQ(isTrue(a, "close"), c.closed && i + 1 == points.size());
            size_t next = (i + 1) % points.size();
            // The last anchor of an open path starts no segment; in a closed one it joins back to
            // the first.
            if (i + 1 == points.size() && !c.closed) continue;
            const Json& b = points[next];
            // A missing or null handle counts as a zero offset, so the control point falls on its
            // anchor.
            auto handle = [](const Json* h) {
                return h && h->is_array() ? Point{(*h)[0].get<double>(), (*h)[1].get<double>()}
                                          : Point{0, 0};
            };
            Point out = handle(field(a, "out")), in = handle(field(b, "in"));
            Point end{path->x() + num(b, "x"), path->y() + num(b, "y")};
            p0.push_back(at);
            p1.push_back({at.x + out.x, at.y + out.y});
            p2.push_back({end.x + in.x, end.y + in.y});
            p3.push_back(end);
        }
        if (!c.curveMids.empty()) {
            ASSERT_EQ(p0.size(), c.curveMids.size());
            for (size_t i = 0; i < p0.size(); ++i) {
                // A cubic curve at t = 0.5 weighs its control points 1, 3, 3 and 1 over 8.
                Point mid{(p0[i].x + 3 * p1[i].x + 3 * p2[i].x + p3[i].x) / 8,
                          (p0[i].y + 3 * p1[i].y + 3 * p2[i].y + p3[i].y) / 8};
                Point want = image(c.curveMids[i]);
                EXPECT_NEAR(mid.x, want.x, 1e-6) << "segment " << i;
                EXPECT_NEAR(mid.y, want.y, 1e-6) << "segment " << i;
            }
        }
        // The box is the tight bounds of the drawn curve, extrema included.
        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (size_t i = 0; i < p0.size(); ++i)
            for (int step = 0; step <= 400; ++step) {
                // A curve can bulge beyond its anchors, so the extent is measured by walking each
                // segment in 400 steps. The samples can just miss the true extreme, hence the
                // looser tolerance of 1e-3 below.
                double t = step / 400.0, u = 1 - t;
                double x = u * u * u * p0[i].x + 3 * u * u * t * p1[i].x + 3 * u * t * t * p2[i].x +
                           t * t * t * p3[i].x;
                double y = u * u * u * p0[i].y + 3 * u * u * t * p1[i].y + 3 * u * t * t * p2[i].y +
                           t * t * t * p3[i].y;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        expectBox(*path, {minX, minY, maxX - minX, maxY - minY}, 1e-3);
        // The container keeps its new box and snapshots the replacement.
        NodePtr b = find(after, "b");
        expectBox(*b, {0, 0, 300, 100});
        ASSERT_TRUE(sourceOf(*b, "m"));
        EXPECT_EQ(*stringField(*sourceOf(*b, "m"), "type"), "path");
    }
}

TEST(ResyncBooleans, OnlyNodesThatChangeAreCopied) {
    // Settle a page once so its sources match its members, then edit it.
    PageDocument raw = docOf({
        record("boolean", "b", 0, 0, 1, 1),
        record("rect", "m1", 0, 0, 40, 40, {{"parentId", "b"}}),
        record("rect", "m2", 60, 60, 40, 40, {{"parentId", "b"}}),
        record("boolean", "lone", 0, 0, 10, 10),
        record("rect", "other", 500, 500, 10, 10),
    });
    PageDocument settled;
    // With an empty document as the old state there is no earlier container box to scale from, so
    // the members stay put and b is fitted around them, from 1 by 1 to 100 by 100.
    settled.nodes = resyncBooleans(PageDocument{}, raw.nodes, false);
    expectBox(*find(settled.nodes, "b"), {0, 0, 100, 100});

    struct Case {
        const char* name;
        std::function<std::vector<NodePtr>(const std::vector<NodePtr>&)> edit;
        std::set<std::string> changed; // by the resync itself
    };
    // The inner lambda outlives this call, so id and patch are captured by value.
    auto edit = [](const char* id, Json patch) {
        return [id, patch](const std::vector<NodePtr>& nodes) {
            return replaced(nodes, patched(find(nodes, id), patch));
        };
    };
    // A fill is not part of the snapshot, so recolouring m1 leaves b alone. Moving m2 refits b.
    // Moving b shifts both members by the same 10, and their places relative to b stay the same,
    // so b needs no further copy.
    const std::vector<Case> cases = {
        {"no edit", [](const std::vector<NodePtr>& n) { return n; }, {}},
        {"unrelated node recoloured", edit("other", {{"fill", "#000"}}), {}},
        {"member recoloured", edit("m1", {{"fill", "#000"}}), {}},
        {"member moved", edit("m2", {{"x", 70}}), {"b"}},
        {"container moved", edit("b", {{"x", 10}}), {"m1", "m2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NodePtr> input = c.edit(settled.nodes);
        auto after = resyncBooleans(settled, input, false);
        ASSERT_EQ(after.size(), input.size());
        // Compared with the edited input rather than the settled page, so the node the edit itself
        // replaced counts as unchanged unless the resync copies it again.
        for (size_t i = 0; i < after.size(); ++i) {
            bool changed = c.changed.count(after[i]->id()) > 0;
            EXPECT_EQ(after[i] == input[i], !changed) << after[i]->id();
        }
    }
}

} // namespace
} // namespace zuv::doc
