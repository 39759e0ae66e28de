// Reading and writing page documents against a plain JSON parse + dump of the same text.
// Compare BM_ReadWrite with BM_PlainParseDump at the same size: the ratio is the cost of
// the document layer. BM_DocumentMemory reports heap bytes held by one loaded document.

#include "document_fixture.h"

#include "document/serialise.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <map>
#include <string>

namespace {

const std::string& pageText(size_t count) {
    static std::map<size_t, std::string> cache;
    auto it = cache.find(count);
    if (it == cache.end()) it = cache.emplace(count, zuv::bench::makeMixedPage(count).dump()).first;
    return it->second;
}

void BM_PlainParseDump(benchmark::State& state) {
    const std::string& text = pageText(state.range(0));
    for (auto _ : state) {
        auto data = nlohmann::json::parse(text);
        std::string out = data.dump();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// Parse, deserialiseDocument, serialiseDocument, dump: what opening and saving costs.
void BM_ReadWrite(benchmark::State& state) {
    const std::string& text = pageText(state.range(0));
    for (auto _ : state) {
        auto doc = zuv::doc::deserialiseDocument(zuv::doc::Json::parse(text));
        auto stored = zuv::doc::serialiseDocument(doc.value());
        std::string out = stored.value().dump();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// The document layer alone: deserialise + serialise of an already parsed record.
void BM_DeserialiseSerialiseOnly(benchmark::State& state) {
    const std::string& text = pageText(state.range(0));
    zuv::doc::Json parsed = zuv::doc::Json::parse(text);
    for (auto _ : state) {
        state.PauseTiming();
        zuv::doc::Json copy = parsed;
        state.ResumeTiming();
        auto doc = zuv::doc::deserialiseDocument(std::move(copy));
        auto stored = zuv::doc::serialiseDocument(doc.value());
        benchmark::DoNotOptimize(stored);
        state.PauseTiming();
        {
            auto drop = std::move(stored);
            auto drop2 = std::move(doc);
        }
        state.ResumeTiming();
    }
}

// Heap bytes in use: resident size would hide reuse of memory freed by earlier runs.
long heapBytes() {
    return static_cast<long>(mallinfo2().uordblks);
}

void BM_DocumentMemory(benchmark::State& state) {
    const std::string& text = pageText(state.range(0));
    double bytes = 0;
    for (auto _ : state) {
        long before = heapBytes();
        auto doc = zuv::doc::deserialiseDocument(zuv::doc::Json::parse(text));
        long after = heapBytes();
        bytes = double(after - before);
        benchmark::DoNotOptimize(doc);
    }
    state.counters["heap_MB"] = bytes / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_PlainParseDump)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeserialiseSerialiseOnly)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
