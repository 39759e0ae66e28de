#pragma once
// The solver's working copy of a page: node boxes as plain numbers, the container tree as
// index arrays (children in list order), the normalised auto-layout records and child
// sizings, and the shifts still owed to descendants of moved nodes. It can be pointed at a
// later version of the same page that differs in some nodes' records only, so the
// incremental solver reads just those again. Internal to the solver.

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
    // `doc` must outlive the model, or the model must be rebound first.
    explicit SolverModel(const PageDocument& doc);

    // Points the model at `doc`, which has the current document's node count and differs
    // from it only at `changed`: those nodes are read again. False (the model is then
    // unusable) when one of them has another id, kind or parent than before.
    bool rebind(const PageDocument& doc, std::span<const int> changed);

    size_t size() const { return doc_->nodes.size(); }
    const Node& node(int i) const { return *doc_->nodes[size_t(i)]; }
    int parent(int i) const { return parent_[size_t(i)]; }
    size_t layoutCount() const { return layoutCount_; }
    std::span<const int> children(int i) const {
        return {childList_.data() + childStart_[size_t(i)],
                childList_.data() + childStart_[size_t(i) + 1]};
    }
    const AutoLayout* layout(int i) const {
        int l = layoutOf_[size_t(i)];
        return l < 0 ? nullptr : &layouts_[size_t(l)];
    }
    ChildSizing sizing(int i, Direction axis) const {
        return axis == Direction::Horizontal ? sizingW_[size_t(i)] : sizingH_[size_t(i)];
    }
    // The box the layout sees: transformed bounds for rotated, sheared or mirrored nodes.
    Rect measured(int i) const;
    // Moves the node now and owes the same move to its descendants.
    void moveBy(int i, double dx, double dy);
    void pushShiftToChildren(int i);
    // Settles every owed shift, parents before children.
    void flushShifts();
    // Settles the owed shifts of the nodes moved since the last settling only; for a
    // structure known to be free of loops.
    void flushOwedShifts();
    // Records that the node's work box may differ from its record.
    void touch(int i) {
        if (!touchedMark_[size_t(i)]) {
            touchedMark_[size_t(i)] = 1;
            touched_.push_back(i);
        }
    }
    const std::vector<int>& touched() const { return touched_; }
    void clearTouched();
    // Groups without a group among their ancestors (a looping chain counts as having one).
    std::vector<int> placementRoots() const;
    // Nothing when no geometry changed. Compares every node, or only the touched ones.
    std::optional<PageDocument> changedDocument(bool touchedOnly = false) const;

    std::vector<Work> work;
    std::vector<uint8_t> isGroup, inFlow, sizedByParent;

  private:
    void read(size_t i);

    const PageDocument* doc_;
    std::vector<int> parent_;
    std::vector<int> childStart_, childList_;
    std::vector<int> layoutOf_;
    std::vector<AutoLayout> layouts_;
    std::vector<double> shiftX_, shiftY_;
    std::vector<uint8_t> transformed_;
    std::vector<ChildSizing> sizingW_, sizingH_;
    size_t layoutCount_ = 0;
    std::vector<int> owed_, touched_;
    std::vector<uint8_t> touchedMark_;
};

} // namespace zuv::doc::layout
