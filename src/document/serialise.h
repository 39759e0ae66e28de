#pragma once
// Reading and writing page documents: the one path every stored or imported page takes.

#include "document.h"

namespace zuv::doc {

// Error code when the input is not a page document at all (not a record, `version` not
// 1 or 2, or a non-finite page size). Every other bad field is repaired, never fatal,
// except the raised errors: an invalid canvas instance, an invalid modifier list, or
// "A canvas cannot contain an instance of itself".
inline constexpr const char* kDocumentUnreadable = "document-unreadable";

Result<PageDocument> deserialiseDocument(const Json& data);
// Same, moving node records out of `data` instead of copying them.
Result<PageDocument> deserialiseDocument(Json&& data);

inline constexpr const char* kEvaluatedFrameError =
    "Cannot serialize evaluated transient frame; transient evaluation must not be baked into "
    "persistent documents.";

// The stored form, header keys in stored order and `nodes` last.
Result<Json> serialiseDocument(const PageDocument& doc);

// A fixed page becomes a canvas root whose artwork sits in one frame; canvas roots and
// empty pages need no frame.
PageDocument promoteFixedPageToFrame(const PageDocument& doc, const std::string& name = "Frame");

} // namespace zuv::doc
