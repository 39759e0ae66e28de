// Arbitrary bytes, parsed as JSON, through the page document reader and writer.
#include "document/boolean_sync.h"
#include "document/geometry.h"
#include "document/json_text.h"
#include "document/pen_outline.h"
#include "document/serialise.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As every reader of outside JSON does: nesting is refused before the parser recurses.
    auto json = zuv::doc::parseOutsideJson(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json.ok()) return 0;
    auto doc = zuv::doc::deserialiseDocument(json.value());
    if (!doc.ok()) return 0;
    auto stored = zuv::doc::serialiseDocument(doc.value());
    if (!stored.ok()) return 0;
    // What we write must read back.
    auto again = zuv::doc::deserialiseDocument(stored.value());
    if (!again.ok()) std::abort();
    const zuv::doc::PageDocument& page = again.value();
    zuv::doc::promoteFixedPageToFrame(page);
    // Geometry must hold on whatever the reader lets through.
    for (const auto& node : page.nodes) {
        zuv::doc::transformedBounds(*node);
        zuv::doc::Point p = zuv::doc::localToPage(*node, {1, 2});
        zuv::doc::pageToLocal(*node, p);
        zuv::doc::penPathOf(*node);
    }
    zuv::doc::resyncBooleans(page, page.nodes, false);
    return 0;
}
