#pragma once
// Variants: component documents that share a `variantGroupId` and are told apart by their
// `variantName`, a list of property assignments "Key=Value, Key=Value".
//
// Variant operations work on a host page document. A component is either the host itself
// (by its `canvasId`) or an entry of the host's `components` map (canvas id -> page
// document record); new variants are added to that map. "component-missing" when the
// component id names neither.

#include "document/document.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuv::doc {

using VariantAssignments = std::vector<std::pair<std::string, std::string>>;

// Splits at commas and trims each part; every part needs an "=" after at least one
// character and a non-empty value; a repeated key makes the name unparseable.
std::optional<VariantAssignments> parseVariantName(std::string_view name);
std::string variantNameOf(const VariantAssignments& assignments);

struct VariantMember {
    std::string id;
    std::string variantName; // empty when the member has none
};
// The members of the component's set, in order: the host (when a member), then the
// components map in stored order. A component without a group is a set of itself.
Result<std::vector<VariantMember>> variantSetOf(const PageDocument& host,
                                                std::string_view componentId);

struct VariantProperty {
    std::string name;
    std::vector<std::string> values; // distinct, in member order
};
// Nothing when some member's name does not parse or the key sets differ.
std::optional<std::vector<VariantProperty>>
variantProperties(const std::vector<VariantMember>& members);

// The member whose name equals `currentId`'s with `property` set to `value`.
std::optional<std::string> findVariantWithProperty(const std::vector<VariantMember>& members,
                                                   std::string_view currentId,
                                                   std::string_view property,
                                                   std::string_view value);
// The member whose assignments equal `wanted` (a record property -> string value).
std::optional<std::string> findVariantMatching(const std::vector<VariantMember>& members,
                                               const Json& wanted);

struct VariantOption {
    std::string value;
    bool enabled = false; // some member agrees on every other property
};
// Picker choices per property for the member `currentId`.
std::vector<std::pair<std::string, std::vector<VariantOption>>>
variantOptions(const std::vector<VariantMember>& members, std::string_view currentId);

struct CreatedVariant {
    std::string componentId;
    std::string variantName;
};
struct VariantEdit {
    PageDocument host;
    std::vector<CreatedVariant> created;
    std::vector<std::string> names; // every name of the matrix, in product order
};

// Axes {property: [values]}: names are the Cartesian product in axis order. Errors:
// "Variant axes must contain non-empty arrays of strings", "Variant axis names must not be
// empty", "Duplicate variant axis <name>", "Variant matrix contains an existing variant".
Result<VariantEdit> createVariantMatrix(const PageDocument& host, std::string_view componentId,
                                        const Json& axes);
// Adds axes to an existing set: every member gains each new axis at its first value, then
// every missing combination becomes a new member. Axis errors as above;
// "variant-name-invalid" when an existing member's name does not parse.
Result<VariantEdit> extendVariantSet(const PageDocument& host, std::string_view componentId,
                                     const Json& axes);
// One new member named `variantName` ("Duplicate variant name" when the set has it).
Result<VariantEdit> addVariant(const PageDocument& host, std::string_view componentId,
                               std::string_view variantName);

// Points the instance at another member and resets its overrides ("Missing instance").
Result<PageDocument> setInstanceVariant(const PageDocument& doc, std::string_view instanceId,
                                        std::string_view memberId);

} // namespace zuv::doc
