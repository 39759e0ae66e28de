#pragma once
// One layer of a page document. Immutable once built and shared between document
// versions: an edit makes a new Node and the old versions keep pointing at theirs.
//
// The node keeps its whole stored record, so keys this model does not know survive
// a read-write cycle; the fields every hot path needs are cached when it is built.
// Coordinates are document pixels in page space, angles are degrees.

#include "json.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zuv::doc {

enum class NodeKind {
    Image,
    Rect,
    Ellipse,
    Path,
    Text,
    Region,
    Boolean,
    Group,
    Adjustment,
    Video,
    Model3d,
    CanvasInstance,
};

inline constexpr std::array<std::string_view, 12> kNodeKindNames = {
    "image",   "rect",  "ellipse",    "path",  "text",    "region",
    "boolean", "group", "adjustment", "video", "model3d", "canvasInstance"};

std::optional<NodeKind> parseNodeKind(std::string_view name);
std::string_view nodeKindName(NodeKind kind);

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

class Node;
using NodePtr = std::shared_ptr<const Node>;

class Node {
  public:
    // Builds a node from a record. Returns null unless `kind` is a node kind, `id` is a
    // string and x, y, width, height are finite numbers.
    static NodePtr make(Json record);

    const Json& json() const { return record_; }
    const std::string& id() const { return id_; }
    NodeKind kind() const { return kind_; }
    std::string_view kindName() const { return nodeKindName(kind_); }

    double x() const { return box_.x; }
    double y() const { return box_.y; }
    double width() const { return box_.width; }
    double height() const { return box_.height; }
    const Rect& box() const { return box_; }
    double rotation() const { return rotation_; }
    double shear() const { return shear_; }
    bool flipH() const { return flipH_; }
    bool flipV() const { return flipV_; }
    // The owning container's id; null when the node is top level.
    const std::string* parentId() const { return stringField(record_, "parentId"); }
    const std::string* clipTo() const { return stringField(record_, "clipTo"); }

    const Json* get(std::string_view key) const { return field(record_, key); }
    bool has(std::string_view key) const { return get(key) != nullptr; }
    bool flag(std::string_view key) const { return isTrue(record_, key); }
    double number(std::string_view key, double fallback) const {
        return finiteNumber(get(key)).value_or(fallback);
    }
    std::string string(std::string_view key, std::string_view fallback = {}) const {
        const std::string* s = stringField(record_, key);
        return s ? *s : std::string(fallback);
    }

    // A copy with the given keys replaced (a null value in `patch` stores null; use
    // without() to remove a key). Returns null if the result is not a valid node.
    NodePtr with(const Json& patch) const;
    // The same for numbers only (finite ones: a non-finite value leaves the key alone),
    // without reading the record again: what the layout passes write for every node they
    // move. Null when a box key would end up missing.
    NodePtr withNumbers(std::initializer_list<std::pair<std::string_view, double>> values) const;
    NodePtr without(std::string_view key) const;

    // Containers may be named as `parentId`.
    bool isGroup() const { return kind_ == NodeKind::Group; }
    bool isBoolean() const { return kind_ == NodeKind::Boolean; }
    bool isContainer() const { return isGroup() || isBoolean(); }
    bool isRegion() const { return kind_ == NodeKind::Region; }
    bool isFrame() const;
    bool isSection() const;

  private:
    Node() = default;
    Json record_;
    std::string id_;
    NodeKind kind_ = NodeKind::Rect;
    Rect box_;
    double rotation_ = 0, shear_ = 0;
    bool flipH_ = false, flipV_ = false;
};

} // namespace zuv::doc
