#pragma once
// The writer's raster hooks drawn by the scene painter, and the reader's text measurer from
// Qt's shaper. Needs a QGuiApplication (fonts) for text.

#include "svg_reader.h"
#include "svg_writer.h"

#include "canvas/render/render_options.h"

namespace zuv::io::svg {

// `images` decodes bitmaps and image fills (may be null: images then draw nothing);
// `instances` expands canvas instances in node rasters. Both must outlive the hooks.
SvgRasterHooks sceneRasterHooks(const canvas::ImageSource* images,
                                const doc::CanvasExpansion* instances = nullptr);

// Advances measured in the font that draws the text.
TextMeasure qtTextMeasure();

// "data:image/png;base64,..." of the image; empty when it cannot be encoded.
std::string pngDataUrl(const QImage& image);

} // namespace zuv::io::svg
