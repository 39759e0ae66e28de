// Reading comment threads: the accepted input forms, legacy fields, dates, and the check
// that lets edits skip reading a list that is already normal.

#include "comment_records.h"

#include "document/ids.h"
#include "document/json_text.h"
#include "document/queries.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace zuv::doc {

namespace {

// Days from 1970-01-01 to a civil date (H. Hinnant, "chrono-compatible low-level date
// algorithms").
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted first: -1 must land in era
    // -1, not 0.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = unsigned(y - era * 400);
    // Days since 1 March. For 1 May the shifted month is 2, giving (306 + 2) / 5 = 61, the days of
    // March and April.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant moves day zero from 1 March of year 0 to 1970-01-01, for which 584388 + 135080
    // - 719468 gives 0.
    return era * 146097 + std::int64_t(doe) - 719468;
}

// Reads exactly `count` decimal digits, with no sign or space. After a failure `out` may hold a
// partial number, so callers must not use it.
bool digitsAt(std::string_view s, size_t at, size_t count, int& out) {
    if (at + count > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

std::optional<double> parseIsoDate(std::string_view s) {
    int year, month, day, hour = 0, minute = 0, second = 0;
    // The length test has to come before s[4] and s[7] are read.
    if (!digitsAt(s, 0, 4, year) || s.size() < 10 || s[4] != '-' || s[7] != '-' ||
        !digitsAt(s, 5, 2, month) || !digitsAt(s, 8, 2, day))
        return std::nullopt;
    // February is listed with 29 days and the leap test then refuses the 29th in other years:
    // 2000-02-29 passes, 1900-02-29 does not.
    static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > monthDays[month - 1] ||
        (month == 2 && day == 29 && !leap))
        return std::nullopt;
    size_t i = 10;
    double fraction = 0, offsetMinutes = 0;
    if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) {
        // The hour's digits only prove the string reaches i + 2, so i + 3 is checked before the
        // colon is read.
        if (!digitsAt(s, i + 1, 2, hour) || i + 3 >= s.size() || s[i + 3] != ':' ||
            !digitsAt(s, i + 4, 2, minute))
            return std::nullopt;
        i += 6;
        if (i < s.size() && s[i] == ':') {
            if (!digitsAt(s, i + 1, 2, second)) return std::nullopt;
            i += 3;
            if (i < s.size() && s[i] == '.') {
                // Each digit weighs a tenth of the one before: ".25" adds 0.2 and 0.05. A point
                // with no digit after it is refused.
                double scale = 0.1;
                size_t start = ++i;
                for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10)
                    fraction += (s[i] - '0') * scale;
                if (i == start) return std::nullopt;
            }
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
        if (i < s.size() && s[i] == 'Z') {
            ++i;
        } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            int oh, om;
            // The colon in the zone is optional, so "+08:00" and "+0800" both read; "+08" is
            // refused because the minutes are required.
            size_t mAt = i + 3 < s.size() && s[i + 3] == ':' ? i + 4 : i + 3;
            if (!digitsAt(s, i + 1, 2, oh) || !digitsAt(s, mAt, 2, om) || oh > 23 || om > 59)
                return std::nullopt;
            offsetMinutes = (s[i] == '-' ? -1 : 1) * (oh * 60 + om);
            i = mAt + 2;
        }
    }
    // Anything left over, such as text after the zone, makes the whole string invalid.
    if (i != s.size()) return std::nullopt;
    // Local time is ahead of UTC for a positive offset, so the offset is subtracted: 10:00+08:00
    // becomes 02:00.
    double seconds = double(daysFromCivil(year, unsigned(month), unsigned(day))) * 86400.0 +
                     hour * 3600.0 + minute * 60.0 + second - offsetMinutes * 60.0;
    return std::floor((seconds + fraction) * 1000.0 + 0.5);
}

bool blankAuthor(const Json& a) {
    return a == emptyCommentAuthor();
}

std::optional<std::string> bodyOf(const Json& record) {
    // A blank value does not end the search: with a `body` of spaces and a `text` of "Hi" the
    // result is "Hi".
    for (const char* key : {"body", "text", "message"})
        if (const std::string* s = stringField(record, key))
            if (auto body = normalizeCommentBody(*s)) return body;
    return std::nullopt;
}

bool resolvedFlag(const Json* v) {
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() == 1;
    return v->is_string() && (*v == "true" || *v == "1");
}

// The position is checked before an id is claimed, so a dropped thread does not take an id from a
// later one.
std::optional<Json> normalizeThread(const Json& raw, CommentIds& taken) {
    if (!raw.is_object()) return std::nullopt;
    auto x = numericValue(field(raw, "x"));
    if (!x) x = numericValue(field(raw, "left"));
    auto y = numericValue(field(raw, "y"));
    if (!y) y = numericValue(field(raw, "top"));
    if (!x || !y) return std::nullopt;

    std::string id = commentIdFor(field(raw, "id"), "comment", taken);
    double createdAt = parseCommentTime(field(raw, "createdAt"));
    Json author = normalizeCommentAuthor(field(raw, "author")).value_or(emptyCommentAuthor());
    Json messages = Json::array();
    // Once `messages` is a list, even an empty one, the legacy body is ignored.
    if (const Json* list = field(raw, "messages"); list && list->is_array()) {
        for (const Json& m : *list) {
            auto body = m.is_object() ? bodyOf(m) : std::nullopt;
            if (!body) continue;
            Json who = normalizeCommentAuthor(field(m, "author")).value_or(emptyCommentAuthor());
            // Messages draw on the same set as threads, so an id is unique across the whole list,
            // not just within its thread.
            messages.push_back(commentMessage(
                commentIdFor(field(m, "id"), "comment_message", taken), std::move(who),
                std::move(*body), parseCommentTime(field(m, "createdAt"))));
        }
    } else if (auto body = bodyOf(raw)) {
        // There is no stored message id to keep here, so each reading of the legacy form makes a
        // new one.
        messages.push_back(commentMessage(commentIdFor(nullptr, "comment_message", taken), author,
                                          std::move(*body), createdAt));
    }
    // Must follow the reading of messages. Only the first message counts; if its author is blank,
    // the thread's stays blank.
    if (blankAuthor(author) && !messages.empty()) author = messages[0]["author"];
    return Json{{"id", std::move(id)},
                {"x", *x},
                {"y", *y},
                {"resolved", resolvedFlag(field(raw, "resolved"))},
                {"createdAt", createdAt},
                {"author", std::move(author)},
                {"messages", std::move(messages)}};
}

} // namespace

// The first holder of an id keeps it and later ones get a new id. Trimming comes first, so " a "
// and "a" collide.
std::string commentIdFor(const Json* stored, const char* prefix, CommentIds& taken) {
    std::string id = stored && stored->is_string() ? trimmed(stored->get<std::string>()) : "";
    while (id.empty() || taken.count(id))
        id = std::string(prefix) + "_" + newId();
    taken.insert(id);
    return id;
}

// The key order matters: isAuthor compares keys in iteration order, so the two lists must change
// together.
Json emptyCommentAuthor() {
    return {{"id", ""}, {"name", ""}, {"avatarSeed", ""}};
}

Json commentMessage(std::string id, Json author, std::string body, double createdAt) {
    return {{"id", std::move(id)},
            {"author", std::move(author)},
            {"body", std::move(body)},
            {"createdAt", createdAt}};
}

// The cut can end just after a space, hence the second trim. The text starts with a non-space
// character, so cutting cannot empty it, and normalising the result again changes nothing;
// isMessage relies on that.
std::optional<std::string> normalizeCommentBody(std::string_view body) {
    std::string text = trimmed(body);
    if (text.empty()) return std::nullopt;
    if (utf8Length(text) > kMaxCommentBodyLength)
        text = trimmed(utf8Prefix(text, kMaxCommentBodyLength));
    return text;
}

// A record always yields an author, even with all fields blank; normalizeThread handles that case
// with blankAuthor.
std::optional<Json> normalizeCommentAuthor(const Json* author) {
    if (!author) return std::nullopt;
    if (author->is_string()) {
        std::string name = trimmed(author->get_ref<const std::string&>());
        if (name.empty()) return std::nullopt;
        return Json{{"id", ""}, {"name", name}, {"avatarSeed", name}};
    }
    if (!author->is_object()) return std::nullopt;
    auto text = [&](const char* key) {
        const std::string* s = stringField(*author, key);
        return s ? trimmed(*s) : std::string();
    };
    return Json{{"id", text("id")}, {"name", text("name")}, {"avatarSeed", text("avatarSeed")}};
}

double parseCommentTime(const Json* value) {
    if (auto n = numericValue(value)) return *n;
    if (value && value->is_string())
        if (auto t = parseIsoDate(trimmed(value->get_ref<const std::string&>()))) return *t;
    return 0;
}

// `parsed` is declared outside the branch because `list` points into it until the end. Text that
// does not parse gives an empty list.
Json parseComments(const Json& input) {
    const Json* list = &input;
    Json parsed;
    if (input.is_string()) {
        auto read = parseOutsideJson(input.get_ref<const std::string&>());
        if (!read) return Json::array();
        parsed = std::move(read).value();
        list = &parsed;
    }
    if (list->is_object()) list = field(*list, "comments");
    Json out = Json::array();
    if (!list || !list->is_array()) return out;
    CommentIds taken;
    // Threads are read in list order, which decides who keeps a duplicated id.
    for (const Json& raw : *list)
        if (auto thread = normalizeThread(raw, taken)) out.push_back(std::move(*thread));
    return out;
}

Json normalizeComments(const Json* stored) {
    return stored ? parseComments(*stored) : Json::array();
}

std::string newCommentId() {
    return "comment_" + newId();
}

std::string newCommentMessageId() {
    return "comment_message_" + newId();
}

namespace {

// The sizes are compared first, so the iterator cannot run past the end while the keys are
// matched.
bool keysAre(const Json& o, std::initializer_list<const char*> keys) {
    if (!o.is_object() || o.size() != keys.size()) return false;
    auto it = o.begin();
    for (const char* k : keys) {
        if (it.key() != k) return false;
        ++it;
    }
    return true;
}

// The same whitespace set as trimmed().
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isTrimmedString(const Json& v) {
    if (!v.is_string()) return false;
    const std::string& s = v.get_ref<const std::string&>();
    return s.empty() || (!isSpace(s.front()) && !isSpace(s.back()));
}

bool isAuthor(const Json& a) {
    return keysAre(a, {"id", "name", "avatarSeed"}) && isTrimmedString(a["id"]) &&
           isTrimmedString(a["name"]) && isTrimmedString(a["avatarSeed"]);
}

bool isFreshId(const Json& v, std::unordered_set<std::string_view>& seen) {
    return isTrimmedString(v) && !v.get_ref<const std::string&>().empty() &&
           seen.insert(v.get_ref<const std::string&>()).second;
}

bool isMessage(const Json& m, std::unordered_set<std::string_view>& seen) {
    if (!keysAre(m, {"id", "author", "body", "createdAt"}) || !isFreshId(m["id"], seen) ||
        !isAuthor(m["author"]) || !finiteNumber(&m["createdAt"]) || !m["body"].is_string())
        return false;
    const std::string& body = m["body"].get_ref<const std::string&>();
    // Compares the body with its own normal form, which catches outer spaces, blank text and
    // excess length in one test.
    auto normal = normalizeCommentBody(body);
    return normal && *normal == body;
}

} // namespace

bool isNormalizedCommentList(const Json& list) {
    if (!list.is_array()) return false;
    // Holds views into the strings of `list`, which must stay unchanged while this set is in use.
    std::unordered_set<std::string_view> seen;
    for (const Json& t : list) {
        // keysAre has to come first: indexing a const object by a key it lacks is undefined.
        if (!keysAre(t, {"id", "x", "y", "resolved", "createdAt", "author", "messages"}) ||
            !isFreshId(t["id"], seen) || !finiteNumber(&t["x"]) || !finiteNumber(&t["y"]) ||
            !t["resolved"].is_boolean() || !finiteNumber(&t["createdAt"]) ||
            !isAuthor(t["author"]) || !t["messages"].is_array())
            return false;
        for (const Json& m : t["messages"])
            if (!isMessage(m, seen)) return false;
        const Json& messages = t["messages"];
        // normalizeThread would fill this author in from the first message, so the list is not yet
        // in normal form.
        if (blankAuthor(t["author"]) && !messages.empty() && !blankAuthor(messages[0]["author"]))
            return false;
    }
    return true;
}

} // namespace zuv::doc
