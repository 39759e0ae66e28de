// The element renderer's frame of a flat page: drawn directly (the baseline), replayed from
// warm picture tiles, and through the large-document split while one node moves.

#include "canvas/scene/element_renderer.h"
#include "canvas/scene/render_scene.h"
#include "document/serialise.h"
#include "engine/index/scene_index.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

namespace {

using namespace zuv;
using namespace zuv::canvas;

// Renders one generated page of 2000 nodes through the same renderer in three ways, chosen by the
// last argument of render(): left out, page with an index, or page with a null index. The last two
// draw one untimed frame first, so the loop starts from a renderer that has already seen the page.
// They also label the result with the path the last frame took, which shows whether the intended
// one was measured.
doc::PageDocument flatPage(int count) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pos(0, 1900), size(5, 120);
    doc::Json nodes = doc::Json::array();
    // The mix follows from the index: every fourth node is an ellipse and every third is green, so
    // node 0 is both.
    for (int i = 0; i < count; ++i)
        nodes.push_back({{"id", "n" + std::to_string(i)},
                         {"kind", i % 4 ? "rect" : "ellipse"},
                         {"x", pos(rng)},
                         {"y", pos(rng)},
                         {"width", size(rng)},
                         {"height", size(rng)},
                         {"fill", i % 3 ? "#cc3366" : "#22aa66"}});
    doc::Json d = {{"version", 2},
                   {"width", 2000},
                   {"height", 2000},
                   {"backgroundColor", "#f0f0f0"},
                   {"nodes", nodes}};
    return doc::deserialiseDocument(std::move(d)).value();
}

QGuiApplication& app() {
    // Qt keeps referring to argc and argv while the application lives, so they are static too.
    static int argc = 1;
    static char name[] = "bench_scene";
    static char* argv[] = {name, nullptr};
    static QGuiApplication a(argc, argv);
    return a;
}

struct Fixture {
    doc::PageDocument page = flatPage(2000);
    RenderScene scene;
    // At scale 0.6 the 2000-unit page comes to 1200, the width and height of the view.
    RenderViewport v{0, 0, 0.6, 1200, 1200, 1, {}};
    SkiaRenderer renderer;
    Fixture() {
        // The application has to exist before the renderer is initialised.
        app();
        scene = buildRenderScene({{&page, "p", "Page", {}}});
        scene.gridMode = "none";
        renderer.initialize({false, nullptr});
        renderer.resize(v.width, v.height, 1);
    }
};

void BM_DirectFrame(benchmark::State& state) {
    Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.renderer.render(f.scene, f.v));
}
BENCHMARK(BM_DirectFrame)->Unit(benchmark::kMillisecond);

void BM_WarmTiles(benchmark::State& state) {
    Fixture f;
    engine::SceneIndex index;
    // The index must hold the page's nodes before the first frame that uses it.
    index.sync(f.page.nodes);
    f.renderer.render(f.scene, f.v, {&f.page, &index});
    for (auto _ : state)
        benchmark::DoNotOptimize(f.renderer.render(f.scene, f.v, {&f.page, &index}));
    state.SetLabel(f.renderer.lastPath());
}
BENCHMARK(BM_WarmTiles)->Unit(benchmark::kMillisecond);

void BM_SplitWhileOneNodeMoves(benchmark::State& state) {
    Fixture f;
    f.renderer.render(f.scene, f.v, {&f.page, nullptr});
    double x = 0;
    for (auto _ : state) {
        // The edit and the scene rebuild are kept out of the measured time.
        state.PauseTiming();
        const size_t moving = size_t(state.range(0));
        // x grows by 1 each time, so no two frames show the node in the same place. The benchmark
        // argument is its position in the list and must stay below 2000.
        f.page.nodes[moving] = f.page.nodes[moving]->with({{"x", x += 1}});
        f.scene = buildRenderScene({{&f.page, "p", "Page", {}}});
        // The rebuilt scene does not carry over the fixture's setting, so it is set again.
        f.scene.gridMode = "none";
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.renderer.render(f.scene, f.v, {&f.page, nullptr}));
    }
    state.SetLabel(f.renderer.lastPath());
}
// The moving node in the middle of the paint order, and near its top.
BENCHMARK(BM_SplitWhileOneNodeMoves)->Arg(1000)->Arg(1990)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a platform the user has already chosen. This must come before the first
    // fixture creates the application.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
