// Structural edits at two sizes each (1x and 10x), so the growth ratio shows whether an
// edit stays linear in what it touches and the page it runs on:
// - BM_GroupSelection: grouping 10 000 (100 000) selected nodes of a page twice that size.
// - BM_StepForward / BM_MoveToFront: one node moved in a 100 000 (1 000 000) node page.
// - BM_DuplicateFrame: a frame of 10 000 (100 000) descendants duplicated with its links.
// - BM_RemoveWithDependants: 10 000 (100 000) nodes deleted, each with a node clipped to it
//   and the group it empties.
// - BM_CopyNodeList: copying the node list of the same pages, the floor of any edit that
//   returns a new list.

#include "document/edit/duplicate.h"
#include "document/edit/structure_edits.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

using namespace zuv::doc;
using namespace zuv::doc::edit;

NodePtr rectNode(const std::string& id, double x, Json extra = Json::object()) {
    Json r = {{"id", id}, {"kind", "rect"}, {"x", x}, {"y", 0}, {"width", 10}, {"height", 10},
              {"fill", "#999999"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r[it.key()] = it.value();
    return Node::make(std::move(r));
}

PageDocument flatPage(size_t count) {
    PageDocument doc = createDocument(4000, 4000).value();
    doc.nodes.reserve(count);
    for (size_t i = 0; i < count; ++i)
        doc.nodes.push_back(rectNode("n" + std::to_string(i), double(i % 1000)));
    return doc;
}

// Built once per size: the pages are large and the edits never change them.
const PageDocument& cachedFlat(size_t count) {
    static std::map<size_t, PageDocument> pages;
    auto it = pages.find(count);
    if (it == pages.end()) it = pages.emplace(count, flatPage(count)).first;
    return it->second;
}

// A frame, then groups of ten rectangles under it (each group counts among the descendants).
const PageDocument& framePage(size_t descendants) {
    static std::map<size_t, PageDocument> pages;
    auto it = pages.find(descendants);
    if (it != pages.end()) return it->second;
    PageDocument doc = createDocument(4000, 4000).value();
    doc.nodes.push_back(Node::make({{"id", "frame"}, {"kind", "group"}, {"isFrame", true}, {"x", 0},
                                    {"y", 0}, {"width", 1000}, {"height", 1000}}));
    size_t made = 0;
    for (size_t g = 0; made < descendants; ++g) {
        std::string gid = "g" + std::to_string(g);
        doc.nodes.push_back(Node::make({{"id", gid}, {"kind", "group"}, {"parentId", "frame"},
                                        {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}}));
        ++made;
        for (int k = 0; k < 10 && made < descendants; ++k, ++made)
            doc.nodes.push_back(rectNode(gid + "-" + std::to_string(k), k, {{"parentId", gid}}));
    }
    doc.nodes.push_back(rectNode("after", 0));
    return pages.emplace(descendants, std::move(doc)).first->second;
}

// `count` deletable nodes, each the only member of a plain group and clipped by one node.
const PageDocument& dependantsPage(size_t count) {
    static std::map<size_t, PageDocument> pages;
    auto it = pages.find(count);
    if (it != pages.end()) return it->second;
    PageDocument doc = createDocument(4000, 4000).value();
    for (size_t i = 0; i < count; ++i) {
        std::string id = "d" + std::to_string(i), gid = "h" + std::to_string(i);
        doc.nodes.push_back(Node::make({{"id", gid}, {"kind", "group"}, {"x", 0}, {"y", 0},
                                        {"width", 10}, {"height", 10}}));
        doc.nodes.push_back(rectNode(id, 0, {{"parentId", gid}}));
        doc.nodes.push_back(rectNode("c" + std::to_string(i), 0, {{"clipTo", id}}));
        doc.nodes.push_back(rectNode("keep" + std::to_string(i), 0));
    }
    return pages.emplace(count, std::move(doc)).first->second;
}

std::vector<std::string> firstIds(const std::string& prefix, size_t count) {
    std::vector<std::string> ids;
    ids.reserve(count);
    for (size_t i = 0; i < count; ++i)
        ids.push_back(prefix + std::to_string(i));
    return ids;
}

void BM_GroupSelection(benchmark::State& state) {
    size_t selected = size_t(state.range(0));
    const PageDocument& doc = cachedFlat(2 * selected);
    EditSelection sel{firstIds("n", selected), {}};
    for (auto _ : state) {
        auto out = groupSelection(doc, sel);
        if (!out || !out->changed) state.SkipWithError("group refused");
        benchmark::DoNotOptimize(out);
    }
    state.counters["nodes"] = double(doc.nodes.size());
}
BENCHMARK(BM_GroupSelection)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StepForward(benchmark::State& state) {
    const PageDocument& doc = cachedFlat(size_t(state.range(0)));
    std::vector<std::string> ids{"n" + std::to_string(state.range(0) / 2)};
    for (auto _ : state) {
        auto out = reorderNodes(doc, ids, +1);
        if (!out || !out->changed) state.SkipWithError("step refused");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_StepForward)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MoveToFront(benchmark::State& state) {
    const PageDocument& doc = cachedFlat(size_t(state.range(0)));
    std::vector<std::string> ids{"n" + std::to_string(state.range(0) / 2)};
    for (auto _ : state) {
        auto out = moveToFront(doc, ids);
        if (!out || !out->changed) state.SkipWithError("front refused");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_MoveToFront)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_DuplicateFrame(benchmark::State& state) {
    const PageDocument& doc = framePage(size_t(state.range(0)));
    for (auto _ : state) {
        auto out = duplicateNode(doc, "frame", 10);
        if (!out) state.SkipWithError("duplicate refused");
        benchmark::DoNotOptimize(out);
    }
    state.counters["nodes"] = double(doc.nodes.size());
}
BENCHMARK(BM_DuplicateFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RemoveWithDependants(benchmark::State& state) {
    size_t count = size_t(state.range(0));
    const PageDocument& doc = dependantsPage(count);
    std::vector<std::string> ids = firstIds("d", count);
    for (auto _ : state) {
        auto out = removeIds(doc, ids);
        if (!out || out->doc.nodes.size() != 2 * count) state.SkipWithError("remove wrong");
        benchmark::DoNotOptimize(out);
    }
    state.counters["nodes"] = double(doc.nodes.size());
}
BENCHMARK(BM_RemoveWithDependants)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CopyNodeList(benchmark::State& state) {
    const PageDocument& doc = cachedFlat(size_t(state.range(0)));
    for (auto _ : state) {
        std::vector<NodePtr> copy = doc.nodes;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyNodeList)->Arg(20000)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
