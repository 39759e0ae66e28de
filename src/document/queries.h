#pragma once
// Pure queries on a page document and its nodes.

#include "document.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zuv::doc {

const Node* findNode(const PageDocument& doc, std::string_view id);
Rect nodeRect(const Node& node);

// Direct children in list order.
std::vector<NodePtr> groupChildren(const PageDocument& doc, std::string_view id);
std::vector<NodePtr> booleanChildren(const PageDocument& doc, std::string_view id);
// Depth first, descending into containers.
std::vector<NodePtr> groupDescendants(const PageDocument& doc, std::string_view id);

bool isGroupNode(const Node& n);
bool isBooleanNode(const Node& n);
bool isContainerNode(const Node& n);
bool isRegionNode(const Node& n);
bool isAdjustmentNode(const Node& n);

// Some ancestor has `visible` false / is locked / is a boolean. Loops end the climb.
bool isHiddenByGroup(const PageDocument& doc, const Node& node);
bool isLockedByGroup(const PageDocument& doc, const Node& node);
bool isInsideBooleanGroup(const PageDocument& doc, const Node& node);
// The outermost container above the node; null when it has none or its chain loops.
const Node* topLevelGroupOf(const PageDocument& doc, const Node& node);

// Topmost visible image whose box overlaps `rect` with positive area.
const Node* imageUnderRect(const PageDocument& doc, const Rect& rect);

struct RegionPaletteEntry {
    const char* hex;
    const char* name;
    const char* nameZh;
};
extern const RegionPaletteEntry REGION_PALETTE[10];
const RegionPaletteEntry& getRegionColor(int i);

struct RegionInfo {
    std::string id, label, intent, color, colorName;
    double x = 0, y = 0, width = 0, height = 0; // fractions of the page size
};
std::vector<RegionInfo> regionsOf(const PageDocument& doc);

struct RegionLabelParts {
    std::string name;
    std::vector<std::string> detail;
};
RegionLabelParts regionParts(std::string_view label);
std::string regionName(std::string_view label);

struct PromptLayer {
    std::string kind, prompt;
    double x = 0, y = 0, width = 0, height = 0; // fractions of the page size
};
std::vector<PromptLayer> promptLayersOf(const PageDocument& doc);

std::string applyTextCase(std::string_view text, std::string_view textCase);
std::vector<std::string> textLines(const Node& node);

// Display labels; English by default, replaced by the UI's localised table.
struct NodeLabels {
    std::string region = "Region", text = "Text", vector = "Vector", arrow = "Arrow", line = "Line",
                star = "Star", polygon = "Polygon", stroke = "Stroke", rectangle = "Rectangle",
                ellipse = "Ellipse", image = "Image", canvasInstance = "Canvas instance",
                frame = "Frame", group = "Group", unite = "Unite", subtract = "Subtract",
                intersect = "Intersect", exclude = "Exclude overlap",
                adjustment = "Adjustment layer", layer = "Layer";
};
std::string describeNode(const Node& node, int index, const NodeLabels& labels = {});

std::string colourKeyOf(const Node& node);
bool supportsColour(const Node& node);
// At least two nodes, all rectangles, ellipses, booleans or paths, none locked.
bool canCombine(const std::vector<NodePtr>& nodes);
bool hasBlendModes(const PageDocument& doc);
Rect effectivePage(const PageDocument& doc);

struct TextSize {
    double width = 0, height = 0;
};
struct TextSizeOptions {
    double letterSpacing = 0;
    double lineHeight = 1.25;
    // Optional font metrics; its answer is used when both sizes are finite.
    std::function<std::optional<TextSize>(std::string_view text, double fontSize)> measure;
};
TextSize estimateTextSize(std::string_view text, double fontSize, double boxWidth,
                          const TextSizeOptions& options = {});

// Number of code points; a UTF-8 prefix of at most `count` code points.
size_t utf8Length(std::string_view s);
std::string utf8Prefix(std::string_view s, size_t count);

} // namespace zuv::doc
