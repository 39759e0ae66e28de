/*
 * Works out the box of a placed image and the size of its stored preview, builds the image node,
 * and appends image layers to a copy of a page. For appending, the caller's probe answers for each
 * image, and accepted ones go through the same box and node functions as a single placement. Each
 * source ends in either the added or the skipped list.
 */
#include "image_insert.h"

#include "document/builders.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace zuv::doc::draw {

Rect placedImageBox(double pageWidth, double pageHeight, double width, double height,
                    std::optional<Point> centre) {
    // Written as negated comparisons so that NaN is caught too; one bad side resets both to 1.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        width = height = 1;
    double scale = 1;
    // The 1.0 prevents enlarging. A 2000 x 1000 image on a 1000 x 1000 page gets min(1, 0.4, 0.8)
    // = 0.4, so 800 x 400 at (100, 300). A page without a positive size leaves the scale at 1.
    if (pageWidth > 0 && pageHeight > 0)
        scale = std::min({1.0, kPlacedImageShare * pageWidth / width,
                          kPlacedImageShare * pageHeight / height});
    double w = width * scale, h = height * scale;
    Point c = centre && std::isfinite(centre->x) && std::isfinite(centre->y)
                  ? *centre
                  : Point{pageWidth / 2, pageHeight / 2};
    return {c.x - w / 2, c.y - h / 2, w, h};
}

PreviewSize previewSizeFor(int width, int height) {
    if (width <= 0 || height <= 0) return {0, 0, false};
    double scale = 1;
    // Multiplied as doubles because the product of two ints could overflow.
    double pixels = double(width) * double(height);
    if (pixels > kMaxPreviewPixels) scale = std::sqrt(kMaxPreviewPixels / pixels);
    // One scale serves both limits, which keeps the aspect: 16384 x 100 is within the pixel limit,
    // but its side gives 0.5, so 8192 x 50.
    scale = std::min(scale, double(kMaxPreviewSide) / std::max(width, height));
    if (scale >= 1) return {width, height, false};
    // Rounded down, so that the limits hold after rounding.
    int w = std::max(1, int(std::floor(width * scale)));
    // A very thin image would round down to nothing: 20000 x 1 scales by 0.4096, and its height
    // stays 1.
    int h = std::max(1, int(std::floor(height * scale)));
    return {w, h, true};
}

NodePtr placedImageNode(const std::string& imageId, const std::string& name, const Rect& box,
                        bool reducedPreview) {
    NodePtr n = createImageNode({{"x", box.x},
                                 {"y", box.y},
                                 {"width", box.width},
                                 {"height", box.height},
                                 {"imageId", imageId},
                                 {"name", name.empty() ? "Image" : name}});
    if (n && reducedPreview) n = n->with({{"reducedPreview", true}});
    return n;
}

AppendedImageLayers appendImageLayers(
    const PageDocument& doc, const std::vector<ImageLayerSource>& sources,
    const std::function<ImageLayerProbe(const std::string&)>& probe) {
    AppendedImageLayers out{doc, {}, {}};
    std::unordered_set<std::string> shown;
    for (const NodePtr& n : doc.nodes)
        if (const std::string* id = stringField(n->json(), "imageId")) shown.insert(*id);
    for (const ImageLayerSource& s : sources) {
        if (s.imageId.empty() || shown.count(s.imageId)) {
            out.skipped.push_back({s.imageId, kAlreadyPresent});
            continue;
        }
        // Without a probe the default answer is "not stored", so each source that gets here is
        // skipped as kAssetMissing.
        ImageLayerProbe p = probe ? probe(s.imageId) : ImageLayerProbe{};
        if (!p.stored) {
            out.skipped.push_back({s.imageId, kAssetMissing});
            continue;
        }
        if (!p.decoded || p.width <= 0 || p.height <= 0) {
            out.skipped.push_back({s.imageId, kDecodeFailed});
            continue;
        }
        Rect box = placedImageBox(doc.width(), doc.height(), p.width, p.height);
        NodePtr node = placedImageNode(s.imageId, "Image", box, false);
        if (!node) {
            out.skipped.push_back({s.imageId, kDecodeFailed});
            continue;
        }
        if (!s.src.empty()) node = node->with({{"src", s.src}});
        // The id has to be read before the node is moved into the list.
        out.added.push_back(node->id());
        out.doc.nodes.push_back(std::move(node));
        shown.insert(s.imageId); // the same id twice in one list: once
    }
    return out;
}

} // namespace zuv::doc::draw
