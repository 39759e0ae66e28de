#pragma once
// What a history entry restores: the page document (by reference: documents are immutable
// and share their unchanged nodes, so a snapshot costs a pointer) and the selection.

#include "document/document.h"
#include "document/result.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuv::doc::history {

// A pixel selection without its contour list: the contours live in a side table of the
// editor under `contoursRef` ("contours-" + counter).
struct PixelSelection {
    std::string contoursRef;
    std::string mode;
    bool inverted = false;
    Json extra = Json::object(); // other fields, kept for the tools
};
using PixelSelectionPtr = std::shared_ptr<const PixelSelection>;

struct Snapshot {
    DocumentPtr doc;
    PixelSelectionPtr pixelSelection;        // null: no pixel selection
    std::vector<std::string> selectedIds;
    std::optional<std::string> selectedGroupId;
};

// Whether pushing `b` over `a` would add nothing: the same document object, equal selected
// ids, and pixel selections both absent, the same object, or equal in contour reference,
// mode and inversion. The group selection is not compared.
bool sameSnapshot(const Snapshot& a, const Snapshot& b);

// Error prefix of a snapshot that breaks the design contract.
inline constexpr const char* kSnapshotContractPrefix = "[EditorSnapshotContractError:design]";

// A design snapshot must have a document whose header holds `version`, `width`, `height`
// and `backgroundColor`. The error lists what is missing after the prefix.
Result<bool> validateSnapshot(const Snapshot& s);

// The record form {doc, pixelSelection, selectedIds, selectedGroupId}: it must hold `doc`
// and `pixelSelection`, and `doc` must hold `version`, `width`, `height`, `backgroundColor`
// and a `nodes` list.
Result<bool> validateSnapshotRecord(const Json& record);

// A snapshot stored as JSON text; its document is read through deserialiseDocument. Text
// that does not parse, or a record that fails the contract or the reader, gives an error
// (and is ignored on restore).
Result<Snapshot> snapshotFromJson(std::string_view text);
// The record form of a snapshot (the document through serialiseDocument).
Result<Json> snapshotToJson(const Snapshot& s);

} // namespace zuv::doc::history
