#pragma once
// Comment threads pinned to page positions, on the page document's `comments` list.
//
// A thread is {id, x, y (page pixels), resolved, createdAt (ms since 1970), author, messages};
// a message {id, author, body, createdAt}; an author {id, name, avatarSeed}. Reading accepts
// legacy forms and drops what cannot be a thread; edits return a document (equal to the
// input when the edit is refused or changes nothing) and never throw.
//
// Bodies are trimmed and, when longer than 4000 code points, cut to their first 4000 (then
// trimmed again): cutting keeps what the author wrote, where refusing would lose all of it.

#include "document/document.h"

#include <optional>
#include <string>
#include <string_view>

namespace zuv::doc {

inline constexpr size_t kMaxCommentBodyLength = 4000; // code points

// Trimmed and cut body; nothing when it is empty after trimming.
std::optional<std::string> normalizeCommentBody(std::string_view body);

// {id, name, avatarSeed} from a record (strings trimmed, anything else "") or from a plain
// string s ({"", s, s}); nothing for other values and blank strings.
std::optional<Json> normalizeCommentAuthor(const Json* author);

// Milliseconds since 1970 from a number, a numeric string or an ISO 8601 date string
// ("2024-05-01", "2024-05-01T10:00:00.5Z", "...+08:00"; no zone means UTC); 0 otherwise.
double parseCommentTime(const Json* value);

// Threads from a list, a record holding `comments`, or a JSON string of either. Keeps threads
// whose position (`x` or legacy `left`, `y` or legacy `top`) is numeric; messages come from
// `messages`, or from a legacy `body` with the thread's author and time; a body may be in
// `body`, `text` or `message`; messages without a body are dropped; `resolved` is true for
// true, 1, "true" or "1"; the thread's author defaults to its first message's. Stored ids are
// kept unless already taken in the list, else new "comment_" / "comment_message_" + UUID.
Json parseComments(const Json& input);
// The stored `comments` normalised; an empty list for null or a missing value.
Json normalizeComments(const Json* stored);

std::string newCommentId();        // "comment_" + UUID
std::string newCommentMessageId(); // "comment_message_" + UUID

// Adds a thread at (x, y) stamped (with its first message) at `nowMs` (default: the clock).
// Unchanged when x or y is not finite or the body is blank. `id` is used when free.
PageDocument addCommentThread(const PageDocument& doc, double x, double y, std::string_view body,
                              const Json& author = nullptr, std::string_view id = {},
                              std::optional<double> nowMs = std::nullopt);
// Appends a message; unchanged when the thread is missing or the body is blank.
PageDocument replyToComment(const PageDocument& doc, std::string_view threadId,
                            std::string_view body, const Json& author = nullptr,
                            std::string_view id = {}, std::optional<double> nowMs = std::nullopt);
PageDocument setCommentResolved(const PageDocument& doc, std::string_view threadId, bool resolved);
PageDocument deleteCommentThread(const PageDocument& doc, std::string_view threadId);

// Threads newest first (createdAt descending), ties by id ascending.
Json listComments(const PageDocument& doc);
Json listUnresolvedComments(const PageDocument& doc);
size_t countUnresolvedComments(const PageDocument& doc);

} // namespace zuv::doc
