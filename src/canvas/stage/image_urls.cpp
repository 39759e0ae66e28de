/*
 * Reads the encoded bytes behind an image URL, choosing by scheme between inline data, a local
 * file and a blocking network request. Each path reports failure as an error code, and both files
 * and downloads are held to kMaxImageDownloadBytes.
 */
#include "image_urls.h"

#include "document/ascii.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace zuv::canvas {

namespace {

Result<QByteArray> fetch(const std::string& url) {
    // A manager per call: it belongs to the calling worker thread and dies with the call.
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setTransferTimeout(kImageTransferTimeoutMs);
    // Follows redirects except those that step down from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        // The flag keeps later progress signals from aborting again. The abort finishes the reply,
        // which ends the loop below.
        if (received <= kMaxImageDownloadBytes || tooLarge) return;
        tooLarge = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would not signal again, and the loop would wait forever.
    if (!reply->isFinished()) loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray bytes = tooLarge ? QByteArray() : reply->readAll();
    const bool failed = reply->error() != QNetworkReply::NoError;
    reply->deleteLater();
    if (tooLarge) return Error{kImageDownloadTooLarge};
    // Without an HTTP response, as when the host cannot be reached, the status is 0 and the error
    // ends in ":0".
    if (failed || status >= 400)
        return Error{std::string(kImageRequestFailed) + ":" + std::to_string(status)};
    return bytes;
}

} // namespace

Result<QByteArray> readImageUrl(const std::string& url) {
    if (doc::startsWithNoCase(url, "data:")) return dataUrlBytes(url);
    if (doc::startsWithNoCase(url, "file:")) {
        QFile file(QUrl(QString::fromStdString(url)).toLocalFile());
        // A missing file has size 0, so it passes here and is reported as unreadable by the failed
        // open.
        if (file.size() > kMaxImageDownloadBytes) return Error{kImageDownloadTooLarge};
        if (!file.open(QIODevice::ReadOnly)) return Error{kImageUrlUnreadable};
        return file.readAll();
    }
    if (doc::startsWithNoCase(url, "http://") || doc::startsWithNoCase(url, "https://"))
        return fetch(url);
    return Error{kImageUrlUnreadable};
}

} // namespace zuv::canvas
