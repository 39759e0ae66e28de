// Spatial index benchmarks: the scene engine against a Boost.Geometry R*-tree, our fallback
// R-tree and a linear scan, at 10 000, 100 000 and 1 000 000 boxes, uniform and clustered,
// small and page-sized. The world grows with the box count (constant density); the
// viewport query covers 1% of the world's area.
//
// Names read operation/implementation/count/layout/size. Compare each row with its
// "boost" sibling; "viewport/engine" with "boost+order", which returns what it returns
// (results in paint order), and "viewport/engine-set" (the unordered query culling uses)
// with "boost".
#include "engine/core/wasm_scene.h"
#include "engine/index/rtree.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using zuv::engine::Box;

namespace {

using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BValue = std::pair<BBox, uint32_t>;
using BTree = bgi::rtree<BValue, bgi::rstar<16>>;

// One cell of the benchmark grid. name() is both the tail of each row's label and the key built()
// compares, so a new field has to show up in it, or two different configurations would share one
// set of structures. Example: {10000, true, true} gives "10000/clustered/page".
struct Config {
    size_t n;
    bool clustered;
    bool pageSized;
    std::string name() const {
        return std::to_string(n) + (clustered ? "/clustered" : "/uniform") +
               (pageSized ? "/page" : "/small");
    }
};

BBox toBoost(const Box& b) {
    return {{b.minX, b.minY}, {b.maxX, b.maxY}};
}

// Boxes, query rectangles, points and a selection, generated once per configuration.
struct Data {
    // Members are declared in the order the constructor needs them only for config; everything
    // else is filled in the body from one random generator, so inserting or reordering a draw
    // changes all the data generated after it.
    Config config;
    double world = 0;
    std::vector<Box> boxes;
    std::vector<Box> viewports;
    std::vector<std::pair<double, double>> points;
    std::vector<uint32_t> selection;

    explicit Data(Config c) : config(c) {
        // The seed depends on the configuration alone, so a row sees the same data on every run
        // with the same standard library. The two flags add 0, 1, 3 or 4, which keeps the four
        // variants of one count apart.
        std::mt19937_64 rng(c.n * 7 + c.clustered * 3 + c.pageSized);
        // Each box gets 64 x 64 = 4096 square units on average: 10 000 boxes give a side of 6400,
        // 1 000 000 give 64 000.
        world = 64 * std::sqrt(double(c.n));
        std::uniform_real_distribution<double> anywhere(0, world);
        std::vector<std::pair<double, double>> centres;
        for (int i = 0; i < 50; ++i)
            centres.push_back({anywhere(rng), anywhere(rng)});
        std::normal_distribution<double> spread(0, world / 40);
        std::uniform_real_distribution<double> small(4, 40), pageW(600, 1400), pageH(400, 1000);
        boxes.reserve(c.n);
        for (size_t i = 0; i < c.n; ++i) {
            double x, y;
            if (c.clustered) {
                // Boxes are dealt to the 50 centres in turn, so box 0 and box 50 share one. The
                // spread is not clamped, so clustered boxes can lie partly or wholly outside the
                // world, even at negative coordinates.
                auto [cx, cy] = centres[i % centres.size()];
                x = cx + spread(rng);
                y = cy + spread(rng);
            } else {
                x = anywhere(rng);
                y = anywhere(rng);
            }
            double w = c.pageSized ? pageW(rng) : small(rng);
            double h = c.pageSized ? pageH(rng) : small(rng);
            boxes.push_back({x, y, x + w, y + h});
        }
        // At 10 000 boxes the side is 640, so a uniform layout of small boxes yields roughly 640 x
        // 640 / 4096 = 100 results. The count grows with n, which makes result handling a large
        // share of the big rows.
        double side = world / 10; // 1% of the area
        std::uniform_real_distribution<double> corner(0, world - side);
        for (int i = 0; i < 256; ++i) {
            // Viewports and clicks go where the content is.
            const Box& at = boxes[rng() % boxes.size()];
            // Centres the view on the box's minimum corner, then pushes it back inside the world.
            // With world 6400 and side 640, minX 100 gives -220, raised to 0, and minX 6300 gives
            // 5980, lowered to 5760.
            double x = std::min(std::max(0.0, at.minX - side / 2), world - side);
            double y = std::min(std::max(0.0, at.minY - side / 2), world - side);
            // One viewport in four, 64 of the 256, ignores the content and lands anywhere, so
            // clustered layouts are also queried where there may be little to find.
            if (i % 4 == 0) x = corner(rng), y = corner(rng);
            viewports.push_back({x, y, x + side, y + side});
        }
        for (int i = 0; i < 1024; ++i) {
            const Box& at = boxes[rng() % boxes.size()];
            std::uniform_real_distribution<double> u(0, 1);
            // Interpolates between the edges of a picked box, so the point lies on that box and a
            // hit test has something to find; with overlapping boxes the topmost may be another
            // one.
            points.push_back(
                {at.minX + u(rng) * (at.maxX - at.minX), at.minY + u(rng) * (at.maxY - at.minY)});
        }
        std::vector<uint32_t> all(c.n);
        for (uint32_t i = 0; i < c.n; ++i)
            all[i] = i;
        // Taking the front of a shuffled list gives distinct indices in random order, so no box is
        // moved twice in one step. The min keeps the range valid if n is below 1000.
        std::shuffle(all.begin(), all.end(), rng);
        selection.assign(all.begin(), all.begin() + std::min<size_t>(1000, c.n));
    }

    std::vector<float> setOps() const {
        std::vector<float> ops;
        ops.reserve(boxes.size() * 7);
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            // The index serves as both slot and z. That is what lets the other implementations
            // report paint order by sorting or maximising plain indices. float(i) is exact here,
            // as a float holds whole numbers up to 16 777 216.
            zuv::engine::appendSet(ops, i, b.minX, b.minY, b.maxX, b.maxY, float(i));
        }
        return ops;
    }
    std::vector<BValue> boostValues() const {
        std::vector<BValue> v;
        v.reserve(boxes.size());
        for (uint32_t i = 0; i < boxes.size(); ++i)
            v.push_back({toBoost(boxes[i]), i});
        return v;
    }
    std::vector<zuv::engine::RTree::Entry> entries() const {
        std::vector<zuv::engine::RTree::Entry> e;
        e.reserve(boxes.size());
        for (uint32_t i = 0; i < boxes.size(); ++i)
            e.push_back({boxes[i], i});
        return e;
    }
};

// Built structures of the configuration being measured; rebuilt when it changes so that
// only one large configuration is in memory at a time.
struct Built {
    std::unique_ptr<Data> data;
    std::unique_ptr<zuv::engine::WasmScene> scene;
    std::unique_ptr<BTree> boost;
    std::unique_ptr<zuv::engine::RTree> rtree;
    std::vector<Box> linear;
};

// The library calls a benchmark function several times while it settles on an iteration count, so
// the structures are cached between calls. The returned reference is to the one static object: a
// call with another configuration replaces everything behind it.
Built& built(const Config& c) {
    static Built b;
    if (b.data && b.data->config.name() == c.name()) return b;
    // Frees the previous structures before the new ones are generated; assigning the members one
    // by one would keep old and new in memory together.
    b = Built{};
    b.data = std::make_unique<Data>(c);
    b.scene = zuv::engine::createWasmScene();
    b.scene->apply(b.data->setOps());
    b.scene->takeTiles(); // the first take is a reset
    b.scene->takeDirty();
    b.boost = std::make_unique<BTree>(b.data->boostValues());
    b.rtree = std::make_unique<zuv::engine::RTree>();
    b.rtree->load(b.data->entries());
    // A separate copy, because moveBoost shifts these boxes along with the Boost tree while
    // data->boxes stays as generated.
    b.linear = b.data->boxes;
    return b;
}

// Closed intervals: boxes that only share an edge or a corner meet, as with Boost's intersects. A
// box ending at x = 10 meets a query starting at x = 10, and a point can be passed as the box {x,
// y, x, y}.
bool meets(const Box& b, const Box& q) {
    return b.minX <= q.maxX && b.maxX >= q.minX && b.minY <= q.maxY && b.maxY >= q.minY;
}

// ---- bulk load ----

void loadEngine(benchmark::State& s, Config c) {
    Data& d = *built(c).data;
    // The operations are prepared before the loop, so the row times creating the scene, applying
    // the batch and destroying the scene at the end of each pass, but not encoding the input.
    std::vector<float> ops = d.setOps();
    for (auto _ : s) {
        auto scene = zuv::engine::createWasmScene();
        scene->apply(ops);
        benchmark::DoNotOptimize(scene.get());
    }
}
void loadBoost(benchmark::State& s, Config c) {
    std::vector<BValue> values = built(c).data->boostValues();
    for (auto _ : s) {
        // The range constructor bulk loads with Boost's packing algorithm, which is much faster
        // than inserting value by value. As in the other load rows, the tree's destruction falls
        // inside the timed loop.
        BTree tree(values);
        benchmark::DoNotOptimize(tree.size());
    }
}
void loadRTree(benchmark::State& s, Config c) {
    auto entries = built(c).data->entries();
    for (auto _ : s) {
        zuv::engine::RTree tree;
        tree.load(entries);
        benchmark::DoNotOptimize(tree.size());
    }
}

// ---- viewport query ----

void viewportEngine(benchmark::State& s, Config c) {
    Built& b = built(c);
    size_t i = 0, found = 0;
    for (auto _ : s) {
        const Box& q = b.data->viewports[i++ % b.data->viewports.size()];
        found += b.scene->engine().query(q.minX, q.minY, q.maxX, q.maxY);
    }
    // Average number of results per query. Rows of one configuration that cycle through the same
    // viewports can be checked against each other with it, though averages over different
    // iteration counts weight the viewports differently.
    s.counters["results"] = double(found) / double(s.iterations());
}
// Culling asks only which slots are in view: the same slots, unordered.
void viewportEngineSet(benchmark::State& s, Config c) {
    Built& b = built(c);
    size_t i = 0, found = 0;
    for (auto _ : s) {
        const Box& q = b.data->viewports[i++ % b.data->viewports.size()];
        found += b.scene->engine().querySet(q.minX, q.minY, q.maxX, q.maxY);
    }
    s.counters["results"] = double(found) / double(s.iterations());
}
void viewportBoost(benchmark::State& s, Config c) {
    Built& b = built(c);
    std::vector<BValue> out;
    size_t i = 0, found = 0;
    for (auto _ : s) {
        // clear() keeps the capacity, so once the vector has grown to the largest result the loop
        // measures the query and the copying, not allocation.
        out.clear();
        b.boost->query(bgi::intersects(toBoost(b.data->viewports[i++ % b.data->viewports.size()])),
                       std::back_inserter(out));
        found += out.size();
    }
    s.counters["results"] = double(found) / double(s.iterations());
}
// The same contract as the engine's query: results in paint order (z, which is the index
// here). Raw "viewport/boost" leaves them in tree order, which no caller can use as is.
void viewportBoostOrdered(benchmark::State& s, Config c) {
    Built& b = built(c);
    std::vector<BValue> out;
    std::vector<uint32_t> ids;
    size_t i = 0, found = 0;
    for (auto _ : s) {
        out.clear();
        b.boost->query(bgi::intersects(toBoost(b.data->viewports[i++ % b.data->viewports.size()])),
                       std::back_inserter(out));
        ids.clear();
        for (const BValue& v : out)
            ids.push_back(v.second);
        // Ascending index is ascending z, since setOps() gives box i the z value i; the last id is
        // the one painted on top.
        std::sort(ids.begin(), ids.end());
        found += ids.size();
        benchmark::DoNotOptimize(ids.data());
    }
    s.counters["results"] = double(found) / double(s.iterations());
}
void viewportRTree(benchmark::State& s, Config c) {
    Built& b = built(c);
    std::vector<uint32_t> out;
    size_t i = 0;
    for (auto _ : s) {
        out.clear();
        b.rtree->search(b.data->viewports[i++ % b.data->viewports.size()],
                        [&](uint32_t v, const Box&) { out.push_back(v); });
        benchmark::DoNotOptimize(out.data());
    }
}
void viewportLinear(benchmark::State& s, Config c) {
    Built& b = built(c);
    std::vector<uint32_t> out;
    size_t i = 0;
    for (auto _ : s) {
        out.clear();
        const Box& q = b.data->viewports[i++ % b.data->viewports.size()];
        // Visits every box whatever the query, the cost an index has to beat. Because k rises, the
        // results come out in paint order without a sort.
        for (uint32_t k = 0; k < b.linear.size(); ++k)
            if (meets(b.linear[k], q)) out.push_back(k);
        benchmark::DoNotOptimize(out.data());
    }
}

// ---- point hit test: the topmost box (highest z = index) under a point ----

void hitEngine(benchmark::State& s, Config c) {
    Built& b = built(c);
    size_t i = 0;
    for (auto _ : s) {
        auto [x, y] = b.data->points[i++ % b.data->points.size()];
        benchmark::DoNotOptimize(b.scene->hitTest(x, y));
    }
}
void hitBoost(benchmark::State& s, Config c) {
    Built& b = built(c);
    std::vector<BValue> out;
    size_t i = 0;
    for (auto _ : s) {
        auto [x, y] = b.data->points[i++ % b.data->points.size()];
        out.clear();
        b.boost->query(bgi::intersects(BPoint(x, y)), std::back_inserter(out));
        // A signed 64-bit value holds every uint32_t index and still leaves -1 to mean that
        // nothing was hit. All matches are collected first because the tree returns them in no
        // useful order.
        int64_t top = -1;
        for (const BValue& v : out)
            top = std::max<int64_t>(top, v.second);
        benchmark::DoNotOptimize(top);
    }
}
void hitRTree(benchmark::State& s, Config c) {
    Built& b = built(c);
    size_t i = 0;
    for (auto _ : s) {
        auto [x, y] = b.data->points[i++ % b.data->points.size()];
        int64_t top = -1;
        b.rtree->search({x, y, x, y},
                        [&](uint32_t v, const Box&) { top = std::max<int64_t>(top, v); });
        benchmark::DoNotOptimize(top);
    }
}
void hitLinear(benchmark::State& s, Config c) {
    Built& b = built(c);
    size_t i = 0;
    for (auto _ : s) {
        auto [x, y] = b.data->points[i++ % b.data->points.size()];
        int64_t top = -1;
        // The scan runs upwards and overwrites, so the last match, the one with the highest z,
        // remains. It does not stop early.
        for (uint32_t k = 0; k < b.linear.size(); ++k)
            if (meets(b.linear[k], {x, y, x, y})) top = k;
        benchmark::DoNotOptimize(top);
    }
}

// ---- moving the 1 000 selected boxes by a drag step (there and back) ----

constexpr double kStepX = 3.7, kStepY = -2.1;

// One translation per selected slot. The batches for sign 1 and sign -1 are opposite steps, so
// applying them in turn keeps the boxes near their start however many iterations run.
std::vector<float> moveOps(const Data& d, double sign) {
    std::vector<float> ops;
    for (uint32_t slot : d.selection)
        zuv::engine::appendTranslate(ops, slot, sign * kStepX, sign * kStepY);
    return ops;
}

void moveEngine(benchmark::State& s, Config c, bool takeTiles) {
    Built& b = built(c);
    std::vector<float> there = moveOps(*b.data, 1), back = moveOps(*b.data, -1);
    bool forth = true;
    size_t tiles = 0;
    for (auto _ : s) {
        b.scene->apply(forth ? there : back);
        forth = !forth;
        if (takeTiles) {
            // Two entries of the taken list count as one tile. Taking tiles and dirty state inside
            // the loop adds their cost to the move; without the flag the loop times apply() alone.
            tiles += b.scene->takeTiles().size() / 2;
            benchmark::DoNotOptimize(b.scene->takeDirty());
        }
    }
    // After an odd number of iterations the boxes are one step out, so the batch back is applied
    // once more. The pending tiles and dirty state are then drained, so the next benchmark on this
    // shared scene does not inherit them.
    if (!forth) b.scene->apply(back);
    b.scene->takeTiles();
    b.scene->takeDirty();
    if (takeTiles) s.counters["tiles"] = double(tiles) / double(s.iterations());
}
void moveBoost(benchmark::State& s, Config c) {
    Built& b = built(c);
    double sign = 1;
    for (auto _ : s) {
        for (uint32_t k : b.data->selection) {
            Box& box = b.linear[k];
            // Boost removes a value by looking for one equal to it, so b.linear must hold the box
            // as it now stands in the tree. Remove, update, insert has to stay in this order.
            b.boost->remove(BValue{toBoost(box), k});
            box = {box.minX + sign * kStepX, box.minY + sign * kStepY, box.maxX + sign * kStepX,
                   box.maxY + sign * kStepY};
            b.boost->insert(BValue{toBoost(box), k});
        }
        sign = -sign;
    }
    // sign is negative exactly when an odd number of steps was made. After three steps (+, -, +) a
    // box that began at minX 100 stands at 103.7 and is brought back here, in the tree and in
    // b.linear.
    if (sign < 0) {
        for (uint32_t k : b.data->selection) {
            Box& box = b.linear[k];
            b.boost->remove(BValue{toBoost(box), k});
            box = {box.minX - kStepX, box.minY - kStepY, box.maxX - kStepX, box.maxY - kStepY};
            b.boost->insert(BValue{toBoost(box), k});
        }
    }
}
void moveRTree(benchmark::State& s, Config c) {
    Built& b = built(c);
    std::vector<Box> boxes = b.data->boxes;
    double sign = 1;
    // Shared by the timed loop and the final undo, so both move the local boxes and the tree's
    // entries in the same way.
    auto step = [&](double sg) {
        for (uint32_t k : b.data->selection) {
            Box& box = boxes[k];
            b.rtree->remove(box, k);
            box = {box.minX + sg * kStepX, box.minY + sg * kStepY, box.maxX + sg * kStepX,
                   box.maxY + sg * kStepY};
            b.rtree->insert(box, k);
        }
    };
    for (auto _ : s) {
        step(sign);
        sign = -sign;
    }
    if (sign < 0) step(-1);
}

// ---- sparse page: 1 000 small boxes spread over 10^6 units, as a zoomed-out view sees it ----

struct Sparse {
    // Almost empty space: a query of side 20 000 covers 0.04% of the page and meets about 0.4
    // boxes on average, while side 10^6 meets all 1000. The rows therefore show the cost of
    // covering area against that of returning results.
    std::vector<Box> boxes;
    std::unique_ptr<zuv::engine::WasmScene> scene;
    std::unique_ptr<BTree> boost;
    Sparse() {
        std::mt19937_64 rng(11);
        std::uniform_real_distribution<double> anywhere(0, 1e6), size(4, 40);
        std::vector<float> ops;
        std::vector<BValue> values;
        for (uint32_t i = 0; i < 1000; ++i) {
            double x = anywhere(rng), y = anywhere(rng);
            boxes.push_back({x, y, x + size(rng), y + size(rng)});
            zuv::engine::appendSet(ops, i, boxes.back().minX, boxes.back().minY, boxes.back().maxX,
                                   boxes.back().maxY, float(i));
            values.push_back({toBoost(boxes.back()), i});
        }
        scene = zuv::engine::createWasmScene();
        scene->apply(ops);
        boost = std::make_unique<BTree>(values);
    }
};
Sparse& sparse() {
    // Built on first use and shared by the engine and Boost rows, which only query it, so nothing
    // has to be restored between them.
    static Sparse s;
    return s;
}
// `side`: the query's side in units, from the page's corner (10^6 is the whole page).
void sparseEngine(benchmark::State& s, double side) {
    Sparse& p = sparse();
    for (auto _ : s)
        benchmark::DoNotOptimize(p.scene->query(0, 0, side, side).size());
}
void sparseBoost(benchmark::State& s, double side) {
    Sparse& p = sparse();
    std::vector<BValue> out;
    for (auto _ : s) {
        out.clear();
        p.boost->query(bgi::intersects(BBox{{0, 0}, {side, side}}), std::back_inserter(out));
        benchmark::DoNotOptimize(out.size());
    }
}

void registerAll() {
    for (double side : {20000.0, 1e6}) {
        std::string tail = "/1000/sparse/" + std::to_string(int(side));
        benchmark::RegisterBenchmark(("query/engine" + tail).c_str(), sparseEngine, side)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("query/boost" + tail).c_str(), sparseBoost, side)
            ->Unit(benchmark::kMicrosecond);
    }
    const size_t counts[] = {10000, 100000, 1000000};
    // Benchmarks run in registration order by default. Keeping all 17 rows of a configuration
    // together means built() rebuilds once for each of the 12 configurations; grouping by
    // operation instead would rebuild for almost every row.
    for (size_t n : counts) {
        for (bool clustered : {false, true}) {
            for (bool page : {false, true}) {
                Config c{n, clustered, page};
                std::string tail = "/" + c.name();
                auto add = [&](const std::string& name, auto fn) {
                    // The configuration is bound by value, which matters because the benchmarks
                    // run after registerAll() has returned and c is gone.
                    benchmark::RegisterBenchmark((name + tail).c_str(), fn, c)
                        ->Unit(benchmark::kMicrosecond);
                };
                add("load/engine", loadEngine);
                add("load/boost", loadBoost);
                add("load/rtree", loadRTree);
                add("viewport/engine", viewportEngine);
                add("viewport/engine-set", viewportEngineSet);
                add("viewport/boost", viewportBoost);
                add("viewport/boost+order", viewportBoostOrdered);
                add("viewport/rtree", viewportRTree);
                add("viewport/linear", viewportLinear);
                add("hit/engine", hitEngine);
                add("hit/boost", hitBoost);
                add("hit/rtree", hitRTree);
                add("hit/linear", hitLinear);
                // Fixes the extra flag, so that moveEngine fits the two-argument form the other
                // functions have.
                add("move1000/engine",
                    [](benchmark::State& s, Config c) { moveEngine(s, c, false); });
                add("move1000+tiles/engine",
                    [](benchmark::State& s, Config c) { moveEngine(s, c, true); });
                add("move1000/boost", moveBoost);
                add("move1000/rtree", moveRTree);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Registration has to come before the run, which sees only what is registered by then.
    // Arguments the library does not recognise end the program with code 1.
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
