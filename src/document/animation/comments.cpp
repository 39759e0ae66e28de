// Comment edits and lists. Each edit copies the thread list once; a stored list that is
// already normal (as the reader and these edits leave it) is used without reading it again.

#include "comment_records.h"
#include "header_edit.h"
#include "numbers.h"

#include <algorithm>
#include <cmath>

namespace zuv::doc {

namespace {

// The document's threads: the stored list itself when normal, else `scratch` filled.
const Json& threadsOf(const PageDocument& doc, Json& scratch) {
    // The result refers either into `doc` or to `scratch`, so both must outlive it. Callers copy
    // the list before changing it.
    const Json* stored = field(doc.header, "comments");
    if (stored && isNormalizedCommentList(*stored)) return *stored;
    scratch = normalizeComments(stored);
    return scratch;
}

// Thread and message ids share one set, so a new id of either kind differs from both. The direct
// lookups rely on a list in normal form, as threadsOf returns it.
CommentIds idsIn(const Json& threads) {
    CommentIds taken;
    for (const Json& t : threads) {
        taken.insert(t["id"].get<std::string>());
        for (const Json& m : t["messages"])
            taken.insert(m["id"].get<std::string>());
    }
    return taken;
}

PageDocument withThreads(const PageDocument& doc, Json threads) {
    // Deleting the last thread passes no value for the field instead of an empty list.
    if (threads.empty()) return anim::withHeaderField(doc, "comments", std::nullopt);
    return anim::withHeaderField(doc, "comments", std::move(threads));
}

int threadIndex(const Json& threads, std::string_view id) {
    // Ids in a normal list are trimmed, so the wanted one is trimmed to match. A blank id finds
    // nothing, because normal ids are never blank.
    std::string key = trimmed(id);
    for (size_t i = 0; i < threads.size(); ++i)
        if (threads[i]["id"].get_ref<const std::string&>() == key) return int(i);
    return -1;
}

Json authorOrEmpty(const Json& author) {
    return normalizeCommentAuthor(&author).value_or(emptyCommentAuthor());
}

bool resolvedAt(const Json& threads, size_t i) {
    return threads[i]["resolved"].get<bool>();
}

} // namespace

PageDocument addCommentThread(const PageDocument& doc, double x, double y, std::string_view body,
                              const Json& author, std::string_view id,
                              std::optional<double> nowMs) {
    if (!std::isfinite(x) || !std::isfinite(y)) return doc;
    auto text = normalizeCommentBody(body);
    if (!text) return doc;
    Json scratch;
    const Json& threads = threadsOf(doc, scratch);
    CommentIds taken = idsIn(threads);
    // commentIdFor takes a JSON value; an empty id makes it generate one.
    Json wanted = std::string(id);
    // Also records the thread's id in `taken`, so the id drawn for the first message below cannot
    // repeat it.
    std::string threadId = commentIdFor(&wanted, "comment", taken);
    double now = nowMs.value_or(anim::nowMilliseconds());
    // Copied into the first message, then moved into the thread; the message must therefore be
    // built first.
    Json who = authorOrEmpty(author);
    Json first =
        commentMessage(commentIdFor(nullptr, "comment_message", taken), who, std::move(*text), now);
    Json next = threads;
    // The fields must stay in this order, which isNormalizedCommentList checks; another order
    // would make later calls read the whole list again.
    next.push_back({{"id", threadId},
                    {"x", x},
                    {"y", y},
                    {"resolved", false},
                    {"createdAt", now},
                    {"author", std::move(who)},
                    {"messages", Json::array({std::move(first)})}});
    return withThreads(doc, std::move(next));
}

PageDocument replyToComment(const PageDocument& doc, std::string_view threadId,
                            std::string_view body, const Json& author, std::string_view id,
                            std::optional<double> nowMs) {
    auto text = normalizeCommentBody(body);
    if (!text) return doc;
    Json scratch;
    const Json& threads = threadsOf(doc, scratch);
    int i = threadIndex(threads, threadId);
    if (i < 0) return doc;
    // Collected from all threads, not just this one, since ids are unique across the list.
    CommentIds taken = idsIn(threads);
    Json wanted = std::string(id);
    double now = nowMs.value_or(anim::nowMilliseconds());
    Json next = threads;
    next[size_t(i)]["messages"].push_back(
        commentMessage(commentIdFor(&wanted, "comment_message", taken), authorOrEmpty(author),
                       std::move(*text), now));
    return withThreads(doc, std::move(next));
}

PageDocument setCommentResolved(const PageDocument& doc, std::string_view threadId, bool resolved) {
    Json scratch;
    const Json& threads = threadsOf(doc, scratch);
    int i = threadIndex(threads, threadId);
    // The index is tested first, since resolvedAt would otherwise be called with -1. An equal flag
    // returns the input without copying the list.
    if (i < 0 || resolvedAt(threads, size_t(i)) == resolved) return doc;
    Json next = threads;
    next[size_t(i)]["resolved"] = resolved;
    return withThreads(doc, std::move(next));
}

PageDocument deleteCommentThread(const PageDocument& doc, std::string_view threadId) {
    Json scratch;
    const Json& threads = threadsOf(doc, scratch);
    int i = threadIndex(threads, threadId);
    if (i < 0) return doc;
    Json next = threads;
    next.erase(next.begin() + i);
    return withThreads(doc, std::move(next));
}

Json listComments(const PageDocument& doc) {
    Json scratch;
    // Takes a copy, so sorting does not touch the order stored in the document.
    Json threads = threadsOf(doc, scratch);
    auto& items = threads.get_ref<Json::array_t&>();
    std::sort(items.begin(), items.end(), [](const Json& a, const Json& b) {
        double ta = a["createdAt"].get<double>(), tb = b["createdAt"].get<double>();
        if (ta != tb) return ta > tb;
        // Ids are unique, so no two threads compare equal and the result is fixed although
        // std::sort is not stable. Times 5, 9, 9 with ids a, c, b come out as b, c, a.
        return a["id"].get_ref<const std::string&>() < b["id"].get_ref<const std::string&>();
    });
    return threads;
}

Json listUnresolvedComments(const PageDocument& doc) {
    Json out = Json::array();
    // The loop keeps the returned list alive until it ends, so threads can be moved out of it
    // instead of copied.
    for (Json& t : listComments(doc))
        if (!t["resolved"].get<bool>()) out.push_back(std::move(t));
    return out;
}

// Counts on the list itself, without the copy and sort that listUnresolvedComments needs.
size_t countUnresolvedComments(const PageDocument& doc) {
    Json scratch;
    const Json& threads = threadsOf(doc, scratch);
    size_t n = 0;
    for (size_t i = 0; i < threads.size(); ++i)
        n += resolvedAt(threads, i) ? 0 : 1;
    return n;
}

} // namespace zuv::doc
