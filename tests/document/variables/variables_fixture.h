#pragma once
// Small page documents for the variables and styles tests.

#include "document/document.h"

#include <string>

namespace zuv::doc::testing {

inline NodePtr node(const std::string& id, const std::string& kind, Json extra = Json::object()) {
    Json rec = {{"id", id}, {"kind", kind}, {"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        rec[it.key()] = it.value();
    return Node::make(std::move(rec));
}

inline PageDocument page(Json header, std::vector<NodePtr> nodes = {}) {
    PageDocument doc;
    doc.header = {{"version", 2}, {"width", 100}, {"height", 100}};
    for (auto it = header.begin(); it != header.end(); ++it)
        doc.header[it.key()] = it.value();
    doc.nodes = std::move(nodes);
    return doc;
}

// Light/dark collection "collection:theme" with a colour, a number, a string, a boolean
// and an alias of the colour.
inline Json themeVariables() {
    return Json::parse(R"({
      "version": 2,
      "collections": [{
        "id": "collection:theme", "name": "Theme",
        "modes": [{"id": "mode:light", "name": "Light"}, {"id": "mode:dark", "name": "Dark"}],
        "variables": [
          {"id": "variable:bg", "name": "bg", "type": "color",
           "valuesByMode": {"mode:light": "#ffffff", "mode:dark": "#000000"}},
          {"id": "variable:radius", "name": "radius", "type": "number",
           "valuesByMode": {"mode:light": 4, "mode:dark": -2}},
          {"id": "variable:title", "name": "title", "type": "string",
           "valuesByMode": {"mode:light": "Hello", "mode:dark": "Night"}},
          {"id": "variable:flag", "name": "flag", "type": "boolean",
           "valuesByMode": {"mode:light": true, "mode:dark": false}},
          {"id": "variable:surface", "name": "surface", "type": "color", "aliasOf": "variable:bg",
           "valuesByMode": {"mode:light": "#123456", "mode:dark": "#123456"}}
        ]}],
      "activeModeByCollection": {"collection:theme": "mode:light"}
    })");
}

// A copy, so that reading a missing key gives null instead of undefined behaviour.
inline Json nodeJson(const PageDocument& doc, const std::string& id) {
    const Node* n = doc.find(id);
    return n ? n->json() : Json();
}

} // namespace zuv::doc::testing
