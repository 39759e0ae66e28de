/*
 * Fills in whatever a test leaves out of a node record or page header, then builds the Node or
 * PageDocument from it.
 */
#pragma once
// Small node and document builders shared by the animation tests.

#include "document/document.h"

#include <string>

namespace zuv::doc::animtest {

inline NodePtr node(Json record) {
    if (!record.contains("kind")) record["kind"] = "rect";
    for (const char* key : {"x", "y"})
        if (!record.contains(key)) record[key] = 0;
    for (const char* key : {"width", "height"})
        if (!record.contains(key)) record[key] = 10;
    return Node::make(std::move(record));
}

// Entries of header are written last, so they replace a default of the same name, such as width.
inline PageDocument page(std::vector<NodePtr> nodes, Json header = Json::object()) {
    PageDocument doc;
    doc.header = {{"version", 2}, {"canvasId", "c"}, {"width", 800}, {"height", 600}};
    for (auto it = header.begin(); it != header.end(); ++it)
        doc.header[it.key()] = it.value();
    doc.nodes = std::move(nodes);
    return doc;
}

} // namespace zuv::doc::animtest
