// Expanding a page that holds many instances of one component (200 layers).
//
// "shared" is the library's expansion: instances without overrides hold the source document
// itself, instances with an override hold a node-pointer list in which only the overridden
// layer is new. "copy" is the baseline in this binary: every instance gets its own copy of
// every source layer, which is what expansion would cost without sharing. Rows report the
// time per expansion and, as counters, the heap bytes an expansion holds while alive, in
// total and per instance.
// Compare each row with its "copy" sibling and the 1000 rows with the 100 rows (linear cost
// means ten times the time and bytes).
#include "document/components/overrides.h"
#include "document/components/resolve.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <string>
#include <vector>

namespace {

// Bytes in use on the heap (glibc): taken before and while an expansion is alive, the
// difference is the memory the expansion holds.
size_t heapInUse() {
    return mallinfo2().uordblks;
}

} // namespace

using namespace zuv::doc;

namespace {

constexpr int kComponentLayers = 200;

PageDocument component() {
    PageDocument doc;
    doc.header = {{"version", 2}, {"canvasId", "card"}, {"width", 400}, {"height", 300}};
    for (int i = 0; i < kComponentLayers; ++i) {
        bool text = i % 4 == 0;
        Json n = {{"id", "L" + std::to_string(i)},
                  {"kind", text ? "text" : "rect"},
                  {"x", i % 20 * 20},
                  {"y", i / 20 * 30},
                  {"width", 18},
                  {"height", 24},
                  {"fill", "#336699"},
                  {"opacity", 1},
                  {"rotation", 0},
                  {"blendMode", "source-over"}};
        if (text) {
            n["text"] = "Label " + std::to_string(i);
            n["fontSize"] = 14;
        }
        doc.nodes.push_back(Node::make(std::move(n)));
    }
    return doc;
}

// `count` instances in a grid; with `overridden`, each one changes the text of layer L0.
PageDocument host(int count, bool overridden) {
    PageDocument doc;
    doc.header = {{"version", 2}, {"canvasId", "host"}, {"width", 20000}, {"height", 20000}};
    for (int i = 0; i < count; ++i) {
        Json settings = {{"layoutMode", "fixed"}, {"overrides", Json::object()}};
        if (overridden)
            settings["overrides"] = {{"nodes", {{"L0", {{"text", "Item " + std::to_string(i)}}}}}};
        doc.nodes.push_back(Node::make({{"id", "i" + std::to_string(i)},
                                        {"kind", "canvasInstance"},
                                        {"x", i % 40 * 420},
                                        {"y", i / 40 * 320},
                                        {"width", 400},
                                        {"height", 300},
                                        {"sourceCanvasId", "card"},
                                        {"instance", settings}}));
    }
    return doc;
}

// The baseline: each instance copies every layer of its source and applies its overrides.
std::vector<PageDocument> copyExpand(const PageDocument& page, const CanvasResolver& resolver) {
    std::vector<PageDocument> out;
    out.reserve(page.nodes.size());
    for (const NodePtr& n : page.nodes) {
        const PageDocument* source = resolver.resolveCanvas(n->string("sourceCanvasId"));
        if (!source) continue;
        PageDocument copy;
        copy.header = source->header;
        for (const NodePtr& layer : source->nodes)
            copy.nodes.push_back(Node::make(layer->json()));
        out.push_back(applyOverrides(copy, n->json()["instance"]));
    }
    return out;
}

void report(benchmark::State& state, size_t bytes, int count) {
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_instance"] = static_cast<double>(bytes) / count;
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_Expand(benchmark::State& state, bool overridden, bool shared) {
    const int count = static_cast<int>(state.range(0));
    const PageDocument source = component();
    const PageDocument page = host(count, overridden);
    const CanvasResolver resolver(std::vector<const PageDocument*>{&source});
    // Memory is measured once outside the timed loop: reading the heap statistics costs
    // time of its own.
    size_t bytes = 0;
    {
        size_t before = heapInUse();
        if (shared) {
            auto held = expandInstances(page, resolver);
            bytes = heapInUse() - before;
        } else {
            auto held = copyExpand(page, resolver);
            bytes = heapInUse() - before;
        }
    }
    for (auto _ : state) {
        if (shared)
            benchmark::DoNotOptimize(expandInstances(page, resolver));
        else
            benchmark::DoNotOptimize(copyExpand(page, resolver));
    }
    report(state, bytes, count);
}

} // namespace

BENCHMARK_CAPTURE(BM_Expand, plain / shared, false, true)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Expand, plain / copy, false, false)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Expand, overridden / shared, true, true)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Expand, overridden / copy, true, false)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
