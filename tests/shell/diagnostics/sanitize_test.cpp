#include "shell/diagnostics/sanitize.h"

#include <gtest/gtest.h>

#include <ostream>

using zuv::shell::sanitizeDiagnosticText;

namespace {

struct Case {
    const char* label;
    QString input;
    QString expected;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.label;
}

// Fake keys only: the shapes match providers' formats, the contents are filler.
const QString kFakeTail = QStringLiteral("FAKEfake0123456789");

class SanitizeRule : public ::testing::TestWithParam<Case> {};

TEST_P(SanitizeRule, Replaces) {
    const Case& c = GetParam();
    EXPECT_EQ(sanitizeDiagnosticText(c.input), c.expected) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SanitizeRule,
    ::testing::Values(
        Case{"image data url", "see data:image/png;base64,iVBORw0KGgo+/= end",
             "see [IMAGE_DATA_URL] end"},
        Case{"image data url with plus subtype",
             "data:image/svg+xml;base64,PHN2Zz4=", "[IMAGE_DATA_URL]"},
        Case{"image data url upper-case scheme", "DATA:IMAGE/JPEG;BASE64,/9j/4AAQ",
             "[IMAGE_DATA_URL]"},
        Case{"other data url", "got data:application/vnd.api+json;base64,eyJhIjoxfQ== here",
             "got [DATA_URL] here"},
        Case{"font data url", "url(data:font/woff2;base64,d09GMgAB)", "url([DATA_URL])"},
        Case{"sk- key", "key sk-" + kFakeTail + " used", "key [API_KEY] used"},
        Case{"sk-proj- key", "sk-proj-" + kFakeTail, "[API_KEY]"},
        Case{"sk-ant- key", "(sk-ant-api03-" + kFakeTail + ")", "([API_KEY])"},
        Case{"sk_live_ key", "sk_live_" + kFakeTail, "[API_KEY]"},
        Case{"publishable and restricted keys", "pk_test_" + kFakeTail + " rk-" + kFakeTail,
             "[API_KEY] [API_KEY]"},
        Case{"other providers",
             "AIza" + kFakeTail + " xai-" + kFakeTail + " gsk_" + kFakeTail + " hf_" + kFakeTail,
             "[API_KEY] [API_KEY] [API_KEY] [API_KEY]"},
        Case{"key after punctuation", "Bearer=sk-" + kFakeTail, "Bearer=[API_KEY]"},
        Case{"secret name double-quoted", R"({"api_key": "abc123"})",
             R"({"api_key": "[REDACTED]"})"},
        Case{"secret name single-quoted value", "password='hunter-two'", "password='[REDACTED]'"},
        Case{"secret name case-insensitive", R"(Authorization: "Bearer xyz")",
             R"(Authorization: "[REDACTED]")"},
        Case{
            "secret names", R"("api-key":"a" apikey="b" secret:'c' "Token" = "d")",
            R"("api-key":"[REDACTED]" apikey="[REDACTED]" secret:'[REDACTED]' "Token" = "[REDACTED]")"},
        Case{"escaped quote inside secret", R"("password":"a\"b" next)",
             R"("password":"[REDACTED]" next)"},
        Case{"query parameters", "GET https://x.test/v1?key=abc&mode=1&token=t0k#frag",
             "GET https://x.test/v1?key=[REDACTED]&mode=1&token=[REDACTED]#frag"},
        Case{"query parameters case-insensitive", "?API_KEY=1 &Auth=2 &signature=3 &Signature=4",
             "?API_KEY=[REDACTED] &Auth=[REDACTED] &signature=[REDACTED] &Signature=[REDACTED]"},
        Case{"home under /home", "open /home/alice/docs/a.zuv failed",
             "open /home/~user/docs/a.zuv failed"},
        Case{"home under /Users", "at (/Users/Bob.Smith/app.js:1:2)",
             "at (/Users/~user/app.js:1:2)"},
        Case{"windows home", R"(C:\Users\carol\AppData)", R"(C:\Users\~user\AppData)"},
        Case{"windows home any case", R"(c:\USERS\carol\x)", R"(c:\USERS\~user\x)"},
        Case{"windows home escaped in json", R"("C:\\Users\\carol\\x")",
             R"("C:\\Users\\~user\\x")"},
        Case{"windows home with forward slashes", "C:/Users/carol/x", "C:/Users/~user/x"},
        Case{"content fields", R"({"prompt": "a red fox", "label":'Logo', "imageId":"i-9"})",
             R"({"prompt": "[REDACTED]", "label":'[REDACTED]', "imageId":"[REDACTED]"})"},
        Case{"content fields case-insensitive", R"(Description: "x" DATAURL:"y" assetid: "z")",
             R"(Description: "[REDACTED]" DATAURL:"[REDACTED]" assetid: "[REDACTED]")"},
        Case{"content fields text src filename", R"("text":"hi" "src":"s" "filename":"f")",
             R"("text":"[REDACTED]" "src":"[REDACTED]" "filename":"[REDACTED]")"}));

// Replacements run in a fixed order; each case shows an earlier rule deciding the result.
class SanitizeOrder : public ::testing::TestWithParam<Case> {};

TEST_P(SanitizeOrder, EarlierRuleWins) {
    const Case& c = GetParam();
    EXPECT_EQ(sanitizeDiagnosticText(c.input), c.expected) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Order, SanitizeOrder,
    ::testing::Values(Case{"image url is not a generic data url",
                           "data:image/webp;base64,UklGRg==", "[IMAGE_DATA_URL]"},
                      Case{"key inside a query parameter", "?key=sk-" + kFakeTail + "&x=1",
                           "?key=[REDACTED]&x=1"},
                      Case{"home path inside a content field", R"("filename": "/home/dave/a.png")",
                           R"("filename": "[REDACTED]")"},
                      Case{"data url inside src field", R"("src": "data:image/png;base64,AAAA")",
                           R"("src": "[REDACTED]")"},
                      Case{"key in unquoted prose outside any field",
                           "failed with sk-" + kFakeTail + " for /home/erin",
                           "failed with [API_KEY] for /home/~user"}));

class SanitizeUntouched : public ::testing::TestWithParam<Case> {};

TEST_P(SanitizeUntouched, LeavesTextAlone) {
    const Case& c = GetParam();
    EXPECT_EQ(sanitizeDiagnosticText(c.input), c.input) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Untouched, SanitizeUntouched,
    ::testing::Values(
        Case{"token count prose", "token count: 4096 exceeds the limit", {}},
        Case{"max_tokens field", R"({"max_tokens": 512})", {}},
        Case{"two latin words", "Export PNG", {}},
        Case{"plain sentence", "The password is too short", {}},
        Case{"ordinary paths", "/usr/share/zuv/fonts /tmp/x.png /opt/zuv/bin", {}},
        Case{"key prefix inside a word", "task-runner-identifier-0123 desk_top_layout_panel", {}},
        Case{"key prefix with short tail", "sk-short", {}},
        Case{"unquoted secret value", "token=abc123", {}},
        Case{"context is not text", R"({"context": "kept", "subtext": "kept"})", {}},
        Case{"monkey is not key", "https://x.test/?monkey=banana", {}},
        Case{"data url without base64", "data:text/plain,hello", {}},
        Case{"chinese text", "导出 PNG 文件失败", {}},
        Case{"already sanitised", "/home/~user [API_KEY] \"token\": \"[REDACTED]\"", {}}));

TEST(Sanitize, EmptyStaysEmpty) {
    EXPECT_TRUE(sanitizeDiagnosticText(QString()).isEmpty());
    EXPECT_TRUE(sanitizeDiagnosticText(QStringLiteral("")).isEmpty());
}

TEST(Sanitize, IsIdempotent) {
    const QString once = sanitizeDiagnosticText(
        R"({"prompt": "x", "api_key": "y"} /home/frank ?token=z data:image/gif;base64,R0lG)");
    EXPECT_EQ(sanitizeDiagnosticText(once), once);
    EXPECT_FALSE(once.contains("frank"));
}

} // namespace
