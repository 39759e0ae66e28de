#pragma once
// Building array modifiers and adding, updating and removing them on a page document.
//
// Every operation takes a document and returns a new one (or an Error whose code is the
// user-facing message); nodes are shared untouched, only the header's `modifiers` list
// changes and is removed when it becomes empty. An operation that changes nothing returns a
// document equal to its input. Evaluated frames are refused with "Invalid engine or document
// provided".

#include "modifiers.h"

namespace zuv::doc {

// New records with the builder defaults, overlaid with the keys of `options` (an object; a
// non-object counts as empty): linear count 2, step (50, 0, 0); grid 2 x 2 x 1, step
// (50, 50, 0); circular count 2, radius 100, startAngle 0, arcSpan 360. `id` defaults to
// newModifierId, `enabled` to true. The result is not validated.
Json createLinearArrayModifier(std::string_view targetId, const Json& options = Json::object());
Json createGridArrayModifier(std::string_view targetId, const Json& options = Json::object());
Json createCircularArrayModifier(std::string_view targetId, const Json& options = Json::object());

// Adds a modifier of the given type on `targetId`. Errors, in order: "Invalid engine or
// document provided"; the stored list's validation errors; "Target node not found: "<id>"";
// "Modifier configuration must be an object" (options neither object nor null) and the
// record's validation errors; "Modifier with id "<id>" already exists"; "<Type> array
// modifier already exists on target "<id>"" naming the type already there; derived-id
// collisions.
Result<PageDocument> addLinearArrayModifier(const PageDocument& doc, std::string_view targetId,
                                            const Json& options = Json::object());
Result<PageDocument> addGridArrayModifier(const PageDocument& doc, std::string_view targetId,
                                          const Json& options = Json::object());
Result<PageDocument> addCircularArrayModifier(const PageDocument& doc, std::string_view targetId,
                                              const Json& options = Json::object());

// Applies `patch` to the modifier named, whatever its type (the patch keys of that type; a
// partial `step` merges with the stored one). Errors: "modifierId must be a non-empty
// string", "Modifier not found: "<id>"", validateModifierPatch's and validation errors.
Result<PageDocument> updateArrayModifier(const PageDocument& doc, std::string_view modifierId,
                                         const Json& patch);
// As above for a grid only: "Modifier "<id>" is not a grid array modifier (type: "<type>")".
Result<PageDocument> updateGridArrayModifier(const PageDocument& doc, std::string_view modifierId,
                                             const Json& patch);
// As above for a circular array only: "Modifier "<id>" is not a circular array", and
// "Circular array does not support: <keys>" listing every key a circular patch may not set.
Result<PageDocument> updateCircularArrayModifier(const PageDocument& doc,
                                                 std::string_view modifierId, const Json& patch);

// Removes the modifier named; a missing one leaves the document unchanged.
Result<PageDocument> removeArrayModifier(const PageDocument& doc, std::string_view modifierId);
// Removes a circular array; a missing one raises "Modifier not found: "<id>"", another type
// "Modifier "<id>" is not a circular array".
Result<PageDocument> removeCircularArrayModifier(const PageDocument& doc,
                                                 std::string_view modifierId);

} // namespace zuv::doc
