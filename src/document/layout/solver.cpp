/*
 * Lays out a page by loading it into a SolverModel, sizing groups, placing their children and
 * collecting the changed nodes. A page without auto layout skips all of this. Both layoutDocument
 * forms wrap layoutChanges and hand back their input when it reports no change.
 */
#include "solver.h"

#include "group_solver.h"

namespace zuv::doc::layout {

namespace {

Result<std::optional<PageDocument>> solve(const PageDocument& doc) {
    SolverModel model(doc);
    GroupSolver solver(model);
    if (auto cycle = solver.sizingPass(); !cycle.empty()) return Error{kAutoLayoutCycle + cycle};
    solver.placementPass();
    // Placement can leave moves owed to descendants; they must be settled before the comparison,
    // or those descendants would be reported at their old positions.
    model.flushShifts();
    return model.changedDocument();
}

} // namespace

bool hasAutoLayout(const PageDocument& doc) {
    for (const NodePtr& n : doc.nodes)
        if (n->isGroup())
            if (const Json* al = n->get("autoLayout"); al && !al->is_null()) return true;
    return false;
}

Result<std::optional<PageDocument>> layoutChanges(const PageDocument& doc) {
    if (!hasAutoLayout(doc)) return std::optional<PageDocument>();
    return solve(doc);
}

Result<DocumentPtr> layoutDocument(const DocumentPtr& doc) {
    if (!doc) return doc;
    auto changed = layoutChanges(*doc);
    if (!changed) return Error{changed.error()};
    if (!changed.value()) return doc;
    return DocumentPtr(std::make_shared<const PageDocument>(std::move(*changed.value())));
}

Result<PageDocument> layoutDocument(const PageDocument& doc) {
    auto changed = layoutChanges(doc);
    if (!changed) return Error{changed.error()};
    if (!changed.value()) return doc;
    return std::move(*changed.value());
}

} // namespace zuv::doc::layout
