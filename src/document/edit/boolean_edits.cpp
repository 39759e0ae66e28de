// Boolean containers turned into paths.

#include "boolean_paths.h"
#include "edit_errors.h"
#include "list_edit.h"
#include "structure_edits.h"

#include <algorithm>

namespace zuv::doc::edit {

// Evaluates the stored sources into one outline and rewrites the container as a path node under
// the same id, while its descendants leave the document. A lock on the container or on a
// descendant stops the edit before anything is computed.
EditOutcome flattenBoolean(const PageDocument& doc, const std::string& id) {
    StructureIndex index(doc.nodes);
    int b = index.indexOf(id);
    if (b < 0) return Error{kNodeMissing};
    const Node& boolean = index.node(b);
    if (!boolean.isBoolean()) return Error{kCannotCombine};
    std::vector<int> members = index.descendants({b});
    if (index.locked(b) ||
        std::any_of(members.begin(), members.end(), [&](int m) { return index.ownLocked(m); }))
        return Error{kNodeLocked};
    const Json* sources = boolean.get("sources");
    auto evaluated = geom::evaluateBooleanSources(sources ? *sources : Json::array(),
                                                  boolean.string("operation", "union"));
    if (!evaluated) return Error{kCannotCombine};
    // Starting from the container's own JSON keeps its id and every field not replaced below.
    Json r = boolean.json();
    r.erase("operation");
    r.erase("sources");
    r["kind"] = "path";
    r["pen"] = true;
    r["closed"] = true;
    r["points"] = geom::outlineToPenPoints(evaluated->outline, 0, 0);
    // The points are relative to the box at its present size, so recording that size makes their
    // scale 1.
    r["baseWidth"] = boolean.width();
    r["baseHeight"] = boolean.height();
    r["fillRule"] = evaluated->evenOdd ? "evenodd" : "nonzero";
    NodePtr path = Node::make(std::move(r));
    if (!path) return Error{kInvalidResult};
    Split split = takeOut(doc.nodes, members);
    // Taking out the members shifts the list, so `b` no longer fits and the slot is found again by
    // id.
    int at = restPositionOf(split.rest, id);
    split.rest[size_t(at)] = std::move(path);
    return finish(doc, std::move(split.rest), {{id}, {}});
}

EditOutcome destructiveBoolean(const PageDocument& doc, const EditSelection& selection,
                               const std::string& operation) {
    EditOutcome combined = combineSelected(doc, selection, operation);
    // A failed or unchanged combination is returned as it is; past this line the code relies on a
    // selected id.
    if (!combined || !combined->changed) return combined;
    const std::string id = combined->selection.ids.front();
    EditOutcome flat = flattenBoolean(combined->doc, id);
    if (!flat) return flat;
    // One edit from the original document: clip links and booleans checked against it.
    return finish(doc, std::move(flat->doc.nodes), flat->selection);
}

} // namespace zuv::doc::edit
