#pragma once
// Fetches a family from the web-font service when a text asks for one that is not on the
// machine: the service's style sheet for the family, then the font files it names, which are
// added to Qt's font database. Everything runs on the event loop of the loader's thread (the
// UI thread) without blocking it: network replies are asynchronous and the disk cache is read
// and written on the global thread pool. A family is tried once per run; a family that could
// not be fetched stays in its stack's fallback. Needs a running QCoreApplication; a loader
// destroyed before a family settles drops its pending answers.

#include "font_catalogue.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace zuv::canvas {

class FontLoader : public QObject {
    Q_OBJECT
  public:
    struct Options {
        QString endpoint = QString::fromUtf8(kDefaultFontServiceEndpoint.data(),
                                             qsizetype(kDefaultFontServiceEndpoint.size()));
        QString cacheDir;            // style sheets and font files kept here; "" keeps none
        const WebFontIndex* index{}; // weight specs of non-featured families; may be null
        int transferTimeoutMs = 20000;
        qint64 maxFontFileBytes = 16 << 20;
        int maxFontFiles = 256; // per style sheet; subsets beyond it are not fetched
    };
    // Called with whether a face of the family loaded, or nullopt when the stack names no
    // family to fetch. Always called later from the event loop, never from inside the call.
    using Done = std::function<void(std::optional<bool>)>;

    explicit FontLoader(Options options, QObject* parent = nullptr);
    ~FontLoader() override;

    void ensureFontLoaded(const std::string& stack, Done done = {});

    enum class FamilyState { Unknown, Loading, Loaded, Failed };
    FamilyState familyState(const QString& family) const;

  signals:
    // After every load event, success or failure; text layouts were already dropped.
    void fontLoadFinished(const QString& family, bool loaded);

  private:
    struct Family {
        FamilyState state = FamilyState::Loading;
        std::vector<Done> waiting;
    };
    struct Fetched {
        QByteArray bytes;
        bool fromCache = false;
    };
    using FetchDone = std::function<void(std::optional<Fetched>)>;

    void requestStyleSheet(const QString& family, const QString& spec);
    void onStyleSheet(const QString& family, const QString& spec, const QUrl& url,
                      std::optional<Fetched> sheet);
    void attemptFailed(const QString& family, const QString& spec);
    void finish(const QString& family, bool loaded);
    void fetch(const QUrl& url, qint64 maxBytes, FetchDone done);
    void download(const QUrl& url, qint64 maxBytes, FetchDone done);
    void storeInCache(const QUrl& url, const QByteArray& bytes) const;
    QString cachePath(const QUrl& url) const;

    Options options_;
    QNetworkAccessManager* network_;
    QHash<QString, Family> families_;
};

// Grows by one each time a family finishes loading; layouts and paintings made with an older
// value may use a fallback font.
uint64_t getFontResourceVersion();

// The loader used by the free ensureFontLoaded; the caller keeps ownership. Null uninstalls.
void installFontLoader(FontLoader* loader);
// With no loader installed a loadable family reports false.
void ensureFontLoaded(const std::string& stack, FontLoader::Done done = {});

} // namespace zuv::canvas
