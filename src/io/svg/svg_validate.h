#pragma once
// The checks SVG from the image vectoriser passes before it becomes layers (the reader's
// `validateTree` option). Plain C++.

#include "svg_tree.h"

#include <string>

namespace zuv::io::svg {

inline constexpr int kModelMaxElements = 8192;
inline constexpr int kModelMaxDepth = 64;

// Empty when the tree passes; else the message: "Unsupported SVG element <{tag}>.",
// "SVG exceeds the editable layer limit.", "Active SVG attributes are not supported.",
// "External SVG references are not supported.", "External SVG resources are not
// supported.", "Active SVG styles are not supported.", "SVG references are circular or
// exceed the editable layer limit.".
std::string validateModelTree(const SvgTree& tree);

} // namespace zuv::io::svg
