#pragma once
// The two passes of the auto-layout solver over a SolverModel: sizing gives hugging groups
// their content size (children before parents), placement fills, stretches and positions
// the children of each group (parents before children). The full passes visit every
// group; sizeGroup and placeGroup are the single steps the incremental solver reuses.
// Internal to the solver.

#include "solver_model.h"

#include <string>
#include <vector>

namespace zuv::doc::layout {

class GroupSolver {
  public:
    explicit GroupSolver(SolverModel& model) : m_(model) {}

    // Every group, each after its child groups. Returns the id of a group met again while
    // its own visit is in progress (the structure loops), or empty.
    std::string sizingPass();
    // Every group reachable from the placement roots through groups, parents first.
    void placementPass();

    void sizeGroup(int g);
    // `sizedAxes`: the axes (kSizedWidth, kSizedHeight) the parent set, which then do not hug.
    void placeGroup(int g, uint8_t sizedAxes);

  private:
    struct Axes {
        bool horizontal;
        double mainStart, mainEnd, crossStart, crossEnd;
    };
    static Axes axesOf(const AutoLayout& a);
    double mainOf(int i, const Axes& ax) const;
    double crossOf(int i, const Axes& ax) const;
    std::vector<int> flowOf(int g) const;
    void sizes(const std::vector<int>& flow, const Axes& ax);
    void setSize(int child, bool horizontal, double v);

    SolverModel& m_;
    std::vector<double> mains_, crosses_;
};

} // namespace zuv::doc::layout
