#pragma once
// Auto layout that keeps its working model between runs on the same page. A run on a
// document that differs from the last laid-out one only in some nodes' records (same node
// count, ids, kinds and parents) solves again only what those nodes reach: their
// container chains, and below those the groups whose size or sizing changed; moved
// subtrees are shifted, not solved. Any other document is solved in full. The result is
// the full solver's (layoutDocument) whenever the last result is one a full solve leaves
// as it is; the tests hold it to that. (A full solve can move its own result again where a
// parent measured a child before giving it a size that changes its extent: a rotated
// child it stretches, a wrapping child whose main axis it sets. The incremental solver
// leaves such a child's parent alone until something below it changes.)
//
// Errors: the solver's ("auto-layout-cycle:<group id>"); the kept model is then dropped.

#include "document/document.h"

#include <memory>
#include <vector>

namespace zuv::doc::layout {

class SolverModel;

class IncrementalLayout {
  public:
    IncrementalLayout();
    ~IncrementalLayout();
    IncrementalLayout(IncrementalLayout&&) noexcept;
    IncrementalLayout& operator=(IncrementalLayout&&) noexcept;

    // The same document object when nothing moved.
    Result<DocumentPtr> run(const DocumentPtr& doc);
    // Forgets the kept model: the next run solves in full.
    void reset();

    struct RunStats {
        bool incremental = false;
        size_t groupsPlaced = 0; // placement steps taken
    };
    const RunStats& lastRun() const { return stats_; }

  private:
    Result<DocumentPtr> solveFull(const DocumentPtr& doc);
    void solveChanged(const std::vector<int>& changed);
    DocumentPtr finish(const DocumentPtr& doc, bool touchedOnly);

    DocumentPtr last_; // the last result, which the model describes
    std::unique_ptr<SolverModel> model_;
    std::vector<uint8_t> lastSized_, dirty_, sized_;
    RunStats stats_;
};

} // namespace zuv::doc::layout
