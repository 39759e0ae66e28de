/*
 * Checks how a failure becomes an error record: it is captured from a C++ exception, classified as
 * a storage quota error or not, given its storage details, and turned into text or JSON. Most
 * checks are tables run through googletest's value parameters. Each row has a label that is
 * printed when it fails, and its fields hold the input beside the expected result.
 */
#include "shell/diagnostics/error_record.h"

#include <QJsonArray>
#include <QSize>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

using namespace zuv::shell;

namespace {

// Fills only name, message and code. The stack and both detail objects stay at their defaults, so
// a row tests just what it spells out.
CapturedError error(QString name, QString message, std::optional<QString> code = std::nullopt) {
    CapturedError e;
    e.name = std::move(name);
    e.message = std::move(message);
    e.code = std::move(code);
    return e;
}

struct QuotaCase {
    const char* label;
    CapturedError error;
    bool storageQuota;
};

// googletest prints a parameter through this operator, which it finds because it shares the
// namespace of the type. Without it a failing row would show up as raw bytes.
std::ostream& operator<<(std::ostream& os, const QuotaCase& c) {
    return os << c.label;
}

class QuotaClassification : public ::testing::TestWithParam<QuotaCase> {};

TEST_P(QuotaClassification, Classifies) {
    const QuotaCase& c = GetParam();
    EXPECT_EQ(isStorageQuotaError(c.error), c.storageQuota) << c.label;
}

// A row is true when it has a storage mark and no word of a service's own limits. Marks are the
// error name, an exact code, or the phrase in message or code. The phrase ignores case and takes
// spaces or underscores, but the short code "quotaExceeded" is matched exactly, so "QUOTAEXCEEDED"
// fails. Rate limits, balance, credits, tier, account, model quota and insufficient quota veto the
// mark wherever they stand: "rate-limit quota_bytes_exceeded" holds the phrase and is still false.
// The bare words "quota exceeded" are too general to count.
INSTANTIATE_TEST_SUITE_P(
    Table, QuotaClassification,
    ::testing::Values(
        QuotaCase{"QuotaExceededError", error("QuotaExceededError", "full"), true},
        QuotaCase{"QuotaExceededError with rate limit",
                  error("QuotaExceededError", "Rate limit reached, retry later"), false},
        QuotaCase{"code quota_bytes_exceeded", error("Error", "x", "quota_bytes_exceeded"), true},
        QuotaCase{"code quotaExceeded", error("Error", "x", "quotaExceeded"), true},
        QuotaCase{"code equality is exact", error("Error", "x", "QUOTAEXCEEDED"), false},
        QuotaCase{"session phrase", error("Error", "Session storage quota bytes exceeded"), true},
        QuotaCase{"storage phrase any case", error("Error", "STORAGE QUOTA BYTES EXCEEDED!"), true},
        QuotaCase{"phrase in message", error("Error", "write failed: QUOTA_BYTES_EXCEEDED"), true},
        QuotaCase{"phrase in code", error("Error", "x", "sync.quota_bytes_exceeded.item"), true},
        QuotaCase{"generic quota words", error("Error", "quota exceeded"), false},
        QuotaCase{"insufficient_quota", error("QuotaExceededError", "insufficient_quota"), false},
        QuotaCase{"insufficient-quota", error("QuotaExceededError", "Insufficient-Quota"), false},
        QuotaCase{"insufficient quota", error("QuotaExceededError", "insufficient quota"), false},
        QuotaCase{"insufficientquota", error("QuotaExceededError", "insufficientquota"), false},
        QuotaCase{"model quota in code", error("QuotaExceededError", "", "model_quota"), false},
        QuotaCase{"rate-limit in code", error("Error", "", "rate-limit quota_bytes_exceeded"),
                  false},
        QuotaCase{"balance", error("QuotaExceededError", "Low balance"), false},
        QuotaCase{"credits", error("QuotaExceededError", "out of CREDITS"), false},
        QuotaCase{"tier", error("QuotaExceededError", "free tier"), false},
        QuotaCase{"account in name", error("AccountError", "", "quota_bytes_exceeded"), false},
        QuotaCase{"nothing", error("TypeError", "undefined is not a function"), false}));

// The two JSON objects are the places where details may arrive. An expected nullopt means the
// whole set is refused, not just one field.
struct DetailsCase {
    const char* label;
    QJsonObject details;
    QJsonObject quotaDetails;
    std::optional<QuotaDetails> expected;
};

std::ostream& operator<<(std::ostream& os, const DetailsCase& c) {
    return os << c.label;
}

class QuotaDetailsRead : public ::testing::TestWithParam<DetailsCase> {};

TEST_P(QuotaDetailsRead, AcceptsOrRejects) {
    const DetailsCase& c = GetParam();
    // Name and message stay the same for each row, so a difference in the result can come only
    // from the two detail objects.
    CapturedError e = error("QuotaExceededError", "full");
    e.details = c.details;
    e.quotaDetails = c.quotaDetails;
    EXPECT_EQ(quotaDetailsOf(e), c.expected) << c.label;
}

// This is 2^53 - 1, the top of the range in which a double holds each integer without sharing it
// with a neighbour. One more, 2^53, is still an exact double, so the row that adds 1 really tests
// the limit and not rounding.
const double kMaxSafe = 9007199254740991.0;

// The second object is read only when the first is empty. A filled but invalid first object
// therefore hides a valid second one, and the result is nullopt. Area and error type are required
// and must come from known sets. Sizes may be missing or null, which leaves them unset, while 0 is
// kept as a real count. A size that is negative, fractional, text or too large refuses everything:
// a count of -1 does not simply drop the count.
INSTANTIATE_TEST_SUITE_P(
    Table, QuotaDetailsRead,
    ::testing::Values(
        DetailsCase{"minimal",
                    {{"storageArea", "local"}, {"errorType", "quota_exceeded"}},
                    {},
                    QuotaDetails{"local", std::nullopt, std::nullopt, "quota_exceeded"}},
        DetailsCase{"with sizes",
                    {{"storageArea", "sync"},
                     {"errorType", "quota_bytes_exceeded"},
                     {"count", 3},
                     {"totalBytes", 102400}},
                    {},
                    QuotaDetails{"sync", 3, 102400, "quota_bytes_exceeded"}},
        DetailsCase{
            "largest safe integer",
            {{"storageArea", "indexeddb"}, {"errorType", "unknown"}, {"totalBytes", kMaxSafe}},
            {},
            QuotaDetails{"indexeddb", std::nullopt, 9007199254740991, "unknown"}},
        DetailsCase{"null sizes",
                    {{"storageArea", "managed"},
                     {"errorType", "unknown"},
                     {"count", QJsonValue::Null},
                     {"totalBytes", QJsonValue::Null}},
                    {},
                    QuotaDetails{"managed", std::nullopt, std::nullopt, "unknown"}},
        DetailsCase{"from quotaDetails when details is empty",
                    {},
                    {{"storageArea", "session"}, {"errorType", "unknown"}, {"count", 0}},
                    QuotaDetails{"session", 0, std::nullopt, "unknown"}},
        DetailsCase{"invalid details shadow valid quotaDetails",
                    {{"storageArea", "disk"}, {"errorType", "unknown"}},
                    {{"storageArea", "local"}, {"errorType", "unknown"}},
                    std::nullopt},
        DetailsCase{
            "unknown area", {{"storageArea", "disk"}, {"errorType", "unknown"}}, {}, std::nullopt},
        DetailsCase{"unknown error type",
                    {{"storageArea", "local"}, {"errorType", "full"}},
                    {},
                    std::nullopt},
        DetailsCase{"missing error type", {{"storageArea", "local"}}, {}, std::nullopt},
        DetailsCase{"negative count",
                    {{"storageArea", "local"}, {"errorType", "unknown"}, {"count", -1}},
                    {},
                    std::nullopt},
        DetailsCase{"fractional bytes",
                    {{"storageArea", "local"}, {"errorType", "unknown"}, {"totalBytes", 1.5}},
                    {},
                    std::nullopt},
        DetailsCase{
            "bytes beyond safe integers",
            {{"storageArea", "local"}, {"errorType", "unknown"}, {"totalBytes", kMaxSafe + 1}},
            {},
            std::nullopt},
        DetailsCase{"count as text",
                    {{"storageArea", "local"}, {"errorType", "unknown"}, {"count", "3"}},
                    {},
                    std::nullopt},
        DetailsCase{"no details at all", {}, {}, std::nullopt}));

TEST(ErrorRecordJson, CodeIsNullWhenAbsentAndQuotaOnlyWhenPresent) {
    // The members are set by position: time, name, message, source, code, stack, quota. Several
    // neighbours are strings, so reordering the struct would still compile and put values under
    // the wrong keys.
    ErrorRecord rec{"2024-05-01T09:30:00.123Z",
                    "TypeError",
                    "boom",
                    "unknown",
                    std::nullopt,
                    "at f",
                    std::nullopt};
    QJsonObject json = rec.toJson();
    // QJsonObject lists its keys sorted. Comparing the full list shows that "code" is written even
    // when empty and that "quota" is left out altogether.
    EXPECT_EQ(json.keys(), (QStringList{"code", "message", "name", "source", "stack", "time"}));
    // A missing key would read as undefined, for which isNull is false, so this proves an explicit
    // null.
    EXPECT_TRUE(json.value("code").isNull());
    EXPECT_EQ(json.value("message").toString(), "boom");
    EXPECT_EQ(json.value("time").toString(), "2024-05-01T09:30:00.123Z");

    rec.code = "E42";
    rec.quota = QuotaDetails{"local", 2, std::nullopt, "quota_exceeded"};
    json = rec.toJson();
    EXPECT_EQ(json.value("code").toString(), "E42");
    const QJsonObject quota = json.value("quota").toObject();
    EXPECT_EQ(quota.value("storageArea").toString(), "local");
    EXPECT_EQ(quota.value("count").toInteger(), 2);
    // Inside the quota object an unknown size is written as null too, so a reader finds the same
    // keys each time.
    EXPECT_TRUE(quota.value("totalBytes").isNull());
    EXPECT_EQ(quota.value("errorType").toString(), "quota_exceeded");
}

// A type of the test's own, in an unnamed namespace, shows that the name comes from run-time type
// information and not from a list of known exceptions.
class CustomFailure : public std::runtime_error {
  public:
    CustomFailure() : std::runtime_error("custom went wrong") {}
};

TEST(CapturedErrorFrom, ExceptionKeepsDynamicTypeAndWhat) {
    const CustomFailure failure;
    // Passing the base reference makes the static type std::exception, so the expected name can
    // come only from the dynamic type.
    const std::exception& base = failure;
    const CapturedError e = fromException(base);
    // Only the ending is compared, since the full type name also carries the unnamed namespace,
    // which compilers spell in their own ways.
    EXPECT_TRUE(e.name.endsWith("CustomFailure")) << e.name.toStdString();
    EXPECT_EQ(e.message, "custom went wrong");

    // For library types the namespace stays part of the name.
    EXPECT_EQ(fromException(std::out_of_range("index 7")).name, "std::out_of_range");
}

// The exception is held as a function that throws it, so the table can mix types which share no
// base class.
struct ThrownCase {
    const char* label;
    std::function<void()> thrower;
    QString name;
    QString message;
};

std::ostream& operator<<(std::ostream& os, const ThrownCase& c) {
    return os << c.label;
}

class CurrentException : public ::testing::TestWithParam<ThrownCase> {};

TEST_P(CurrentException, IsCaptured) {
    const ThrownCase& c = GetParam();
    CapturedError e;
    try {
        c.thrower();
        // FAIL records the failure and returns from the test, so the checks further down do not
        // run on an empty capture.
        FAIL() << "the thrower did not throw";
    } catch (...) {
        // The call has to be made inside the handler, as there is no current exception once the
        // block has ended.
        e = fromCurrentException();
    }
    EXPECT_EQ(e.name, c.name) << c.label;
    EXPECT_EQ(e.message, c.message) << c.label;
}

// Three outcomes are covered. A standard exception gives its type and its what text. A thrown
// string of any of the three forms becomes a plain "Error" with that text. Another type, such as
// int, gives its type name and no message.
INSTANTIATE_TEST_SUITE_P(
    Table, CurrentException,
    ::testing::Values(
        ThrownCase{"std exception", [] { throw std::invalid_argument("bad"); },
                   "std::invalid_argument", "bad"},
        ThrownCase{"QString", [] { throw QString("plain text"); }, "Error", "plain text"},
        ThrownCase{"std::string", [] { throw std::string("std text"); }, "Error", "std text"},
        ThrownCase{"C string", [] { throw "c text"; }, "Error", "c text"},
        ThrownCase{"int", [] { throw 42; }, "int", ""}));

// With nothing being handled the capture still returns a usable value. The message is null and not
// just empty, a difference the error ring relies on when it picks a record's message.
TEST(CapturedErrorFrom, OutsideACatchBlockIsAPlainError) {
    const CapturedError e = fromCurrentException();
    EXPECT_EQ(e.name, "Error");
    EXPECT_TRUE(e.message.isNull());
}

TEST(TextForm, OfAnError) {
    EXPECT_EQ(textForm(error("RangeError", "too big")), "RangeError: too big");
    // An empty name is replaced by "Error", so the text never starts with a bare colon.
    EXPECT_EQ(textForm(error("", "no name")), "Error: no name");
}

struct VariantCase {
    const char* label;
    QVariant value;
    QString expected;
};

std::ostream& operator<<(std::ostream& os, const VariantCase& c) {
    return os << c.label;
}

class VariantTextForm : public ::testing::TestWithParam<VariantCase> {};

TEST_P(VariantTextForm, Converts) {
    const VariantCase& c = GetParam();
    EXPECT_EQ(textForm(c.value), c.expected) << c.label;
}

// Text passes through unchanged and scalars use their usual string form. Lists and maps become
// compact JSON, so {1, "a"} gives [1,"a"] without spaces. An invalid value and a type with no
// string form, such as QSize, both give empty text.
INSTANTIATE_TEST_SUITE_P(
    Table, VariantTextForm,
    ::testing::Values(VariantCase{"text", QVariant(QString("as is")), "as is"},
                      VariantCase{"nothing", QVariant(), ""},
                      VariantCase{"integer", QVariant(42), "42"},
                      VariantCase{"boolean", QVariant(true), "true"},
                      VariantCase{"list", QVariant(QVariantList{1, "a"}), R"([1,"a"])"},
                      VariantCase{"map", QVariant(QVariantMap{{"k", 2}}), R"({"k":2})"},
                      VariantCase{"not convertible", QVariant::fromValue(QSize(1, 2)), ""}));

} // namespace
