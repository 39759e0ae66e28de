// Arbitrary bytes as a snapshot archive, with small inflate caps, then the project inside.
#include "document/file/open.h"
#include "document/file/snapshot.h"

#include <cstddef>
#include <cstdint>

using namespace zuv::doc::file;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SnapshotLimits limits;
    // The shifts give 8 MiB for the document, 1 MiB for the preview and 65,536 bytes for the
    // manifest, which bounds the memory and time one input can take.
    limits.maxDocumentBytes = 8 << 20;
    limits.maxPreviewBytes = 1 << 20;
    limits.maxManifestBytes = 64 << 10;
    auto snapshot = readSnapshot(bytes, limits);
    if (!snapshot.ok()) return 0;
    ReadOptions options;
    // The entry is read through its own options, so the caps have to be handed on here as well.
    options.snapshot = limits;
    auto read = readProjectFile(snapshot.value().entryName, snapshot.value().zuvBytes, options);
    if (read.ok()) projectFromFile(read.value().file, read.value().name);
    return 0;
}
