#include "resources/lanczos_resize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double LOBES = 3.0;
constexpr int CHANNELS = 4;

using Pixel = std::array<float, CHANNELS>;  // premultiplied red, green, blue, alpha

double sinc(double x)
{
    if (x == 0.0) {
        return 1.0;
    }
    const double pi_x = std::numbers::pi * x;
    return std::sin(pi_x) / pi_x;
}

double lanczos(double x) { return std::abs(x) < LOBES ? sinc(x) * sinc(x / LOBES) : 0.0; }

// The source samples and their weights that make one target sample along one axis.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// Pixel centres sit at i + 0.5 on both axes; taps outside the source are dropped and the rest renormalised.
std::vector<Taps> taps_for_axis(int source_size, int target_size)
{
    const double scale = static_cast<double>(source_size) / target_size;
    const double stretch = std::max(scale, 1.0);
    const double support = LOBES * stretch;
    std::vector<Taps> result(target_size);
    for (int target = 0; target < target_size; ++target) {
        const double centre = (target + 0.5) * scale;
        const int first = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int last = std::min(source_size - 1, static_cast<int>(std::ceil(centre + support)));
        std::vector<double> weights;
        double sum = 0.0;
        for (int i = first; i <= last; ++i) {
            weights.push_back(lanczos((i + 0.5 - centre) / stretch));
            sum += weights.back();
        }
        result[target].first = first;
        for (const double weight : weights) {
            result[target].weights.push_back(static_cast<float>(weight / sum));
        }
    }
    return result;
}

Pixel premultiplied(QRgb rgb)
{
    if (qAlpha(rgb) == 0) {
        return {};  // most of a logo is background
    }
    const float alpha = static_cast<float>(qAlpha(rgb));
    const float factor = alpha / 255.0f;
    return {qRed(rgb) * factor, qGreen(rgb) * factor, qBlue(rgb) * factor, alpha};
}

int clamp_to_byte(float value) { return std::clamp(static_cast<int>(std::lround(value)), 0, 255); }

QRgb straight_rgba(const Pixel& pixel)
{
    const float alpha = std::clamp(pixel[3], 0.0f, 255.0f);
    if (clamp_to_byte(alpha) == 0) {
        return qRgba(0, 0, 0, 0);
    }
    const auto colour = [&](float c) { return clamp_to_byte(std::clamp(c, 0.0f, alpha) * 255.0f / alpha); };
    return qRgba(colour(pixel[0]), colour(pixel[1]), colour(pixel[2]), clamp_to_byte(alpha));
}

void add_weighted(Pixel& sum, float weight, const Pixel& pixel)
{
    for (int c = 0; c < CHANNELS; ++c) {
        sum[c] += weight * pixel[c];
    }
}

// The taps applied to pixels `stride` apart. Four running sums, so that each addition need not wait
// for the one before: this loop is where the logo step spends its time.
Pixel weighted_sum(const Taps& taps, const Pixel* pixels, std::size_t stride)
{
    const float* weights = taps.weights.data();
    const std::size_t count = taps.weights.size();
    Pixel sum0{}, sum1{}, sum2{}, sum3{};
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        add_weighted(sum0, weights[k], pixels[k * stride]);
        add_weighted(sum1, weights[k + 1], pixels[(k + 1) * stride]);
        add_weighted(sum2, weights[k + 2], pixels[(k + 2) * stride]);
        add_weighted(sum3, weights[k + 3], pixels[(k + 3) * stride]);
    }
    for (; k < count; ++k) {
        add_weighted(sum0, weights[k], pixels[k * stride]);
    }
    add_weighted(sum0, 1.0f, sum1);
    add_weighted(sum2, 1.0f, sum3);
    add_weighted(sum0, 1.0f, sum2);
    return sum0;
}

// Rows of the source resampled to the target width, premultiplied, row after row.
std::vector<Pixel> resize_rows(const QImage& source, const std::vector<Taps>& columns)
{
    const int target_width = static_cast<int>(columns.size());
    std::vector<Pixel> result(static_cast<std::size_t>(target_width) * source.height());
    std::vector<Pixel> row(source.width());
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        std::transform(line, line + source.width(), row.begin(), premultiplied);
        for (int x = 0; x < target_width; ++x) {
            const Taps& taps = columns[x];
            result[static_cast<std::size_t>(y) * target_width + x] = weighted_sum(taps, &row[taps.first], 1);
        }
    }
    return result;
}

QImage resize_columns(const std::vector<Pixel>& rows, int width, const std::vector<Taps>& lines)
{
    QImage result(width, static_cast<int>(lines.size()), QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        const Taps& taps = lines[y];
        const Pixel* first_row = &rows[static_cast<std::size_t>(taps.first) * width];
        for (int x = 0; x < width; ++x) {
            out[x] = straight_rgba(weighted_sum(taps, first_row + x, width));
        }
    }
    return result;
}

}  // namespace

QImage lanczos_resize(const QImage& source, int width, int height)
{
    if (source.isNull()) {
        throw std::invalid_argument("lanczos_resize: the source image is empty");
    }
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("lanczos_resize: the target size must be positive, got " + std::to_string(width)
            + "x" + std::to_string(height));
    }
    const QImage straight = source.convertToFormat(QImage::Format_ARGB32);
    const auto rows = resize_rows(straight, taps_for_axis(straight.width(), width));
    return resize_columns(rows, width, taps_for_axis(straight.height(), height));
}
