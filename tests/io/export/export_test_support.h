/*
 * Builds page documents as JSON and runs them through the real document reader, so the export
 * tests start from the same input format as a saved page. Nodes from rect and region go into
 * pageJson, and source reads the result into an export source. A malformed document is reported as
 * a test failure at that point.
 */
#pragma once
// Page documents built in code for the export tests.

#include "document/json.h"
#include "document/serialise.h"
#include "io/export/export_raster.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace zuv::exporttest {

using doc::Json;

inline Json rect(const std::string& id, double x, double y, double w, double h,
                 const std::string& fill) {
    return {{"id", id},   {"kind", "rect"}, {"x", x},       {"y", y},
            {"width", w}, {"height", h},    {"fill", fill}, {"strokeWidth", 0}};
}

// The label key is left out when empty, so the node looks like a region that was never labelled.
inline Json region(const std::string& id, double x, double y, double w, double h,
                   const std::string& label) {
    Json r = {{"id", id}, {"kind", "region"}, {"x", x}, {"y", y}, {"width", w}, {"height", h}};
    if (!label.empty()) r["label"] = label;
    return r;
}

inline Json pageJson(double w, double h, const std::string& bg, Json nodes) {
    return {{"version", 2}, {"canvasId", "page-1"},  {"width", w},
            {"height", h},  {"backgroundColor", bg}, {"nodes", std::move(nodes)}};
}

inline doc::PageDocument readPage(const Json& json) {
    auto page = doc::deserialiseDocument(json);
    EXPECT_TRUE(page.ok()) << page.error();
    // EXPECT does not stop the test, so a default page is returned instead of reading a value that
    // is absent.
    return page.ok() ? page.value() : doc::PageDocument{};
}

inline io::exporting::ExportSource source(const Json& json, const std::string& title = "Page") {
    io::exporting::ExportSource s;
    s.page = readPage(json);
    s.title = title;
    return s;
}

// The pixel as straight ARGB, whatever the image's format.
inline QColor pixel(const QImage& image, int x, int y) {
    return QColor::fromRgba(image.convertToFormat(QImage::Format_ARGB32).pixel(x, y));
}

} // namespace zuv::exporttest
