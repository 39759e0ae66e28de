// Project file open and save: a project of 20 pages, 50 000 nodes and 200 MB of images,
// generated in memory. `--scale=F` shrinks nodes and images by F for smoke runs.
//
// Baselines in the same run: reading the file and parsing its JSON header alone (what
// decoding cannot beat), and writing the images as plain files (for the image store).
#include "document_fixture.h"

#include "document/file/build.h"
#include "document/file/container.h"
#include "document/file/image_store.h"
#include "document/file/open.h"
#include "document/file/snapshot.h"
#include "document/serialise.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <unistd.h>

namespace {

using namespace zuv;
using namespace zuv::doc::file;
namespace fs = std::filesystem;

// Read once, when the fixture is constructed, so main must set it before the first benchmark runs;
// a later change has no effect.
double gScale = 1.0;
constexpr int kPages = 20;

// Builds the project in stages that feed each other: images, pages that refer to them, the
// assembled file, its encoded container, and that container on disk. Benchmarks take whichever
// stage they start from as read-only input.
struct Fixture {
    doc::Project project;
    AssetMap images;
    ProjectFile file; // as a save builds it
    std::string container;
    fs::path dir;
    fs::path containerPath;
    std::size_t imageBytes = 0;

    Fixture() {
        // At full scale 2500 nodes on each of 20 pages make the 50 000; a scale of 0.5 gives 1250
        // per page and 100 images. The minimum of one keeps a tiny scale from producing empty
        // pages or a division by zero in the image numbering below.
        const std::size_t nodesPerPage = std::max<std::size_t>(1, std::size_t(2500 * gScale));
        const std::size_t imageCount = std::max<std::size_t>(1, std::size_t(200 * gScale));
        const std::size_t imageSize = 1 << 20;
        std::mt19937_64 random(42);
        for (std::size_t i = 0; i < imageCount; ++i) {
            std::string bytes(imageSize, '\0');
            // Random content cannot be shrunk by compression, much like real image data, and the
            // fixed seed makes it the same on each run. It is filled eight bytes at a time for
            // speed.
            for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) {
                const std::uint64_t v = random();
                std::memcpy(bytes.data() + k, &v, 8);
            }
            // Overwrites the first eight bytes with the PNG signature, so the data begins like the
            // type it is declared as. The rest stays random and is not a decodable picture.
            std::memcpy(bytes.data(), "\x89PNG\r\n\x1a\n", 8);
            images.insert("img-" + std::to_string(i),
                          Asset{"image/png", ByteSlice(std::move(bytes)), {}});
            imageBytes += imageSize;
        }
        // Counts image nodes across all pages, so the numbering continues from one page to the
        // next instead of starting again at the first image. With 200 images, the 201st image node
        // wraps round to img-0.
        std::size_t next = 0;
        for (int p = 0; p < kPages; ++p) {
            doc::Json stored = bench::makeMixedPage(nodesPerPage, unsigned(p + 1));
            // Image nodes take the images in turn, so every image is in the file.
            for (auto& node : stored["nodes"]) {
                if (node["kind"] == "image")
                    node["imageId"] = "img-" + std::to_string(next++ % imageCount);
            }
            auto page = doc::deserialiseDocument(std::move(stored));
            if (!page) std::abort();
            project.pages.push_back({"page-" + std::to_string(p), "Page " + std::to_string(p + 1),
                                     "design", std::move(page).value()});
        }
        project.editingNodeId = "page-0";
        auto built = buildProjectFile(project, &images, nullptr);
        // An image that no page refers to would be left out, and the sizes reported later would no
        // longer describe the file. This happens if the pages hold fewer image nodes than there
        // are images, so the run stops here.
        if (!built || !built->droppedAssets.empty()) {
            std::fprintf(stderr, "fixture: %zu images not referenced by any page\n",
                         built ? built->droppedAssets.size() : 0);
            std::abort();
        }
        file = std::move(built->file);
        container = encodeContainer(file).value();
        // The process id keeps runs at the same time from sharing, and deleting, each other's
        // directory.
        dir = fs::temp_directory_path() / ("zuv-bench-file-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        containerPath = dir / "project.zuv";
        // The stream is a temporary that closes at the end of the statement, so the file is
        // completely written before a benchmark opens it.
        std::ofstream(containerPath, std::ios::binary) << container;
        // Goes to the error stream, which keeps it out of benchmark results written to standard
        // output.
        std::fprintf(stderr,
                     "fixture: %d pages, %zu nodes, %zu images, %.1f MB assets, %zu MB container, "
                     "%zu referenced\n",
                     kPages, nodesPerPage * kPages, imageCount, imageBytes / 1048576.0,
                     container.size() >> 20, file.assets.size());
    }
    // Removes the directory with everything the benchmarks left in it, such as the database and
    // image files of the read benchmarks.
    ~Fixture() { fs::remove_all(dir); }
};

// Built on first use, after main has read the scale, and shared from then on. Benchmarks call it
// ahead of their timed loop, so the build is not measured.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Sizes the buffer from the file system and fills it in one read. file_size throws if the file
// does not exist. The shared pointer lets the result be handed straight to decodeContainer.
std::shared_ptr<const std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_shared<std::string>(fs::file_size(path), '\0');
    in.read(bytes->data(), std::streamsize(bytes->size()));
    return bytes;
}

// Baseline: read the file and parse its JSON header, nothing else.
void BM_ReadAndParseHeaderOnly(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        auto bytes = readFile(f.containerPath);
        std::uint32_t n;
        // The header's length is the four bytes at offset 8, taken in the machine's byte order,
        // and its text begins at offset 12. A length of 500 means the JSON occupies bytes 12 to
        // 511.
        std::memcpy(&n, bytes->data() + 8, 4);
        const char* text = bytes->data() + 12;
        auto header = doc::Json::parse(text, text + n);
        benchmark::DoNotOptimize(header);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.container.size()));
}

void BM_ReadAndDecodeContainer(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        auto decoded = decodeContainer(readFile(f.containerPath));
        if (!decoded) state.SkipWithError(decoded.error().c_str());
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.container.size()));
}

void BM_DecodeContainerInMemory(benchmark::State& state) {
    const Fixture& f = fixture();
    // One buffer is made before the loop and shared by the iterations, so neither the disk nor a
    // copy of the container is in the time. The difference from BM_ReadAndDecodeContainer is the
    // cost of reading the file.
    auto bytes = std::make_shared<const std::string>(f.container);
    for (auto _ : state) {
        auto decoded = decodeContainer(bytes);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.container.size()));
}

void BM_EncodeContainer(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        auto encoded = encodeContainer(f.file);
        benchmark::DoNotOptimize(encoded);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.container.size()));
}

// A save of the unchanged project: compose the pages, collect the images (copied, never
// re-encoded), encode.
void BM_SaveUnchangedProject(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        // The result is used without a check because the fixture has already built a file from
        // these same inputs and would have aborted on failure.
        auto built = buildProjectFile(f.project, &f.images, nullptr);
        auto encoded = encodeContainer(built->file);
        benchmark::DoNotOptimize(encoded);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.container.size()));
}

// The whole open: decode, then every page read and promoted.
void BM_OpenProject(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        // The file is read again in each iteration, so the time runs from the disk to a finished
        // project.
        auto read = readProjectFile("project.zuv", readFile(f.containerPath));
        auto project = projectFromFile(read->file, read->name);
        benchmark::DoNotOptimize(project);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.container.size()));
}

// For comparison: the same record as JSON text with base64 images.
void BM_WriteJsonTextForm(benchmark::State& state) {
    const Fixture& f = fixture();
    // The text's length is known only after writing it, and base64 makes it larger than the
    // container. The rate here is per byte of text, so compare times, not rates, with the
    // container rows.
    std::size_t size = 0;
    for (auto _ : state) {
        std::string text = writeJsonForm(f.file);
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

void BM_SnapshotBuild(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        auto zip = buildSnapshot(f.file, {"project.zuv", "", "2026-01-01T00:00:00.000Z"});
        benchmark::DoNotOptimize(zip);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.container.size()));
}

// Hydrating every image into a new image store database.
void BM_ImageStoreHydrate(benchmark::State& state) {
    const Fixture& f = fixture();
    // Numbers the databases so that each iteration hydrates into a file of its own, starting from
    // an empty store and an empty table.
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path db = f.dir / ("images-" + std::to_string(round++) + ".sqlite");
        auto store = ImageStore::open(db.string()).value();
        AssetMap table;
        state.ResumeTiming();
        // Only this call is timed; opening the database before it and closing and deleting it
        // after it are paused out.
        auto report = hydrateAssets({&f.file}, table, store.get());
        if (!report) state.SkipWithError(report.error().c_str());
        state.PauseTiming();
        // The store is closed before its files are deleted. SQLite may leave a write-ahead log and
        // a shared-memory file beside the database; removing one that does not exist is not an
        // error.
        store.reset();
        fs::remove(db);
        fs::remove(db.string() + "-wal");
        fs::remove(db.string() + "-shm");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.imageBytes));
}

// Baseline for the store: one plain file per image beside the profile.
void BM_ImagesAsPlainFiles(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        const fs::path folder = f.dir / "images";
        fs::create_directories(folder);
        for (const auto& [id, asset] : f.file.assets) {
            // The stream closes at the end of each pass, so opening, writing and closing a file
            // per image are all counted.
            std::ofstream out(folder / id, std::ios::binary);
            out.write(asset.bytes.data(), std::streamsize(asset.bytes.size()));
        }
        state.PauseTiming();
        // Deleting the folder outside the timing makes the next iteration create its files anew
        // instead of overwriting existing ones.
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.imageBytes));
}

void BM_ImageStoreReadAll(benchmark::State& state) {
    const Fixture& f = fixture();
    const fs::path db = f.dir / "read.sqlite";
    auto store = ImageStore::open(db.string()).value();
    AssetMap table;
    // Fills the store ahead of the loop, so the timed part is the reads alone, one lookup by id
    // per image.
    hydrateAssets({&f.file}, table, store.get());
    for (auto _ : state) {
        for (const auto& [id, asset] : f.file.assets) {
            auto read = store->readAsset(id);
            benchmark::DoNotOptimize(read);
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.imageBytes));
}

void BM_PlainFilesReadAll(benchmark::State& state) {
    const Fixture& f = fixture();
    const fs::path folder = f.dir / "read-images";
    fs::create_directories(folder);
    // Writes the files before timing starts, under the same ids and with the same bytes as the
    // store holds, so the two read benchmarks do equal work.
    for (const auto& [id, asset] : f.file.assets)
        std::ofstream(folder / id, std::ios::binary)
            .write(asset.bytes.data(), std::streamsize(asset.bytes.size()));
    for (auto _ : state) {
        for (const auto& [id, asset] : f.file.assets) {
            auto read = readFile(folder / id);
            benchmark::DoNotOptimize(read);
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.imageBytes));
}

// Wall-clock time is used because waiting for the disk does not show up as processor time, and the
// minimum of two seconds gives slow benchmarks more than a single iteration where they fit.
#define FILE_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()
FILE_BENCH(BM_ReadAndParseHeaderOnly);
FILE_BENCH(BM_ReadAndDecodeContainer);
FILE_BENCH(BM_DecodeContainerInMemory);
FILE_BENCH(BM_EncodeContainer);
FILE_BENCH(BM_SaveUnchangedProject);
FILE_BENCH(BM_OpenProject);
FILE_BENCH(BM_WriteJsonTextForm);
FILE_BENCH(BM_SnapshotBuild);
FILE_BENCH(BM_ImageStoreHydrate);
FILE_BENCH(BM_ImagesAsPlainFiles);
FILE_BENCH(BM_ImageStoreReadAll);
FILE_BENCH(BM_PlainFilesReadAll);

} // namespace

int main(int argc, char** argv) {
    // The scale option belongs to this program, so it is taken out of the list before the library
    // parses the rest. The program name at index 0 passes through, as the library expects it
    // first.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        // The prefix is eight characters long, so for "--scale=0.1" the number is read from "0.1".
        // Text that is not a number reads as 0, which the fixture's minimums turn into one node
        // per page and one image.
        if (std::strncmp(argv[i], "--scale=", 8) == 0)
            gScale = std::atof(argv[i] + 8);
        else
            rest.push_back(argv[i]);
    }
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
