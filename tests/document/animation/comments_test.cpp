/*
 * Pins down how stored comment data is read into one normal form and how edits change the list
 * under the page header's "comments" key. The first tests feed parseComments loosely shaped JSON
 * and compare the cleaned threads it returns, with the body and time helpers also tested alone.
 * The edit tests start from an empty page and pass each returned document into the next call,
 * since an edit hands back a new document and leaves its input as it was. The last test ties the
 * halves together: isNormalizedCommentList must accept what parseComments returns and refuse lists
 * that differ from that form.
 */
#include "document/animation/comment_records.h"

#include "test_nodes.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>

using namespace zuv::doc;
using zuv::doc::animtest::page;

namespace {

// Shape of a generated thread id: the prefix and a lower-case version 4 UUID, whose third group
// starts with 4 and whose fourth starts with 8, 9, a or b. Generated ids are random, so the tests
// match the pattern and not a value.
const std::regex
    kThreadId("^comment_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
// A message id has the longer prefix, so neither pattern can match the other kind: after
// "comment_" the thread pattern wants eight hex digits, and "message_" is not that.
const std::regex kMessageId(
    "^comment_message_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

// Builds the full three-field author that normalised records carry, so one comparison also proves
// that no field is missing or extra.
Json author(const char* id, const char* name, const char* seed) {
    return {{"id", id}, {"name", name}, {"avatarSeed", seed}};
}

// Repeats whole strings, so n counts copies and not bytes: a three-byte character repeated 4005
// times gives 12015 bytes. Zero copies give an empty string.
std::string repeat(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

// A list may arrive bare, under a "comments" key, or as JSON text of either form. Unreadable text,
// wrong types and null must give an empty array, not an exception.
TEST(Comments, InputForms) {
    const char* thread =
        R"({"id": "t1", "x": 1, "y": 2, "messages": [{"id": "m1", "body": "hi"}]})";
    Json list = Json::parse(std::string("[") + thread + "]");
    // The number is how many threads must survive. The forms that can be read all hold the same
    // single thread, so they expect 1 and the rest expect 0.
    const std::pair<Json, size_t> cases[] = {
        {list, 1},
        {Json{{"comments", list}}, 1},
        {Json(list.dump()), 1},
        {Json(Json{{"comments", list}}.dump()), 1},
        {Json("[{broken"), 0},
        {Json(Json(list.dump()).dump()), 0}, // a string inside a string is not unwrapped twice
        {Json{{"comments", "nope"}}, 0},
        {Json(42), 0},
        {Json(nullptr), 0},
    };
    for (const auto& [input, count] : cases) {
        Json out = parseComments(input);
        ASSERT_TRUE(out.is_array());
        EXPECT_EQ(out.size(), count) << input.dump();
    }
    // The input has no resolved flag, times or authors, so this shows the defaults filled in:
    // false, 0 and an author of three empty strings. The ids "t1" and "m1" stay.
    EXPECT_EQ(parseComments(list)[0],
              Json::parse(R"({"id": "t1", "x": 1, "y": 2, "resolved": false, "createdAt": 0,
                 "author": {"id": "", "name": "", "avatarSeed": ""},
                 "messages": [{"id": "m1", "author": {"id": "", "name": "", "avatarSeed": ""},
                               "body": "hi", "createdAt": 0}]})"));
}

// A thread without a usable position on both axes is dropped whole. The older names left and top
// are tried for each axis on its own, so {"x": "a", "left": 6, "y": 1} takes 6 from left and 1
// from y.
TEST(Comments, PositionsAndLegacyFields) {
    // A null position means that the thread must be dropped. Numeric text counts, even with spaces
    // around it, but true and the empty string must not turn into 1 and 0.
    const std::pair<const char*, Json> cases[] = {
        {R"({"x": "12.5", "y": " 3 "})", Json::array({12.5, 3})},
        {R"({"left": 4, "top": 5})", Json::array({4, 5})},
        {R"({"x": "a", "left": 6, "y": 1})", Json::array({6, 1})},
        {R"({"x": 1})", nullptr},
        {R"({"x": true, "y": 1})", nullptr},
        {R"({"x": "", "y": 1})", nullptr},
        {R"(7)", nullptr},
    };
    for (const auto& [text, position] : cases) {
        Json out = parseComments(Json::array({Json::parse(text)}));
        if (position.is_null()) {
            EXPECT_TRUE(out.empty()) << text;
            continue;
        }
        ASSERT_EQ(out.size(), 1u) << text;
        EXPECT_EQ(out[0]["x"], position[0]);
        EXPECT_EQ(out[0]["y"], position[1]);
    }
}

TEST(Comments, MessagesBodiesAndAuthors) {
    // A thread with no messages list but with its own text becomes a thread with one message. The
    // text is trimmed, the thread's author and time pass to the message, and a message id is
    // generated because none was stored. An author given as plain text supplies both the name and
    // the avatar seed.
    Json legacy = parseComments(Json::parse(R"([{"x": 0, "y": 0, "text": "  old note ",
        "author": " Ann ", "createdAt": 5}])"));
    ASSERT_EQ(legacy[0]["messages"].size(), 1u);
    const Json& m = legacy[0]["messages"][0];
    EXPECT_EQ(m["body"], "old note");
    EXPECT_EQ(m["author"], author("", "Ann", "Ann"));
    EXPECT_EQ(m["createdAt"], 5);
    EXPECT_TRUE(std::regex_match(m["id"].get<std::string>(), kMessageId));

    // Once a messages list exists, the thread's own body is ignored. Of the five entries two
    // survive: the blank body, the empty text and the loose string are dropped, while the numeric
    // body 5 is passed over in favour of its text field. The avatar seed 3 is not a string and
    // becomes empty.
    Json listed = parseComments(Json::parse(R"([{"x": 0, "y": 0, "body": "ignored", "messages": [
        {"message": "first", "author": {"id": " u1 ", "name": "Bo", "avatarSeed": 3}},
        {"body": "   "}, {"text": ""}, "loose", {"body": 5, "text": "from text"}]}])"));
    const Json& msgs = listed[0]["messages"];
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0]["body"], "first");
    EXPECT_EQ(msgs[1]["body"], "from text");
    EXPECT_EQ(listed[0]["author"], author("u1", "Bo", ""))
        << "thread author from the first message";

    // A thread's own author wins over that of its first message. The two forms also differ: the
    // object {"name": "Cy"} leaves the seed empty, while the plain text "Di" is used as the seed
    // too.
    Json own = parseComments(Json::parse(R"([{"x": 0, "y": 0, "author": {"name": "Cy"},
        "messages": [{"body": "a", "author": "Di"}]}])"));
    EXPECT_EQ(own[0]["author"], author("", "Cy", ""));
    EXPECT_EQ(own[0]["messages"][0]["author"], author("", "Di", "Di"));
}

// The limit of 4000 counts characters, not bytes, and blank bodies give no value at all instead of
// an empty string.
TEST(Comments, BodyLimits) {
    const std::string ascii = repeat("a", 4001);
    const std::string wide = repeat("\xe4\xb8\xad", 4005); // 中, three bytes
    // Trimming has to happen again after the cut: 3999 letters and two spaces, cut at 4000, would
    // end in one space, so the result is 3999 letters. The three-byte case goes from 12015 bytes
    // to 12000, which shows that no character is split.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"  hello \n", "hello"},
        {"", std::nullopt},
        {" \t\n ", std::nullopt},
        {repeat("b", 4000), repeat("b", 4000)},
        {ascii, repeat("a", 4000)},
        {repeat("c", 3999) + "  tail", repeat("c", 3999)},
        {wide, repeat("\xe4\xb8\xad", 4000)},
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(normalizeCommentBody(in), expected) << in.substr(0, 20);
}

TEST(Comments, TimesAndResolvedFlags) {
    // Results are milliseconds since 1970 in UTC. An offset is subtracted, so 03:04:05.5+01:00 is
    // 02:04:05.5 UTC, and 12:00-05:30 is 17:30. A date alone means midnight, times before 1970 are
    // negative, and impossible dates such as 2023-02-29 give 0 instead of rolling over to March.
    const std::pair<Json, double> times[] = {
        {1700000000000.0, 1700000000000.0},
        {"1700000000000", 1700000000000.0},
        {"2024-01-02T03:04:05Z", 1704164645000.0},
        {"2024-01-02", 1704153600000.0},
        {"2024-01-02T03:04:05.5+01:00", 1704161045500.0},
        {"2000-02-29T12:00-05:30", 951845400000.0},
        {"1969-12-31T23:59:59Z", -1000.0},
        {"2023-02-29", 0},
        {"2024-13-01", 0},
        {"yesterday", 0},
        {true, 0},
        {nullptr, 0},
    };
    for (const auto& [value, ms] : times)
        EXPECT_EQ(parseCommentTime(&value), ms) << value.dump();
    // A null pointer stands for an absent field and is a separate path from the JSON null in the
    // table above. Both give 0.
    EXPECT_EQ(parseCommentTime(nullptr), 0);

    // Just true, 1 and the texts "true" and "1" count as resolved. Other values, even truthy ones
    // such as 2 or "yes", leave the thread open.
    const std::pair<Json, bool> flags[] = {{true, true},   {1, true},      {"true", true},
                                           {"1", true},    {false, false}, {0, false},
                                           {"yes", false}, {2, false},     {nullptr, false}};
    for (const auto& [value, resolved] : flags) {
        // A position is enough for a thread to be kept, so the records here need no messages.
        Json out = parseComments(Json::array({{{"x", 0}, {"y", 0}, {"resolved", value}}}));
        EXPECT_EQ(out[0]["resolved"], resolved) << value.dump();
    }
}

TEST(Comments, StoredIdsAreKeptUnlessTaken) {
    // Threads and messages share one set of ids, and the first to use an id keeps it. The first
    // thread takes "t1" after trimming, so its message "t1" gets a new id. The second thread then
    // loses "t1", and its message loses "m" to a message in the first thread.
    Json out = parseComments(Json::parse(R"([
        {"id": " t1 ", "x": 0, "y": 0, "messages": [{"id": "t1", "body": "a"}, {"id": "m", "body": "b"}]},
        {"id": "t1", "x": 0, "y": 0, "messages": [{"id": "m", "body": "c"}]},
        {"x": 0, "y": 0}])"));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0]["id"], "t1");
    EXPECT_TRUE(std::regex_match(out[0]["messages"][0]["id"].get<std::string>(), kMessageId));
    EXPECT_EQ(out[0]["messages"][1]["id"], "m");
    EXPECT_TRUE(std::regex_match(out[1]["id"].get<std::string>(), kThreadId));
    EXPECT_TRUE(std::regex_match(out[1]["messages"][0]["id"].get<std::string>(), kMessageId));
    EXPECT_TRUE(std::regex_match(out[2]["id"].get<std::string>(), kThreadId));
    // Generated ids must survive a second reading. If they were made afresh each time, the two
    // results would differ.
    EXPECT_EQ(parseComments(out), out) << "reading the normalised list again keeps it";
}

// An edit that cannot be carried out returns a document with an unchanged header, not an error, so
// refusals are checked by comparing headers.
TEST(CommentEdits, AddThreadRequiresPositionAndBody) {
    PageDocument doc = page({});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::tuple<double, double, std::string> refused[] = {
        {nan, 0, "hi"}, {0, INFINITY, "hi"}, {0, 0, ""}, {0, 0, "  \n "}};
    for (const auto& [x, y, body] : refused)
        EXPECT_EQ(addCommentThread(doc, x, y, body).header, doc.header) << body;

    // The given id goes to the thread, while its first message gets a generated one. The time 1234
    // is stored on both.
    PageDocument one = addCommentThread(doc, 10, 20, "  Looks good ", " Ann ", "mine", 1234.0);
    const Json& t = one.header["comments"][0];
    EXPECT_EQ(t["id"], "mine");
    EXPECT_EQ(t["x"], 10);
    EXPECT_EQ(t["y"], 20);
    EXPECT_EQ(t["resolved"], false);
    EXPECT_EQ(t["createdAt"], 1234.0);
    EXPECT_EQ(t["author"], author("", "Ann", "Ann"));
    ASSERT_EQ(t["messages"].size(), 1u);
    EXPECT_EQ(t["messages"][0]["body"], "Looks good");
    EXPECT_EQ(t["messages"][0]["createdAt"], 1234.0);
    EXPECT_TRUE(std::regex_match(t["messages"][0]["id"].get<std::string>(), kMessageId));

    // New threads go at the end, hence index 1. The id "mine" is taken by now and is replaced, the
    // body is cut from 5000 to 4000 characters, and a null author becomes three empty strings.
    PageDocument two = addCommentThread(one, 0, 0, repeat("z", 5000), nullptr, "mine", 1.0);
    const Json& second = two.header["comments"][1];
    EXPECT_TRUE(std::regex_match(second["id"].get<std::string>(), kThreadId)) << "id was taken";
    EXPECT_EQ(second["messages"][0]["body"].get<std::string>().size(), 4000u);
    EXPECT_EQ(second["author"], author("", "", ""));
}

TEST(CommentEdits, ReplyResolveDelete) {
    PageDocument doc = addCommentThread(page({}), 1, 1, "first", nullptr, "t", 10.0);
    PageDocument replied = replyToComment(doc, "t", " second ", author("u", "Bo", "b"), "r1", 20.0);
    const Json& msgs = replied.header["comments"][0]["messages"];
    ASSERT_EQ(msgs.size(), 2u);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ(msgs[1], (Json{{"id", "r1"},
                             {"author", author("u", "Bo", "b")},
                             {"body", "second"},
                             {"createdAt", 20.0}}));
    EXPECT_EQ(replyToComment(doc, "ghost", "x").header, doc.header);
    EXPECT_EQ(replyToComment(doc, "t", "   ").header, doc.header);

    // Resolving gives a new document, so replied still counts one open thread afterwards. Setting
    // a flag that is already set, or naming an unknown thread, leaves the header equal.
    PageDocument resolved = setCommentResolved(replied, "t", true);
    EXPECT_EQ(resolved.header["comments"][0]["resolved"], true);
    EXPECT_EQ(countUnresolvedComments(resolved), 0u);
    EXPECT_EQ(countUnresolvedComments(replied), 1u);
    EXPECT_EQ(setCommentResolved(resolved, "t", true).header, resolved.header);
    EXPECT_EQ(setCommentResolved(resolved, "ghost", false).header, resolved.header);

    EXPECT_EQ(deleteCommentThread(resolved, "ghost").header, resolved.header);
    // Removing the last thread takes the "comments" key away instead of leaving an empty list.
    EXPECT_FALSE(deleteCommentThread(resolved, "t").header.contains("comments"));
}

TEST(CommentEdits, ListsNewestFirstTiesById) {
    PageDocument doc = page({});
    // Added in neither time nor id order, with b and a sharing time 5, so that both the sort and
    // its tie rule show: c at 9, then a before b, then d at 1.
    const std::pair<const char*, double> threads[] = {{"b", 5}, {"c", 9}, {"a", 5}, {"d", 1}};
    for (const auto& [id, at] : threads)
        doc = addCommentThread(doc, 0, 0, "x", nullptr, id, at);
    doc = setCommentResolved(doc, "c", true);
    auto order = [](const Json& list) {
        std::vector<std::string> ids;
        for (const Json& t : list)
            ids.push_back(t["id"]);
        return ids;
    };
    EXPECT_EQ(order(listComments(doc)), (std::vector<std::string>{"c", "a", "b", "d"}));
    EXPECT_EQ(order(listUnresolvedComments(doc)), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(countUnresolvedComments(doc), 3u);
    // Listing sorts a copy. The stored list keeps the order in which the threads were added.
    EXPECT_EQ(order(doc.header["comments"]), (std::vector<std::string>{"b", "c", "a", "d"}))
        << "stored order is insertion order";
}

TEST(Comments, RecognisesListsThatNeedNoReading) {
    Json normal = parseComments(Json::parse(R"([{"id": "t", "x": 1, "y": 2, "createdAt": 3,
        "author": "Ann", "messages": [{"id": "m", "body": "hi", "author": "Ann", "createdAt": 3}]}])"));
    ASSERT_TRUE(isNormalizedCommentList(normal));
    // Writes one value into a copy of the normal list, so each case below differs from an accepted
    // list in a single place.
    auto changed = [&](const char* pointer, Json value) {
        Json copy = normal;
        copy[Json::json_pointer(pointer)] = std::move(value);
        return copy;
    };
    // Same fields and values, but with x ahead of id. Key order is part of the normal form, so
    // this must be refused.
    Json reordered = Json::array({Json::object()});
    for (const char* key : {"x", "id", "y", "resolved", "createdAt", "author", "messages"})
        reordered[0][key] = normal[0][key];
    Json twice = normal;
    twice.push_back(normal[0]);
    // Each entry breaks one rule: trimmed text, non-empty body, length limit, unique ids across
    // threads and messages, full author object, proper types. The empty thread author is refused
    // because the first message does name one.
    const Json cases[] = {
        changed("/0/messages/0/body", " hi"),
        changed("/0/messages/0/body", ""),
        changed("/0/messages/0/body", repeat("a", 4001)),
        changed("/0/messages/0/id", "t"),
        changed("/0/author/name", "Ann "),
        changed("/0/author", "Ann"),
        changed("/0/x", "1"),
        changed("/0/resolved", 0),
        changed("/0/author", author("", "", "")),
        reordered,
        twice,
        Json::object(),
    };
    for (const Json& c : cases) {
        EXPECT_FALSE(isNormalizedCommentList(c)) << c.dump().substr(0, 160);
        // Every broken list must become normal after one reading. The plain object is left out, as
        // it is not a list.
        if (c.is_array()) {
            EXPECT_TRUE(isNormalizedCommentList(parseComments(c)));
        }
    }
}
