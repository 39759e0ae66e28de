#pragma once
// A page document cut down to what a view rectangle needs, so the painter's per-frame work
// follows the visible nodes, not the page: the nodes the spatial index finds in the
// rectangle, plus what they paint through (ancestor containers, clip bases and their
// chains) and the members of visible boolean containers. Node order is kept.

#include "document/document.h"
#include "engine/index/spatial_index.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zuv::canvas {

class VisibleDocument {
  public:
    // `doc` must outlive this object until the next reset; the index must describe it.
    void reset(std::shared_ptr<const doc::PageDocument> doc);

    // Nodes meeting `rect` (document units) and what they paint through, in list order.
    doc::PageDocument cut(engine::SpatialIndex& index, const doc::Rect& rect);

  private:
    void buildStructure();
    void addWithDependencies(int position, std::vector<char>& keep, std::vector<int>& order);
    int firstMember(int group,
                    int depth = 0); // lowest list position among a group and its descendants

    std::shared_ptr<const doc::PageDocument> doc_;
    // Built on first need: only pages with nested nodes or clip bases pay for it.
    bool structured_ = false;
    std::unordered_map<std::string, int> positions_;
    std::unordered_map<int, std::vector<int>> children_;
    std::unordered_map<int, int> firstMember_;
};

} // namespace zuv::canvas
