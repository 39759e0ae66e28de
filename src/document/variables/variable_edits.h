#pragma once
// Edits of variable collections, modes, variables and bindings, and of the legacy colour
// variables. Each takes a page document and returns a new one, or an error code from
// errors.h with the document untouched.
//
// Every edit works on the page's presented collections (stored collections with the
// legacy colour variables merged), stores the result as `variablesV2`, rewrites
// `colorVariables` from the colours collection (removed when empty) and writes the bound
// values into the nodes again. Nodes that do not change keep their pointers.

#include "document/document.h"
#include "variable_values.h"

#include <string_view>

namespace zuv::doc {

// variable-collection-missing, variable-mode-missing.
Result<PageDocument> setActiveVariableMode(const PageDocument& doc, std::string_view collectionId,
                                           std::string_view modeId);
// request {id?, name?}: a new collection with the default mode, made active; the name
// defaults to "Collection", the id to a new "collection:" id. variable-collection-duplicate.
Result<PageDocument> addVariableCollection(const PageDocument& doc, const Json& request);
// variable-collection-missing, variables-invalid (empty name after trimming).
Result<PageDocument> renameVariableCollection(const PageDocument& doc,
                                              std::string_view collectionId, std::string_view name);
// Removes the collection and its active mode; bindings to its variables become null.
// variable-collection-missing.
Result<PageDocument> deleteVariableCollection(const PageDocument& doc,
                                              std::string_view collectionId);
// request {id?, name?}: appended; each variable copies its first-mode value; name defaults to
// "Mode". variable-collection-missing, variable-mode-duplicate.
Result<PageDocument> addVariableMode(const PageDocument& doc, std::string_view collectionId,
                                     const Json& request);
// Removes the mode and its values; an active deleted mode falls back to the first.
// variable-collection-missing, variable-mode-missing, variable-mode-invalid (last mode).
Result<PageDocument> deleteVariableMode(const PageDocument& doc, std::string_view collectionId,
                                        std::string_view modeId);
// request {id?, name?, type, value?, valuesByMode?, aliasOf?}: the first mode's value comes
// from valuesByMode, else `value`; other modes take their own valid entry, else copy it.
// The name defaults to the panel's "<type label> <count + 1>".
// variable-collection-missing, variable-type-invalid, variable-duplicate,
// variable-value-invalid.
Result<PageDocument> addVariable(const PageDocument& doc, std::string_view collectionId,
                                 const Json& request);
// The panel's new variable of a type: {name, type, value} with the label and count name
// and the type's starting value. Null when the collection is missing.
Json newVariableRecord(const PageDocument& doc, std::string_view collectionId, VariableType type);
// variable-missing, variables-invalid.
Result<PageDocument> renameVariable(const PageDocument& doc, std::string_view variableId,
                                    std::string_view name);
// An empty mode id means the collection's first mode.
// variable-missing, variable-mode-missing, variable-value-invalid.
Result<PageDocument> updateVariableValue(const PageDocument& doc, std::string_view variableId,
                                         const Json& value, std::string_view modeId = {});
// Removes the variable; bindings to it become null and aliases of it lose `aliasOf`
// (they fall back to their own values). variable-missing.
Result<PageDocument> deleteVariable(const PageDocument& doc, std::string_view variableId);
// Binds `property` of a node to a variable (a string id) and writes the variable's value
// into it; a null id clears the binding. variable-binding-invalid, variable-node-missing,
// variable-missing, variable-type-mismatch.
Result<PageDocument> bindVariable(const PageDocument& doc, std::string_view nodeId,
                                  const Json& variableId, std::string_view property = "fill");

// Legacy colour variables. With no stored collection they edit `colorVariables`;
// otherwise they act on the colours collection (created by add when there is none).
// request {id?, name, value}: color-variable-invalid on a bad or repeated entry.
Result<PageDocument> addColorVariable(const PageDocument& doc, const Json& request);
// property "fill" or "stroke" (else variable-binding-invalid); a null id clears.
// color-variable-missing, color-variable-node-missing.
Result<PageDocument> bindColorVariable(const PageDocument& doc, std::string_view nodeId,
                                       const Json& variableId, std::string_view property = "fill");
// changes {name?, value?}; every bound node follows. color-variable-missing,
// color-variable-invalid.
Result<PageDocument> updateColorVariable(const PageDocument& doc, std::string_view variableId,
                                         const Json& changes);

} // namespace zuv::doc
