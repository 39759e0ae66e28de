/*
 * Drives FontLoader against a small HTTP server on the loopback address, so that the requests and
 * their order can be checked without the real service. A test fills the server's routes, runs the
 * event loop through load() until the answer comes, then looks at the recorded requests and the
 * global state. Server and loader share one thread, so nothing is served unless the event loop
 * runs. A successful load raises the font resource version and empties the layout cache; a failed
 * one only empties the cache.
 */
#include "canvas/text/font_loader.h"
#include "canvas/text/text_layout.h"

#include "fixed_measurer.h"
#include "gui_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <map>

using namespace zuv::canvas;

namespace {

// A file that cannot be opened gives an empty array, so the load that is served it fails instead
// of the helper.
QByteArray shippedFont(const char* file) {
    QFile f(QStringLiteral(ZUV_RESOURCES_DIR) + "/fonts/" + file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Response {
    int status = 200;
    QByteArray body;
};

// A web-font service on 127.0.0.1: answers each request target from a table (404 when it is
// missing) and records the targets in order.
class FakeFontService : public QObject {
  public:
    FakeFontService() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal may find several connections waiting, so the loop takes them until none
            // is left.
            while (QTcpSocket* socket = server_.nextPendingConnection())
                serve(socket);
        });
        // Without a port argument the system picks a free one, which endpoint() reads back.
        server_.listen(QHostAddress::LocalHost);
    }
    QString endpoint() const { return QString("http://127.0.0.1:%1").arg(server_.serverPort()); }
    std::map<QByteArray, Response> routes;
    QList<QByteArray> requests;

  private:
    void serve(QTcpSocket* socket) {
        // A request may arrive in several pieces, so the buffer must outlive this call; the
        // lambda's copy of the pointer keeps it for as long as the connection to the signal
        // exists.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Waits for the blank line that ends the headers, so a target split over two reads is
            // not taken half.
            if (!buffer->contains("\r\n\r\n")) return;
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            // The request line reads "GET target HTTP/1.1", so the target is the second word.
            // value() gives an empty array when there is none, which then ends in a 404.
            const QByteArray target = requestLine.value(1);
            requests << target;
            auto it = routes.find(target);
            const Response response = it != routes.end() ? it->second : Response{404, "missing"};
            socket->write("HTTP/1.1 " + QByteArray::number(response.status) +
                          (response.status == 200 ? " OK" : " Not Found") +
                          "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                          "\r\nConnection: close\r\n\r\n" + response.body);
            // Closes only after the pending bytes are written. The disconnected signal then
            // deletes the socket.
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
    QTcpServer server_;
};

// The url goes in as given, which lets tests use relative, rooted and absolute ones. The format
// hint says woff even where a test serves a woff2 file and expects it to load.
QByteArray sheetFor(const QByteArray& family, const QByteArray& url) {
    return "@font-face {\n  font-family: '" + family +
           "';\n  font-style: normal;\n  font-weight: 400;\n  src: url(" + url +
           ") format('woff');\n}\n";
}

// Runs the event loop until the loader answers (or 10 s pass).
std::optional<std::optional<bool>> load(FontLoader& loader, const std::string& stack) {
    // The two levels keep three outcomes apart: an empty outer value means that no answer came in
    // time, an empty inner one that the loader had nothing to load, and the bool tells whether the
    // load succeeded.
    std::optional<std::optional<bool>> answer;
    QEventLoop loop;
    // True only while ensureFontLoaded runs. An answer must come later from the event loop, even
    // when the family's state is already known.
    bool calledInline = true;
    loader.ensureFontLoaded(stack, [&](std::optional<bool> loaded) {
        EXPECT_FALSE(calledInline) << "answered inside the call";
        answer = loaded;
        loop.quit();
    });
    calledInline = false;
    // The loop is also the timer's context object, so a timer still pending when this function
    // returns is dropped with it.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // A quit() before exec() has no effect, so entering the loop with the answer already there
    // would wait out the whole timer.
    if (!answer) loop.exec();
    return answer;
}

// Puts an entry in the global layout cache, so that a size of 0 after a load proves that the
// loader emptied it. A failed ASSERT leaves only this helper; the calling test goes on.
void fillLayoutCache() {
    TextStyle style;
    style.text = "cached paragraph";
    zuv::canvas::testing::FixedMeasurer measurer;
    layoutText(style, measurer);
    ASSERT_GT(textLayoutCacheSize(), 0u);
}

class FontLoaderTest : public ::testing::Test {
  protected:
    // Before the fixture exists: the fake service's sockets need the application's event loop.
    static void SetUpTestSuite() { zuv::canvas::testing::ensureGuiApp(); }
    // Waits for the global pool, so that work started by one test cannot run on into the next.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }
    FontLoader::Options options() const {
        FontLoader::Options o;
        o.endpoint = service.endpoint();
        return o;
    }
    FakeFontService service;
};

} // namespace

TEST_F(FontLoaderTest, LoadsAFeaturedFamilyOnceWithItsWeightAxis) {
    const QByteArray sheetTarget = "/css2?family=Bitter:wght@100..900&display=swap";
    // A relative font url is resolved against the style sheet.
    service.routes[sheetTarget] = {200, sheetFor("Bitter", "files/bitter.woff")};
    // The sheet comes from /css2, so its relative "files/bitter.woff" resolves to
    // "/files/bitter.woff".
    service.routes["/files/bitter.woff"] = {200, shippedFont("bitter-latin-700-normal.woff")};
    FontLoader loader(options());
    QStringList finished;
    QObject::connect(&loader, &FontLoader::fontLoadFinished, [&](const QString& family, bool ok) {
        finished << family + (ok ? "+" : "-");
    });
    fillLayoutCache();
    // The version is global and earlier loads may have raised it, so the tests compare with a
    // starting value and not with a fixed number.
    const uint64_t version = getFontResourceVersion();

    EXPECT_EQ(load(loader, "'Bitter', 'Rockwell', serif"), std::optional<bool>(true));
    EXPECT_EQ(service.requests, (QList<QByteArray>{sheetTarget, "/files/bitter.woff"}));
    EXPECT_EQ(getFontResourceVersion(), version + 1);
    EXPECT_EQ(textLayoutCacheSize(), 0u);
    EXPECT_EQ(finished, QStringList{"Bitter+"});
    EXPECT_EQ(loader.familyState("Bitter"), FontLoader::FamilyState::Loaded);

    // Asked again, by another stack naming the same family: answered without a request.
    EXPECT_EQ(load(loader, "Bitter, serif"), std::optional<bool>(true));
    EXPECT_EQ(service.requests.size(), 2);
    EXPECT_EQ(getFontResourceVersion(), version + 1);
}

TEST_F(FontLoaderTest, EncodesANonFeaturedFamilyAndAsksWithoutAxis) {
    // The target is matched byte for byte: é becomes %C3%A9, the space %20, the ampersand %26 and
    // the plus sign %2B.
    const QByteArray sheetTarget = "/css2?family=Caf%C3%A9%20Sans%20%26%20Co%2B&display=swap";
    const QByteArray fontUrl = service.endpoint().toLatin1() + "/f/cafe.woff2";
    service.routes[sheetTarget] = {200, sheetFor("Café Sans & Co+", fontUrl)};
    // The file served belongs to another family than the one asked for, and the load still counts
    // as a success.
    service.routes["/f/cafe.woff2"] = {200, shippedFont("caveat-latin-400-normal.woff2")};
    FontLoader loader(options());
    EXPECT_EQ(load(loader, "'Café Sans & Co+', serif"), std::optional<bool>(true));
    EXPECT_EQ(service.requests, (QList<QByteArray>{sheetTarget, "/f/cafe.woff2"}));
}

TEST_F(FontLoaderTest, FailuresFallBackQuietlyAndAreNotRetried) {
    struct Case {
        const char* name;
        std::string stack;
        std::map<QByteArray, Response> routes;
        QList<QByteArray> expectedRequests;
        // 16 << 20 is 16777216 bytes, or 16 MiB, for the cases that set no limit of their own.
        qint64 maxFontFileBytes = 16 << 20;
    };
    const QByteArray caveat = shippedFont("caveat-latin-400-normal.woff2");
    // The cases below need a real file: the 1000-byte limit only takes effect on a larger one, and
    // half of an empty file would prove nothing about truncation.
    ASSERT_GT(caveat.size(), 1000);
    const QByteArray withAxis = "/css2?family=Caveat:wght@400..700&display=swap";
    const QByteArray plain = "/css2?family=Caveat&display=swap";
    // Caveat gets two attempts, first with its weight axis and then plain, so a failure of the
    // first sheet or of its font file is followed by the plain request. The plain target has a
    // route only in the malformed case and otherwise answers 404. The file: url never reaches the
    // service, so no request stands between the two sheets. Obscure Face has no axis to drop and
    // is asked once.
    const Case cases[] = {
        {"404 with and without the axis", "'Caveat', cursive", {}, {withAxis, plain}},
        {"malformed sheets",
         "'Caveat', cursive",
         {{withAxis, {200, "@font-face { src: url(a.woff2"}}, {plain, {200, "<html>"}}},
         {withAxis, plain}},
        {"font file missing",
         "'Caveat', cursive",
         {{withAxis, {200, sheetFor("Caveat", "/missing.woff2")}}},
         {withAxis, "/missing.woff2", plain}},
        {"font file not a font",
         "'Caveat', cursive",
         {{withAxis, {200, sheetFor("Caveat", "/junk.woff2")}},
          {"/junk.woff2", {200, "not a font at all"}}},
         {withAxis, "/junk.woff2", plain}},
        {"truncated font file",
         "'Caveat', cursive",
         {{withAxis, {200, sheetFor("Caveat", "/half.woff2")}},
          {"/half.woff2", {200, caveat.left(caveat.size() / 2)}}},
         {withAxis, "/half.woff2", plain}},
        {"font file over the size limit",
         "'Caveat', cursive",
         {{withAxis, {200, sheetFor("Caveat", "/big.woff2")}}, {"/big.woff2", {200, caveat}}},
         {withAxis, "/big.woff2", plain},
         1000},
        {"sheet pointing at a local file",
         "'Caveat', cursive",
         {{withAxis, {200, sheetFor("Caveat", "file:///etc/passwd")}}},
         {withAxis, plain}},
        {"not featured, not indexed: asked once",
         "'Obscure Face', serif",
         {},
         {"/css2?family=Obscure%20Face&display=swap"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.routes = c.routes;
        service.requests.clear();
        FontLoader::Options o = options();
        o.maxFontFileBytes = c.maxFontFileBytes;
        // A loader remembers families that failed, so one shared by all cases would answer Caveat
        // from the first case without a request.
        FontLoader loader(o);
        fillLayoutCache();
        const uint64_t version = getFontResourceVersion();
        EXPECT_EQ(load(loader, c.stack), std::optional<bool>(false));
        EXPECT_EQ(service.requests, c.expectedRequests);
        EXPECT_EQ(getFontResourceVersion(), version);
        EXPECT_EQ(textLayoutCacheSize(), 0u); // a failure also drops the layouts
        // Dereferencing is fine because each stack in the table names a loadable family.
        const auto family = *loadableFamilyOf(c.stack);
        EXPECT_EQ(loader.familyState(QString::fromStdString(family)),
                  FontLoader::FamilyState::Failed);

        EXPECT_EQ(load(loader, c.stack), std::optional<bool>(false));
        EXPECT_EQ(service.requests, c.expectedRequests); // not retried
    }
}

TEST_F(FontLoaderTest, UnreachableServiceFailsQuietly) {
    FontLoader::Options o;
    {
        QTcpServer closed; // a port that was free a moment ago
        closed.listen(QHostAddress::LocalHost);
        // The server is destroyed at the end of this block, which closes the port before the
        // loader tries it.
        o.endpoint = QString("http://127.0.0.1:%1").arg(closed.serverPort());
    }
    FontLoader loader(o);
    EXPECT_EQ(load(loader, "'Archivo Black', 'Arial Black', sans-serif"),
              std::optional<bool>(false));
}

TEST_F(FontLoaderTest, StackWithoutLoadableFamilyAnswersNothing) {
    FontLoader loader(options());
    // The outer value is set and the inner one empty: an answer came, but with no result in it. A
    // timeout leaves the outer value empty and does not compare equal.
    const auto answeredNothing = std::make_optional(std::optional<bool>());
    EXPECT_EQ(load(loader, "system-ui, -apple-system, sans-serif"), answeredNothing);
    EXPECT_EQ(load(loader, "Georgia, serif"), answeredNothing);
    EXPECT_TRUE(service.requests.isEmpty());
}

TEST_F(FontLoaderTest, WaitersOfOneFamilyShareOneRequest) {
    const QByteArray sheetTarget = "/css2?family=ZCOOL%20KuaiLe&display=swap";
    service.routes[sheetTarget] = {200, sheetFor("ZCOOL KuaiLe", "/k.woff2")};
    service.routes["/k.woff2"] = {200, shippedFont("zcool-kuaile-latin-400-normal.woff2")};
    FontLoader loader(options());
    int answers = 0;
    // This call starts the load and load() joins it before the event loop has run. The first
    // waiter must have its answer by the time load() returns, and the two requests are one sheet
    // and one font file for both. Comparing with true counts neither a failure nor an empty
    // answer.
    loader.ensureFontLoaded("'ZCOOL KuaiLe', sans-serif", [&](auto ok) { answers += ok == true; });
    EXPECT_EQ(load(loader, "'ZCOOL KuaiLe', 'PingFang SC', sans-serif"), std::optional<bool>(true));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(service.requests.size(), 2);
}

TEST_F(FontLoaderTest, DiskCacheServesTheNextRun) {
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    const QByteArray sheetTarget = "/css2?family=Playfair%20Display:wght@400..900&display=swap";
    service.routes[sheetTarget] = {200, sheetFor("Playfair Display", "/p.woff2")};
    service.routes["/p.woff2"] = {200, shippedFont("playfair-display-latin-400-normal.woff2")};
    FontLoader::Options o = options();
    // The subfolder does not exist yet, so the loader has to create it.
    o.cacheDir = cache.path() + "/fonts";
    {
        FontLoader first(o);
        EXPECT_EQ(load(first, "'Playfair Display', serif"), std::optional<bool>(true));
    }
    QThreadPool::globalInstance()->waitForDone(); // cache writes finish
    // Two files match the two responses fetched, the sheet and the font.
    EXPECT_EQ(QDir(o.cacheDir).entryList(QDir::Files).size(), 2);

    service.routes.clear(); // the service is gone; the cache must do
    service.requests.clear();
    // A new loader knows nothing of the first one's results, so with no routes left the answer can
    // only come from the disk.
    FontLoader second(o);
    EXPECT_EQ(load(second, "'Playfair Display', serif"), std::optional<bool>(true));
    EXPECT_TRUE(service.requests.isEmpty());
}

TEST_F(FontLoaderTest, FreeFunctionUsesTheInstalledLoader) {
    std::optional<bool> answer;
    bool called = false;
    QEventLoop loop;
    auto done = [&](std::optional<bool> ok) {
        answer = ok;
        called = true;
        loop.quit();
    };
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // With no loader installed the callback must still be called, with false, so that a caller is
    // not left waiting.
    installFontLoader(nullptr);
    ensureFontLoaded("'Some Family', serif", done);
    loop.exec();
    EXPECT_TRUE(called);
    EXPECT_EQ(answer, std::optional<bool>(false));

    FontLoader loader(options());
    installFontLoader(&loader);
    called = false;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    ensureFontLoaded("'Some Family', serif", done);
    loop.exec();
    // The loader is a local variable, so the installed pointer is taken back before it is
    // destroyed.
    installFontLoader(nullptr);
    EXPECT_TRUE(called);
    EXPECT_EQ(service.requests, QList<QByteArray>{"/css2?family=Some%20Family&display=swap"});
}
