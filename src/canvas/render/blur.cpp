/*
 * Blurs 8-bit interleaved pixels in place, first along rows and then along columns. Both public
 * entry points end in blurPlanes, which rejects unusable sizes and sigmas, then hands small sigmas
 * to the sampled kernel and larger ones to repeated box passes sized by gaussianBoxes. The filters
 * read neighbours that an in-place write would already have replaced, so each direction works from
 * a copy or writes into one. All arithmetic is fixed point with rounding, arranged so that flat
 * areas keep their value.
 */
#include "blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zuv::canvas {

namespace {

// Box blur of one line of `channels` interleaved 8-bit channels: out[i] is the mean of
// in[i - left .. i + right] with zeros outside. `step` is the distance between pixels.
template <int Channels>
void boxLine(const uint8_t* in, uint8_t* out, int count, int step, int left, int right,
             uint32_t reciprocal) {
    // The widest box is 4001 pixels (sigma clamped to 2000), so a sum stays at or below 4001 * 255
    // = 1020255 and fits easily.
    uint32_t sum[Channels] = {};
    // Window for pixel 0 covers [-left, right].
    for (int j = 0; j <= std::min(right, count - 1); ++j)
        for (int c = 0; c < Channels; ++c)
            sum[c] += in[size_t(j) * size_t(step) + size_t(c)];
    for (int i = 0; i < count; ++i) {
        // Adding half of 2^24 before the shift rounds to nearest instead of down.
        for (int c = 0; c < Channels; ++c)
            out[size_t(i) * size_t(step) + size_t(c)] =
                uint8_t((uint64_t(sum[c]) * reciprocal + (1u << 23)) >> 24);
        // The window moves on only after pixel i is written. With left = right = 1 and i = 0,
        // pixel 2 enters and index -1 is skipped because it was never added. The pixel leaving was
        // already written in `out`, so `in` must be a separate buffer.
        int add = i + right + 1, drop = i - left;
        if (add < count)
            for (int c = 0; c < Channels; ++c)
                sum[c] += in[size_t(add) * size_t(step) + size_t(c)];
        if (drop >= 0)
            for (int c = 0; c < Channels; ++c)
                sum[c] -= in[size_t(drop) * size_t(step) + size_t(c)];
    }
}

// Vertical box blur over whole rows at once (cache friendly): running sums per column.
void boxColumns(const uint8_t* in, uint8_t* out, int rowBytes, int height, int stride, int up,
                int down, uint32_t reciprocal, std::vector<uint32_t>& sums) {
    // The caller shares this vector between passes, so the old sums must be cleared; assign can
    // reuse its storage.
    sums.assign(size_t(rowBytes), 0);
    for (int j = 0; j <= std::min(down, height - 1); ++j) {
        const uint8_t* r = in + size_t(j) * size_t(stride);
        for (int x = 0; x < rowBytes; ++x)
            sums[size_t(x)] += r[x];
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* o = out + size_t(y) * size_t(stride);
        for (int x = 0; x < rowBytes; ++x)
            o[x] = uint8_t((uint64_t(sums[size_t(x)]) * reciprocal + (1u << 23)) >> 24);
        // Same sliding window as boxLine, but one step moves a whole row in and another out, so
        // memory is read in order.
        int add = y + down + 1, drop = y - up;
        if (add < height) {
            const uint8_t* r = in + size_t(add) * size_t(stride);
            for (int x = 0; x < rowBytes; ++x)
                sums[size_t(x)] += r[x];
        }
        if (drop >= 0) {
            const uint8_t* r = in + size_t(drop) * size_t(stride);
            for (int x = 0; x < rowBytes; ++x)
                sums[size_t(x)] -= r[x];
        }
    }
}

// Direct convolution with the sampled, normalised Gaussian (16-bit fixed-point weights).
template <int Channels>
void kernelLine(const uint8_t* in, uint8_t* out, int count, const std::vector<int>& k) {
    // The kernel has odd length 2r + 1, with its centre at index r.
    const int r = int(k.size() / 2);
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < Channels; ++c) {
            int acc = 0;
            // Clipping j to the line makes outside samples count as zero. The weights are not
            // rescaled there, so edges fade towards transparent.
            for (int j = std::max(-r, -i); j <= std::min(r, count - 1 - i); ++j)
                acc += k[size_t(j + r)] * in[size_t(i + j) * Channels + size_t(c)];
            out[size_t(i) * Channels + size_t(c)] = uint8_t((acc + 32768) >> 16);
        }
}

std::vector<int> sampledKernel(double sigma) {
    // Three sigmas on each side hold nearly all of the Gaussian: sigma 0.5 gives r = 2 and five
    // weights.
    int r = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<double> w(size_t(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += w[size_t(i + r)] = std::exp(-double(i * i) / (2 * sigma * sigma));
    std::vector<int> k(w.size());
    int total = 0;
    // Weights are rounded one by one, so the total can miss 65536. For sigma 0.5 they are 17,
    // 6976, 51549, 6976, 17, which add up to 65535, and the centre then takes the missing 1.
    for (size_t i = 0; i < w.size(); ++i)
        total += k[i] = int(std::lround(w[i] / sum * 65536));
    k[size_t(r)] += 65536 - total; // exact normalisation keeps flat areas flat
    return k;
}

template <int Channels>
void kernelPlanes(uint8_t* data, int width, int height, int stride, double sigma) {
    std::vector<int> k = sampledKernel(sigma);
    // The same two buffers serve rows and columns, so they are sized for the longer side.
    const size_t longest = size_t(std::max(width, height)) * Channels;
    std::vector<uint8_t> in(longest), out(longest);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = data + size_t(y) * size_t(stride);
        std::copy(row, row + size_t(width) * Channels, in.begin());
        kernelLine<Channels>(in.data(), row, width, k);
    }
    // kernelLine expects adjacent pixels, so each column is gathered into `in`, filtered, and
    // scattered back.
    for (int x = 0; x < width; ++x) {
        uint8_t* col = data + size_t(x) * Channels;
        for (int y = 0; y < height; ++y)
            for (int c = 0; c < Channels; ++c)
                in[size_t(y) * Channels + size_t(c)] = col[size_t(y) * size_t(stride) + size_t(c)];
        kernelLine<Channels>(in.data(), out.data(), height, k);
        for (int y = 0; y < height; ++y)
            for (int c = 0; c < Channels; ++c)
                col[size_t(y) * size_t(stride) + size_t(c)] = out[size_t(y) * Channels + size_t(c)];
    }
}

template <int Channels>
void blurPlanes(uint8_t* data, int width, int height, int stride, double sigma) {
    // The finite test comes first because a NaN sigma would pass the comparisons that follow.
    // Below 0.5 the pixels are left as they are.
    if (!std::isfinite(sigma) || sigma < 0.5 || width <= 0 || height <= 0) return;
    sigma = std::min(sigma, kMaxBlurSigma);
    if (sigma < kBoxBlurMinSigma) return kernelPlanes<Channels>(data, width, height, stride, sigma);
    BoxSizes boxes = gaussianBoxes(sigma);
    const int rowBytes = width * Channels;
    // Sized with the full stride so that boxColumns can use one stride for both source and target.
    std::vector<uint8_t> scratch(size_t(stride) * size_t(height));
    std::vector<uint8_t> line(static_cast<size_t>(rowBytes));
    std::vector<uint32_t> sums;
    for (int pass = 0; pass < 3; ++pass) {
        int d = boxes.size[pass];
        // The widths are odd, so both sides are equal: d = 5 gives left = right = 2.
        int left = (d - 1) / 2, right = d - 1 - left;
        // Rounding the reciprocal down costs at most 255 * 4001 / 2^24, about 0.06 of a level, so
        // a flat 255 still rounds back to 255.
        uint32_t reciprocal = uint32_t((1ull << 24) / uint64_t(d));
        for (int y = 0; y < height; ++y) {
            uint8_t* row = data + size_t(y) * size_t(stride);
            std::copy(row, row + rowBytes, line.begin());
            boxLine<Channels>(line.data(), row, width, Channels, left, right, reciprocal);
        }
        boxColumns(data, scratch.data(), rowBytes, height, stride, left, right, reciprocal, sums);
        // Copies pixel bytes only, which leaves any padding at the end of a row untouched.
        for (int y = 0; y < height; ++y)
            std::copy_n(scratch.data() + size_t(y) * size_t(stride), rowBytes,
                        data + size_t(y) * size_t(stride));
    }
}

} // namespace

BoxSizes gaussianBoxes(double sigma) {
    BoxSizes b;
    if (!std::isfinite(sigma) || sigma < kBoxBlurMinSigma) return b;
    sigma = std::min(sigma, kMaxBlurSigma);
    const int n = 3;
    // A box of width w has variance (w^2 - 1) / 12; this is the width at which n equal boxes add
    // up to sigma^2.
    double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    int wu = wl + 2;
    // Solves for how many boxes should take the smaller width. Sigma 2 gives ideal 4.12, wl = 3,
    // wu = 5 and m = 1.5, which rounds to 2, so the sizes are 3, 3, 5.
    double m = (12 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4);
    int lower = std::clamp(int(std::lround(m)), 0, n);
    for (int i = 0; i < n; ++i)
        b.size[i] = i < lower ? wl : wu;
    return b;
}

void gaussianBlur(QImage& image, double sigma) {
    // Other formats are left unchanged without an error, since the blur needs four premultiplied
    // bytes per pixel.
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied) return;
    blurPlanes<4>(image.bits(), image.width(), image.height(), int(image.bytesPerLine()), sigma);
}

void gaussianBlurPlane(uint8_t* data, int width, int height, int stride, double sigma) {
    if (!data) return;
    blurPlanes<1>(data, width, height, stride, sigma);
}

} // namespace zuv::canvas
