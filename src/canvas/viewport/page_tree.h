#pragma once
// The structure of one page document read once: positions by id, children by parent, and
// the ancestor questions the selection and transform rules ask (locked, hidden, the click
// unit). Keeps pointers into the document, which must outlive it. Parent chains that loop
// end the climb. Plain C++.

#include "document/document.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zuv::canvas::viewport {

class PageTree {
  public:
    explicit PageTree(const doc::PageDocument& doc);

    const doc::PageDocument& doc() const { return *doc_; }
    const doc::Node* find(std::string_view id) const;
    int position(std::string_view id) const; // -1 when absent
    // The parent container, null at the top level or when the parent is missing.
    const doc::Node* parent(const doc::Node& n) const;
    // Parent first, outermost last.
    std::vector<const doc::Node*> ancestors(const doc::Node& n) const;
    const std::vector<const doc::Node*>& children(std::string_view id) const;
    // Depth first in list order, the node itself excluded.
    std::vector<const doc::Node*> descendants(std::string_view id) const;
    // Descendants that are not plain groups (frames and sections count as leaves).
    std::vector<const doc::Node*> leaves(std::string_view id) const;
    bool isAncestor(std::string_view ancestor, const doc::Node& n) const;

    // `locked` on the node or an ancestor.
    bool locked(const doc::Node& n) const;
    // locked(), or the node's own `lockPosition`.
    bool positionLocked(const doc::Node& n) const;
    // `visible` false on the node or an ancestor.
    bool hidden(const doc::Node& n) const;

    // What a click on `n` selects: the outermost plain group (or boolean) above it below
    // any frame, or, inside `isolation`, the child of the isolation group on its chain.
    const doc::Node* clickUnit(const doc::Node& n, std::string_view isolation = {}) const;

  private:
    const doc::PageDocument* doc_;
    std::unordered_map<std::string_view, int> positions_;
    std::unordered_map<std::string_view, std::vector<const doc::Node*>> children_;
};

// A plain group: a group that is neither a frame nor a section.
bool isPlainGroup(const doc::Node& n);

} // namespace zuv::canvas::viewport
