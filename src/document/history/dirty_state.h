#pragma once
// Whether a page document differs from the last one saved or loaded. The applied document's
// header and node records are remembered; nodes whose object is unchanged are skipped, so
// a check costs a pointer comparison per node plus a comparison of the records that changed.
// Records are compared as stored in memory: the stored form is a function of them, so equal
// records can never make a document dirty.

#include "document/document.h"

#include <vector>

namespace zuv::doc::history {

class DirtyState {
  public:
    void markApplied(const DocumentPtr& doc);
    bool isDirty(const DocumentPtr& doc) const;

  private:
    DocumentPtr applied_;
};

} // namespace zuv::doc::history
