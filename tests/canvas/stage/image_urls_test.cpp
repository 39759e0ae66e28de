/*
 * Checks how image URLs turn into bytes or into an error code. Data URLs are decoded directly by
 * dataUrlBytes, while http URLs go through readImageUrl against a local server that fetchFrom sets
 * up with one canned response. That server lives on the test thread and needs its event loop, so
 * the blocking read runs on another thread while the test pumps events until it ends.
 */
#include "canvas/stage/image_urls.h"

#include "stage_test_support.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <future>

namespace zuv::canvas {
namespace {

using namespace testing;

TEST(ImageUrls, DataUrlsGiveTheirBytesOrOneCode) {
    struct Case {
        const char* url;
        const char* bytes; // null: kDataUrlMalformed
    };
    const Case cases[] = {
        {"data:text/plain;base64,aGk=", "hi"},
        {"DATA:text/plain;BASE64,aGk=", "hi"},
        {"data:text/plain,h%69", "hi"},
        {"data:,", ""},
        {"data:text/plain;base64,a", nullptr},
        {"data:text/plain;base64", nullptr},
        {"text/plain,hi", nullptr},
    };
    for (const Case& c : cases) {
        const Result<QByteArray> r = dataUrlBytes(c.url);
        // The pointer is tested, not the length: "data:," expects success with zero bytes, which
        // is a different outcome from the null that marks a malformed URL.
        if (c.bytes) {
            ASSERT_TRUE(r.ok()) << c.url << ": " << r.error();
            EXPECT_EQ(r.value(), QByteArray(c.bytes)) << c.url;
        } else {
            EXPECT_EQ(r.error(), kDataUrlMalformed) << c.url;
        }
    }
    EXPECT_TRUE(isImageUrl("HTTPS://a/b.png"));
    EXPECT_TRUE(isImageUrl("file:///tmp/a.png"));
    EXPECT_FALSE(isImageUrl("img-1"));
    EXPECT_EQ(readImageUrl("img-1").error(), kImageUrlUnreadable);
}

// A server on this thread answers one request with `response`; the fetch runs on another
// thread, as the bitmap cache's workers run it.
Result<QByteArray> fetchFrom(const QByteArray& response) {
    ensureGuiApp();
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, response] {
            if (!socket->readAll().contains("\r\n\r\n")) return;
            socket->write(response);
            socket->disconnectFromHost();
        });
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(server.serverPort()) + "/a.png";
    auto fetched = std::async(std::launch::async, [url] { return readImageUrl(url); });
    // Pumping lets newConnection and readyRead run on this thread. Calling get() straight away
    // would block the thread that has to answer, so the fetch would wait for a reply that could
    // not be sent.
    EXPECT_TRUE(pumpUntil(
        [&] { return fetched.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return fetched.get();
}

TEST(ImageUrls, FetchedUrlsGiveTheBodyOrTheStatus) {
    const QByteArray png = pngBytes(3, 2);
    const Result<QByteArray> ok =
        fetchFrom("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                  QByteArray::number(png.size()) + "\r\nConnection: close\r\n\r\n" + png);
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(ok.value(), png);
    const Result<QByteArray> missing =
        fetchFrom("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(missing.error(), std::string(kImageRequestFailed) + ":404");
}

} // namespace
} // namespace zuv::canvas
