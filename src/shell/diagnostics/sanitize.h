#pragma once
// Scrubs secrets and personal data out of text before it is kept in an error record or
// leaves the program in a diagnostics report.

#include <QString>

namespace zuv::shell {

// Applies, in this order: image data URLs -> "[IMAGE_DATA_URL]"; other base-64 data URLs
// -> "[DATA_URL]"; provider API keys -> "[API_KEY]"; quoted values of secret-like names
// (api_key, token, authorization, secret, password) -> "[REDACTED]" with quotes kept;
// values of the query parameters api_key, key, token, auth, signature -> "[REDACTED]";
// the folder name of a home path -> "~user"; quoted values of content fields (prompt, text,
// description, dataUrl, src, imageId, assetId, filename, label) -> "[REDACTED]".
// Empty text stays empty. Never throws: any internal failure yields "[sanitize-error]".
// Safe to call from any thread.
QString sanitizeDiagnosticText(const QString& text) noexcept;

} // namespace zuv::shell
