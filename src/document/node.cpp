/*
 * Keeps a node as its full JSON record plus parsed copies of the fields read most directly, such
 * as id, kind and box. make is where a record is checked and parsed; with, without and withNumbers
 * leave the node alone and return a new one. The parsed fields must match the record at all times,
 * so an edit either goes through make again or updates both sides.
 */
#include "node.h"

#include <cmath>

namespace zuv::doc {

std::optional<NodeKind> parseNodeKind(std::string_view name) {
    // The position in the table is the enum value, so the names must follow the order of NodeKind.
    for (size_t i = 0; i < kNodeKindNames.size(); ++i)
        if (kNodeKindNames[i] == name) return static_cast<NodeKind>(i);
    return std::nullopt;
}

std::string_view nodeKindName(NodeKind kind) {
    return kNodeKindNames[static_cast<size_t>(kind)];
}

// Gives null unless the record has a known kind, an id and four finite box numbers. Optional
// fields fall back instead: a missing or unusable rotation is 0.
NodePtr Node::make(Json record) {
    if (!record.is_object()) return nullptr;
    const std::string* kindName = stringField(record, "kind");
    const std::string* id = stringField(record, "id");
    if (!kindName || !id) return nullptr;
    auto kind = parseNodeKind(*kindName);
    auto x = finiteNumber(record, "x"), y = finiteNumber(record, "y");
    auto w = finiteNumber(record, "width"), h = finiteNumber(record, "height");
    if (!kind || !x || !y || !w || !h) return nullptr;

    std::shared_ptr<Node> node(new Node());
    node->id_ = *id;
    node->kind_ = *kind;
    node->box_ = {*x, *y, *w, *h};
    node->rotation_ = finiteNumber(record, "rotation").value_or(0);
    node->shear_ = finiteNumber(record, "shear").value_or(0);
    node->flipH_ = isTrue(record, "flipH");
    node->flipV_ = isTrue(record, "flipV");
    // Moved last, because kindName and id point into the record.
    node->record_ = std::move(record);
    // Documents hold many nodes for a long time; growth slack adds up.
    node->record_.get_ref<Json::object_t&>().shrink_to_fit();
    return node;
}

// Replaces whole top-level values without merging nested ones, and a null in the patch is stored
// as null. The result is null when the patch breaks a required field, for example by setting width
// to a string.
NodePtr Node::with(const Json& patch) const {
    Json copy = record_;
    if (patch.is_object())
        for (auto it = patch.begin(); it != patch.end(); ++it)
            copy[it.key()] = it.value();
    return make(std::move(copy));
}

// Skips the parsing in make, which is sound because only finite numbers are written. Any other
// numeric field that gets a parsed copy needs a branch here, or the copy would go stale.
NodePtr Node::withNumbers(std::initializer_list<std::pair<std::string_view, double>> values) const {
    std::shared_ptr<Node> node(new Node(*this)); // parsed fields as they are
    for (const auto& [key, value] : values) {
        if (!std::isfinite(value)) continue;
        node->record_[std::string(key)] = value;
        if (key == "x") node->box_.x = value;
        else if (key == "y") node->box_.y = value;
        else if (key == "width") node->box_.width = value;
        else if (key == "height") node->box_.height = value;
        else if (key == "rotation") node->rotation_ = value;
        else if (key == "shear") node->shear_ = value;
    }
    return node;
}

// Removing a required key such as "id" gives null.
NodePtr Node::without(std::string_view key) const {
    Json copy = record_;
    copy.erase(std::string(key));
    return make(std::move(copy));
}

// Any one of the three markers is enough, but only on a group. isSection follows the same pattern,
// and nothing here stops a group from being both.
bool Node::isFrame() const {
    if (kind_ != NodeKind::Group) return false;
    const std::string* type = stringField(record_, "containerType");
    return flag("frame") || flag("isFrame") || (type && *type == "frame");
}

bool Node::isSection() const {
    if (kind_ != NodeKind::Group) return false;
    const std::string* type = stringField(record_, "containerType");
    return flag("section") || flag("isSection") || (type && *type == "section");
}

} // namespace zuv::doc
