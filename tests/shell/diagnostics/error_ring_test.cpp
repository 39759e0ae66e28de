/*
 * Checks the bounded list that keeps the newest error records. Each input goes through the same
 * path: the fields are derived from the given values and the attached error, private text is
 * masked, the record is stored, and then a listener is told. The tests follow that path and also
 * cover what happens when threads record at once and when the listener records or throws.
 */
#include "shell/diagnostics/error_ring.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <ostream>
#include <thread>

using namespace zuv::shell;

namespace {

// Leaves the attached error unset, so the record has no name and cannot be classified as a quota
// error.
ErrorInput messageInput(const QString& message, const QString& source = "test") {
    ErrorInput in;
    in.message = message;
    in.source = source;
    return in;
}

// Keeps a null message null, which the field table needs, because null and empty text lead to
// different records.
CapturedError captured(QString name, QString message) {
    CapturedError e;
    e.name = std::move(name);
    e.message = std::move(message);
    return e;
}

// With room for 50, the 51st record pushes out one, so index 0 holds "error 2" and index 49 holds
// "error 51".
TEST(ErrorRing, TheFiftyFirstRecordDropsTheFirst) {
    ErrorRing ring;
    for (int i = 1; i <= 51; ++i)
        ring.record(messageInput(QString("error %1").arg(i)));
    const auto records = ring.records();
    ASSERT_EQ(records.size(), ErrorRing::kCapacity);
    EXPECT_EQ(records.front().message, "error 2");
    EXPECT_EQ(records.back().message, "error 51");
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].message, QString("error %1").arg(i + 2)) << "oldest first";
}

// Masking replaces the private part alone: the whole data URL goes, but of the path only the
// user's folder name does, so the message still tells where things went wrong.
TEST(ErrorRing, RecordedMessageHidesImageDataAndHomeFolder) {
    ErrorRing ring;
    const auto rec = ring.record(messageInput(
        "cannot paste data:image/png;base64,iVBORw0KGgoAAAA into /home/grace/drafts/a.zuv"));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->message, "cannot paste [IMAGE_DATA_URL] into /home/~user/drafts/a.zuv");
    // The stored copy must match the returned one, which shows that masking happens before storing
    // and not just on the way out.
    EXPECT_EQ(ring.records().at(0).message, rec->message);
}

// Each field gets a different kind of private text, so a field that skipped masking would be seen
// by itself. The name is harmless and must come through unchanged.
TEST(ErrorRing, EveryTextFieldIsSanitised) {
    ErrorRing ring;
    ErrorInput in;
    in.error = captured("TypeError", "bad key sk-FAKEfake0123456789");
    in.error->stack = "at load (/Users/heidi/zuv/app.cpp:12)";
    in.source = "https://x.test/upload?token=secret-ish";
    // The raw string keeps the backslashes as they are, so this is a real Windows path.
    in.code = R"(C:\Users\ivan\cache)";
    const auto rec = ring.record(in);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->name, "TypeError");
    EXPECT_EQ(rec->message, "bad key [API_KEY]");
    EXPECT_EQ(rec->stack, "at load (/Users/~user/zuv/app.cpp:12)");
    EXPECT_EQ(rec->source, "https://x.test/upload?token=[REDACTED]");
    EXPECT_EQ(rec->code, std::optional<QString>(R"(C:\Users\~user\cache)"));
}

TEST(ErrorRing, TimeIsIsoUtcWithMilliseconds) {
    ErrorRing ring;
    const auto rec = ring.record(messageInput("x"));
    ASSERT_TRUE(rec);
    // The pattern is anchored at both ends and asks for exactly three millisecond digits and a Z,
    // so local time or an offset would fail.
    const QRegularExpression iso(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)");
    EXPECT_TRUE(iso.match(rec->time).hasMatch()) << rec->time.toStdString();
}

// One row is an input and the five derived fields. The time is left out because it differs on each
// run.
struct FieldCase {
    const char* label;
    ErrorInput input;
    QString name;
    QString message;
    QString stack;
    QString source;
    std::optional<QString> code;
};

std::ostream& operator<<(std::ostream& os, const FieldCase& c) {
    return os << c.label;
}

// Leaves the source alone, so these rows also show the default "unknown".
ErrorInput withError(CapturedError e, std::optional<QString> code = std::nullopt,
                     QString message = {}) {
    ErrorInput in;
    in.error = std::move(e);
    in.code = std::move(code);
    in.message = std::move(message);
    return in;
}

// Takes and returns by value, so calls can be nested inside a table row.
CapturedError withCode(CapturedError e, QString code) {
    e.code = std::move(code);
    return e;
}

class RecordFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(RecordFields, AreDerivedFromTheInput) {
    const FieldCase& c = GetParam();
    ErrorRing ring;
    const auto rec = ring.record(c.input);
    // The result is dereferenced below, so an empty one has to end the test here.
    ASSERT_TRUE(rec) << c.label;
    EXPECT_EQ(rec->name, c.name) << c.label;
    EXPECT_EQ(rec->message, c.message) << c.label;
    EXPECT_EQ(rec->stack, c.stack) << c.label;
    EXPECT_EQ(rec->source, c.source) << c.label;
    EXPECT_EQ(rec->code, c.code) << c.label;
}

// An attached error outranks the given message, even when the error's text is empty. Only a null
// text is replaced, by the error's text form: name "RangeError" and no message give "RangeError:
// ". For the code the order is the other way round: the given one wins and the error's own is the
// fallback. An attached error without a name is called "Error", while a record made from a message
// alone keeps an empty name.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordFields,
    ::testing::Values(
        FieldCase{"message only", messageInput("plain"), "", "plain", "", "test", std::nullopt},
        FieldCase{"default source", ErrorInput{}, "", "", "", "unknown", std::nullopt},
        FieldCase{"error message wins over given message",
                  withError(captured("RangeError", "from error"), std::nullopt, "given"),
                  "RangeError", "from error", "", "unknown", std::nullopt},
        FieldCase{"empty error message is still the message",
                  withError(captured("RangeError", ""), std::nullopt, "given"), "RangeError", "",
                  "", "unknown", std::nullopt},
        FieldCase{"null error message gives the text form",
                  withError(captured("RangeError", QString())), "RangeError", "RangeError: ", "",
                  "unknown", std::nullopt},
        FieldCase{"unnamed error", withError(captured("", "m")), "Error", "m", "", "unknown",
                  std::nullopt},
        FieldCase{"given code", withError(captured("E", "m"), "c1"), "E", "m", "", "unknown", "c1"},
        FieldCase{"error's own code when none given",
                  withError(withCode(captured("E", "m"), "own")), "E", "m", "", "unknown", "own"},
        FieldCase{"given code wins over error's",
                  withError(withCode(captured("E", "m"), "own"), "given"), "E", "m", "", "unknown",
                  "given"}));

TEST(ErrorRing, StorageQuotaRecordsCarryDetails) {
    ErrorRing ring;
    CapturedError full = captured("QuotaExceededError", "The quota has been exceeded.");
    full.details = {{"storageArea", "local"}, {"errorType", "quota_exceeded"}, {"count", 7}};
    const auto rec = ring.record(withError(full));
    ASSERT_TRUE(rec);
    ASSERT_TRUE(rec->quota);
    EXPECT_EQ(*rec->quota, (QuotaDetails{"local", 7, std::nullopt, "quota_exceeded"}));

    // The storage details are still attached and valid, but the rate limit wording makes it an
    // error of a service, so they must not be copied into the record.
    CapturedError provider = full;
    provider.message = "rate limit: slow down";
    const auto providerRec = ring.record(withError(provider));
    ASSERT_TRUE(providerRec);
    EXPECT_FALSE(providerRec->quota) << "a provider quota error is no storage error";

    // Neither name nor message marks this as a quota error. Only the code passed next to it does,
    // so the ring has to merge that code in before classifying.
    CapturedError codeBeside = captured("Error", "write failed");
    codeBeside.details = full.details;
    const auto besideRec = ring.record(withError(codeBeside, "quota_bytes_exceeded"));
    ASSERT_TRUE(besideRec);
    EXPECT_TRUE(besideRec->quota) << "the code given beside the error classifies it";

    // The same phrase would count inside an attached error, but details are read from the error
    // object, and here there is none.
    EXPECT_FALSE(ring.record(messageInput("storage quota bytes exceeded"))->quota)
        << "a bare message has no error to take details from";
}

// Four threads make 300 records each, 1200 in all, so the ring overflows many times while they
// compete.
TEST(ErrorRing, ConcurrentRecordingKeepsTheNewestFiftyInOrder) {
    ErrorRing ring;
    // The listener runs on whichever thread records, so the counter has to be atomic.
    std::atomic<int> notified{0};
    ring.setOnRecorded([&](const ErrorRecord&) { ++notified; });
    constexpr int kThreads = 4;
    constexpr int kEach = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ring, t] {
            for (int i = 0; i < kEach; ++i)
                ring.record(messageInput(QString("%1:%2").arg(t).arg(i), "worker"));
        });
    // All threads must be finished before the ring is read, and a thread destroyed while still
    // joinable would end the program.
    for (auto& th : threads)
        th.join();

    const auto records = ring.records();
    ASSERT_EQ(records.size(), ErrorRing::kCapacity);
    // One call for each record, including those that were soon pushed out.
    EXPECT_EQ(notified.load(), kThreads * kEach);
    // Each thread's own records stay in the order it made them.
    std::map<int, int> lastSeen;
    // A message such as "2:17" is thread 2, record 17. How the threads interleave is left to
    // chance, so only the order within one thread is checked.
    for (const auto& rec : records) {
        const QStringList parts = rec.message.split(':');
        ASSERT_EQ(parts.size(), 2) << rec.message.toStdString();
        const int thread = parts[0].toInt();
        const int seq = parts[1].toInt();
        ASSERT_TRUE(thread >= 0 && thread < kThreads);
        if (lastSeen.count(thread)) {
            EXPECT_GT(seq, lastSeen[thread]);
        }
        lastSeen[thread] = seq;
    }
    // The last record stored overall is the final record of whichever thread made it.
    EXPECT_TRUE(records.back().message.endsWith(QString(":%1").arg(kEach - 1)));
}

TEST(ErrorRing, ListenerSeesEachRecordAndCannotLoop) {
    ErrorRing ring;
    std::vector<QString> seen;
    // The listener records again from inside its own call. That inner record is stored but not
    // announced, otherwise the two would call each other without end. It also means that record
    // must not hold a lock here which the inner call needs.
    ring.setOnRecorded([&](const ErrorRecord& rec) {
        seen.push_back(rec.message);
        ring.record(messageInput("logged: " + rec.message)); // as a routed log line would
    });
    ring.record(messageInput("first"));
    EXPECT_EQ(seen, (std::vector<QString>{"first"}));
    // The outer record is stored before the listener runs, so it comes first and the logged one
    // second.
    ASSERT_EQ(ring.records().size(), 2u);
    EXPECT_EQ(ring.records().at(1).message, "logged: first");

    ring.setOnRecorded({});
    ring.record(messageInput("second"));
    EXPECT_EQ(seen.size(), 1u) << "an empty function removes the listener";
}

// What the listener throws must stay inside record, or reporting an error would raise another one
// in the caller. The record has been stored by then and is still returned.
TEST(ErrorRing, ThrowingListenerDoesNotFailTheRecord) {
    ErrorRing ring;
    ring.setOnRecorded([](const ErrorRecord&) { throw std::runtime_error("log sink closed"); });
    const auto rec = ring.record(messageInput("kept"));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->message, "kept");
    EXPECT_EQ(ring.records().size(), 1u);
}

// Recording leaves no breadcrumbs, so the list is checked right after a record and not on a fresh
// ring.
TEST(ErrorRing, ClearEmptiesAndBreadcrumbsStayEmpty) {
    ErrorRing ring;
    ring.record(messageInput("x"));
    EXPECT_TRUE(ring.breadcrumbs().isEmpty());
    ring.clear();
    EXPECT_TRUE(ring.records().empty());
}

} // namespace
