/*
 * Compares a document with the last applied one, cheapest test first, stopping at the first
 * difference.
 */
#include "dirty_state.h"

namespace zuv::doc::history {

void DirtyState::markApplied(const DocumentPtr& doc) {
    applied_ = doc;
}

bool DirtyState::isDirty(const DocumentPtr& doc) const {
    if (doc == applied_) return false;
    if (!doc || !applied_) return true;
    if (doc->nodes.size() != applied_->nodes.size()) return true;
    // Nodes are paired by position, so swapping two unlike nodes counts as dirty.
    for (size_t i = 0; i < doc->nodes.size(); ++i) {
        const NodePtr& a = doc->nodes[i];
        const NodePtr& b = applied_->nodes[i];
        if (a != b && a->json() != b->json()) return true;
    }
    return doc->header != applied_->header;
}

} // namespace zuv::doc::history
