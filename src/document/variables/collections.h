#pragma once
// Variable collections (`variablesV2`) and the legacy colour variables (`colorVariables`).
//
// Normalised record: {version: 2, collections: [{id, name, modes: [{id, name}],
// variables: [{id, name, type, valuesByMode, aliasOf?}]}], activeModeByCollection}.
// Every variable has a valid value for every mode of its collection; variable ids are
// unique across collections; every collection has at least one mode and an active mode.

#include "document/json.h"

#include <string>
#include <string_view>

namespace zuv::doc {

// Entries {id, name, value} with a non-empty id and name and a hex colour; the first of a
// repeated id wins. Anything that is not a list gives [].
Json normalizeLegacyColourVariables(const Json* list);

// The normalised record of a stored `variablesV2` (null or garbage gives no collections),
// with the legacy colour variables merged in: with no stored collection they become the
// one collection "collection:colors"; otherwise those whose id no collection uses are
// added to the colours collection (created when there is none). Never fails.
Json normalizeVariableCollections(const Json* variablesV2, const Json* colorVariables);

// True when the stored value holds at least one collection that survives normalisation.
bool hasStoredCollections(const Json* variablesV2);

// The collections a page presents: its header's `variablesV2` and `colorVariables`,
// normalised and merged.
Json presentedVariables(const Json& header);

// Position of the colours collection in a normalised record: the one with id
// "collection:colors", else the first named "colors" in any case, else the first that
// holds a colour variable; -1 when none.
int findColoursCollection(const Json& variables);

// The legacy list rewritten from the colours collection: each colour variable's value in
// that collection's active mode (else its first mode). [] when there is no such collection.
Json colorVariablesFromCollections(const Json& variables);

// Helpers over a normalised record. Null / -1 when absent.
const Json* findCollection(const Json& variables, std::string_view collectionId);
int collectionIndex(const Json& variables, std::string_view collectionId);
// The active mode id of a collection (stored, else its first mode).
std::string activeModeOf(const Json& variables, const Json& collection);
bool collectionHasMode(const Json& collection, std::string_view modeId);

struct VariableLocation {
    int collection = -1;
    int variable = -1;
    explicit operator bool() const { return collection >= 0; }
};
VariableLocation locateVariable(const Json& variables, std::string_view variableId);

} // namespace zuv::doc
