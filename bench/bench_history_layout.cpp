// Auto layout and edit history against plain baselines in the same run.
// - BM_CopyNodeList: copying a 10 000-node list, the floor of any pass that rebuilds a page;
//   BM_RewriteEveryNodeBox: a new record for every node, the floor of a pass that moves all.
// - BM_LayoutFresh / BM_LayoutStable: the solver over 10 000 auto-layout nodes nested 6
//   deep, first on a page not yet laid out, then on its laid-out result (what every
//   accepted document costs when nothing moves).
// - BM_LayoutOneLeafEdit: one leaf resized on the laid-out page, then laid out again by
//   the full solver; BM_LayoutOneLeafEditIncremental: the same through the incremental
//   solver that the editor's text-and-layout pass keeps per page.
// - BM_HistoryMemory: 1 000 single-node edits on a 100 000-node page kept in history;
//   counters give history bytes against the bytes of one document.
// - BM_Undo / BM_Redo: undo and redo of a move of a 10 000-node group, through the page
//   editor with the text-and-layout pass installed.

#include "document/history/page_editor.h"
#include "document/layout/incremental_layout.h"
#include "document/layout/layout_commands.h"
#include "document/layout/solver.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <string>

namespace {

using namespace zuv::doc;

NodePtr makeNode(Json record) {
    return Node::make(std::move(record));
}

// Breadth first: groups down to depth 5 (five children each), rectangles at depth 6,
// until `count` nodes exist. Every group has a hugging auto layout.
PageDocument nestedLayoutPage(size_t count) {
    PageDocument doc = createDocument(4000, 4000).value();
    struct Slot {
        std::string id;
        int depth;
    };
    std::vector<Slot> queue{{"g0", 0}};
    doc.nodes.push_back(makeNode({{"id", "g0"}, {"kind", "group"}, {"x", 0}, {"y", 0},
                                  {"width", 1}, {"height", 1},
                                  {"autoLayout", {{"direction", "horizontal"}, {"gap", 4},
                                                  {"padding", 2}, {"widthMode", "hug"},
                                                  {"heightMode", "hug"}}}}));
    for (size_t q = 0; q < queue.size() && doc.nodes.size() < count; ++q) {
        Slot parent = queue[q];
        for (int k = 0; k < 5 && doc.nodes.size() < count; ++k) {
            std::string id = parent.id + "." + std::to_string(k);
            int depth = parent.depth + 1;
            Json r = {{"id", id}, {"x", k * 3}, {"y", k * 2}, {"parentId", parent.id}};
            if (depth < 6) {
                r.update({{"kind", "group"}, {"width", 1}, {"height", 1},
                          {"autoLayout", {{"direction", depth % 2 ? "vertical" : "horizontal"},
                                          {"gap", 4}, {"padding", 2}, {"widthMode", "hug"},
                                          {"heightMode", "hug"}, {"alignItems", "center"}}}});
                queue.push_back({id, depth});
            } else {
                r.update({{"kind", "rect"}, {"width", 10 + k}, {"height", 8 + k}});
            }
            doc.nodes.push_back(makeNode(std::move(r)));
        }
    }
    return doc;
}

const PageDocument& freshPage() {
    static PageDocument page = nestedLayoutPage(10000);
    return page;
}

const PageDocument& laidOutPage() {
    static PageDocument page = layout::layoutDocument(freshPage()).value();
    return page;
}

void BM_CopyNodeList(benchmark::State& state) {
    const PageDocument& page = laidOutPage();
    for (auto _ : state) {
        PageDocument copy = page;
        benchmark::DoNotOptimize(copy.nodes.data());
    }
}

// What a pass that moves every node cannot go below: a new record for each of them.
void BM_RewriteEveryNodeBox(benchmark::State& state) {
    const PageDocument& page = freshPage();
    for (auto _ : state) {
        PageDocument copy = page;
        for (NodePtr& n : copy.nodes) n = n->withNumbers({{"x", n->x() + 1}, {"y", n->y() + 1}});
        benchmark::DoNotOptimize(copy.nodes.data());
    }
}

void BM_LayoutFresh(benchmark::State& state) {
    const PageDocument& page = freshPage();
    for (auto _ : state) {
        auto out = layout::layoutChanges(page);
        benchmark::DoNotOptimize(out);
    }
}

void BM_LayoutStable(benchmark::State& state) {
    const PageDocument& page = laidOutPage();
    for (auto _ : state) {
        auto out = layout::layoutChanges(page);
        if (!out.ok() || out.value()) state.SkipWithError("laid-out page moved");
        benchmark::DoNotOptimize(out);
    }
}

void BM_LayoutOneLeafEdit(benchmark::State& state) {
    PageDocument page = laidOutPage();
    size_t leaf = page.nodes.size() - 1;
    int i = 0;
    for (auto _ : state) {
        page.nodes[leaf] = page.nodes[leaf]->with({{"width", 10 + (++i % 7)}});
        auto out = layout::layoutChanges(page);
        benchmark::DoNotOptimize(out);
    }
}

void BM_LayoutOneLeafEditIncremental(benchmark::State& state) {
    layout::IncrementalLayout inc;
    DocumentPtr page = inc.run(std::make_shared<const PageDocument>(laidOutPage())).value();
    size_t leaf = page->nodes.size() - 1;
    int i = 0;
    size_t placed = 0;
    for (auto _ : state) {
        auto edited = std::make_shared<PageDocument>(*page);
        edited->nodes[leaf] = edited->nodes[leaf]->with({{"width", 10 + (++i % 7)}});
        auto out = inc.run(edited);
        if (!out.ok() || !inc.lastRun().incremental) state.SkipWithError("not incremental");
        placed += inc.lastRun().groupsPlaced;
        page = out.value();
    }
    state.counters["groupsPlaced"] = double(placed) / double(state.iterations());
}

size_t heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_HistoryMemory(benchmark::State& state) {
    for (auto _ : state) {
        size_t base = heapInUse();
        auto doc = std::make_shared<PageDocument>(createDocument(4000, 4000).value());
        for (int i = 0; i < 100000; ++i)
            doc->nodes.push_back(makeNode({{"id", "n" + std::to_string(i)}, {"kind", "rect"},
                                           {"x", i % 400}, {"y", i / 400}, {"width", 10},
                                           {"height", 10}, {"fill", "#336699"}}));
        size_t docBytes = heapInUse() - base;
        history::PageEditor editor(doc);
        size_t before = heapInUse();
        for (int e = 0; e < 1000; ++e)
            editor.updateNode("n" + std::to_string((e * 97) % 100000), {{"x", e}});
        size_t historyBytes = heapInUse() - before;
        state.counters["docMB"] = double(docBytes) / 1e6;
        state.counters["historyMB"] = double(historyBytes) / 1e6;
        state.counters["historyPerDoc"] = double(historyBytes) / double(docBytes);
        state.counters["entries"] = double(editor.getHistoryEntries().size());
    }
}

struct MovedGroup {
    history::PageEditor editor;
    explicit MovedGroup(DocumentPtr doc) : editor(std::move(doc)) {
        layout::installTextAndLayoutPass(editor, std::make_shared<layout::TextLayoutPass>());
        std::vector<history::NodePatch> moves;
        for (const NodePtr& n : editor.doc()->nodes) moves.push_back({n->id(), {{"x", n->x() + 5}}});
        editor.updateNodes(moves);
    }
};

DocumentPtr groupPage() {
    auto doc = std::make_shared<PageDocument>(createDocument(4000, 4000).value());
    doc->nodes.push_back(makeNode({{"id", "g"}, {"kind", "group"}, {"x", 0}, {"y", 0},
                                   {"width", 4000}, {"height", 4000}}));
    for (int i = 0; i < 10000; ++i)
        doc->nodes.push_back(makeNode({{"id", "n" + std::to_string(i)}, {"kind", "rect"},
                                       {"x", i % 100 * 10}, {"y", i / 100 * 10}, {"width", 8},
                                       {"height", 8}, {"parentId", "g"}}));
    return doc;
}

void BM_Undo(benchmark::State& state) {
    MovedGroup m(groupPage());
    for (auto _ : state) {
        m.editor.undo();
        state.PauseTiming();
        m.editor.redo();
        state.ResumeTiming();
    }
}

void BM_Redo(benchmark::State& state) {
    MovedGroup m(groupPage());
    for (auto _ : state) {
        state.PauseTiming();
        m.editor.undo();
        state.ResumeTiming();
        m.editor.redo();
    }
}

} // namespace

BENCHMARK(BM_CopyNodeList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewriteEveryNodeBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutStable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutOneLeafEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutOneLeafEditIncremental)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redo)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
