/*
 * Generates a page record that is repeatable for a given count and seed. A single seeded generator
 * supplies the geometry, while the node's index modulo eight picks its kind, so the mix stays the
 * same whatever the seed. Each run of eight starts with a frame, and the nodes after it attach to
 * that frame through its remembered id. Parents therefore come before their children and the tree
 * is one level deep.
 */
#include "document_fixture.h"

#include <random>
#include <string>

namespace zuv::bench {

doc::Json makeMixedPage(size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(0, 10000), size(4, 400), angle(-180, 180);
    doc::Json nodes = doc::Json::array();
    std::string frameId;
    for (size_t i = 0; i < count; ++i) {
        // Braced initialisers are evaluated left to right, so the draws go x, y, width, height,
        // then an angle for every seventh node. Adding or moving a draw shifts the random sequence
        // for later nodes.
        doc::Json n = {{"id", "node-" + std::to_string(i)},
                       {"x", pos(rng)},
                       {"y", pos(rng)},
                       {"width", size(rng)},
                       {"height", size(rng)},
                       {"rotation", i % 7 == 0 ? angle(rng) : 0.0},
                       {"opacity", 1},
                       {"visible", true},
                       {"locked", false},
                       {"blendMode", "source-over"}};
        switch (i % 8) {
        case 0:
            n["kind"] = "group";
            n["isFrame"] = true;
            n["fill"] = "#ffffff";
            n["clipContent"] = true;
            frameId = n["id"];
            break;
        case 1:
        case 2:
            n["kind"] = "rect";
            n["fill"] = "#3366ff";
            n["cornerRadius"] = 8;
            n["stroke"] = "#000000";
            n["strokeWidth"] = 1;
            break;
        case 3:
            n["kind"] = "ellipse";
            n["fill"] = "#ff6633";
            break;
        case 4:
            n["kind"] = "text";
            n["text"] = "Heading " + std::to_string(i);
            n["fontSize"] = 24;
            n["fill"] = "#111111";
            n["fontFamily"] = "Inter";
            break;
        case 5: {
            n["kind"] = "path";
            n["stroke"] = "#222222";
            n["strokeWidth"] = 3;
            doc::Json pts = doc::Json::array();
            // The points step 5 in x while y cycles through 0, 4 and 8, so they span 35 by 8
            // whatever size was drawn.
            for (int k = 0; k < 8; ++k)
                pts.push_back({k * 5.0, (k % 3) * 4.0});
            n["points"] = std::move(pts);
            n["baseWidth"] = n["width"];
            n["baseHeight"] = n["height"];
            break;
        }
        case 6:
            n["kind"] = "image";
            n["imageId"] = "img-" + std::to_string(i);
            n["maskId"] = nullptr;
            break;
        default:
            n["kind"] = "rect";
            n["fill"] = "linear-gradient(90deg, #ff0000 0%, #0000ff 100%)";
            n["effects"] = {{"dropShadow", {{"enabled", true}, {"blur", 8}}}};
            break;
        }
        // Nodes 9 to 15, for example, get node-8 as their parent.
        if (!frameId.empty() && i % 8 != 0) n["parentId"] = frameId;
        nodes.push_back(std::move(n));
    }
    return {{"version", 2},
            {"canvasId", "bench"},
            {"width", 10000},
            {"height", 10000},
            {"backgroundColor", "#ffffff"},
            {"isCanvasRoot", true},
            {"nodes", std::move(nodes)}};
}

} // namespace zuv::bench
