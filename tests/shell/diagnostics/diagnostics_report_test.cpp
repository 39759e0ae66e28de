/*
 * Checks the diagnostics report and a JSON writer that indents by two spaces and puts chosen keys
 * first. Building a report records the given error or message in an ErrorRing and then lists the
 * ring, so the call changes the ring it works on; without a ring argument that is the one shared
 * by the process. Some tests parse the text back and look at values, while the layout tests
 * compare the text itself, because parsing loses indentation and key order.
 */
#include "shell/diagnostics/error_ring.h"
#include "shell/diagnostics/indented_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

using namespace zuv::shell;

namespace {

// On broken JSON the check fails but an empty object is still returned, so the caller's own checks
// run and show what is missing.
QJsonObject parse(const QString& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

TEST(DiagnosticsReport, RecordsTheGivenErrorAndListsTheRing) {
    ErrorRing ring;
    ErrorInput earlier;
    earlier.message = "earlier";
    ring.record(earlier);

    ReportInput in;
    in.app = {{"name", "ZUV Create"}, {"version", "1.1.0"}};
    in.capabilities = {{"gpu", false}};
    CapturedError e;
    e.name = "RenderError";
    e.message = "paint failed in /home/judy/x";
    in.error = e;
    in.source = "error-screen";
    in.code = "E_PAINT";
    const QJsonObject report = parse(buildDiagnosticsReport(ring, in));

    // QJsonObject returns its keys sorted, so this proves which keys exist but says nothing about
    // their order in the text.
    EXPECT_EQ(report.keys(),
              (QStringList{"app", "breadcrumbs", "capabilities", "errors", "timestamp"}));
    EXPECT_EQ(report.value("app").toObject(), in.app);
    EXPECT_EQ(report.value("capabilities").toObject(), in.capabilities);
    EXPECT_EQ(report.value("breadcrumbs").toArray(), QJsonArray());
    // Requires three digits of milliseconds and a closing Z, the mark for UTC.
    const QRegularExpression iso(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)");
    EXPECT_TRUE(iso.match(report.value("timestamp").toString()).hasMatch());

    const QJsonArray errors = report.value("errors").toArray();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors.at(0).toObject().value("message").toString(), "earlier");
    const QJsonObject last = errors.at(1).toObject();
    EXPECT_EQ(last.value("name").toString(), "RenderError");
    // The folder name after /home/ is replaced by ~user before the message is stored, and the rest
    // of the path is kept.
    EXPECT_EQ(last.value("message").toString(), "paint failed in /home/~user/x");
    EXPECT_EQ(last.value("source").toString(), "error-screen");
    EXPECT_EQ(last.value("code").toString(), "E_PAINT");
    // The report's own error stays in the ring after the call, so a second report would list it
    // again.
    EXPECT_EQ(ring.records().size(), 2u);
}

// One row of the table below: what goes in, how many records the ring should list and, if there is
// one, the source of the first.
struct RecordingCase {
    const char* label;
    ReportInput input;
    std::size_t recordsAfter;
    QString source;
};

// GoogleTest prints a failing parameter through this operator; without it the output would be the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const RecordingCase& c) {
    return os << c.label;
}

// Sets no source, which leaves the report to fill in its default.
ReportInput reportWithMessage(QString message) {
    ReportInput in;
    in.message = std::move(message);
    return in;
}

ReportInput reportWithError() {
    ReportInput in;
    // The values fill the members by position, name and message first, so a change in their order
    // in CapturedError has to be followed here.
    in.error = CapturedError{"Error", "x", {}, {}, {}, {}};
    in.source = "react-boundary";
    return in;
}

class ReportRecording : public ::testing::TestWithParam<RecordingCase> {};

TEST_P(ReportRecording, RecordsOnlyWhenGivenSomething) {
    const RecordingCase& c = GetParam();
    ErrorRing ring;
    const QJsonObject report = parse(buildDiagnosticsReport(ring, c.input));
    const QJsonArray errors = report.value("errors").toArray();
    ASSERT_EQ(std::size_t(errors.size()), c.recordsAfter) << c.label;
    // With nothing recorded there is no first entry to read a source from.
    if (!errors.isEmpty()) {
        EXPECT_EQ(errors.at(0).toObject().value("source").toString(), c.source) << c.label;
    }
}

// The first row shows that a report asked for without an error or message adds no entry to the
// ring. The second expects "manual" when only a message is given, and the third keeps the caller's
// own source.
INSTANTIATE_TEST_SUITE_P(Table, ReportRecording,
                         ::testing::Values(RecordingCase{"nothing given", ReportInput{}, 0, {}},
                                           RecordingCase{"message with default source",
                                                         reportWithMessage("copy pressed"), 1,
                                                         "manual"},
                                           RecordingCase{"error with its source", reportWithError(),
                                                         1, "react-boundary"}));

TEST(DiagnosticsReport, IsIndentedByTwoSpacesInReadingOrder) {
    ErrorRing ring;
    ReportInput in;
    in.app = {{"name", "ZUV Create"}};
    in.message = "m";
    const QString text = buildDiagnosticsReport(ring, in);
    const QStringList lines = text.split('\n');
    ASSERT_GT(lines.size(), 10);
    EXPECT_EQ(lines.first(), "{");
    EXPECT_EQ(lines.last(), "}");
    // The time differs from run to run, so only the start of this line is compared; the same goes
    // for the time of the error entry below.
    EXPECT_TRUE(lines.at(1).startsWith(R"(  "timestamp": ")")) << lines.at(1).toStdString();
    EXPECT_EQ(lines.at(2), "  \"app\": {");
    EXPECT_EQ(lines.at(3), "    \"name\": \"ZUV Create\"");
    EXPECT_EQ(lines.at(4), "  },");
    EXPECT_EQ(lines.at(5), "  \"capabilities\": {},");
    EXPECT_EQ(lines.at(6), "  \"errors\": [");
    EXPECT_EQ(lines.at(7), "    {");
    EXPECT_TRUE(lines.at(8).startsWith(R"(      "time": ")"));
    // Fields without a value stay in the entry: the name and the stack as empty text, the code as
    // null.
    EXPECT_EQ(lines.at(9), "      \"name\": \"\",");
    EXPECT_EQ(lines.at(10), "      \"message\": \"m\",");
    EXPECT_EQ(lines.at(11), "      \"source\": \"manual\",");
    EXPECT_EQ(lines.at(12), "      \"code\": null,");
    EXPECT_EQ(lines.at(13), "      \"stack\": \"\"");
    EXPECT_EQ(lines.at(14), "    }");
    EXPECT_EQ(lines.at(15), "  ],");
    EXPECT_EQ(lines.at(16), "  \"breadcrumbs\": []");
    for (const QString& line : lines) {
        qsizetype indent = 0;
        while (indent < line.size() && line.at(indent) == u' ')
            ++indent;
        // Each level adds two spaces, so an odd count means a line was indented in some other way.
        EXPECT_EQ(indent % 2, 0) << line.toStdString();
    }
}

TEST(DiagnosticsReport, DefaultOverloadUsesTheProcessRing) {
    // The ring is shared by the whole process, so records from other tests would break the count
    // of one. It is cleared again at the end for the tests that follow.
    errorRing().clear();
    const QJsonObject report = parse(buildDiagnosticsReport(reportWithMessage("global")));
    const QJsonArray errors = report.value("errors").toArray();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0).toObject().value("message").toString(), "global");
    ASSERT_EQ(errorRing().records().size(), 1u);
    errorRing().clear();
}

struct JsonCase {
    const char* label;
    QJsonValue value;
    QString expected;
};

std::ostream& operator<<(std::ostream& os, const JsonCase& c) {
    return os << c.label;
}

class IndentedJson : public ::testing::TestWithParam<JsonCase> {};

TEST_P(IndentedJson, Writes) {
    const JsonCase& c = GetParam();
    // Each row is written with the same preferred keys, z and then b; keys outside that list
    // follow in sorted order.
    EXPECT_EQ(toIndentedJson(c.value, {"z", "b"}), c.expected) << c.label;
}

// The empty containers come out with b before a because b is preferred. A lone surrogate has no
// UTF-8 form and is written as an escape, while a complete character such as 中 stays as it is. The
// large integer is 2^53 + 1, which a double cannot hold: passing it through one would print a last
// digit of 2 instead of 3.
INSTANTIATE_TEST_SUITE_P(
    Table, IndentedJson,
    ::testing::Values(
        JsonCase{"scalars", QJsonArray{1, 2.5, true, QJsonValue::Null, "s"},
                 "[\n  1,\n  2.5,\n  true,\n  null,\n  \"s\"\n]"},
        JsonCase{"empty containers", QJsonObject{{"a", QJsonArray()}, {"b", QJsonObject()}},
                 "{\n  \"b\": {},\n  \"a\": []\n}"},
        JsonCase{"preferred keys first, then sorted",
                 QJsonObject{{"a", 1}, {"c", 2}, {"b", 3}, {"z", 4}},
                 "{\n  \"z\": 4,\n  \"b\": 3,\n  \"a\": 1,\n  \"c\": 2\n}"},
        JsonCase{"nesting", QJsonObject{{"a", QJsonArray{QJsonObject{{"k", "v"}}}}},
                 "{\n  \"a\": [\n    {\n      \"k\": \"v\"\n    }\n  ]\n}"},
        JsonCase{"escapes", QJsonValue(QString("q\" b\\ n\n t\t \x01 中")),
                 "\"q\\\" b\\\\ n\\n t\\t \\u0001 中\""},
        JsonCase{"lone surrogate", QJsonValue(QString(QChar(0xD800))), "\"\\ud800\""},
        JsonCase{"large integer", QJsonValue(qint64(9007199254740993)), "9007199254740993"},
        JsonCase{"negative and small", QJsonArray{-3, 0.001}, "[\n  -3,\n  0.001\n]"}));

TEST(IndentedJsonRoundTrip, ParsesBackToTheSameValue) {
    // The emoji is a surrogate pair in a QString, so it must be kept whole, unlike the lone half
    // in the table. The value -12.75 is exact in binary, so comparing it for equality is sound.
    const QJsonObject value{{"text", "line\nbreak \"quoted\" 中文 😀"},
                            {"list", QJsonArray{1, QJsonObject{{"x", QJsonValue::Null}}}},
                            {"n", -12.75}};
    EXPECT_EQ(parse(toIndentedJson(value)), value);
}

} // namespace
