#pragma once
// Paint sources of fills: gradients by their record, and images (image fills, mesh and
// texture tiles) sampled through a device-to-image mapping.

#include "mask.h"
#include "path.h"

#include "document/paint/gradient.h"

#include <QImage>

#include <array>
#include <optional>
#include <string_view>

namespace zuv::canvas {

// Most gradient stops a paint keeps; longer lists are thinned evenly (first and last kept).
inline constexpr size_t kMaxGradientStops = 256;

std::vector<doc::paint::GradientStop>
limitStops(const std::vector<doc::paint::GradientStop>& stops);

// 256 premultiplied colours from t = 0 to 1, interpolated between stops in premultiplied
// space, each scaled by `opacity`.
std::array<uint32_t, 256> gradientLut(const std::vector<doc::paint::GradientStop>& stops,
                                      double opacity);

// A linear, radial, angular or diamond gradient over a box of `width` x `height` local
// units; `deviceToLocal` maps device pixels into that box.
class GradientShader : public Shader {
  public:
    GradientShader(const doc::paint::GradientFill& gradient, double width, double height,
                   const Affine& deviceToLocal, double opacity);
    void shade(int y, int x, int n, uint32_t* out) const override;
    // The gradient parameter at a local point (before clamping), for tests.
    double parameterAt(double u, double v) const;

  private:
    doc::paint::GradientType type_;
    std::array<uint32_t, 256> lut_{};
    Affine toLocal_;
    double cx_ = 0, cy_ = 0;       // centre (local units)
    double dx_ = 0, dy_ = 1;       // linear: unit direction
    double sx_ = 0, sy_ = 0;       // linear: start point
    double length_ = 1;            // linear: length
    double angle_ = 0;             // radians (angular start, diamond rotation)
    double halfW_ = 1, halfH_ = 1; // radial radii, diamond half extents
};

// Bilinear samples of a premultiplied image; `tile` repeats it, else outside is clear.
class ImageShader : public Shader {
  public:
    ImageShader(QImage image, const Affine& deviceToImage, bool tile, double opacity);
    void shade(int y, int x, int n, uint32_t* out) const override;

  private:
    QImage image_;
    Affine toImage_;
    bool tile_;
    uint32_t alpha_;
};

// How an image fills a box: "fill"/"cover" (scale to cover, cropped at the anchor),
// "fit"/"contain" (scale to fit), "tile" (natural size x tileScale, repeated), anything
// else stretches. Anchors: "top-left" ... "bottom-right" as fractions, default centre.
struct ImageFit {
    enum class Mode : uint8_t { Stretch, Fill, Fit, Tile };
    Mode mode = Mode::Stretch;
    double anchorX = 0.5, anchorY = 0.5;
    double tileScale = 1; // finite and > 0
};
ImageFit readImageFit(std::string_view mode, std::string_view anchor, double tileScale);

// The local-to-image mapping of an image of iw x ih in a box of w x h; `tiled` tells the
// caller to repeat.
Affine imageFitMapping(double w, double h, double iw, double ih, const ImageFit& fit,
                       bool& tiled);

// The 256 x 256 tile of a mesh gradient fill string; a null image when the string is no
// mesh or its points are unusable.
QImage meshTile(std::string_view fill, double opacity);
// One texture tile at `scale` device pixels per document unit; null when not a texture.
QImage textureTile(std::string_view fill, double scale, double& tileDocSize);

} // namespace zuv::canvas
