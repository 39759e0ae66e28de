#pragma once
// Error texts of components, variants and canvas instances. Instance validation builds its
// messages from a field label (see instance.h); the fixed texts are collected here.

namespace zuv::doc::errors {

// Reading and inserting instances.
inline constexpr const char* kSelfInstance = "A canvas cannot contain an instance of itself";
inline constexpr const char* kResourceSelfInstance = "resource-self-instance";
inline constexpr const char* kResourceComponentCycle = "resource-component-cycle";
// No page and no components-map entry has the canvas id.
inline constexpr const char* kComponentMissing = "component-missing";
// The host page of a component step is not in the project.
inline constexpr const char* kPageMissing = "page-missing";
inline constexpr const char* kSourceUnavailable = "Source canvas unavailable";
inline constexpr const char* kDetachBeforeDelete =
    "Detach instances before deleting this component";

// Overrides.
inline constexpr const char* kLayerIdRequired = "A layer id is required";
inline constexpr const char* kUnknownOverrideField = "Unknown override field: ";
inline constexpr const char* kTextOverride = "A text override must be a string";
inline constexpr const char* kFillOverride = "A fill override must be a hex colour";
inline constexpr const char* kStrokeOverride =
    "A stroke override must be a hex colour or transparent";
inline constexpr const char* kVisibleOverride = "A visibility override must be true or false";
inline constexpr const char* kEffectsOverride = "An effects override must be an array";
inline constexpr const char* kUnknownViewField = "Unknown view field: ";
inline constexpr const char* kCameraNotObject = "Camera override must be an object";
inline constexpr const char* kUnknownCameraField = "Unknown camera field: ";
inline constexpr const char* kCameraProjection =
    "Camera projection must be orthographic or perspective";
inline constexpr const char* kCameraFov = "Camera fov must be between 0 and 180 degrees";
inline constexpr const char* kCameraZoom = "Camera zoom must be greater than zero";
inline constexpr const char* kViewLock = "Instance view lock must be a boolean";
inline constexpr const char* kVideoUrl = "Use an HTTP or HTTPS video URL";

// Component creation and detaching.
inline constexpr const char* kSelectLayer = "Select at least one layer";
inline constexpr const char* kNoVisibleArea = "The selection has no visible area";
inline constexpr const char* kDetachNotInstance = "Only an instance can be detached";
inline constexpr const char* kMainComponentMissing = "The main component is not available";

// Variants.
inline constexpr const char* kVariantAxes = "Variant axes must contain non-empty arrays of strings";
inline constexpr const char* kVariantAxisName = "Variant axis names must not be empty";
inline constexpr const char* kVariantAxisDuplicate = "Duplicate variant axis ";
inline constexpr const char* kVariantMatrixExisting = "Variant matrix contains an existing variant";
inline constexpr const char* kVariantDuplicate = "Duplicate variant name";
inline constexpr const char* kMissingInstance = "Missing instance";
// A variant name that does not parse as "Key=Value, ..." where one is required.
inline constexpr const char* kVariantNameInvalid = "variant-name-invalid";

// Expansion of nested instances (status texts, not raised).
inline constexpr const char* kInstanceCycle = "instance-cycle";
inline constexpr const char* kInstanceTooDeep = "instance-nesting-too-deep";
inline constexpr const char* kInstanceBudget = "instance-expansion-limit";

} // namespace zuv::doc::errors
