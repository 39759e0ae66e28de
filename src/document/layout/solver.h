#pragma once
// The auto-layout solver. Groups with an `autoLayout` record stack their in-flow children
// in rows or columns: a bottom-up sizing pass gives hugging groups their content size, a
// top-down placement pass fills, stretches and positions the children (moving each child's
// descendants with it). Positions stay absolute page pixels.
//
// Both passes are iterative (explicit stacks), so nesting depth is bounded by memory, not
// by the call stack. Error: "auto-layout-cycle:" + the id of a group reached again while
// its own visit is in progress (the group structure loops); the document is then not
// changed.

#include "document/document.h"

#include <optional>

namespace zuv::doc::layout {

inline constexpr const char* kAutoLayoutCycle = "auto-layout-cycle:";

// Whether some group has an `autoLayout` value (not null).
bool hasAutoLayout(const PageDocument& doc);

// The laid-out document, or nothing when no node's geometry changed. Nodes whose x, y,
// width, height and boxWidth are unchanged keep their record object; boolean containers
// are resynchronised with their members. Non-finite results keep the node's old value.
Result<std::optional<PageDocument>> layoutChanges(const PageDocument& doc);

// The same document object when nothing changed.
Result<DocumentPtr> layoutDocument(const DocumentPtr& doc);
Result<PageDocument> layoutDocument(const PageDocument& doc);

} // namespace zuv::doc::layout
