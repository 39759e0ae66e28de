// Array-modifier expansion and animation sampling. Items are copies made (modifiers) or nodes
// sampled (animation); items per second should stay flat from 1 000 to 10 000 when the work
// is linear. BM_NodeCopyBaseline makes as many node copies with Node::with alone: the floor
// any expansion pays, and the allocator's own drop at 10 000.

#include "document/animation/modifier_evaluation.h"
#include "document/animation/timeline.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using zuv::doc::Json;
using zuv::doc::Node;
using zuv::doc::NodePtr;

// Gives all nodes measured here the same set of fields, so copying and sampling are timed on
// records of one shape. animatedPage takes the record back with json() to add tracks to it.
NodePtr rect(const std::string& id, double x, double y) {
    return Node::make({{"id", id},
                       {"kind", "rect"},
                       {"x", x},
                       {"y", y},
                       {"width", 40},
                       {"height", 30},
                       {"rotation", 15},
                       {"opacity", 1},
                       {"fill", "#999999"},
                       {"stroke", "#ffffff"},
                       {"strokeWidth", 0},
                       {"visible", true},
                       {"locked", false},
                       {"blendMode", "source-over"}});
}

void BM_LinearArray(benchmark::State& state) {
    std::vector<NodePtr> nodes = {rect("src", 0, 0)};
    // The count includes the source itself, hence the extra one: for an argument of 1000 the
    // modifier gets 1001 and makes 1000 copies, the number reported as items.
    Json modifiers = Json::array({{{"id", "m"},
                                   {"type", "linearArray"},
                                   {"targetId", "src"},
                                   {"count", state.range(0) + 1},
                                   {"step", {{"x", 12}, {"y", 3}}}}});
    for (auto _ : state) {
        // The result is destroyed at the end of the loop body, so the time covers freeing the
        // expanded nodes as well as making them. The source and the modifier record are built
        // once, outside the timing.
        auto out = zuv::doc::evaluateModifiers(nodes, modifiers);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GridArray(benchmark::State& state) {
    std::vector<NodePtr> nodes = {rect("src", 0, 0)};
    Json modifiers = Json::array({{{"id", "g"},
                                   {"type", "gridArray"},
                                   {"targetId", "src"},
                                   {"rows", state.range(0)},
                                   {"cols", state.range(0)},
                                   {"step", {{"x", 50}, {"y", 40}}}}});
    for (auto _ : state) {
        auto out = zuv::doc::evaluateModifiers(nodes, modifiers);
        benchmark::DoNotOptimize(out);
    }
    // The argument is the side of the grid, not its size: 100 rows by 100 columns give 10 000
    // cells, one of them is the source, and 9 999 copies are counted.
    state.SetItemsProcessed(state.iterations() * (state.range(0) * state.range(0) - 1));
}

void BM_NodeCopyBaseline(benchmark::State& state) {
    NodePtr source = rect("src", 0, 0);
    for (auto _ : state) {
        std::vector<NodePtr> out;
        // Reserving leaves a single allocation for the pointer list, so the time goes to the node
        // copies and not to regrowing the vector.
        out.reserve(size_t(state.range(0)));
        for (int64_t i = 0; i < state.range(0); ++i)
            out.push_back(source->with({{"id", "c" + std::to_string(i)}, {"x", double(i)}}));
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

zuv::doc::PageDocument animatedPage(int64_t count) {
    zuv::doc::PageDocument doc;
    doc.header = {{"version", 2}, {"width", 1000}, {"height", 1000}};
    // The values alternate a, b, a, b at times 0 to 3. The fixed time 1.37 in BM_SampleAnimation
    // falls between the second and third keyframes, away from any exact keyframe value.
    auto track = [](const char* property, double a, double b) {
        return Json{{"property", property},
                    {"keyframes",
                     {{{"time", 0}, {"value", a}, {"easing", "ease-in-out"}},
                      {{"time", 1}, {"value", b}, {"easing", "cubic-bezier(0.2, 0, 0.2, 1)"}},
                      {{"time", 2}, {"value", a}, {"easing", "linear"}},
                      {{"time", 3}, {"value", b}, {"easing", "hold"}}}}};
    };
    for (int64_t i = 0; i < count; ++i) {
        // Nodes fill rows of 100, spaced by 10, and the integer division picks the row: node 250
        // lands at x = 500, y = 20.
        Json rec =
            rect("n" + std::to_string(i), double(i % 100) * 10, double(i / 100) * 10)->json();
        rec["animations"] =
            Json::array({track("x", 0, 300), track("y", 10, 200), track("opacity", 0.2, 1)});
        doc.nodes.push_back(Node::make(std::move(rec)));
    }
    return doc;
}

void BM_SampleAnimation(benchmark::State& state) {
    zuv::doc::PageDocument doc = animatedPage(state.range(0));
    for (auto _ : state) {
        auto frame = zuv::doc::evaluateFrame(doc, 1.37);
        benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Playback: one sampler across frames, each frame replacing the last, as the canvas plays.
void BM_SampleAnimationPlayback(benchmark::State& state) {
    zuv::doc::PageDocument doc = animatedPage(state.range(0));
    zuv::doc::FrameSampler sampler;
    zuv::doc::PageDocument shown;
    // Time carries on from one iteration to the next in steps of 1/60, so the sampler sees
    // neighbouring times as in playback; 180 steps cross the three time units of the tracks.
    double t = 0;
    for (auto _ : state) {
        auto frame = sampler.frame(doc, t);
        t += 1.0 / 60;
        // The previous frame stays alive while the next one is sampled and is released by this
        // assignment, so its release is part of the measured time.
        shown = std::move(frame).value();
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_LinearArray)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridArray)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeCopyBaseline)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleAnimation)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleAnimationPlayback)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
