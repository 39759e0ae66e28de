#pragma once
// Resolving variables to values and writing bound values into nodes.
//
// A variable resolves to its value in its collection's mode (the mode chosen for that
// collection, else the active one, else the first); a variable with `aliasOf` resolves to
// what the named variable resolves to, converted to its own type. A chain that repeats an
// id, names a missing variable or ends in a value that does not convert gives no value.

#include "document/document.h"
#include "variable_values.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace zuv::doc {

// Collection id -> mode id, overriding the active mode of those collections. Unknown
// collections and modes are ignored.
using ModeSelection = std::unordered_map<std::string, std::string>;

struct ResolvedVariable {
    VariableType type = VariableType::Color;
    std::optional<Json> value; // empty: cycle, missing alias target or wrong type
};

// Every variable of a normalised record resolved once, for one choice of modes. Each alias
// chain is walked once in total (results are memoised along the walk), so building costs
// O(variables) and a lookup is a hash probe. Chains are walked iteratively: a chain of any
// length cannot exhaust the stack.
class VariableResolver {
  public:
    explicit VariableResolver(const Json& variables, const ModeSelection& modes = {});
    // Null when no variable has this id.
    const ResolvedVariable* find(const std::string& variableId) const;
    size_t size() const { return table_.size(); }

  private:
    std::unordered_map<std::string, ResolvedVariable> table_;
};

// One variable resolved by walking its chain, without a table. For single lookups; a whole
// page goes through VariableResolver.
std::optional<Json> resolveVariable(const Json& variables, std::string_view variableId,
                                    const ModeSelection& modes = {});

// Writes into each node the value of every binding whose variable exists with the type of
// the bound property (clamped as the binding says). Variables are the page's presented
// collections. Bindings without a value (missing variable, wrong type, cycle) leave the
// property as it is. Nodes that do not change keep their pointers; a page with nothing to
// change comes back equal to `doc`.
PageDocument resolveVariableBindings(const PageDocument& doc, const ModeSelection& modes = {});
// Same with a resolver built by the caller (for example once for many pages).
PageDocument resolveVariableBindings(const PageDocument& doc, const VariableResolver& resolver);

} // namespace zuv::doc
