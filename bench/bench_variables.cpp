// Resolving bound variables of a whole page. The resolver builds one table per choice of
// modes and each binding is a hash probe; the baseline walks every binding's alias chain
// again, as a per-node resolution would. Alias depth is a parameter so the two can be
// compared as chains grow.
#include "document/variables/collections.h"
#include "document/variables/resolve.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

using namespace zuv::doc;

namespace {

constexpr int kBaseVariables = 64;

// "palette" holds base colours and numbers in two modes; "theme" holds chains of aliases
// `depth` long ending in the palette.
Json makeVariables(int depth) {
    Json palette = {{"id", "palette"},
                    {"modes", Json::array({{{"id", "light"}}, {{"id", "dark"}}})},
                    {"variables", Json::array()}};
    for (int i = 0; i < kBaseVariables; ++i) {
        char light[8], dark[8];
        std::snprintf(light, sizeof light, "#%02x%02x%02x", i * 3, 255 - i, 128);
        std::snprintf(dark, sizeof dark, "#%02x%02x%02x", 255 - i, i * 2, 64);
        palette["variables"].push_back({{"id", "c" + std::to_string(i)}, {"type", "color"},
                                        {"valuesByMode", {{"light", light}, {"dark", dark}}}});
        palette["variables"].push_back({{"id", "n" + std::to_string(i)}, {"type", "number"},
                                        {"valuesByMode", {{"light", i % 10 / 10.0}, {"dark", 1.5}}}});
    }
    Json theme = {{"id", "theme"}, {"variables", Json::array()}};
    for (int i = 0; i < kBaseVariables; ++i)
        for (int d = 0; d < depth; ++d) {
            const std::string target = d + 1 < depth ? "a" + std::to_string(i) + "_" + std::to_string(d + 1)
                                                     : "c" + std::to_string(i);
            theme["variables"].push_back({{"id", "a" + std::to_string(i) + "_" + std::to_string(d)},
                                          {"type", "color"}, {"value", "#000"}, {"aliasOf", target}});
        }
    Json raw = {{"collections", Json::array({palette, theme})},
                {"activeModeByCollection", {{"palette", "light"}}}};
    return normalizeVariableCollections(&raw, nullptr);
}

PageDocument makePage(int nodes, int depth) {
    PageDocument doc;
    doc.header = {{"version", 2}, {"width", 1000}, {"height", 1000}, {"variablesV2", makeVariables(depth)}};
    doc.nodes.reserve(nodes);
    for (int i = 0; i < nodes; ++i) {
        const int v = i % kBaseVariables;
        Json rec = {{"id", "node" + std::to_string(i)}, {"kind", "rect"}, {"x", i}, {"y", 0},
                    {"width", 10}, {"height", 10},
                    {"fillVariableId", "a" + std::to_string(v) + "_0"},
                    {"strokeVariableId", "c" + std::to_string(v)},
                    {"opacityVariableId", "n" + std::to_string(v)}};
        doc.nodes.push_back(Node::make(std::move(rec)));
    }
    // Settle the page in the light mode, so a run measures the dark switch or a no-op.
    return resolveVariableBindings(doc);
}

struct Located {
    const Json* variable;
    const Json* collection;
};

// Baseline chain walk with an id index built once: value of the chain's last variable in
// its collection's chosen mode (type conversion along the chain left out, which only
// flatters the baseline).
std::optional<Json> walkChain(const std::unordered_map<std::string, Located>& index,
                              const Json& vars, const std::string& start, const ModeSelection& modes) {
    std::unordered_map<std::string, int> seen;
    std::string id = start;
    while (true) {
        auto it = index.find(id);
        if (it == index.end() || !seen.emplace(id, 1).second) return std::nullopt;
        const Json& v = *it->second.variable;
        if (const std::string* next = stringField(v, "aliasOf")) {
            id = *next;
            continue;
        }
        const std::string cid = (*it->second.collection)["id"].get<std::string>();
        auto m = modes.find(cid);
        std::string mode = m != modes.end() ? m->second : activeModeOf(vars, *it->second.collection);
        const Json* value = field(v["valuesByMode"], mode);
        if (!value) return std::nullopt;
        return *value;
    }
}

// Baseline: every binding walks its chain again.
PageDocument resolvePerNode(const PageDocument& doc, const ModeSelection& modes) {
    const Json vars = presentedVariables(doc.header);
    std::unordered_map<std::string, Located> index;
    for (const Json& c : vars["collections"])
        for (const Json& v : c["variables"])
            index.emplace(v["id"].get<std::string>(), Located{&v, &c});
    PageDocument out = doc;
    for (NodePtr& node : out.nodes) {
        Json patch = Json::object();
        for (const BindingField& b : kVariableBindings) {
            const std::string* id = stringField(node->json(), b.key);
            if (!id) continue;
            auto value = walkChain(index, vars, *id, modes);
            if (!value) continue;
            Json written = valueForBinding(b, *value);
            const Json* current = node->get(b.property);
            if (!current || *current != written) patch[std::string(b.property)] = std::move(written);
        }
        if (!patch.empty()) node = node->with(patch);
    }
    return out;
}

void BM_ResolveModeSwitch(benchmark::State& state) {
    const PageDocument doc = makePage(int(state.range(0)), int(state.range(1)));
    const ModeSelection dark = {{"palette", "dark"}};
    for (auto _ : state) {
        PageDocument out = resolveVariableBindings(doc, dark);
        benchmark::DoNotOptimize(out.nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ResolveNoChange(benchmark::State& state) {
    const PageDocument doc = makePage(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        PageDocument out = resolveVariableBindings(doc);
        benchmark::DoNotOptimize(out.nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BaselinePerNodeWalk(benchmark::State& state) {
    const PageDocument doc = makePage(int(state.range(0)), int(state.range(1)));
    const ModeSelection dark = {{"palette", "dark"}};
    for (auto _ : state) {
        PageDocument out = resolvePerNode(doc, dark);
        benchmark::DoNotOptimize(out.nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BuildResolver(benchmark::State& state) {
    const Json vars = makeVariables(int(state.range(1)));
    for (auto _ : state) {
        VariableResolver table(vars);
        benchmark::DoNotOptimize(table.size());
    }
}

} // namespace

BENCHMARK(BM_ResolveModeSwitch)->Args({1000, 4})->Args({10000, 4})->Args({10000, 32})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveNoChange)->Args({1000, 4})->Args({10000, 4})->Args({10000, 32})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselinePerNodeWalk)->Args({1000, 4})->Args({10000, 4})->Args({10000, 32})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildResolver)->Args({0, 4})->Args({0, 32})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
