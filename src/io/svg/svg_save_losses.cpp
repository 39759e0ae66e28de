/*
 * Walks the page's nodes once and reports up to three kinds of loss: extra pages, node kinds that
 * SVG output does not write, and content that must be rasterized. Hidden nodes count for neither
 * of the last two.
 */
#include "svg_save_losses.h"

#include "svg_writer.h"

#include "document/queries.h"

#include <algorithm>

// Marks dictionary keys for the dictionary check (keys the save flow looks up by name).
#ifndef ZUV_TEXT_KEY
#define ZUV_TEXT_KEY(key) key
#endif

namespace zuv::io::svg {

namespace {

// Nothing reads this array. Its strings repeat the header's key constants, so a changed key must
// be changed in both places.
[[maybe_unused]] constexpr const char* kKeys[] = {
    ZUV_TEXT_KEY("save.loss.intro"), ZUV_TEXT_KEY("save.loss.pages"),
    ZUV_TEXT_KEY("svg.save.lossKinds"), ZUV_TEXT_KEY("svg.save.rasterized"),
    ZUV_TEXT_KEY("save.loss.confirm")};

bool writable(doc::NodeKind k) {
    using K = doc::NodeKind;
    return k == K::Rect || k == K::Ellipse || k == K::Path || k == K::Boolean || k == K::Text ||
           k == K::Image;
}

} // namespace

std::vector<SaveLoss> svgSaveLosses(int pageCount, const doc::PageDocument& page) {
    std::vector<SaveLoss> out;
    if (pageCount > 1) out.push_back({kLossPagesKey, doc::Json::object()});
    std::vector<std::string> kinds;
    bool raster = needsSceneRaster(page);
    for (const doc::NodePtr& n : page.nodes) {
        // A node without a "visible" field counts as visible.
        if ((n->has("visible") && !n->flag("visible")) || doc::isHiddenByGroup(page, *n)) continue;
        // Groups are written as groups; regions are editing aids, not artwork.
        if (!writable(n->kind()) && !n->isGroup() && !n->isRegion()) {
            std::string k(n->kindName());
            // The search keeps kinds distinct and in the order first met.
            if (std::find(kinds.begin(), kinds.end(), k) == kinds.end()) kinds.push_back(k);
        }
        // Once the answer is yes, the remaining nodes are not asked.
        if (!raster && needsNodeRaster(*n)) raster = true;
    }
    if (!kinds.empty()) {
        std::string joined;
        for (const std::string& k : kinds)
            joined += (joined.empty() ? "" : ", ") + k;
        out.push_back({kLossKindsKey, {{"kinds", joined}}});
    }
    if (raster) out.push_back({kLossRasterKey, doc::Json::object()});
    return out;
}

} // namespace zuv::io::svg
