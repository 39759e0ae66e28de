// Arbitrary bytes as a .zuv file: the binary container, else the JSON text form, then the
// pages built from what was accepted. What decodes must encode and decode to the same.
#include "document/file/container.h"
#include "document/file/open.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zuv::doc::file;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    ReadOptions options;
    options.decode.checkAssetMime = (size % 2) == 0;
    auto read = readProjectFile("fuzz.zuv", bytes, options);
    if (!read.ok()) return 0;
    const ProjectFile& file = read.value().file;
    auto encoded = encodeContainer(file);
    if (encoded.ok()) {
        auto again =
            decodeContainer(std::make_shared<const std::string>(encoded.value()), options.decode);
        if (!again.ok()) std::abort();
        if (!(again.value().record == file.record) || !(again.value().assets == file.assets) ||
            !(again.value().preview == file.preview))
            std::abort();
    }
    projectFromFile(file, "fuzz.zuv");
    return 0;
}
