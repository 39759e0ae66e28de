/*
 * Tests the loading of scene images by URL, from the list of URLs a scene names to the pixels of a
 * rendered frame. The loading tests keep to one order: update() starts the loads, waitOn() runs an
 * event loop until the wait reports back, and then states, images and failure texts are read. The
 * text from a wait tells of a timeout or an uninitialised renderer; an image that fails keeps its
 * own text under its URL and does not fail the wait. Data URLs, temporary files and small local
 * servers supply the input, so no outside host is needed.
 */
#include "canvas/scene/scene_images.h"

#include "element_test_support.h"

#include <QBuffer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace zuv;
using namespace zuv::canvas;
using namespace zuv::canvas::testing;

namespace {

// Encodes an image of one colour in memory. PNG is lossless, so tests can compare decoded pixels
// exactly.
QByteArray pngOf(QColor colour, int w = 4, int h = 4) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// `type` is just a label and the bytes are not checked, so a test can wrap plain text as image/png
// to get a well-formed URL with a payload that is no image.
std::string dataUrlOf(const QByteArray& bytes, const char* type = "image/png") {
    return "data:" + std::string(type) + ";base64," + bytes.toBase64().toStdString();
}

// A BMP header declaring `w` x `h` pixels with no pixels after it.
QByteArray bmpHeader(int32_t w, int32_t h) {
    // The 54 bytes are a 14-byte file header and a 40-byte info header. Fields not set below stay
    // 0.
    QByteArray b(54, '\0');
    // BMP stores numbers with the lowest byte first: 100000 is 0x000186a0 and is written as a0 86
    // 01 00.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xff);
    };
    b[0] = 'B';
    b[1] = 'M';
    // The file size and the offset of the pixels are both 54, so the pixels would start just where
    // the data ends.
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    // This field and the next are two bytes wide, and setting the low byte is enough for such
    // small values.
    b[26] = 1;  // planes
    b[28] = 24; // bits per pixel
    return b;
}

// One image element (an image fill) per URL.
RenderScene sceneOfUrls(const std::vector<std::string>& urls) {
    RenderScene scene;
    scene.backgroundColor = "#ffffff";
    scene.gridMode = "none";
    for (const std::string& url : urls) {
        RenderElement e;
        e.id = "e" + std::to_string(scene.elements.size());
        e.shape = "rect";
        // All elements get the same box, so a test that tells them apart in a frame has to move
        // one.
        e.bounds = QRectF(10, 10, 40, 40);
        e.fills.push_back({"url(" + url + ")", 1, url, "fill", "center", nullptr});
        scene.elements.push_back(e);
    }
    return scene;
}

// Turns the callback-based wait into a blocking call that returns the error text, empty on
// success. SceneImages and the renderer name their wait differently, and `if constexpr` keeps the
// call that a type lacks from being compiled for it.
template <class Waitable> std::string waitOn(Waitable& w, const RenderScene& scene, int ms) {
    QEventLoop loop;
    std::optional<std::string> result;
    // The callback refers to locals of this function, which works because the function waits in
    // the loop until the callback has run.
    auto done = [&](std::string error) {
        result = std::move(error);
        loop.quit();
    };
    if constexpr (std::is_same_v<Waitable, SceneImages>)
        w.waitFor(scene, ms, done);
    else
        w.waitForResources(scene, ms, done);
    // The callback may already have run inside the wait call. Its quit() then came before exec()
    // and had no effect, so entering the loop now would block with nothing left to end it.
    if (!result) loop.exec();
    return *result;
}

} // namespace

TEST(SceneImages, CollectsEachUrlOnceInSceneOrder) {
    RenderScene scene = sceneOfUrls({"data:image/png;base64,AA", "img-123"});
    RenderElement e;
    e.id = "x";
    e.imageUrl = "https://example.com/a.png";
    e.maskType = "alpha";
    e.maskId = "FILE:///tmp/mask.png";
    ElementStroke s;
    s.imageUrl = "data:image/png;base64,AA";
    e.strokes.push_back(s);
    scene.elements.push_back(e);
    // The copy repeats the mask and stroke URLs, so the hidden image URL is the one new name. Its
    // absence from the result shows that invisible elements are skipped.
    RenderElement hidden = e;
    hidden.visible = false;
    hidden.imageUrl = "http://example.com/hidden.png";
    scene.elements.push_back(hidden);
    // "img-123" has no URL scheme and is left out, and the stroke's URL repeats the first one. The
    // mask id counts as a URL although its scheme is in capitals, and its text is kept as written.
    EXPECT_EQ(collectSceneImageUrls(scene),
              (std::vector<std::string>{"data:image/png;base64,AA", "https://example.com/a.png",
                                        "FILE:///tmp/mask.png"}));
}

TEST(SceneImages, DataUrlsDecodeOffTheCallAndInvalidateOnce) {
    ensureGuiApp();
    const std::string base64 = dataUrlOf(pngOf(Qt::red));
    const std::string percent =
        "data:image/png," + pngOf(Qt::blue).toPercentEncoding().toStdString();
    SceneImages images;
    int invalidated = 0;
    images.setOnInvalidate([&] { ++invalidated; });
    // Three elements name two different URLs, so two loads and two invalidations are expected, not
    // three.
    const RenderScene scene = sceneOfUrls({base64, percent, base64});
    images.update(scene);
    // Nothing is decoded in the call itself.
    EXPECT_EQ(images.state(base64), SceneImages::State::Loading);
    // An image that is still loading is null, unlike a failed one, which gets a placeholder.
    EXPECT_TRUE(images.imageFor(base64).isNull());
    EXPECT_EQ(images.loadsStarted(), 2);
    EXPECT_EQ(waitOn(images, scene, 5000), "");
    EXPECT_EQ(invalidated, 2);
    ASSERT_EQ(images.state(base64), SceneImages::State::Ready);
    EXPECT_EQ(images.imageFor(base64).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(images.imageFor(percent).pixelColor(0, 0), QColor(Qt::blue));
    // Loaded once: a second update starts nothing; a scene without them releases them.
    images.update(scene);
    EXPECT_EQ(images.loadsStarted(), 2);
    images.update(sceneOfUrls({}));
    EXPECT_EQ(images.size(), 0u);
}

TEST(SceneImages, BadImagesFailWithTheirTextAndDrawAPlaceholder) {
    ensureGuiApp();
    const QByteArray png = pngOf(Qt::green, 32, 32);
    struct Case {
        const char* name;
        std::string url;
        std::string failure; // empty: the URL itself after the prefix
    };
    // Half a PNG still makes a well-formed data URL, so the text expected is the one for
    // undecodable images and not the one for malformed URLs.
    const std::string truncated = dataUrlOf(png.left(png.size() / 2));
    // The failure names the declared size although the data holds no pixels, so the header alone
    // is enough to turn the image down.
    const std::string huge = dataUrlOf(bmpHeader(100000, 1), "image/bmp");
    // Both sides stay below the limit of 8192, so this image gets past the test that stops the one
    // above. Its 8000 * 8001 = 64008000 pixels then exceed the limit of 64000000.
    const std::string tooMany = dataUrlOf(bmpHeader(8000, 8001), "image/bmp");
    const Case cases[] = {
        {"truncated", truncated, "Skia could not decode image: " + truncated},
        {"wrong base64", "data:image/png;base64,@@@@not base64!!", ""},
        {"no comma", "data:image/png;base64", ""},
        {"not an image", dataUrlOf("hello, world"), ""},
        {"huge declared size", huge, "Image 100000×1 exceeds max dimension 8192"},
        {"too many pixels", tooMany, "Image 8000×8001 (64008000 px) exceeds max 64000000 px"},
        {"blob", "blob:https://example.com/1234",
         "Unable to load Skia image resource: "
         "blob:https://example.com/1234"},
    };
    for (const Case& c : cases) {
        SceneImages images;
        const RenderScene scene = sceneOfUrls({c.url});
        images.update(scene);
        EXPECT_EQ(waitOn(images, scene, 5000), "") << c.name;
        ASSERT_EQ(images.state(c.url), SceneImages::State::Failed) << c.name;
        std::string expected = c.failure;
        // These texts contain the URL and are built here. "not an image" is correct base64 around
        // a wrong payload and fails in decoding; the other cases without a text are malformed
        // URLs.
        if (expected.empty())
            expected = std::string(c.name) == "not an image"
                           ? "Skia could not decode image: " + c.url
                           : malformedDataUrl(c.url);
        EXPECT_EQ(images.failure(c.url), expected) << c.name;
        EXPECT_FALSE(images.imageFor(c.url).isNull()) << c.name; // the placeholder
    }
    // Long URLs are shortened in the message: the first 32 characters are kept and an ellipsis
    // follows.
    EXPECT_EQ(malformedDataUrl("data:image/png;base64,@@@@not base64!!"),
              "Malformed data URL: data:image/png;base64,@@@@not ba…");
}

TEST(SceneImages, FetchedUrlsAndTheirFailures) {
    ensureGuiApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("a.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngOf(Qt::yellow));
    // Closing writes out buffered bytes, so the loader finds the complete file.
    file.close();
    const std::string fileUrl = QUrl::fromLocalFile(file.fileName()).toString().toStdString();
    const std::string missing =
        QUrl::fromLocalFile(dir.filePath("none.png")).toString().toStdString();

    // A server that answers 404 to everything.
    QTcpServer server;
    // No port is given, so the system picks a free one. That is why the URL is put together after
    // this call.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The server lives on the test's thread, so it answers while waitOn() runs the event loop and
    // not before.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: "
                          "close\r\n\r\n");
            socket->disconnectFromHost();
        });
    });
    const std::string http =
        "http://127.0.0.1:" + std::to_string(server.serverPort()) + "/image.png";

    SceneImages images;
    // One image that loads and two that fail share a scene, which shows that each URL is settled
    // by itself.
    const RenderScene scene = sceneOfUrls({fileUrl, missing, http});
    images.update(scene);
    EXPECT_EQ(waitOn(images, scene, 10000), "");
    ASSERT_EQ(images.state(fileUrl), SceneImages::State::Ready);
    EXPECT_EQ(images.imageFor(fileUrl).pixelColor(1, 1), QColor(Qt::yellow));
    EXPECT_EQ(images.failure(missing), imageResourceUnavailable(missing));
    EXPECT_EQ(images.failure(http), "Skia image request failed (404): " + http);

    // A reply past the download cap is cut off and fails instead of filling memory.
    SceneImages capped;
    // The cap has to be set before update() starts the load. A PNG begins with an 8-byte signature
    // and a 25-byte header chunk, so the file is certain to exceed 16 bytes.
    capped.setMaxDownloadBytes(16);
    const RenderScene one = sceneOfUrls({fileUrl});
    capped.update(one);
    EXPECT_EQ(waitOn(capped, one, 10000), "");
    EXPECT_EQ(capped.state(fileUrl), SceneImages::State::Failed);
    EXPECT_EQ(capped.failure(fileUrl), imageResourceUnavailable(fileUrl));
}

TEST(SceneImages, WaitingTimesOutAndReleasedResultsAreDropped) {
    ensureGuiApp();
    // A server that accepts and never answers.
    QTcpServer silent;
    // Nothing handles new connections, so the request neither succeeds nor fails and the load
    // stays pending.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const std::string hanging =
        "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/slow.png";
    SceneImages images;
    int invalidated = 0;
    images.setOnInvalidate([&] { ++invalidated; });
    const RenderScene slow = sceneOfUrls({hanging});
    images.update(slow);
    EXPECT_EQ(waitOn(images, slow, 50), "Skia resources did not load within 50ms");
    // Timing out again shows that the first timeout ended the wait and not the load. A negative
    // time counts as 0, also in the text.
    EXPECT_EQ(waitOn(images, slow, -5), "Skia resources did not load within 0ms");

    // Released while it loads: its result never lands and never invalidates.
    const std::string first = dataUrlOf(pngOf(Qt::red, 64, 64));
    const std::string second = dataUrlOf(pngOf(Qt::blue));
    images.update(sceneOfUrls({first}));
    // No event loop runs between these two updates, so `first` is released before this thread can
    // process its result. The update before this one already released the hanging URL in the same
    // way.
    images.update(sceneOfUrls({second}));
    EXPECT_EQ(waitOn(images, sceneOfUrls({second}), 5000), "");
    EXPECT_FALSE(images.state(first).has_value());
    EXPECT_FALSE(images.state(hanging).has_value());
    // The one invalidation belongs to `second`; the two released URLs add none.
    EXPECT_EQ(invalidated, 1);

    // Preloaded URLs outlive scenes that do not name them.
    images.preload(first);
    images.update(sceneOfUrls({}));
    // Just the presence of an entry is checked, because nothing has waited for this load and it
    // may still be running.
    EXPECT_TRUE(images.state(first).has_value());
    images.preload("img-not-a-url");
    EXPECT_FALSE(images.state("img-not-a-url").has_value());
}

TEST(SceneImages, TheRendererDrawsLoadedUrlsAndFallsBackToItsResolver) {
    ensureGuiApp();
    SkiaRenderer r;
    // Before initialize() the calls return an error text, and the wait passes the same text to its
    // callback.
    EXPECT_EQ(r.updateResources(RenderScene{}), kRendererNotInitialized);
    EXPECT_EQ(waitOn(r, RenderScene{}, 10), kRendererNotInitialized);
    KeyedImages resolver;
    resolver.byKey["img-1"] = twoColourImage(2, 2, 1, Qt::blue, Qt::blue);
    // The renderer is given the address of the resolver, so the resolver has to stay alive while
    // frames are drawn.
    r.initialize({false, &resolver});
    r.resize(60, 60, 1);
    int invalidated = 0;
    r.setOnInvalidate([&] { ++invalidated; });
    const std::string url = dataUrlOf(pngOf(Qt::red));
    RenderScene scene = sceneOfUrls({url, "img-1"});
    // The first element covers 10 to 50 on both axes and this one 50 to 60, so the point (30, 30)
    // tests the loaded URL and (55, 55) tests the resolver.
    scene.elements[1].bounds = QRectF(50, 50, 10, 10);
    EXPECT_EQ(r.updateResources(scene), "");
    EXPECT_EQ(r.render(scene, {}), "");
    EXPECT_TRUE(sameColour(r.frame().pixelColor(30, 30), Qt::white)); // not loaded yet
    EXPECT_TRUE(sameColour(r.frame().pixelColor(55, 55), Qt::blue));  // the resolver's
    EXPECT_EQ(waitOn(r, scene, 5000), "");
    // Just the data URL is loaded. "img-1" comes straight from the resolver and causes no
    // invalidation.
    EXPECT_EQ(invalidated, 1);
    // The callback does nothing but count, so the scene must be rendered again before the new
    // image shows up in the frame.
    EXPECT_EQ(r.render(scene, {}), "");
    EXPECT_TRUE(sameColour(r.frame().pixelColor(30, 30), Qt::red));
    EXPECT_EQ(r.preloadImage(url), "");
    ASSERT_TRUE(r.sceneImages());
    EXPECT_EQ(r.sceneImages()->state(url), SceneImages::State::Ready);
    // After dispose() the renderer gives the same error as before initialize().
    r.dispose();
    EXPECT_EQ(r.preloadImage(url), kRendererNotInitialized);
}

// The decode the loader runs on its worker, called directly: no event loop involved.
TEST(SceneImages, DataUrlsDecodeSynchronously) {
    ensureGuiApp();
    // Width and height differ, so a mix-up of the two would show in the size check.
    const QByteArray png = pngOf(Qt::blue, 3, 2);
    const std::string percent =
        "data:image/png," + QByteArray(png).toPercentEncoding().toStdString();
    struct Case {
        const char* name;
        std::string url;
        QSize size;          // of the image, when one is expected
        std::string failure; // else the failure text
    };
    // "x,y" has no scheme, and in "dat,a:" the comma comes before the colon, so both are
    // malformed. A correct prefix with nothing after the comma is well-formed and fails in
    // decoding instead. Capitals in the scheme and in the base64 marker are accepted.
    const Case cases[] = {
        {"base64", dataUrlOf(png), {3, 2}, ""},
        {"percent-encoded", percent, {3, 2}, ""},
        {"with parameters",
         "data:image/png;name=a.png;base64," + png.toBase64().toStdString(),
         {3, 2},
         ""},
        {"upper-case scheme", "DATA:image/png;BASE64," + png.toBase64().toStdString(), {3, 2}, ""},
        {"not a data URL", "x,y", {}, malformedDataUrl("x,y")},
        {"comma inside the scheme", "dat,a:", {}, malformedDataUrl("dat,a:")},
        {"empty", "", {}, malformedDataUrl("")},
        {"empty payload", "data:image/png,", {}, imageUndecodable("data:image/png,")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDecode d = decodeImageDataUrl(c.url);
        EXPECT_EQ(d.failure, c.failure);
        // A decode gives either an image or a failure text, and the expected text decides which
        // side is checked.
        if (c.failure.empty()) {
            ASSERT_FALSE(d.image.isNull());
            EXPECT_EQ(d.image.size(), c.size);
            EXPECT_EQ(d.image.format(), QImage::Format_ARGB32_Premultiplied);
            // Opaque blue has the same value with and without premultiplied alpha, so the
            // comparison can be exact.
            EXPECT_EQ(d.image.pixel(1, 1), QColor(Qt::blue).rgba());
        } else {
            EXPECT_TRUE(d.image.isNull());
        }
    }
}
