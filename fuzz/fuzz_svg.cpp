// Arbitrary bytes as SVG markup through the reader, its nodes through the writer, and the
// writer's output through the reader again. Whatever the markup, the nodes obey the page's
// link rules and what we write reads back.
#include "io/svg/svg_import.h"
#include "io/svg/svg_reader.h"
#include "io/svg/svg_writer.h"

#include "document/serialise.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>

using namespace zuv;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Links name nodes that stand earlier: parents are containers, clip bases are shapes.
void checkLinks(const std::vector<doc::NodePtr>& nodes) {
    std::unordered_map<std::string, const doc::Node*> seen;
    for (const doc::NodePtr& n : nodes) {
        check(n != nullptr);
        if (const std::string* p = n->parentId()) {
            auto it = seen.find(*p);
            check(it != seen.end() && it->second->isContainer());
        }
        if (const std::string* c = n->clipTo()) {
            auto it = seen.find(*c);
            check(it != seen.end() && !it->second->isGroup());
        }
        check(seen.emplace(n->id(), n.get()).second);
    }
}

// Text is laid out by Qt's shaper when written, which needs an application (offscreen).
void ensureGui() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_svg";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureGui();
    std::string text = io::svg::decodeSvgBytes(
        std::string_view(reinterpret_cast<const char*>(data), size));
    io::svg::isSvgString(text);
    io::svg::SvgReadOptions options;
    // Small budgets keep each input quick; the bounds are what is under test.
    options.maxWork = 20000;
    options.maxNodes = 2000;
    options.maxAnchors = 20000;
    options.preserveGaussianBlur = size % 2 == 1;
    auto read = io::svg::parseSvgStringToNodes(text, options);
    if (!read.ok()) return 0;
    checkLinks(read->nodes);
    check(read->width >= 0 && read->height >= 0);
    check(read->width <= options.maxPageSide && read->height <= options.maxPageSide);
    auto file = io::svg::svgBytesToZuvFile(text, options);
    if (file.ok()) check(doc::deserialiseDocument(file->file.document()).ok());

    // Without raster hooks a write may refuse; when it writes, we read it back.
    auto svg = io::svg::writeNodesSvg(read->nodes);
    if (!svg.ok()) return 0;
    check(io::svg::isSvgString(svg.value()));
    auto again = io::svg::parseSvgStringToNodes(svg.value(), options);
    check(again.ok());
    checkLinks(again->nodes);
    return 0;
}
