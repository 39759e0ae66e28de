#include "sanitize.h"

#include <QRegularExpression>

#include <array>

namespace zuv::shell {

namespace {

struct Rule {
    QRegularExpression pattern;
    QString replacement; // may use \1, \2 back references
};

constexpr auto kCaseless = QRegularExpression::CaseInsensitiveOption;

// A quoted value: the opening quote is group 2 and must close the value; backslash escapes
// are skipped so an escaped quote does not end it early.
constexpr auto kQuotedValue = R"((["'])(?:(?!\2)[^\\]|\\.)*\2)";

std::array<Rule, 8> buildRules() {
    const QString quoted = QString::fromLatin1(kQuotedValue);
    return {{
        {QRegularExpression(R"(data:image/[A-Za-z0-9.+-]+;base64,[A-Za-z0-9+/=]+)", kCaseless),
         QStringLiteral("[IMAGE_DATA_URL]")},
        {QRegularExpression(R"(data:[A-Za-z0-9.+-]+/[A-Za-z0-9.+-]+;base64,[A-Za-z0-9+/=]+)",
                            kCaseless),
         QStringLiteral("[DATA_URL]")},
        // [spr]k[-_] also covers the longer forms (sk-proj-, sk-ant-, sk_live_, ...) because
        // the tail may hold hyphens and underscores. The rest are other providers' prefixes.
        {QRegularExpression(R"((?<![A-Za-z0-9])(?:[spr]k[-_]|AIza|xai-|gsk_|hf_|r8_|pplx-|nvapi-))"
                            R"([A-Za-z0-9_-]{12,})"),
         QStringLiteral("[API_KEY]")},
        // No word boundary before the name: access_token, client_secret and x-api-key are
        // secrets too.
        {QRegularExpression(R"((["']?(?:api[_-]?key|token|authorization|secret|password)["']?)"
                            R"(\s*[:=]\s*))" +
                                quoted,
                            kCaseless),
         QStringLiteral(R"(\1\2[REDACTED]\2)")},
        {QRegularExpression(R"(([?&](?:api_key|key|token|auth|signature)=)[^&#\s"'<>]+)",
                            kCaseless),
         QStringLiteral(R"(\1[REDACTED])")},
        // Stops at separators and white space; also catches Qt's forward-slash form C:/Users/.
        {QRegularExpression(R"((/(?:Users|home)/)[^/\\\s"'<>|:;,()*?]+)"),
         QStringLiteral(R"(\1~user)")},
        // Escaped JSON doubles the backslashes.
        {QRegularExpression(R"((C:\\{1,2}Users\\{1,2})[^/\\\s"'<>|:;,()*?]+)", kCaseless),
         QStringLiteral(R"(\1~user)")},
        // Bounded on the left so "context" or "subtext" is not taken for "text".
        {QRegularExpression(
             R"((["']?(?<![A-Za-z0-9_]))"
             R"((?:prompt|text|description|dataUrl|src|imageId|assetId|filename|label))"
             R"(["']?\s*:\s*))" +
                 quoted,
             kCaseless),
         QStringLiteral(R"(\1\2[REDACTED]\2)")},
    }};
}

const std::array<Rule, 8>* compiledRules() {
    // One compiled table per thread: matching never shares PCRE state between threads.
    thread_local const std::array<Rule, 8> rules = [] {
        auto built = buildRules();
        for (auto& rule : built)
            rule.pattern.optimize();
        return built;
    }();
    for (const auto& rule : rules)
        if (!rule.pattern.isValid()) return nullptr;
    return &rules;
}

} // namespace

QString sanitizeDiagnosticText(const QString& text) noexcept {
    const QString failed = QStringLiteral("[sanitize-error]");
    if (text.isEmpty()) return text;
    try {
        const auto* rules = compiledRules();
        if (!rules) return failed;
        QString out = text;
        for (const auto& rule : *rules)
            out.replace(rule.pattern, rule.replacement);
        return out;
    } catch (...) {
        return failed;
    }
}

} // namespace zuv::shell
