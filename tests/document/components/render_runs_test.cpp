#include "document/components/render_runs.h"

#include "components_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zuv::doc;
using namespace zuv::doc::testing::components;

namespace {

// Kinds by letter: r rect, m model3d, i instance, h hidden rect, g hidden group, c child of
// the hidden group.
PageDocument pageOf(const std::string& letters) {
    std::vector<NodePtr> nodes;
    int i = 0;
    for (char c : letters) {
        std::string id = std::string(1, c) + std::to_string(i++);
        if (c == 'r') nodes.push_back(layer(id, "rect"));
        if (c == 'm') nodes.push_back(layer(id, "model3d"));
        if (c == 'i') nodes.push_back(instanceOf(id, "src"));
        if (c == 'h') nodes.push_back(layer(id, "rect", {{"visible", false}}));
        if (c == 'g') nodes.push_back(layer("hidden", "group", {{"visible", false}}));
        if (c == 'c') nodes.push_back(layer(id, "rect", {{"parentId", "hidden"}}));
    }
    return canvas("p", std::move(nodes));
}

// One letter per run (f flat, 3 three-d, i instance) followed by its size.
std::string describe(const std::vector<RenderRun>& runs) {
    std::string out;
    for (const RenderRun& r : runs) {
        out += r.kind == RunKind::Flat ? 'f' : r.kind == RunKind::ThreeD ? '3' : 'i';
        out += std::to_string(r.nodes.size());
    }
    return out;
}

} // namespace

TEST(RenderRuns, SplitAroundInstancesAnd3D) {
    struct Row {
        const char* layers;
        const char* runs;
    };
    const std::vector<Row> rows = {
        {"", ""},
        {"rrr", "f3"},
        {"rrirr", "f2i1f2"},
        {"ii", "i1i1"},
        {"rmmrm", "f132f131"},
        {"rhr", "f2"}, // a hidden layer does not split a run
        {"rmhm", "f132"},
        {"rgcir", "f1i1f1"}, // the hidden group's child is hidden too
    };
    for (const Row& r : rows)
        EXPECT_EQ(describe(renderRuns(pageOf(r.layers))), r.runs) << r.layers;
}
