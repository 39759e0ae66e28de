// Project library: listing a workspace of 2 000 project files from cached metadata (covers
// drawn after, per file), autosave of a 100 000-node project with the UI thread's share and
// the worker's share timed apart, and opening a large project with progress callbacks.
// Baselines in the same binary: a bare directory listing, and serialising the page alone.
// The virtual workspace's scan of the same 2 000 files is read against the folder's, and the
// chunked read of a 200 MB file (with its progress calls) against one plain read.

#include "document_fixture.h"

#include "document/builders.h"
#include "document/file/build.h"
#include "document/file/container.h"
#include "document/file/open.h"
#include "document/serialise.h"
#include "document/store/project_store.h"
#include "host/command_table.h"
#include "host/file_commands.h"
#include "shell/library/project_library.h"
#include "shell/library/workspace_virtual.h"
#include "shell/settings/local_storage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace zuv;

namespace {

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

fs::path scratchPath() {
    return fs::path(scratch().path().toStdString());
}

// The container bytes of a one-page project of `nodes` mixed nodes.
std::string projectBytes(std::size_t nodes) {
    auto page = doc::deserialiseDocument(bench::makeMixedPage(nodes)).value();
    doc::Project project;
    project.pages.push_back({"page-1", "Design 1", "design", std::move(page)});
    project.editingNodeId = "page-1";
    auto built = doc::file::buildProjectFile(project, nullptr, nullptr).value();
    return doc::file::encodeContainer(built.file).value();
}

// 2 000 small project files at the top level and in 20 folders, made once.
fs::path workspaceOf2000() {
    static const fs::path root = [] {
        const fs::path r = scratchPath() / "Documents" / "ZUV" / "Projects";
        const std::string bytes = projectBytes(20);
        for (int i = 0; i < 2000; ++i) {
            const fs::path folder = i % 2 ? r : r / ("Folder " + std::to_string(i % 20));
            fs::create_directories(folder);
            std::ofstream(folder / ("Project " + std::to_string(i) + ".zuv"), std::ios::binary)
                << bytes;
        }
        return r;
    }();
    return root;
}

shell::LocalStorage& profile() {
    static auto storage = shell::LocalStorage::open(scratch().path() + "/profile");
    return *storage;
}

void BM_WorkspaceScan2000(benchmark::State& state) {
    workspaceOf2000();
    shell::WorkspaceFolder ws(profile(), nullptr,
                              [] { return std::optional<fs::path>(scratchPath() / "Documents"); });
    for (auto _ : state) {
        auto files = ws.scanFiles();
        if (!files || files->size() != 2000) state.SkipWithError("scan did not list 2000 files");
        benchmark::DoNotOptimize(files);
    }
}

// Baseline: names only, no status, no metadata.
void BM_DirectoryListingBaseline(benchmark::State& state) {
    const fs::path root = workspaceOf2000();
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(root))
            n += e.path().extension() == ".zuv";
        benchmark::DoNotOptimize(n);
    }
}

// Covers come after the list, one file at a time on the cover workers.
void BM_CoverPerFile(benchmark::State& state) {
    auto bytes = std::make_shared<const std::string>(projectBytes(std::size_t(state.range(0))));
    for (auto _ : state) {
        auto url = shell::coverForProjectBytes("p.zuv", bytes, false);
        if (!url) state.SkipWithError(url.error().c_str());
        benchmark::DoNotOptimize(url);
    }
}

struct AutosaveRig {
    doc::store::ProjectStore store;
    std::unique_ptr<shell::LibraryOptions> options;
    std::unique_ptr<shell::ProjectLibrary> library;
    std::string pageId;
    std::vector<std::string> ids;
    explicit AutosaveRig(std::size_t nodes) {
        options = std::make_unique<shell::LibraryOptions>();
        options->storage = &profile();
        options->autosaveDelayMs = 1 << 30; // flushed by hand
        options->draftDelayMs = 1 << 30;
        library = std::make_unique<shell::ProjectLibrary>(store, *options);
        library->newProject({});
        pageId = store.active()->editingNodeId;
        store.editPage(pageId, [&](doc::history::PageEditor& ed) {
            doc::PageDocument next = *ed.doc();
            for (std::size_t i = 0; i < nodes; ++i)
                next.nodes.push_back(doc::createRectNode(
                    doc::Json{{"x", double(i % 1000)}, {"y", double(i / 1000)}}));
            return ed.setDoc(std::move(next));
        });
        for (const auto& n : store.active()->page(pageId)->doc()->nodes)
            ids.push_back(n->id());
        library->unsavedDrafts().dispose();
    }
    // One small edit, as a drag step leaves.
    void edit(int i) {
        store.editPage(pageId, [&](doc::history::PageEditor& ed) {
            return ed.updateNode(ids[std::size_t(i) % ids.size()], doc::Json{{"x", double(i)}});
        });
    }
};

void BM_AutosaveUiThread(benchmark::State& state) {
    AutosaveRig rig(std::size_t(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.edit(i++);
        state.ResumeTiming();
        rig.library->autosave().flush(); // the UI thread's share: snapshot and post
        state.PauseTiming();
        rig.library->autosave().wait();
        state.ResumeTiming();
    }
}

void BM_AutosaveWorker(benchmark::State& state) {
    AutosaveRig rig(std::size_t(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        rig.edit(i++);
        rig.library->autosave().flush();
        rig.library->autosave().wait();
        const auto t = rig.library->autosave().lastTimes();
        state.SetIterationTime(std::chrono::duration<double>(t.worker).count());
        state.counters["ui_ms"] = std::chrono::duration<double, std::milli>(t.ui).count();
    }
}

// Baseline of the worker's share: serialising the page to JSON text alone.
void BM_SerialiseBaseline(benchmark::State& state) {
    AutosaveRig rig(std::size_t(state.range(0)));
    const auto doc = rig.store.active()->page(rig.pageId)->doc();
    for (auto _ : state) {
        auto text = doc::serialiseDocument(*doc).value().dump();
        benchmark::DoNotOptimize(text);
    }
}

void BM_OpenLargeProject(benchmark::State& state) {
    const fs::path file = scratchPath() / ("large-" + std::to_string(state.range(0)) + ".zuv");
    {
        std::ofstream out(file, std::ios::binary);
        out << projectBytes(std::size_t(state.range(0)));
    }
    host::NativeDialogsSlot slot;
    host::CommandTable commands(1);
    host::registerFileCommands(commands, slot);
    doc::store::ProjectStore store;
    shell::LibraryOptions options;
    options.storage = &profile();
    options.commands = &commands;
    options.autosaveDelayMs = 1 << 30;
    options.draftDelayMs = 1 << 30;
    shell::ProjectLibrary library(store, options);
    int progressCalls = 0;
    for (auto _ : state) {
        bool done = false;
        library.openProjectPath(
            file.string(),
            [&](const shell::FlowResult& r) {
                if (!r.success) state.SkipWithError(r.error.c_str());
                done = true;
            },
            [&](const shell::OpenProgress&) { ++progressCalls; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.PauseTiming();
        store.closeProject([] { return true; });
        state.ResumeTiming();
    }
    state.counters["progress_calls"] =
        benchmark::Counter(progressCalls, benchmark::Counter::kAvgIterations);
}

// Baseline of the open: decoding the same bytes into a project, with no store, no worker
// and no image store.
void BM_DecodeProjectBaseline(benchmark::State& state) {
    auto bytes = std::make_shared<const std::string>(projectBytes(std::size_t(state.range(0))));
    for (auto _ : state) {
        auto read = doc::file::readProjectFile("large.zuv", bytes);
        auto project = doc::file::projectFromFile(read.value().file, "large.zuv");
        benchmark::DoNotOptimize(project);
    }
}

// The same 2 000 files in the virtual workspace: ids and records only, never the bytes.
void BM_VirtualWorkspaceScan2000(benchmark::State& state) {
    static auto storage = shell::LocalStorage::open(scratch().path() + "/virtual-profile");
    shell::VirtualWorkspace ws(*storage);
    if (ws.scanFiles()->size() != 2000) {
        const std::string bytes = projectBytes(20);
        for (int i = 0; i < 2000; ++i) {
            shell::WriteOptions o;
            if (i % 100) o.folder = "Folder " + std::to_string(i % 20);
            ws.writeFileBytes("Project " + std::to_string(i) + ".zuv", bytes, o);
        }
    }
    for (auto _ : state) {
        auto files = ws.scanFiles();
        if (!files || files->size() != 2000) state.SkipWithError("scan did not list 2000 files");
        benchmark::DoNotOptimize(files);
    }
}

// A 200 MB file, written once with real bytes so that both reads below see the same file.
fs::path file200MB() {
    static const fs::path p = [] {
        const fs::path f = scratchPath() / "large-200mb.bin";
        std::ofstream out(f, std::ios::binary);
        std::string block(std::size_t(1) << 20, '\0');
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 % 251);
        for (int i = 0; i < 200; ++i)
            out << block;
        return f;
    }();
    return p;
}

// read_file_bytes's reader: 1 MiB chunks, a progress call after each.
void BM_ReadChunkedWithProgress(benchmark::State& state) {
    const fs::path f = file200MB();
    std::uint64_t calls = 0;
    for (auto _ : state) {
        auto bytes = host::readFileInChunks(f, [&](std::uint64_t, std::uint64_t) {
            ++calls;
            return true;
        });
        if (!bytes) state.SkipWithError(bytes.error().c_str());
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["progress_calls"] =
        benchmark::Counter(double(calls), benchmark::Counter::kAvgIterations);
}

// Baseline: the same file in one go into a string sized from the start.
void BM_ReadWholeBaseline(benchmark::State& state) {
    const fs::path f = file200MB();
    for (auto _ : state) {
        std::ifstream in(f, std::ios::binary);
        std::string bytes(fs::file_size(f), '\0');
        in.read(bytes.data(), std::streamsize(bytes.size()));
        benchmark::DoNotOptimize(bytes);
    }
}

} // namespace

BENCHMARK(BM_VirtualWorkspaceScan2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadChunkedWithProgress)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadWholeBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WorkspaceScan2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectoryListingBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverPerFile)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutosaveUiThread)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_AutosaveWorker)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK(BM_SerialiseBaseline)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenLargeProject)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeProjectBaseline)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
