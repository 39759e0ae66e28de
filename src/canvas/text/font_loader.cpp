/*
 * Takes a font stack, works out the family to fetch, and carries it through style sheet, font
 * files and Qt's font database to an answer for everyone who asked. Each fetch tries the disk
 * cache on the thread pool and falls back to the network, then the result returns to the loader's
 * thread, where families_ is read and changed. A failed attempt with a weight spec is repeated
 * once without it before the family is marked failed. finish settles a family: it records the
 * state, drops cached text layouts and then notifies listeners and waiting callers.
 */
#include "font_loader.h"

#include "font_face_css.h"
#include "text_layout.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace zuv::canvas {

namespace {

std::atomic<uint64_t> fontResourceVersion{0};
// A QPointer turns null when the loader is destroyed, so the free ensureFontLoaded then acts as if
// none were installed.
QPointer<FontLoader> installedLoader;

// Runs `done` on the main thread's event loop, not inside the current call.
void later(std::function<void()> done) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(done), Qt::QueuedConnection);
}

// The font files a sheet names: the first fetchable url of each face, resolved against the
// sheet, without repeats. Only http and https: a sheet from the network must not point the
// loader at local files.
std::vector<QUrl> fontFileUrls(const std::vector<FontFaceRule>& rules, const QUrl& sheetUrl,
                               int maxFiles) {
    std::vector<QUrl> out;
    QSet<QUrl> seen;
    for (const FontFaceRule& rule : rules) {
        for (const std::string& src : rule.urls) {
            QUrl url = sheetUrl.resolved(QUrl(QString::fromStdString(src)));
            const QString scheme = url.scheme().toLower();
            if (!url.isValid() || (scheme != "http" && scheme != "https")) continue;
            if (!seen.contains(url) && int(out.size()) < maxFiles) {
                seen.insert(url);
                out.push_back(url);
            }
            // One file per face is enough: later urls of a face are alternatives, tried here only
            // when the earlier ones are not fetchable. A repeated file also ends the face without
            // being added again.
            break;
        }
    }
    return out;
}

} // namespace

FontLoader::FontLoader(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), network_(new QNetworkAccessManager(this)) {}

FontLoader::~FontLoader() = default;

FontLoader::FamilyState FontLoader::familyState(const QString& family) const {
    auto it = families_.constFind(family);
    return it == families_.constEnd() ? FamilyState::Unknown : it->state;
}

void FontLoader::ensureFontLoaded(const std::string& stack, Done done) {
    const auto resolved = loadableFamilyOf(stack);
    if (!resolved) {
        if (done) later([done] { done(std::nullopt); });
        return;
    }
    const QString family = QString::fromStdString(*resolved);
    auto it = families_.find(family);
    if (it != families_.end()) {
        // While a family is loading, further callers join its waiting list and start no second
        // request. Once settled, loaded or failed, it answers from the stored state and is not
        // fetched again.
        if (it->state == FamilyState::Loading) {
            if (done) it->waiting.push_back(std::move(done));
        } else if (done) {
            const bool loaded = it->state == FamilyState::Loaded;
            later([done, loaded] { done(loaded); });
        }
        return;
    }
    // The new entry starts as Loading, and the callback is queued before the request, so whatever
    // settles the family finds it there.
    Family& entry = families_[family];
    if (done) entry.waiting.push_back(std::move(done));
    // Without an index the empty one stands in, so featured families still get their weight spec
    // and others get "".
    const WebFontIndex empty;
    const std::string spec = weightSpecFor(options_.index ? *options_.index : empty, *resolved);
    requestStyleSheet(family, QString::fromStdString(spec));
}

void FontLoader::requestStyleSheet(const QString& family, const QString& spec) {
    const QUrl url = QUrl::fromEncoded(
        googleFontUrl(family.toStdString(), spec.toStdString(), options_.endpoint.toStdString())
            .toLatin1(),
        QUrl::StrictMode);
    if (!url.isValid()) {
        attemptFailed(family, spec);
        return;
    }
    // The download limit equals the parser's own, so a sheet that arrives is not rejected for its
    // size.
    fetch(url, qint64(kMaxFontCssBytes), [this, family, spec, url](std::optional<Fetched> sheet) {
        onStyleSheet(family, spec, url, std::move(sheet));
    });
}

void FontLoader::onStyleSheet(const QString& family, const QString& spec, const QUrl& url,
                              std::optional<Fetched> sheet) {
    if (!sheet) return attemptFailed(family, spec);
    auto rules =
        parseFontFaceCss(std::string_view(sheet->bytes.constData(), size_t(sheet->bytes.size())));
    if (!rules) return attemptFailed(family, spec);
    const std::vector<QUrl> files = fontFileUrls(*rules, url, options_.maxFontFiles);
    if (files.empty()) return attemptFailed(family, spec);
    // Stored only after it parsed and named at least one file, so an error page sent in place of a
    // sheet is not kept.
    if (!sheet->fromCache) storeInCache(url, sheet->bytes);

    struct Progress {
        size_t pending;
        bool anyLoaded = false;
    };
    // Shared by the callbacks of all files and preset to their number, so the last answer, in
    // whatever order they come, settles the family. The callbacks run on one thread, so the
    // counter needs no lock.
    auto progress = std::make_shared<Progress>(Progress{files.size()});
    for (const QUrl& file : files) {
        fetch(file, options_.maxFontFileBytes,
              [this, family, spec, file, progress](std::optional<Fetched> font) {
                  // Qt returns -1 for data it cannot use as a font; such a file is not cached. One
                  // usable file is enough: with three files and two failures the family still
                  // counts as loaded.
                  if (font && QFontDatabase::addApplicationFontFromData(font->bytes) >= 0) {
                      progress->anyLoaded = true;
                      if (!font->fromCache) storeInCache(file, font->bytes);
                  }
                  if (--progress->pending > 0) return;
                  if (progress->anyLoaded)
                      finish(family, true);
                  else
                      attemptFailed(family, spec);
              });
    }
}

void FontLoader::attemptFailed(const QString& family, const QString& spec) {
    // A weight axis the service does not know for the family fails the whole request; the
    // family alone still gives its default face.
    if (!spec.isEmpty())
        requestStyleSheet(family, QString());
    else
        finish(family, false);
}

void FontLoader::finish(const QString& family, bool loaded) {
    Family& entry = families_[family];
    entry.state = loaded ? FamilyState::Loaded : FamilyState::Failed;
    // Raised before the signal and callbacks below, so code they run already sees the new version.
    if (loaded) ++fontResourceVersion;
    // Either way the layouts measured while waiting are dropped, so they are redone with the
    // face that is now in use.
    clearTextLayoutCache();
    // The list is moved out first because a callback may call ensureFontLoaded, which can insert
    // into families_ and leave `entry` dangling.
    std::vector<Done> waiting = std::move(entry.waiting);
    entry.waiting.clear();
    emit fontLoadFinished(family, loaded);
    for (Done& done : waiting)
        done(loaded);
}

QString FontLoader::cachePath(const QUrl& url) const {
    if (options_.cacheDir.isEmpty()) return {};
    // Hashing gives a fixed-length name without the '/', '?' and ':' of a url. The weight spec is
    // part of the sheet's url, so sheets with and without it are cached apart.
    const QByteArray key =
        QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex();
    return QDir(options_.cacheDir).filePath(QString::fromLatin1(key));
}

void FontLoader::fetch(const QUrl& url, qint64 maxBytes, FetchDone done) {
    const QString path = cachePath(url);
    if (path.isEmpty()) return download(url, maxBytes, std::move(done));
    QPointer<FontLoader> self(this);
    QThreadPool::globalInstance()->start([self, path, url, maxBytes, done] {
        std::optional<QByteArray> bytes;
        QFile file(path);
        // The size of a missing file is 0, so missing, empty and oversized files all lead to a
        // download.
        if (file.size() > 0 && file.size() <= maxBytes && file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        later([self, url, maxBytes, done, bytes] {
            // Checked back on the main thread, before `done` runs: the callbacks given to fetch
            // capture the raw loader pointer.
            if (!self) return;
            if (bytes)
                done(Fetched{*bytes, true});
            else
                self->download(url, maxBytes, done);
        });
    });
}

void FontLoader::download(const QUrl& url, qint64 maxBytes, FetchDone done) {
    QNetworkRequest request(url);
    request.setTransferTimeout(options_.transferTimeoutMs);
    QNetworkReply* reply = network_->get(request);
    // Stops an oversized transfer early. The abort still emits finished with an error, so the
    // handler below reports the failure once; it also checks the final size itself.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received) {
        if (received > maxBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, maxBytes, done] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) return done(std::nullopt);
        const QByteArray bytes = reply->readAll();
        if (bytes.isEmpty() || bytes.size() > maxBytes) return done(std::nullopt);
        done(Fetched{bytes, false});
    });
}

void FontLoader::storeInCache(const QUrl& url, const QByteArray& bytes) const {
    const QString path = cachePath(url);
    if (path.isEmpty()) return;
    QThreadPool::globalInstance()->start([path, bytes] {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QSaveFile writes to a temporary file and renames it on commit, so a reader never finds a
        // half-written entry. The task holds copies of path and bytes and does not touch the
        // loader, which may be gone by then.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(bytes);
        file.commit(); // a failed write only costs a download next run
    });
}

uint64_t getFontResourceVersion() {
    return fontResourceVersion.load();
}

void installFontLoader(FontLoader* loader) {
    installedLoader = loader;
}

void ensureFontLoaded(const std::string& stack, FontLoader::Done done) {
    if (installedLoader) return installedLoader->ensureFontLoaded(stack, std::move(done));
    if (!done) return;
    const bool loadable = loadableFamilyOf(stack).has_value();
    // Posted rather than called directly, so `done` does not run inside the caller's own call here
    // either.
    later([done, loadable] {
        if (loadable)
            done(false);
        else
            done(std::nullopt);
    });
}

} // namespace zuv::canvas
