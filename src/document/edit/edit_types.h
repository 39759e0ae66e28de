#pragma once
// What a structural edit takes and gives: the selection as the selection model reports it
// (selected ids and, when a group was picked as a whole, the selected group), and the new
// document with the selection that follows the edit.

#include "document/document.h"
#include "document/result.h"

#include <optional>
#include <string>
#include <vector>

namespace zuv::doc::edit {

struct EditSelection {
    std::vector<std::string> ids;
    std::optional<std::string> groupId;
    bool operator==(const EditSelection&) const = default;
};

struct EditResult {
    PageDocument doc;
    EditSelection selection;
    // False when the edit was allowed but would change nothing: no history entry.
    bool changed = false;
};

// A refusal carries one of the codes of edit_errors.h.
using EditOutcome = Result<EditResult>;

// The unchanged document, for edits that find nothing to do.
inline EditResult unchanged(const PageDocument& doc, EditSelection selection) {
    return {doc, std::move(selection), false};
}

} // namespace zuv::doc::edit
