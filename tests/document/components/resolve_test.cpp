/*
 * Exercises how instances find the canvases they name, and what follows from those links: fit,
 * cycles, use counts, dependents, insertion and expansion. Pages built with the fixture helpers go
 * into a CanvasResolver, either through a Project or as a list of page pointers, and the resolver
 * is then handed to the call being checked. Expansion returns a tree of levels linked through
 * nested, which the tests walk until a status other than Resolved or an empty level stops them.
 * Many checks compare node pointers rather than values, because shared nodes are part of the
 * contract: an equal but copied node would fail.
 */
#include "document/components/errors.h"
#include "document/components/overrides.h"
#include "document/components/resolve.h"

#include "components_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zuv::doc;
using namespace zuv::doc::testing::components;

// In "fixed" mode both axes take the smaller ratio. Here 300/100 = 3 and 300/50 = 6, so the scale
// is 3, the source becomes 300 by 150, and half of the 150 left over vertically gives offsetY 75.
TEST(InstanceFit, FixedCentresAndFillStretches) {
    InstanceFit fixed = fitSourceInBox(100, 50, 300, 300, "fixed");
    EXPECT_DOUBLE_EQ(fixed.scaleX, 3);
    EXPECT_DOUBLE_EQ(fixed.scaleY, 3);
    EXPECT_DOUBLE_EQ(fixed.offsetX, 0);
    EXPECT_DOUBLE_EQ(fixed.offsetY, 75);
    // In "fill" mode each axis keeps its own ratio, 3 and 6, so the proportions change and no
    // horizontal space is left to centre.
    InstanceFit fill = fitSourceInBox(100, 50, 300, 300, "fill");
    EXPECT_DOUBLE_EQ(fill.scaleX, 3);
    EXPECT_DOUBLE_EQ(fill.scaleY, 6);
    EXPECT_DOUBLE_EQ(fill.offsetX, 0);
    // A source side below 1 counts as 1.
    InstanceFit tiny = fitSourceInBox(0, 0.5, 10, 20, "fixed");
    // The 0 by 0.5 source is treated as 1 by 1, which avoids a division by zero. The ratios are 10
    // and 20, the smaller one wins, and (20 - 10) / 2 gives offsetY 5.
    EXPECT_DOUBLE_EQ(tiny.scaleX, 10);
    EXPECT_DOUBLE_EQ(tiny.offsetY, 5);
}

TEST(InstanceFit, FillLayoutUsesThePage) {
    PageDocument host =
        canvas("h",
               {instanceOf("i", "c", {{"x", 5}, {"instance", {{"layoutMode", "fill"}}}}),
                instanceOf("j", "c", {{"x", 5}})},
               800, 600);
    // With layoutMode "fill" the node's own x of 5 is ignored and the box is the whole 800 by 600
    // page at the origin. The second instance has no layout mode and keeps its own box.
    EXPECT_EQ(instanceLayoutBox(*host.nodes[0], host), (Rect{0, 0, 800, 600}));
    EXPECT_EQ(instanceLayoutBox(*host.nodes[1], host), (Rect{5, 0, 10, 10}));
}

TEST(CanvasResolver, PagesWinOverComponentMaps) {
    PageDocument a = canvas("a");
    // The map entry "b" is 1 by 1 while the page "b" below is 77 by 77, so the two can be told
    // apart when both claim the same id.
    a.header["components"] = {
        {"c1",
         {{"version", 2},
          {"width", 40},
          {"height", 30},
          {"nodes",
           Json::array(
               {{{"id", "n"}, {"kind", "rect"}, {"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}},
                {{"id", "bad"}, {"kind", "frame"}}})}}},
        {"b", {{"version", 2}, {"width", 1}, {"height", 1}}}};
    PageDocument b = canvas("b", {}, 77, 77);
    // The resolver is given addresses and hands the same addresses back for pages, so the pages
    // have to outlive it and later checks can compare pointers.
    CanvasResolver resolver(std::vector<const PageDocument*>{&a, &b});
    EXPECT_EQ(resolver.resolveCanvas("a"), &a);
    EXPECT_EQ(resolver.resolveCanvas("b"), &b);
    // "c1" exists only as a map entry, so the resolver has to build a document from its JSON. The
    // test asserts non-null first because the next lines dereference it.
    const PageDocument* c1 = resolver.resolveCanvas("c1");
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->width(), 40);
    // The entry of kind "frame" is dropped while its valid neighbour is kept, so one bad node does
    // not make the whole component unresolvable.
    EXPECT_EQ(c1->nodes.size(), 1u);
    // An unknown id and an empty id both give null rather than an error, so callers have to test
    // the pointer.
    EXPECT_EQ(resolver.resolveCanvas("zzz"), nullptr);
    EXPECT_EQ(resolver.resolveCanvas(""), nullptr);
}

TEST(CycleRule, DirectIndirectAndLongCycles) {
    // a -> b -> c; d -> e -> f -> g -> d (loop of four); h stands alone; x is missing.
    Project project =
        projectOf({canvas("a", {instanceOf("1", "b")}), canvas("b", {instanceOf("2", "c")}),
                   canvas("c"), canvas("d", {instanceOf("3", "e")}),
                   canvas("e", {instanceOf("4", "f")}), canvas("f", {instanceOf("5", "g")}),
                   canvas("g", {instanceOf("6", "d")}), canvas("h", {instanceOf("7", "x")})});
    CanvasResolver resolver(project);
    // The target is the canvas that would receive the instance and the source is the canvas it
    // would show. A cycle exists when the target can be reached by following instances down from
    // the source, or when the two are the same.
    struct Row {
        const char* target;
        const char* source;
        bool cycle;
    };
    // For target c and source a, the walk goes a, b, c and meets the target, so the answer is
    // true. For target h and source d it goes d, e, f, g and back to d, so canvases already
    // visited must be skipped or the walk would never finish.
    const std::vector<Row> rows = {
        {"a", "a", true},  // self
        {"c", "a", true},  // a holds b holds c: inserting a into c closes a loop
        {"b", "a", true},  // direct
        {"a", "c", false}, // c holds nothing
        {"c", "b", true},        {"a", "h", false}, // h names a missing canvas
        {"h", "d", false}, // entering a loop that never reaches h still ends
        {"e", "d", true},        {"g", "e", true},
        {"x", "h", true}, // the missing target itself is named
        {"c", "missing", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(wouldCreateCycle(r.target, r.source, resolver), r.cycle)
            << r.target << " <- " << r.source;
}

TEST(CycleRule, TargetReportedCanvasIdCounts) {
    // The map key differs from the id the document reports about itself.
    PageDocument host = canvas("host", {instanceOf("i", "alias")});
    // The entry is stored under "key" but calls itself "alias", and the host's instance uses the
    // second name.
    host.header["components"] = {
        {"key", {{"version", 2}, {"canvasId", "alias"}, {"width", 1}, {"height", 1}}}};
    CanvasResolver resolver(std::vector<const PageDocument*>{&host});
    // Walking down from the host meets "alias", never "key". The cycle is found only if the
    // target's reported id is compared as well as the id passed in.
    EXPECT_TRUE(wouldCreateCycle("key", "host", resolver));
}

TEST(UseCounts, CountInstancesInPagesAndComponentMaps) {
    PageDocument a = canvas("a", {instanceOf("1", "c"), instanceOf("2", "c"), layer("r", "rect")});
    // Instances inside a component map entry count too. The one in "m" brings the total for "c" to
    // three, after the two placed directly on page a.
    a.header["components"] = {{"m",
                               {{"version", 2},
                                {"width", 1},
                                {"height", 1},
                                {"nodes", Json::array({instanceOf("3", "c")->json()})}}}};
    PageDocument b = canvas("b", {instanceOf("4", "m")});
    PageDocument c = canvas("c");
    PageDocument flagged = canvas("f");
    flagged.header["isComponent"] = true;
    CanvasResolver resolver(std::vector<const PageDocument*>{&a, &b, &c, &flagged});
    auto counts = componentUseCounts(resolver);
    EXPECT_EQ(counts["c"], 3);
    EXPECT_EQ(counts["m"], 1);
    // This check has to come before counts["a"] is read below, because reading a missing key with
    // operator[] inserts it with a zero count.
    EXPECT_EQ(counts.count("a"), 0u);
    // A document counts as a component when it is used at least once or when its header carries
    // the flag. Page c passes by use, page f by its flag with a count of 0, and page a has
    // neither.
    EXPECT_TRUE(isComponentDocument(c, counts["c"]));
    EXPECT_FALSE(isComponentDocument(a, counts["a"]));
    EXPECT_TRUE(isComponentDocument(flagged, 0));
}

TEST(UseCounts, DeletingAUsedPageIsRefused) {
    Project project = projectOf({canvas("a", {instanceOf("1", "c")}), canvas("c"), canvas("d")});
    // Deletion takes the page id, here "p-c", and not the canvas id "c". Page a still holds an
    // instance of c, so the call is refused.
    EXPECT_EQ(checkComponentDeletable(project, "p-c").error(), errors::kDetachBeforeDelete);
    EXPECT_TRUE(checkComponentDeletable(project, "p-d").ok());
    // Holding instances of others does not block deletion; only being used does. Page a uses c,
    // but nothing uses a.
    EXPECT_TRUE(checkComponentDeletable(project, "p-a").ok());
    EXPECT_EQ(checkComponentDeletable(project, "p-zz").error(), errors::kComponentMissing);
}

TEST(Dependents, EditsReachEveryCanvasAbove) {
    Project project =
        projectOf({canvas("a", {instanceOf("1", "b")}), canvas("b", {instanceOf("2", "c")}),
                   canvas("c"), canvas("d", {instanceOf("3", "c")}), canvas("e")});
    CanvasResolver resolver(project);
    // The search runs upwards: b and d hold c directly, and a is reached through b. The result is
    // sorted before comparing, so the test does not depend on the order in which canvases are
    // found.
    auto deps = dependentCanvases("c", resolver);
    std::sort(deps.begin(), deps.end());
    EXPECT_EQ(deps, (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_TRUE(dependentCanvases("e", resolver).empty());
    // A loop ends.
    Project loop =
        projectOf({canvas("x", {instanceOf("1", "y")}), canvas("y", {instanceOf("2", "x")})});
    // y holds x and x holds y, so the search comes back to its start. It must stop there, and the
    // start canvas is not reported as its own dependent.
    EXPECT_EQ(dependentCanvases("x", CanvasResolver(loop)), (std::vector<std::string>{"y"}));
}

TEST(InsertComponent, ChecksSelfCycleAndMissing) {
    Project project =
        projectOf({canvas("a", {instanceOf("1", "b")}), canvas("b", {instanceOf("2", "c")}),
                   canvas("c", {layer("reg", "region")}, 60, 40)});
    CanvasResolver resolver(project);
    const PageDocument& c = project.pages[2].document;
    // Inserting a canvas into itself has its own error, although the cycle rule would also report
    // it, so the self check must come before the cycle check.
    EXPECT_EQ(insertComponentInstance(c, "c", 0, 0, resolver).error(),
              errors::kResourceSelfInstance);
    // a holds b and b holds c, so placing a inside c would close a loop.
    EXPECT_EQ(insertComponentInstance(c, "a", 0, 0, resolver).error(),
              errors::kResourceComponentCycle);
    EXPECT_EQ(insertComponentInstance(c, "nope", 0, 0, resolver).error(),
              errors::kComponentMissing);
    const PageDocument& a = project.pages[0].document;
    auto inserted = insertComponentInstance(a, "c", 7, 8, resolver);
    ASSERT_TRUE(inserted.ok()) << inserted.error();
    ASSERT_EQ(inserted->doc.nodes.size(), 2u);
    const Node& n = *inserted->doc.nodes[1];
    EXPECT_EQ(n.id(), inserted->instanceId);
    // The position comes from the arguments 7 and 8, while the size 60 by 40 is taken from the
    // source canvas.
    EXPECT_EQ(n.box(), (Rect{7, 8, 60, 40}));
    EXPECT_EQ(n.string("sourceCanvasId"), "c");
    // Regions stay last.
    auto intoC = insertComponentInstance(
        project.pages[2].document, "d", 0, 0,
        CanvasResolver(projectOf({canvas("c", {layer("reg", "region")}), canvas("d")})));
    // The resolver here comes from a second project, since the first has no canvas "d". The
    // document being edited is still the first project's c, whose region must remain behind the
    // new instance.
    ASSERT_TRUE(intoC.ok()) << intoC.error();
    EXPECT_EQ(intoC->doc.nodes.back()->id(), "reg");
}

TEST(Expansion, InstancesShareTheSourceNodes) {
    PageDocument comp =
        canvas("comp", {layer("bg", "rect"), layer("t", "text", {{"text", "A"}})}, 100, 50);
    // This produces the value of an instance's "instance" field with the text of "t" replaced;
    // only i3 below carries it.
    auto withText = setInstanceOverrides(Json::object(), "t", {{"text", "B"}});
    PageDocument host = canvas("host", {instanceOf("i1", "comp", {{"width", 300}, {"height", 300}}),
                                        instanceOf("i2", "comp"),
                                        instanceOf("i3", "comp", {{"instance", *withText}}),
                                        instanceOf("i4", "gone")});
    CanvasResolver resolver(std::vector<const PageDocument*>{&comp});
    // The host is not known to the resolver. Expansion needs only the sources to be resolvable,
    // not the document it starts from.
    auto expanded = expandInstances(host, resolver);
    ASSERT_EQ(expanded->instances.size(), 4u);
    const auto& e = expanded->instances;
    EXPECT_EQ(e[0].status, InstanceStatus::Resolved);
    // i1 stretches a 100 by 50 source into 300 by 300, so the fixed fit gives scale 3 and offset
    // 75, as in the fit test above.
    EXPECT_DOUBLE_EQ(e[0].fit.scaleX, 3);
    EXPECT_DOUBLE_EQ(e[0].fit.offsetY, 75);
    // Without overrides every instance holds the same content, whose nodes are the source's.
    EXPECT_EQ(e[0].content, e[1].content);
    // These compare pointers, so they prove that the nodes are shared and not merely equal.
    for (size_t i = 0; i < comp.nodes.size(); ++i)
        EXPECT_EQ(e[0].content->nodes[i], comp.nodes[i]);
    // With an override only that node is new.
    EXPECT_EQ(e[2].content->nodes[0], comp.nodes[0]);
    EXPECT_NE(e[2].content->nodes[1], comp.nodes[1]);
    EXPECT_EQ(e[2].content->nodes[1]->string("text"), "B");
    // A missing source does not fail the whole expansion. The instance keeps its place in the
    // list, with null content that readers must check for.
    EXPECT_EQ(e[3].status, InstanceStatus::Unavailable);
    EXPECT_EQ(e[3].content, nullptr);
    // Nested expansions of one source are shared.
    EXPECT_EQ(e[0].nested, e[2].nested);
}

TEST(Expansion, SourceEditsReachInstances) {
    Project project =
        projectOf({canvas("comp", {layer("bg", "rect", {{"fill", "#000000"}}), layer("t", "text")}),
                   canvas("host", {instanceOf("i", "comp")})});
    auto before = expandInstances(project.pages[1].document, CanvasResolver(project));
    const NodePtr bg = project.pages[0].document.nodes[0];
    // The edit puts a new node into the slot and leaves the old one unchanged, so the earlier
    // expansion still sees "#000000".
    project.pages[0].document.nodes[0] = bg->with({{"fill", "#ff0000"}});
    auto after = expandInstances(project.pages[1].document, CanvasResolver(project));
    EXPECT_EQ(before->instances[0].content->nodes[0]->string("fill"), "#000000");
    EXPECT_EQ(after->instances[0].content->nodes[0]->string("fill"), "#ff0000");
    // The text node was not edited, so both expansions point to the same object.
    EXPECT_EQ(after->instances[0].content->nodes[1], before->instances[0].content->nodes[1]);
}

TEST(Expansion, CyclesAreCutOnThePath) {
    struct Row {
        const char* what;
        std::vector<PageDocument> pages;
    };
    std::vector<Row> rows;
    rows.push_back({"direct self", {canvas("a", {instanceOf("1", "a")})}});
    rows.push_back(
        {"two", {canvas("a", {instanceOf("1", "b")}), canvas("b", {instanceOf("2", "a")})}});
    rows.push_back({"five",
                    {canvas("a", {instanceOf("1", "b")}), canvas("b", {instanceOf("2", "c")}),
                     canvas("c", {instanceOf("3", "d")}), canvas("d", {instanceOf("4", "e")}),
                     canvas("e", {instanceOf("5", "a")})}});
    for (Row& r : rows) {
        Project project = projectOf(r.pages);
        // The starting page counts as part of the path. That is why a page holding itself is cut
        // at once, with zero resolved steps.
        auto root = expandInstances(project.pages[0].document, CanvasResolver(project));
        // Walk down to the cut: it is met after exactly pages.size() steps.
        const CanvasExpansion* level = root.get();
        size_t steps = 0;
        // For "two", a's instance of b resolves in one step, then b's instance of a is the cut.
        // Steps is 1, and adding the cut itself gives the page count of 2.
        while (level && !level->instances.empty() &&
               level->instances[0].status == InstanceStatus::Resolved) {
            level = level->instances[0].nested.get();
            ++steps;
        }
        // A null level would mean that a resolved instance had no nested expansion; stopping here
        // avoids dereferencing it.
        ASSERT_NE(level, nullptr) << r.what;
        EXPECT_EQ(level->instances[0].status, InstanceStatus::Cycle) << r.what;
        EXPECT_EQ(steps + 1, r.pages.size()) << r.what;
    }
}

TEST(Expansion, DenseCyclesStayBounded) {
    // Every page holds an instance of every other page: paths grow factorially, the
    // expansion budget stops it.
    std::vector<PageDocument> pages;
    // Each of the 9 pages holds 8 instances. Cutting cycles alone would still leave 8! = 40320
    // paths that visit all the pages.
    const int n = 9;
    for (int i = 0; i < n; ++i) {
        std::vector<NodePtr> nodes;
        for (int j = 0; j < n; ++j)
            if (j != i)
                nodes.push_back(instanceOf("i" + std::to_string(j), "c" + std::to_string(j)));
        pages.push_back(canvas("c" + std::to_string(i), std::move(nodes)));
    }
    Project project = projectOf(std::move(pages));
    ExpandOptions options;
    options.maxInstances = 5000;
    auto root = expandInstances(project.pages[0].document, CanvasResolver(project), options);
    size_t total = 0, overBudget = 0;
    std::vector<const CanvasExpansion*> pending{root.get()};
    std::vector<const CanvasExpansion*> seen;
    while (!pending.empty()) {
        const CanvasExpansion* e = pending.back();
        pending.pop_back();
        // Nested expansions can be shared between instances, so each one is counted once by
        // address. Without this the walk itself could repeat the growth the budget is meant to
        // stop.
        if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
        seen.push_back(e);
        for (const InstanceExpansion& i : e->instances) {
            ++total;
            overBudget += i.status == InstanceStatus::OverBudget;
            if (i.nested) pending.push_back(i.nested.get());
        }
    }
    EXPECT_GT(overBudget, 0u);
    // The total includes the entries marked OverBudget, which are still listed, so the bound is
    // 10000, twice the budget of 5000.
    EXPECT_LE(total, 2 * options.maxInstances);
}

TEST(Expansion, DeepChainsStopAtMaxDepth) {
    std::vector<PageDocument> pages;
    for (int i = 0; i < 10; ++i)
        pages.push_back(
            canvas("c" + std::to_string(i), {instanceOf("n", "c" + std::to_string(i + 1))}));
    pages.push_back(canvas("c10"));
    Project project = projectOf(std::move(pages));
    ExpandOptions options;
    // With a limit of 3, the instances of c1, c2 and c3 resolve. The expansion of c3 still lists
    // its instance of c4, but marks it TooDeep.
    options.maxDepth = 3;
    auto root = expandInstances(project.pages[0].document, CanvasResolver(project), options);
    const CanvasExpansion* level = root.get();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(level->instances[0].status, InstanceStatus::Resolved);
        level = level->instances[0].nested.get();
    }
    EXPECT_EQ(level->instances[0].status, InstanceStatus::TooDeep);
    // Within the limit the whole chain resolves.
    auto full = expandInstances(project.pages[0].document, CanvasResolver(project));
    level = full.get();
    int depth = 0;
    while (!level->instances.empty()) {
        ASSERT_EQ(level->instances[0].status, InstanceStatus::Resolved);
        level = level->instances[0].nested.get();
        ++depth;
    }
    // The default options must allow at least ten levels: c1 to c10 all resolve, and c10 is empty,
    // which ends the walk.
    EXPECT_EQ(depth, 10);
}

TEST(Expansion, AThousandInstancesHoldOneCopyOfTheSource) {
    std::vector<NodePtr> layers;
    for (int i = 0; i < 50; ++i)
        layers.push_back(layer("L" + std::to_string(i), i % 2 ? "rect" : "text"));
    PageDocument comp = canvas("comp", layers);
    std::vector<NodePtr> instances;
    for (int i = 0; i < 1000; ++i) {
        Json extra = {{"x", i}};
        // Instances 0, 10, 20 and so on hide L3, giving 100 with an override and 900 without.
        if (i % 10 == 0)
            extra["instance"] = *setInstanceOverrides(Json::object(), "L3", {{"visible", false}});
        instances.push_back(instanceOf("i" + std::to_string(i), "comp", extra));
    }
    PageDocument host = canvas("host", instances);
    auto expanded = expandInstances(host, CanvasResolver(std::vector<const PageDocument*>{&comp}));
    ASSERT_EQ(expanded->instances.size(), 1000u);
    // Index 1 is the first instance without an override, so its content serves as the reference
    // for the other plain ones.
    const auto& plain = expanded->instances[1].content;
    for (size_t i = 0; i < 1000; ++i) {
        const InstanceExpansion& e = expanded->instances[i];
        ASSERT_EQ(e.status, InstanceStatus::Resolved);
        if (i % 10 != 0) {
            EXPECT_EQ(e.content, plain); // the very same document
            continue;
        }
        // An override replaces only the node it names. Index 3 must be a new object, while the
        // other 49 remain the source's own nodes.
        for (size_t j = 0; j < layers.size(); ++j) {
            if (j == 3)
                EXPECT_NE(e.content->nodes[j], layers[j]);
            else
                EXPECT_EQ(e.content->nodes[j], layers[j]);
        }
    }
    for (size_t j = 0; j < layers.size(); ++j)
        EXPECT_EQ(plain->nodes[j], layers[j]);
}
