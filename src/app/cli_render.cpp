// `render`: a page drawn by the scene painter into a PNG file.

#include "cli_render.h"

#include "page_source.h"
#include "safe_write.h"

#include "canvas/render/asset_images.h"
#include "canvas/render/banded_paint.h"
#include "canvas/render/scene_painter.h"
#include "canvas/text/bundled_fonts.h"
#include "document/queries.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>

namespace zuv::app {

namespace {

// Draws one page into an image in memory and writes it as a PNG. The page box times the scale
// gives both the image size and the pan that brings the box's corner to the image's origin. The
// size is checked before the image is allocated, and the PNG is encoded in full before OUT is
// written. The render options hold pointers to the loaded page, its images and its instances, so
// the loaded page has to outlive the painting.
constexpr int kUsage = 64;
constexpr int kBadInput = 2;
constexpr double kMaxScale = 64;
// Applies together with the side limit: 16384 x 16384 would be 268 435 456 pixels, so the largest
// square is 8000 x 8000.
constexpr long long kMaxPixels = 64000000;
constexpr int kMaxSide = 16384;

struct Arguments {
    std::string file, out;
    std::optional<std::string> page;
    double scale = 1;
};

void usage(std::ostream& err) {
    err << "usage: zuv-create render FILE --out OUT.png [--page N] [--scale S]\n"
           "       zuv-create render IN.svg --out OUT.png [--scale S]\n";
}

std::optional<Arguments> parse(const std::vector<std::string>& args, std::ostream& err) {
    Arguments a;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool hasValue = i + 1 < args.size();
        if (arg == "--out" && hasValue) {
            a.out = args[++i];
        } else if (arg == "--page" && hasValue) {
            a.page = args[++i];
        } else if (arg == "--scale" && hasValue) {
            auto s = parseFiniteNumber(args[++i]);
            if (!s || *s <= 0 || *s > kMaxScale) {
                err << "--scale must be a number above 0 and at most " << kMaxScale << "\n";
                return std::nullopt;
            }
            a.scale = *s;
        } else if (arg.rfind("--", 0) != 0 && a.file.empty()) {
            a.file = arg;
        } else {
            return std::nullopt;
        }
    }
    if (a.file.empty() || a.out.empty()) return std::nullopt;
    return a;
}

} // namespace

// Text needs fonts, and fonts need a QGuiApplication; a command for scripts must not need a
// display, so it runs on the offscreen platform unless one is chosen.
void ensureHeadlessGui() {
    // Later calls return here, so any command may call this without knowing whether an application
    // exists.
    if (QCoreApplication::instance()) return;
    // Set before the application is built, because Qt picks its platform plugin then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv, so they must last as long as it does;
    // hence the statics.
    static int argc = 1;
    static char name[] = "zuv-create";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    canvas::registerBundledFonts(); // present in the executable's resources
}

int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ensureHeadlessGui();
    auto parsed = parse(args, err);
    if (!parsed) {
        usage(err);
        return kUsage;
    }
    const Arguments& a = *parsed;
    auto loaded = loadPage(a.file, a.page);
    if (!loaded) {
        err << loaded.error() << "\n";
        return kBadInput;
    }
    const doc::PageDocument& page = loaded.value().page;
    doc::Rect box = doc::effectivePage(page);
    // The small subtraction absorbs rounding error: 100 units at scale 1.1 come to
    // 110.00000000000001, which would round up to 111 instead of 110. A true fraction such as
    // 110.5 still gives 111.
    double w = std::ceil(box.width * a.scale - 1e-9), h = std::ceil(box.height * a.scale - 1e-9);
    // `!(w >= 1)` refuses NaN as well as an empty box. The area is multiplied as doubles, so it
    // cannot overflow an integer.
    if (!(w >= 1) || !(h >= 1) || w > kMaxSide || h > kMaxSide || w * h > double(kMaxPixels)) {
        err << "EXPORT_TOO_LARGE\n";
        return kBadInput;
    }
    canvas::AssetImages images(&loaded.value().images);
    canvas::RenderOptions o;
    o.doc = &page;
    o.viewport.zoom = a.scale;
    // A box starting at x = 20 with scale 2 gives a pan of -40, which brings its left edge to
    // pixel 0.
    o.viewport.panX = -box.x * a.scale;
    o.viewport.panY = -box.y * a.scale;
    o.stageWidth = int(w);
    o.stageHeight = int(h);
    o.images = &images;
    o.instances = loaded.value().instances.get();
    QImage image(canvas::deviceSize(o), QImage::Format_ARGB32_Premultiplied);
    // QImage is null when its memory cannot be had, which is reported like a size over the limits.
    if (image.isNull()) {
        err << "EXPORT_TOO_LARGE\n";
        return kBadInput;
    }
    canvas::RenderReport report = canvas::paintSceneInBands(image, o, canvas::frameThreads());

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        err << "cannot encode PNG\n";
        return 1;
    }
    if (std::string e = safeWriteFile(a.out, std::string_view(png.constData(), size_t(png.size())));
        !e.empty()) {
        err << "cannot write " << a.out << ": " << e << "\n";
        return 1;
    }
    out << "rendered " << image.width() << "x" << image.height() << " to " << a.out << "\n";
    // Parts that could not be drawn are only noted on `err`: the PNG is already written and the
    // status stays 0.
    for (const auto& failure : report.adjustmentFailures)
        err << "note: adjustment layer " << failure.nodeId << " not drawn in full: "
            << failure.code << "\n";
    for (const auto& [key, reason] : images.failures())
        err << "note: image " << (key.size() > 64 ? key.substr(0, 64) + "..." : key)
            << " not drawn: " << reason << "\n";
    return 0;
}

} // namespace zuv::app
