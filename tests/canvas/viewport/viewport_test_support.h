#pragma once
// Pages for the viewport tests, read through the one document reader.

#include "document/serialise.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace zuv::canvas::viewport::testing {

inline doc::PageDocument page(doc::Json nodes, double w = 1000, double h = 800,
                              doc::Json extra = doc::Json::object()) {
    doc::Json d = {{"version", 2},
                   {"width", w},
                   {"height", h},
                   {"backgroundColor", "#ffffff"},
                   {"nodes", std::move(nodes)}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        d[it.key()] = it.value();
    auto r = doc::deserialiseDocument(std::move(d));
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : doc::PageDocument{};
}

// `page({a, b})` as a list of nodes: a braced list of one JSON value would otherwise be
// that value itself or an array of it, depending on the compiler.
inline doc::PageDocument page(std::initializer_list<doc::Json> nodes, double w = 1000,
                              double h = 800, doc::Json extra = doc::Json::object()) {
    doc::Json list = doc::Json::array();
    for (const doc::Json& n : nodes)
        list.push_back(n);
    return page(std::move(list), w, h, std::move(extra));
}

inline doc::Json rect(const std::string& id, double x, double y, double w, double h,
                      doc::Json extra = doc::Json::object()) {
    doc::Json n = {{"id", id},    {"kind", "rect"},    {"x", x},          {"y", y}, {"width", w},
                   {"height", h}, {"fill", "#336699"}, {"strokeWidth", 0}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        n[it.key()] = it.value();
    return n;
}

inline doc::Json group(const std::string& id, double x, double y, double w, double h,
                       doc::Json extra = doc::Json::object()) {
    doc::Json n = {{"id", id}, {"kind", "group"}, {"x", x}, {"y", y}, {"width", w}, {"height", h}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        n[it.key()] = it.value();
    return n;
}

} // namespace zuv::canvas::viewport::testing
