// Arbitrary bytes as the layer clipboard's own format: decoded, pasted into a small page
// and written back. Whatever the decoder lets through must paste into a consistent page and
// encode into bytes that decode again.
#include "document/edit/layer_clipboard.h"
#include "document/edit/structure_index.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

zuv::doc::PageDocument target() {
    using zuv::doc::Json;
    zuv::doc::PageDocument doc = zuv::doc::createDocument(800, 600).value();
    doc.header["canvasId"] = "page-1";
    doc.nodes.push_back(zuv::doc::Node::make({{"id", "f"}, {"kind", "group"}, {"isFrame", true},
                                              {"x", 0}, {"y", 0}, {"width", 100}, {"height", 100}}));
    doc.nodes.push_back(zuv::doc::Node::make({{"id", "a"}, {"kind", "rect"}, {"parentId", "f"},
                                              {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}}));
    return doc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zuv::doc;
    using namespace zuv::doc::edit;
    auto clip = decodeLayerClipboard(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!clip.ok()) return 0;
    if (clip->nodes.empty()) std::abort(); // a decoded clipboard always holds nodes
    static const PageDocument doc = target();
    for (const EditSelection& selection : {EditSelection{{"a"}, {}}, EditSelection{}}) {
        auto pasted = pasteLayers(doc, selection, clip.value(), Point{50, 50});
        if (!pasted.ok()) continue;
        // Every id once, every parent and clip link pointing at a node below.
        StructureIndex index(pasted->doc.nodes);
        for (int i = 0; i < index.size(); ++i) {
            if (index.indexOf(index.node(i).id()) != i) std::abort();
            if (const std::string* c = index.node(i).clipTo())
                if (index.indexOf(*c) < 0 || index.indexOf(*c) >= i) std::abort();
        }
    }
    auto again = decodeLayerClipboard(encodeLayerClipboard(clip.value()));
    if (!again.ok() || again->nodes.size() != clip->nodes.size()) std::abort();
    return 0;
}
