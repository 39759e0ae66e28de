#pragma once
// The solver's working copy of a page: node boxes as plain numbers, the container tree as
// index arrays (children in list order), the normalised auto-layout records, and the
// shifts still owed to descendants of moved nodes. Internal to the solver.

#include "auto_layout_record.h"
#include "document/document.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zuv::doc::layout {

inline constexpr uint8_t kSizedWidth = 1, kSizedHeight = 2;

struct Work {
    double x = 0, y = 0, w = 0, h = 0;
    double boxWidth = 0;
};

class SolverModel {
  public:
    explicit SolverModel(const PageDocument& doc);

    size_t size() const { return doc_.nodes.size(); }
    const Node& node(int i) const { return *doc_.nodes[size_t(i)]; }
    std::span<const int> children(int i) const {
        return {childList_.data() + childStart_[size_t(i)],
                childList_.data() + childStart_[size_t(i) + 1]};
    }
    const AutoLayout* layout(int i) const {
        int l = layoutOf_[size_t(i)];
        return l < 0 ? nullptr : &layouts_[size_t(l)];
    }
    // The box the layout sees: transformed bounds for rotated, sheared or mirrored nodes.
    Rect measured(int i) const;
    // Moves the node now and owes the same move to its descendants.
    void moveBy(int i, double dx, double dy);
    void pushShiftToChildren(int i);
    // Settles every owed shift, parents before children.
    void flushShifts();
    // Groups without a group among their ancestors (a looping chain counts as having one).
    std::vector<int> placementRoots() const;
    // Nothing when no geometry changed.
    std::optional<PageDocument> changedDocument() const;

    std::vector<Work> work;
    std::vector<uint8_t> isGroup, inFlow, sizedByParent;

  private:
    const PageDocument& doc_;
    std::vector<int> parent_;
    std::vector<int> childStart_, childList_;
    std::vector<int> layoutOf_;
    std::vector<AutoLayout> layouts_;
    std::vector<double> shiftX_, shiftY_;
    std::vector<uint8_t> transformed_;
};

} // namespace zuv::doc::layout
