/*
 * Looks up nodes of a page document by id, fills the header of a fresh document, and makes page
 * ids and labels. A lookup either scans the paint-ordered list or goes through an index of
 * positions built once, so that index must be rebuilt when the list changes and must not outlive
 * its document.
 */
#include "document.h"

#include "ids.h"

#include <atomic>
#include <chrono>

namespace zuv::doc {

const Node* PageDocument::find(std::string_view id) const {
    for (const auto& n : nodes)
        if (n->id() == id) return n.get();
    return nullptr;
}

int PageDocument::indexOf(std::string_view id) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i]->id() == id) return static_cast<int>(i);
    return -1;
}

NodeIndex::NodeIndex(const PageDocument& doc) : doc_(&doc) {
    positions_.reserve(doc.nodes.size());
    // A repeated id keeps its lowest position, so the index agrees with PageDocument::indexOf.
    for (size_t i = 0; i < doc.nodes.size(); ++i)
        positions_.emplace(doc.nodes[i]->id(), static_cast<int>(i)); // first wins
}

const Node* NodeIndex::find(const std::string& id) const {
    int i = indexOf(id);
    return i < 0 ? nullptr : doc_->nodes[i].get();
}

int NodeIndex::indexOf(const std::string& id) const {
    auto it = positions_.find(id);
    return it == positions_.end() ? -1 : it->second;
}

Result<PageDocument> createDocument(double width, double height, const std::string& backgroundColor,
                                    const Json& options) {
    if (!options.is_object()) return Error{"Canvas options must be an object"};
    std::string canvasType = "design";
    // Since only "design" gets past this check, `canvasType` keeps its default.
    if (const Json* t = field(options, "canvasType")) {
        if (!t->is_string() || t->get<std::string>() != "design")
            return Error{"Unsupported canvas type"};
    }
    std::string canvasId;
    if (const Json* c = field(options, "canvasId")) {
        // Tested after trimming: a blank id is an error, not a request for a new one, and " a " is
        // stored as "a".
        if (!c->is_string() || trimmed(c->get<std::string>()).empty())
            return Error{"Canvas ID must be a non-empty string"};
        canvasId = trimmed(c->get<std::string>());
    } else {
        canvasId = newId();
    }
    PageDocument doc;
    doc.header["version"] = DOC_VERSION;
    doc.header["canvasId"] = canvasId;
    doc.header["canvasType"] = canvasType;
    doc.header["width"] = width;
    doc.header["height"] = height;
    doc.header["backgroundColor"] = backgroundColor;
    return doc;
}

std::string newPageId() {
    // The counter separates ids made in the same millisecond, on different threads too; it
    // restarts at 0 with the process.
    static std::atomic<unsigned long long> counter{0};
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return "page-" + toBase36(static_cast<unsigned long long>(ms)) + "-" + toBase36(counter++);
}

std::string defaultPageLabel(int index) {
    return "Design " + std::to_string(index + 1);
}

std::string pageEntryLabel(const Json& entry, int index) {
    const std::string* label = stringField(entry, "label");
    return label && !label->empty() ? *label : defaultPageLabel(index);
}

} // namespace zuv::doc
