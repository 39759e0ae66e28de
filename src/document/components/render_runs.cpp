/*
 * Walks the page's nodes once and appends each visible one to the last run, opening a new run when
 * the kind changes or an instance arrives.
 */
#include "render_runs.h"

#include "document/queries.h"

namespace zuv::doc {

std::vector<RenderRun> renderRuns(const PageDocument& page) {
    std::vector<RenderRun> runs;
    for (const NodePtr& n : page.nodes) {
        const Json* visible = n->get("visible");
        // A missing or non-boolean `visible` counts as shown, so only an explicit false hides.
        if ((visible && visible->is_boolean() && !visible->get<bool>()) ||
            isHiddenByGroup(page, *n))
            continue;
        RunKind kind = n->kind() == NodeKind::CanvasInstance ? RunKind::Instance
                       : n->kind() == NodeKind::Model3d      ? RunKind::ThreeD
                                                             : RunKind::Flat;
        if (kind == RunKind::Instance || runs.empty() || runs.back().kind != kind)
            runs.push_back({kind, {}});
        runs.back().nodes.push_back(n);
    }
    return runs;
}

} // namespace zuv::doc
