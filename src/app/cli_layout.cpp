// `zuv-create layout IN.json OUT.json [--resize ID X Y W H]...`: frame resizes as the editor
// makes them, then the text-and-layout pass, and the stored document written.
#include "cli_commands.h"
#include "cli_render.h"
#include "page_source.h"
#include "safe_write.h"

#include "canvas/text/layout_measurer.h"
#include "document/layout/frame_resize.h"
#include "document/layout/text_layout_pass.h"
#include "document/serialise.h"

#include <iostream>
#include <memory>
#include <optional>

namespace zuv::app {

namespace {

// Applies frame resizes to a stored page document, lays out the result and writes it as JSON. Each
// `--resize` group becomes one record, and the records are applied in the order given, each to the
// document the one before it produced. The layout pass is shown the page as read, then run once on
// the resized page. OUT is written last, so any earlier failure leaves it alone.
struct Resize {
    std::string id;
    double x, y, width, height;
};

// IN OUT, then any number of --resize groups; none when malformed.
std::optional<std::vector<Resize>> parseResizes(const std::vector<std::string>& args) {
    if (args.size() < 3) return std::nullopt;
    std::vector<Resize> out;
    // A group is six arguments: the flag, an id and four numbers. One group makes nine in all: i =
    // 3 passes as 3 + 5 < 9, then i = 9 ends the loop. Three arguments give an empty list, which
    // is valid.
    for (size_t i = 3; i < args.size(); i += 6) {
        if (args[i] != "--resize" || i + 5 >= args.size()) return std::nullopt;
        Resize r{args[i + 1], 0, 0, 0, 0};
        // The order here must match X Y W H on the command line.
        double* fields[] = {&r.x, &r.y, &r.width, &r.height};
        for (size_t k = 0; k < 4; ++k) {
            auto v = parseFiniteNumber(args[i + 2 + k]);
            if (!v) return std::nullopt;
            *fields[k] = *v;
        }
        out.push_back(std::move(r));
    }
    return out;
}

void layoutUsage(std::ostream& err) {
    err << "usage: zuv-create layout IN.json OUT.json [--resize ID X Y W H]...\n";
}

} // namespace

int runLayout(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    auto resizes = parseResizes(args);
    if (!resizes) {
        layoutUsage(err);
        return kUsageStatus;
    }
    const std::string& inPath = args[1];
    const std::string& outPath = args[2];
    auto page = readPageDocumentFile(inPath);
    if (!page.ok()) {
        err << page.error() << "\n";
        return kBadInputStatus;
    }
    ensureHeadlessGui(); // text is measured with the painter's fonts
    doc::layout::TextLayoutPass pass(std::make_shared<canvas::CanvasTextMeasurer>());
    // Must come before the next line, which moves the document out of `page`.
    pass.startPage(page.value());
    doc::PageDocument current = std::move(page).value();
    for (const Resize& r : *resizes) {
        if (!current.find(r.id)) {
            err << "node-not-found:" << r.id << "\n";
            return kBadInputStatus;
        }
        current = doc::layout::frameResized(
            current, r.id, {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
    }
    auto laidOut = pass.run(std::make_shared<const doc::PageDocument>(std::move(current)));
    if (!laidOut.ok()) {
        err << laidOut.error() << "\n";
        return kBadInputStatus;
    }
    auto stored = doc::serialiseDocument(*laidOut.value());
    if (!stored.ok()) {
        err << stored.error() << "\n";
        return kBadInputStatus;
    }
    // With `replace`, bytes that are not valid UTF-8 are written as the replacement character; the
    // default handler would throw.
    std::string written = stored.value().dump(2, ' ', false, doc::Json::error_handler_t::replace);
    written.push_back('\n');
    if (std::string e = safeWriteFile(outPath, written); !e.empty()) {
        err << "cannot write " << outPath << ": " << e << "\n";
        return 1;
    }
    (void)out;
    return 0;
}

} // namespace zuv::app
