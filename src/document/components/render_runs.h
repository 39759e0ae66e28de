#pragma once
// Drawing order around instances: the visible layers of a page split, in list order, into
// runs that are composited one after another. Consecutive 2D layers form one run,
// consecutive 3D (`model3d`) layers another, and every canvas instance is a run of its
// own, so an instance sits exactly between the layers below and above it.

#include "document/document.h"

#include <vector>

namespace zuv::doc {

enum class RunKind { Flat, ThreeD, Instance };

struct RenderRun {
    RunKind kind = RunKind::Flat;
    std::vector<NodePtr> nodes; // in list order; one node for an instance run
};

// Layers hidden themselves or through an ancestor are left out.
std::vector<RenderRun> renderRuns(const PageDocument& page);

} // namespace zuv::doc
