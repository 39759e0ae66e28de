#pragma once
// Per-instance overrides (`instance.overrides`) and the other edits of instance settings.
//
// overrides = {nodes: {source layer id: {field: value}}, view: {rotationX, rotationY,
// rotationZ}, camera: {...}, viewLocked: true}. Settings are plain records; every edit
// returns a new record (or an error text) and never changes its input.

#include "document/document.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc {

inline constexpr std::array<std::string_view, 12> kOverrideFields = {
    "text",          "fill",    "visible", "stroke",       "strokeWidth", "fillOpacity",
    "strokeOpacity", "opacity", "effects", "cornerRadius", "fontSize",    "fontWeight"};

// Fields a layer of this kind offers in the instance inspector: text layers the text
// fields, shapes and text the paint fields, every layer `visible`, groups nothing.
std::vector<std::string_view> overrideFieldsOffered(NodeKind kind);

// The error text for a bad value of an override field, or nothing when it is valid.
// An unknown field gives "Unknown override field: <field>".
std::optional<std::string> checkOverrideValue(std::string_view field, const Json& value);

// Stored overrides as read: invalid layer fields, view components and camera records are
// dropped (reading never fails on them); other keys are kept.
Json normaliseStoredOverrides(const Json& overrides);

// Merges `patch` {field: value} into one layer's overrides; a null value removes the
// field, a layer left empty is removed, and `nodes` is removed when empty.
Result<Json> setInstanceOverrides(const Json& settings, std::string_view layerId,
                                  const Json& patch);
Json clearLayerOverrides(const Json& settings, std::string_view layerId);
// Every override gone: `overrides` becomes {}.
Json resetOverrides(const Json& settings);

struct OverridableLayer {
    std::string id;
    NodeKind kind = NodeKind::Rect;
    std::vector<std::string_view> fields;
};
// Every non-group layer of a source document, in list order, with the fields it offers.
std::vector<OverridableLayer> overridableLayers(const PageDocument& source);
// Field names overridden on one layer, in stored order.
std::vector<std::string> overriddenFields(const Json& settings, std::string_view layerId);

// The source with each overridden layer's fields replaced. Layers without overrides keep
// their node pointers; with no overrides at all the result equals `source`.
PageDocument applyOverrides(const PageDocument& source, const Json& settings);
// Whether any layer has an override (without one an instance shows its source as it is).
bool hasNodeOverrides(const Json& settings);

// patch {rotationX?, rotationY?, rotationZ?} in degrees; `view` is stored only when some
// component is non-zero. "Unknown view field: <f>", "View <f> must be a finite number".
Result<Json> setViewOverride(const Json& settings, const Json& patch);
Json clearViewOverride(const Json& settings);
// camera {projection?, position?, target?, fov?, zoom?}; replaces the camera override.
Result<Json> setCameraOverride(const Json& settings, const Json& camera);
Json clearCameraOverride(const Json& settings);
// The camera record validated, or its error text.
Result<Json> checkCameraOverride(const Json& camera);
// true stores viewLocked; false removes it. "Instance view lock must be a boolean".
Result<Json> setViewLock(const Json& settings, const Json& locked);
// A user's video URL entry: "" clears videoSrc and videoAssetId and returns to live
// playback; otherwise it must be an http: or https: URL ("Use an HTTP or HTTPS video URL").
Result<Json> setVideoSource(const Json& settings, std::string_view entry);

// Document-level edits of one instance node. "Missing instance" when no canvas instance
// has this id.
Result<PageDocument> setInstanceSettings(const PageDocument& doc, std::string_view instanceId,
                                         const Json& settings);
// New source; all overrides reset. Unchanged document when the source is the same.
Result<PageDocument> retargetInstance(const PageDocument& doc, std::string_view instanceId,
                                      std::string_view sourceCanvasId);

} // namespace zuv::doc
