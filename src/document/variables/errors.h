#pragma once
// Error codes of the variables, shared styles and design system edits. Every edit checks
// first and returns one of these without touching the document.

namespace zuv::doc::errors {

// Variable collections.
inline constexpr const char* kCollectionMissing = "variable-collection-missing";
inline constexpr const char* kCollectionDuplicate = "variable-collection-duplicate";
inline constexpr const char* kModeMissing = "variable-mode-missing";
inline constexpr const char* kModeDuplicate = "variable-mode-duplicate";
// Deleting the last mode of a collection.
inline constexpr const char* kModeInvalid = "variable-mode-invalid";
// An empty name after trimming.
inline constexpr const char* kVariablesInvalid = "variables-invalid";
inline constexpr const char* kTypeInvalid = "variable-type-invalid";
inline constexpr const char* kVariableDuplicate = "variable-duplicate";
inline constexpr const char* kValueInvalid = "variable-value-invalid";
inline constexpr const char* kVariableMissing = "variable-missing";
// A property that has no binding key.
inline constexpr const char* kBindingInvalid = "variable-binding-invalid";
inline constexpr const char* kNodeMissing = "variable-node-missing";
inline constexpr const char* kTypeMismatch = "variable-type-mismatch";

// Legacy colour variables.
inline constexpr const char* kColourInvalid = "color-variable-invalid";
inline constexpr const char* kColourMissing = "color-variable-missing";
inline constexpr const char* kColourNodeMissing = "color-variable-node-missing";

// Shared styles.
inline constexpr const char* kStyleTypeInvalid = "style-type-invalid";
inline constexpr const char* kStyleNodeMissing = "style-node-missing";
inline constexpr const char* kStyleNodeIncompatible = "style-node-incompatible";
inline constexpr const char* kStyleMissing = "style-missing";
inline constexpr const char* kStyleValueInvalid = "style-value-invalid";
inline constexpr const char* kStyleNameInvalid = "style-name-invalid";

} // namespace zuv::doc::errors
