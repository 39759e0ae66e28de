/*
 * Builds nodes, pages and projects straight from JSON records, so a test states just the fields it
 * cares about.
 */
#pragma once
// Small pages with canvas instances for the components tests.

#include "document/document.h"

#include <string>
#include <vector>

namespace zuv::doc::testing::components {

// Fields in `extra` are written last and win over the defaults, so {"width", 500} replaces the 10.
inline NodePtr layer(const std::string& id, const std::string& kind, Json extra = Json::object()) {
    Json rec = {{"id", id}, {"kind", kind}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        rec[it.key()] = it.value();
    return Node::make(std::move(rec));
}

// `extra` replaces whole top-level values: passing "instance" swaps the empty settings object for
// the given one, without merging the two.
inline NodePtr instanceOf(const std::string& id, const std::string& source,
                          Json extra = Json::object()) {
    Json rec = {{"sourceCanvasId", source}, {"instance", Json::object()}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        rec[it.key()] = it.value();
    return layer(id, "canvasInstance", std::move(rec));
}

inline PageDocument canvas(const std::string& canvasId, std::vector<NodePtr> nodes = {},
                           double width = 100, double height = 100) {
    PageDocument doc;
    doc.header = {{"version", 2}, {"canvasId", canvasId}, {"width", width}, {"height", height}};
    doc.nodes = std::move(nodes);
    return doc;
}

// A project whose pages are the given documents, page ids "p-" + canvas id.
inline Project projectOf(std::vector<PageDocument> docs) {
    Project project;
    for (PageDocument& d : docs) {
        PageRecord page;
        // The id has to be built before the next line moves the document away.
        page.id = "p-" + d.canvasId();
        page.document = std::move(d);
        project.pages.push_back(std::move(page));
    }
    return project;
}

} // namespace zuv::doc::testing::components
