// SVG reading and writing. Reading a 10 MB file of 50 000 paths through our reader against
// QSvgRenderer loading the same bytes (the baseline, in this binary); writing a page of
// 10 000 nodes. Bytes per second are the figures to compare.
#include "io/svg/svg_reader.h"
#include "io/svg/svg_tree.h"
#include "io/svg/svg_writer.h"

#include "document/serialise.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QSvgRenderer>

#include <benchmark/benchmark.h>

#include <random>
#include <string>

using namespace zuv;

namespace {

// 50 000 paths of about 200 bytes each, in groups with styles and transforms.
const std::string& tenMegabyteSvg() {
    // The string is built once, on the first call, and each later call returns a reference to it,
    // so the reading benchmarks share identical bytes. The fixed seed also makes the input the
    // same from one run to the next.
    static const std::string svg = [] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> pos(0, 2000);
        std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 2000 2000\">\n";
        char buf[512];
        for (int i = 0; i < 50000; ++i) {
            // A group spans 100 paths. At i = 0 there is none to close, so a plain group opens; at
            // 100, 200 and so on the old one is closed before the next opens. The last group is
            // closed after the loop.
            if (i % 100 == 0) s += i ? "</g>\n<g transform=\"translate(1 2)\" opacity=\"0.9\">\n" : "<g>\n";
            double x = pos(rng), y = pos(rng);
            std::snprintf(buf, sizeof buf,
                          "<path fill=\"#%06x\" stroke=\"#333\" stroke-width=\"1.5\" d=\"M%.2f %.2f "
                          "C%.2f %.2f %.2f %.2f %.2f %.2f L%.2f %.2f Q%.2f %.2f %.2f %.2f "
                          "L%.2f %.2f Z\"/>\n",
                          unsigned(rng() & 0xFFFFFF), x, y, x + 10, y - 20, x + 30, y - 20,
                          x + 40, y, x + 40, y + 30, x + 20, y + 50, x, y + 30, x - 5, y + 15);
            s += buf;
            // Pads with spaces between elements up to a running total, not per path, so group tags
            // and longer paths use up padding. After the last path the text holds at least 50 000
            // * 209 = 10 450 000 bytes.
            while (s.size() < size_t(i + 1) * 209)
                s += ' ';
        }
        s += "</g>\n</svg>\n";
        return s;
    }();
    return svg;
}

void BM_ReadSvg(benchmark::State& state) {
    // Fetched before the loop, so generating the text is not timed.
    const std::string& svg = tenMegabyteSvg();
    size_t nodes = 0;
    for (auto _ : state) {
        auto r = io::svg::parseSvgStringToNodes(svg);
        // A failed parse counts as 0 nodes, which shows up in the counter.
        nodes = r.ok() ? r->nodes.size() : 0;
        benchmark::DoNotOptimize(nodes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(svg.size()));
    state.counters["nodes"] = double(nodes);
}

// The first phase alone: markup to the format tree.
void BM_ScanSvg(benchmark::State& state) {
    const std::string& svg = tenMegabyteSvg();
    for (auto _ : state) {
        auto tree = io::svg::scanSvg(svg);
        benchmark::DoNotOptimize(tree.ok());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(svg.size()));
}

// The floor the document model sets: the reader's 50 000 node records copied and made into
// nodes, then freed, with no SVG work at all. Reading can be no faster than this.
void BM_NodeRecordsFloor(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count; the parse that yields the records then happens once.
    static const std::vector<doc::Json> records = [] {
        std::vector<doc::Json> out;
        auto r = io::svg::parseSvgStringToNodes(tenMegabyteSvg());
        for (const doc::NodePtr& n : r->nodes)
            out.push_back(n->json());
        return out;
    }();
    for (auto _ : state) {
        // Declared inside the loop so that freeing the nodes is timed too; the reserve below keeps
        // vector regrowth out of the figure.
        std::vector<doc::NodePtr> nodes;
        nodes.reserve(records.size());
        for (const doc::Json& j : records)
            nodes.push_back(doc::Node::make(j));
        benchmark::DoNotOptimize(nodes.data());
    }
    // Counts the SVG's bytes although none are read here, so the rate can be set directly beside
    // that of BM_ReadSvg.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tenMegabyteSvg().size()));
    state.counters["nodes"] = double(records.size());
}

void BM_QSvgRendererLoad(benchmark::State& state) {
    const std::string& svg = tenMegabyteSvg();
    // The copy into Qt's byte array is made once, outside the timing. Each iteration then
    // constructs, loads and destroys a fresh renderer.
    QByteArray bytes(svg.data(), qsizetype(svg.size()));
    for (auto _ : state) {
        QSvgRenderer renderer;
        bool ok = renderer.load(bytes);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(svg.size()));
}

// Builds 2500 nodes of each of four kinds, chosen by i % 4. Positions stop at 1900 so that the
// widest node, 80 across, ends by 1980 on the 2000 page.
doc::PageDocument tenThousandNodes() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> pos(0, 1900);
    doc::Json nodes = doc::Json::array();
    for (int i = 0; i < 10000; ++i) {
        double x = pos(rng), y = pos(rng);
        std::string id = "n" + std::to_string(i);
        switch (i % 4) {
        case 0:
            nodes.push_back({{"id", id}, {"kind", "rect"}, {"x", x}, {"y", y}, {"width", 40},
                             {"height", 30}, {"fill", "#3366ff"}, {"cornerRadius", 4},
                             {"stroke", "#000000"}, {"strokeWidth", 2}});
            break;
        case 1:
            nodes.push_back({{"id", id}, {"kind", "ellipse"}, {"x", x}, {"y", y}, {"width", 30},
                             {"height", 30}, {"fill", "linear-gradient(90deg, #ff0000 0%, #0000ff 100%)"},
                             {"rotation", 15}});
            break;
        case 2: {
            doc::Json pts = doc::Json::array();
            // A zigzag: x runs from 0 to 7 * 5 = 35 and y alternates between 0 and 10, which gives
            // the width 35 and height 10 set below.
            for (int k = 0; k < 8; ++k)
                pts.push_back({{"x", k * 5.0}, {"y", (k % 2) * 10.0}, {"in", nullptr}, {"out", {2, 2}}});
            nodes.push_back({{"id", id}, {"kind", "path"}, {"pen", true}, {"x", x}, {"y", y},
                             {"width", 35}, {"height", 10}, {"points", pts}, {"stroke", "#222222"},
                             {"strokeWidth", 2}, {"fill", "transparent"}});
            break;
        }
        default:
            nodes.push_back({{"id", id}, {"kind", "text"}, {"x", x}, {"y", y}, {"width", 80},
                             {"height", 20}, {"text", "Label " + std::to_string(i)}, {"fontSize", 16},
                             {"fill", "#111111"}});
        }
    }
    doc::Json d = {{"version", 2}, {"width", 2000}, {"height", 2000},
                   {"backgroundColor", "#ffffff"}, {"nodes", nodes}};
    return doc::deserialiseDocument(d).value();
}

void BM_WritePage(benchmark::State& state) {
    static const doc::PageDocument page = tenThousandNodes();
    size_t bytes = 0;
    for (auto _ : state) {
        auto svg = io::svg::writePageSvg(page);
        bytes = svg.ok() ? svg->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    // Uses the output size of the last iteration for all of them, which holds because every
    // iteration writes the same page.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["svgBytes"] = double(bytes);
}

// One iteration handles megabytes, so a minimum of two seconds per benchmark gathers enough of
// them for a steady mean.
BENCHMARK(BM_ReadSvg)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ScanSvg)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_NodeRecordsFloor)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_QSvgRendererLoad)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WritePage)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv) {
    // Must come before the application object, whose constructor picks the platform plugin. A
    // value already set in the environment is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes its own options out of argc and argv first, and the benchmark library then parses
    // what is left.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
