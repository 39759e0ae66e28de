#include "paint_shader.h"

#include "pixel.h"

#include "document/paint/colour.h"
#include "document/paint/mesh_fill.h"
#include "document/paint/texture_fill.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zuv::canvas {

namespace dp = doc::paint;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Premul {
    double r, g, b, a;
};

// Three alphas multiply: the colour's own, the stop's in percent and the paint's. An opaque colour
// with stop opacity 50 and paint opacity 0.5 ends at 0.25. Text that does not parse counts as
// opaque white.
Premul stopColour(const dp::GradientStop& s, double opacity) {
    auto c = dp::parseColour(s.color).value_or(dp::Rgba{255, 255, 255, 1});
    double a = std::clamp(c.a * s.opacity / 100.0 * opacity, 0.0, 1.0);
    return {c.r / 255.0 * a, c.g / 255.0 * a, c.b / 255.0 * a, a};
}

// Channels are rounded separately, so colour is capped at alpha to keep the pixel a valid
// premultiplied one.
uint32_t pack(const Premul& p) {
    auto q = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    uint32_t a = q(p.a);
    return (a << 24) | (std::min(a, q(p.r)) << 16) | (std::min(a, q(p.g)) << 8) |
           std::min(a, q(p.b));
}

// The weights add up to 255: t = 64 gives 191 and 64. Capping t at 255 keeps the unsigned
// subtraction from wrapping when t is 256.
uint32_t lerpPixel(uint32_t a, uint32_t b, uint32_t t) { // t in 0..256
    return byteMul(a, 255 - std::min(255u, t)) + byteMul(b, std::min(255u, t));
}

} // namespace

// Long lists are thinned at even index steps, which keeps the first and last entries: 9 stops
// under a limit of 5 would leave 0, 2, 4, 6 and 8.
std::vector<dp::GradientStop> limitStops(const std::vector<dp::GradientStop>& stops) {
    if (stops.size() <= kMaxGradientStops) return stops;
    std::vector<dp::GradientStop> out;
    out.reserve(kMaxGradientStops);
    for (size_t i = 0; i < kMaxGradientStops; ++i)
        out.push_back(stops[i * (stops.size() - 1) / (kMaxGradientStops - 1)]);
    return out;
}

std::array<uint32_t, 256> gradientLut(const std::vector<dp::GradientStop>& input, double opacity) {
    std::array<uint32_t, 256> lut{};
    std::vector<dp::GradientStop> stops = limitStops(input);
    if (stops.empty()) return lut;
    // Stable, so two stops at one position keep their list order and a hard edge keeps its colours
    // on the same sides.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const auto& a, const auto& b) { return a.position < b.position; });
    size_t k = 0;
    for (int i = 0; i < 256; ++i) {
        double t = i / 255.0 * 100;
        // t rises with i, so k need not go back and one pass over the stops serves the whole
        // table.
        while (k + 1 < stops.size() && stops[k + 1].position < t)
            ++k;
        const auto& s0 = stops[k];
        if (t <= s0.position || k + 1 >= stops.size()) {
            lut[size_t(i)] = pack(stopColour(s0, opacity));
            continue;
        }
        const auto& s1 = stops[k + 1];
        double span = s1.position - s0.position;
        double f = span > 0 ? (t - s0.position) / span : 1;
        // Between stops at 20 and 60, entry 102 has t = 40 and f = 0.5. Blending premultiplied
        // values keeps the colour of a clear stop from showing: half way from opaque red to clear
        // blue is red 0.5, alpha 0.5 and no blue.
        Premul a = stopColour(s0, opacity), b = stopColour(s1, opacity);
        lut[size_t(i)] = pack({a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
                               a.a + (b.a - a.a) * f});
    }
    return lut;
}

GradientShader::GradientShader(const dp::GradientFill& g, double w, double h,
                               const Affine& deviceToLocal, double opacity)
    : type_(g.type), lut_(gradientLut(g.stops, opacity)), toLocal_(deviceToLocal) {
    const auto& geo = g.geometry;
    cx_ = geo.centerX / 100 * w;
    cy_ = geo.centerY / 100 * h;
    double deg = dp::angleDegrees(g.angle).value_or(135);
    angle_ = deg * kPi / 180;
    if (type_ == dp::GradientType::Linear) {
        if (geo.line) {
            sx_ = geo.line->startX / 100 * w;
            sy_ = geo.line->startY / 100 * h;
            double ex = geo.line->endX / 100 * w, ey = geo.line->endY / 100 * h;
            length_ = std::hypot(ex - sx_, ey - sy_);
            dx_ = length_ > 0 ? (ex - sx_) / length_ : 1;
            dy_ = length_ > 0 ? (ey - sy_) / length_ : 0;
        } else {
            // CSS direction: 0deg points up, angles turn clockwise.
            dx_ = std::sin(angle_);
            dy_ = -std::cos(angle_);
            double half = std::fabs(dx_) * w / 2 + std::fabs(dy_) * h / 2;
            length_ = 2 * half;
            sx_ = cx_ - dx_ * half;
            sy_ = cy_ - dy_ * half;
        }
        if (!(length_ > 1e-9)) length_ = 1e-9;
    } else if (type_ == dp::GradientType::Radial) {
        // The ellipse the geometry gives (its CSS text says "ellipse w% h%"), at least one
        // pixel across each way.
        length_ = 1;
        halfW_ = std::max(1.0, w * geo.width / 100 / 2);
        halfH_ = std::max(1.0, h * geo.height / 100 / 2);
    } else if (type_ == dp::GradientType::Diamond) {
        halfW_ = std::max(1e-9, w * geo.width / 100 / 2);
        halfH_ = std::max(1e-9, h * geo.height / 100 / 2);
    }
}

double GradientShader::parameterAt(double u, double v) const {
    switch (type_) {
    case dp::GradientType::Linear:
        return ((u - sx_) * dx_ + (v - sy_) * dy_) / length_;
    case dp::GradientType::Radial:
        return std::hypot((u - cx_) / halfW_, (v - cy_) / halfH_);
    case dp::GradientType::Angular: {
        double a = std::atan2(u - cx_, -(v - cy_)) - angle_; // 0 up, clockwise
        double t = a / (2 * kPi);
        return t - std::floor(t);
    }
    case dp::GradientType::Diamond: {
        // Rotate into the gradient's frame, then the triangle the point falls in decides
        // whether the horizontal or the vertical distance counts.
        double du = u - cx_, dv = v - cy_;
        double c = std::cos(-angle_), s = std::sin(-angle_);
        double ru = du * c - dv * s, rv = du * s + dv * c;
        return std::fabs(ru) >= std::fabs(rv) ? std::fabs(ru) / halfW_ : std::fabs(rv) / halfH_;
    }
    default:
        return 0;
    }
}

void GradientShader::shade(int y, int x, int n, uint32_t* out) const {
    for (int i = 0; i < n; ++i) {
        PointF p = toLocal_.map({x + i + 0.5, y + 0.5});
        double t = parameterAt(p.x, p.y);
        // NaN would pass through the clamp, and its conversion to int is undefined.
        if (!std::isfinite(t)) t = 0;
        int idx = int(std::clamp(t, 0.0, 1.0) * 255 + 0.5);
        out[i] = lut_[size_t(idx)];
    }
}

// Converting once lets shade read 32-bit premultiplied words straight from the scan lines. A NaN
// opacity fails the comparison and counts as invisible.
ImageShader::ImageShader(QImage image, const Affine& deviceToImage, bool tile, double opacity)
    : image_(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)), toImage_(deviceToImage),
      tile_(tile), alpha_(opacity > 0 ? uint32_t(std::lround(std::min(opacity, 1.0) * 255)) : 0) {}

void ImageShader::shade(int y, int x, int n, uint32_t* out) const {
    const int w = image_.width(), h = image_.height();
    if (w <= 0 || h <= 0 || alpha_ == 0) {
        std::fill(out, out + n, 0u);
        return;
    }
    auto px = [&](int ix, int iy) -> uint32_t {
        if (tile_) {
            // C++ remainders keep the sign, so -1 % w is -1 and has to be lifted to w - 1.
            ix %= w;
            iy %= h;
            if (ix < 0) ix += w;
            if (iy < 0) iy += h;
        } else { // inside the image: edge pixels extend to its border
            ix = std::clamp(ix, 0, w - 1);
            iy = std::clamp(iy, 0, h - 1);
        }
        return reinterpret_cast<const uint32_t*>(image_.constScanLine(iy))[ix];
    };
    for (int i = 0; i < n; ++i) {
        PointF p = toImage_.map({x + i + 0.5, y + 0.5});
        // The bound keeps the later conversion to int in range. The NaN offsets imageFitMapping
        // returns for an empty box or image end here as transparent pixels.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e8 ||
            std::fabs(p.y) > 1e8) {
            out[i] = 0;
            continue;
        }
        if (!tile_ && (p.x < 0 || p.y < 0 || p.x > w || p.y > h)) {
            out[i] = 0;
            continue;
        }
        // Texel centres lie at halves, hence the shift. p.x = 3.25 gives fx = 2.75, so columns 2
        // and 3 are blended with tx = 192, three quarters towards column 3.
        double fx = p.x - 0.5, fy = p.y - 0.5;
        int ix = int(std::floor(fx)), iy = int(std::floor(fy));
        uint32_t tx = uint32_t((fx - ix) * 256), ty = uint32_t((fy - iy) * 256);
        uint32_t top = lerpPixel(px(ix, iy), px(ix + 1, iy), tx);
        uint32_t bottom = lerpPixel(px(ix, iy + 1), px(ix + 1, iy + 1), tx);
        uint32_t c = lerpPixel(top, bottom, ty);
        out[i] = alpha_ == 255 ? c : byteMul(c, alpha_);
    }
}

ImageFit readImageFit(std::string_view mode, std::string_view anchor, double tileScale) {
    ImageFit f;
    if (anchor.find("left") != std::string_view::npos) f.anchorX = 0;
    if (anchor.find("right") != std::string_view::npos) f.anchorX = 1;
    if (anchor.find("top") != std::string_view::npos) f.anchorY = 0;
    if (anchor.find("bottom") != std::string_view::npos) f.anchorY = 1;
    if (mode == "tile") f.mode = ImageFit::Mode::Tile;
    else if (mode == "fill" || mode == "cover") f.mode = ImageFit::Mode::Fill;
    else if (mode == "fit" || mode == "contain") f.mode = ImageFit::Mode::Fit;
    f.tileScale = std::isfinite(tileScale) && tileScale > 0 ? tileScale : 1;
    return f;
}

Affine imageFitMapping(double w, double h, double iw, double ih, const ImageFit& fit,
                       bool& tiled) {
    tiled = false;
    if (!(w > 0) || !(h > 0) || !(iw > 0) || !(ih > 0)) return {0, 0, 0, 0, NAN, NAN};
    double s;
    switch (fit.mode) {
    case ImageFit::Mode::Tile:
        tiled = true;
        return Affine::scaling(1 / fit.tileScale, 1 / fit.tileScale);
    case ImageFit::Mode::Fill:
        s = std::max(w / iw, h / ih);
        break;
    case ImageFit::Mode::Fit:
        s = std::min(w / iw, h / ih);
        break;
    default:
        return Affine::scaling(iw / w, ih / h);
    }
    double ox = (w - iw * s) * fit.anchorX, oy = (h - ih * s) * fit.anchorY;
    return {1 / s, 0, 0, 1 / s, -ox / s, -oy / s};
}

QImage meshTile(std::string_view fill, double opacity) {
    auto mesh = dp::readMeshFill(fill);
    if (!mesh) return {};
    auto raster = dp::meshRasterInputs(*mesh, opacity);
    if (!raster.ok()) return {};
    const dp::MeshRaster& m = raster.value();
    QImage tile(m.size, m.size, QImage::Format_ARGB32_Premultiplied);
    const auto& bg = m.background;
    tile.fill(premultiply(uint32_t(bg.r), uint32_t(bg.g), uint32_t(bg.b), 255));
    for (const dp::MeshBlob& blob : m.blobs) {
        double r = std::max(1.0, blob.radius);
        for (int y = 0; y < m.size; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(tile.scanLine(y));
            for (int x = 0; x < m.size; ++x) {
                double d = std::hypot(x + 0.5 - blob.x, y + 0.5 - blob.y) / r;
                if (d >= 1) continue;
                double a = blob.color.a * (1 - d); // colour fading linearly to clear
                row[x] = sourceOver(
                    row[x], premultiply(uint32_t(blob.color.r), uint32_t(blob.color.g),
                                        uint32_t(blob.color.b), uint32_t(std::lround(a * 255))));
            }
        }
    }
    // Opacity is applied to the finished tile, so overlapping blobs mix at full strength first and
    // then fade together with the background.
    if (m.layerOpacity < 1) {
        uint32_t a = uint32_t(std::lround(std::clamp(m.layerOpacity, 0.0, 1.0) * 255));
        for (int y = 0; y < m.size; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(tile.scanLine(y));
            for (int x = 0; x < m.size; ++x)
                row[x] = byteMul(row[x], a);
        }
    }
    return tile;
}

QImage textureTile(std::string_view fill, double scale, double& tileDocSize) {
    auto texture = dp::readTextureFill(fill);
    if (!texture) return {};
    double e = dp::textureTileSize(texture->scale);
    tileDocSize = e;
    int px = std::clamp(int(std::lround(e * scale)), 1, 1024);
    // Taken from the rounded pixel size, not from `scale`, so that one period fills the tile
    // exactly and repeats meet: e = 10 at scale 1.26 is 13 pixels, and k = 1.3.
    double k = px / e;
    QImage tile(px, px, QImage::Format_ARGB32_Premultiplied);
    tile.fill(0);
    auto colour = dp::parseColour(texture->color).value_or(dp::Rgba{117, 117, 117, 1});
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(k, k);
    QColor c(colour.r, colour.g, colour.b);
    double lw = std::max(1.0, e / 16);
    if (texture->pattern == "dots") {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(e / 2, e / 2), e / 8, e / 8);
    } else if (texture->pattern == "grid") {
        p.setPen(QPen(c, lw));
        p.drawLine(QPointF(0, 0), QPointF(e, 0));
        p.drawLine(QPointF(0, 0), QPointF(0, e));
    } else {
        p.setPen(QPen(c, lw));
        // The first and last strokes pass through opposite corners of the tile. They supply the
        // line width there, which the middle diagonal does not reach, so the stripes continue
        // across repeats.
        p.drawLine(QPointF(-e / 2, e / 2), QPointF(e / 2, -e / 2));
        p.drawLine(QPointF(0, e), QPointF(e, 0));
        p.drawLine(QPointF(e / 2, 3 * e / 2), QPointF(3 * e / 2, e / 2));
    }
    return tile;
}

} // namespace zuv::canvas
