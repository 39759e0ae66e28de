#pragma once
// Image keys that are URLs, read into encoded bytes for the bitmap cache's loader (which
// runs on a worker thread and decodes within the image limits, image_limits.h).
//
// data: URLs are read here and now (base64 payloads decoded, others percent-decoded);
// file: URLs are read from disk; http: and https: URLs are fetched on the calling thread,
// which waits in a local event loop (Qt Network), so call it from a worker, never from
// the UI thread. A reply stops and fails past kMaxImageDownloadBytes or when no byte
// arrives for kImageTransferTimeoutMs.

#include "document/result.h"

#include <QByteArray>

#include <string>
#include <string_view>

namespace zuv::canvas {

inline constexpr qint64 kMaxImageDownloadBytes = qint64(256) << 20;
inline constexpr int kImageTransferTimeoutMs = 30000;

// Error codes (the cause follows after a colon where there is one).
inline constexpr const char* kDataUrlMalformed = "data-url-malformed";     // no comma, bad base64
inline constexpr const char* kImageUrlUnreadable = "image-url-unreadable"; // file missing
inline constexpr const char* kImageRequestFailed = "image-request-failed"; // ":{status}"
inline constexpr const char* kImageDownloadTooLarge = "image-download-too-large";

// Whether a key is a URL readImageUrl reads (data:, http:, https:, file:; any case).
bool isImageUrl(std::string_view key);

// The bytes a data URL carries ("data:<type>[;params][;base64],<payload>").
Result<QByteArray> dataUrlBytes(std::string_view url);

// The encoded bytes behind an image URL; kImageUrlUnreadable for keys that are not URLs.
Result<QByteArray> readImageUrl(const std::string& url);

} // namespace zuv::canvas
