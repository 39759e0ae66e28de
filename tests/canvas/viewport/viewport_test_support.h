#pragma once
// Pages for the viewport tests, read through the one document reader.

#include "document/serialise.h"

#include <gtest/gtest.h>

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
