#pragma once
// The images a render scene names by URL, for the element renderer: each URL loads once.
// Data URLs (base64 or percent-encoded) are decoded directly; http:, https: and file: URLs
// are fetched (Qt Network, on the owning thread). Decoding runs on a worker thread, within
// the limits of every image path (image_limits.h); results come back on the thread that
// made the object, and a result whose URL was released meanwhile is dropped.
//
// A failed URL stays failed (until released and asked for again) and draws as the asset
// placeholder. Keys that are not URLs (image ids) are left to the resolver given at
// construction, as are URLs this object was never asked to load.

#include "render_scene.h"

#include "canvas/render/render_options.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace zuv::canvas {

// Failure texts ({url} the URL as given).
std::string
imageResourceUnavailable(std::string_view url);     // "Unable to load Skia image resource: {url}"
std::string malformedDataUrl(std::string_view url); // "Malformed data URL: {first 32 characters}…"
std::string imageUndecodable(std::string_view url); // "Skia could not decode image: {url}"
std::string
imageRequestFailed(int status,
                   std::string_view url);     // "Skia image request failed ({status}): {url}"
std::string resourcesTimedOut(int timeoutMs); // "Skia resources did not load within {n}ms"

// A decode's result: the image (premultiplied ARGB32, within the display size) or the
// failure text, never both.
struct ImageDecode {
    QImage image;
    std::string failure;
};

// Decodes a data URL ("data:<type>[;params][;base64],<payload>") here and now, within the
// image limits: base64 payloads through the asset reader, others percent-decoded. This is
// what the loader runs on its worker; it needs no event loop. Failures: malformedDataUrl
// (not a data URL, no comma, bad base64), imageUndecodable, or a size limit's message.
ImageDecode decodeImageDataUrl(const std::string& url);
// Fetched bytes of `url`, decoded the same way.
ImageDecode decodeImageBytes(const QByteArray& bytes, std::string_view url);

// Whether a key is a URL this loader reads (data:, http:, https:, file:, blob:; any case).
bool isImageResourceUrl(std::string_view key);

// Every distinct URL the scene's elements draw (fills, strokes, image nodes, alpha masks),
// in scene order.
std::vector<std::string> collectSceneImageUrls(const RenderScene& scene);

class SceneImages : public ImageSource {
  public:
    enum class State { Loading, Ready, Failed };

    explicit SceneImages(const ImageSource* resolver = nullptr);
    ~SceneImages() override; // waits for running decodes; their results are dropped
    SceneImages(const SceneImages&) = delete;
    SceneImages& operator=(const SceneImages&) = delete;

    // Starts the URLs the scene needs that are not known yet and releases those it no
    // longer needs; preloaded URLs are kept for the object's life.
    void update(const RenderScene& scene);
    void preload(const std::string& url);
    // Called on the owning thread each time a URL finished, loaded or failed.
    void setOnInvalidate(std::function<void()> handler) { onInvalidate_ = std::move(handler); }

    // `done` runs once on the owning thread: with "" when every URL of the scene has
    // finished (loaded or failed), or with resourcesTimedOut(timeoutMs) when some are
    // still loading after `timeoutMs` (negative counts as 0).
    void waitFor(const RenderScene& scene, int timeoutMs, std::function<void(std::string)> done);

    // Fetches stop (and fail) past this many bytes: a reply is read whole into memory.
    static constexpr qint64 kMaxDownloadBytes = qint64(256) << 20;
    void setMaxDownloadBytes(qint64 bytes) { maxDownloadBytes_ = bytes; }

    std::optional<State> state(const std::string& url) const;
    std::string failure(const std::string& url) const; // the failure text, "" if none
    size_t size() const { return entries_.size(); }
    int loadsStarted() const { return started_; }

    QImage imageFor(std::string_view key) const override;
    QImage bitmapOf(const doc::Node& node) const override;

  private:
    struct Entry {
        State state = State::Loading;
        QImage image;
        std::string failure;
        uint64_t generation = 0;
        QPointer<QNetworkReply> reply; // a fetch under way
    };
    struct Waiter;
    void start(const std::string& url);
    void decode(const std::string& url, uint64_t generation, QByteArray bytes);
    void finish(const std::string& url, uint64_t generation, QImage image, std::string failure);
    void checkWaiters();

    const ImageSource* resolver_;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_set<std::string> preloaded_;
    mutable QImage placeholder_; // made on first use
    std::function<void()> onInvalidate_;
    std::vector<std::shared_ptr<Waiter>> waiters_;
    uint64_t generation_ = 0;
    int started_ = 0;
    QThreadPool pool_;
    std::unique_ptr<QObject> context_; // queued results die with it
    qint64 maxDownloadBytes_ = kMaxDownloadBytes;
    QNetworkAccessManager* network_ = nullptr; // made on first use, owned by context_
};

} // namespace zuv::canvas
