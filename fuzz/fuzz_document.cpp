// Arbitrary bytes, parsed as JSON, through the page document reader and writer.
#include "document/serialise.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto json = zuv::doc::Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) return 0;
    auto doc = zuv::doc::deserialiseDocument(json);
    if (!doc.ok()) return 0;
    auto stored = zuv::doc::serialiseDocument(doc.value());
    if (!stored.ok()) return 0;
    // What we write must read back.
    auto again = zuv::doc::deserialiseDocument(stored.value());
    if (!again.ok()) std::abort();
    zuv::doc::promoteFixedPageToFrame(again.value());
    return 0;
}
