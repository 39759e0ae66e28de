#pragma once
// Canvas instance nodes: validation, normalisation of their settings, and the builder.
//
// A canvas instance (`kind` "canvasInstance") shows another page, named by
// `sourceCanvasId`, scaled into its box. Its `instance` record holds the settings:
// layoutMode, playbackMode, playbackStart, cameraId, poster, videoAssetId, videoSrc,
// parameters and overrides. Validation failures are messages built from a field label,
// for example "Instance width must be a finite number between 5e-324 and
// 1.7976931348623157e+308".

#include "document/document.h"

#include <string>

namespace zuv::doc {

inline constexpr const char* kCanvasInstanceKind = "canvasInstance";
inline constexpr double kDefaultInstanceWidth = 320;
inline constexpr double kDefaultInstanceHeight = 180;

// Number text as the editor prints numbers: integers without a fraction, others in the
// shortest form that reads back exactly ("5e-324", "1.7976931348623157e+308").
std::string numberText(double value);

// Checks that `value` holds only JSON values (null, strings, booleans, finite numbers,
// lists, records) and that every record key is non-empty and not "__proto__",
// "constructor" or "prototype". Errors name the path: `label`, then ".key" or "[index]"
// per level ("Instance parameters.size[2] has an invalid key"). Iterative: nesting depth
// cannot exhaust the stack. A JSON tree cannot refer to itself, so the cycle message of
// script values has no counterpart here.
Result<Json> checkJsonValue(const Json& value, const std::string& label);

// The normalised settings record; absent or null settings give the defaults.
Result<Json> normaliseInstanceSettings(const Json* settings);

// A validated copy of an instance node record: `sourceCanvasId` trimmed, `instance`
// normalised, `spatial` {z, rotationX, rotationY} filled with 0 when present. Other keys
// are kept as they are.
Result<Json> validateCanvasInstanceNode(const Json& node);

// {id, x, y, width, height, sourceCanvasId, instance, spatial, name}: 320 x 180 at 0, 0
// unless given, a new UUID id unless given.
Result<NodePtr> createCanvasInstanceNode(const Json& options);

// The instance's settings record, or an empty record when it has none.
const Json& instanceSettings(const Node& node);

} // namespace zuv::doc
