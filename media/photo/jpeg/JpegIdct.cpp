#include "media/photo/jpeg/JpegIdct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// A sound picture's dequantised terms stay below 2^13 in this scale (8-bit samples give DCT terms
// of at most 1024, times 4 and at most 1.93 for the AAN factors). Bounding them at the value that
// the range limit still takes as white (or, negative, as black) makes any table and coefficient
// a file holds give saturated samples instead of overflowing the sums.
constexpr int32_t dequantised_limit = (1 << 14) - 1;

int32_t dequantise(int16_t coefficient, int32_t quantiser)
{
    return int32_t(std::clamp<int64_t>(int64_t(coefficient) * quantiser, -dequantised_limit, dequantised_limit));
}

// x times constant/256, as the fast transform's fixed-point multiply.
int32_t multiply(int32_t x, int32_t constant) { return int32_t((int64_t(x) * constant) >> 8); }

constexpr int32_t fix_1_082392200 = 277;
constexpr int32_t fix_1_414213562 = 362;
constexpr int32_t fix_1_847759065 = 473;
constexpr int32_t fix_2_613125930 = 669;

// One 8-point pass of the AAN transform from in[0 * step] … in[7 * step] into out[0 * step] ….
template<typename Read, typename Write>
void aan_pass(Read in, Write out)
{
    // Even part.
    int32_t tmp10 = in(0) + in(4);
    int32_t tmp11 = in(0) - in(4);
    int32_t tmp13 = in(2) + in(6);
    int32_t tmp12 = multiply(in(2) - in(6), fix_1_414213562) - tmp13;
    int32_t even0 = tmp10 + tmp13;
    int32_t even3 = tmp10 - tmp13;
    int32_t even1 = tmp11 + tmp12;
    int32_t even2 = tmp11 - tmp12;

    // Odd part.
    int32_t z13 = in(5) + in(3);
    int32_t z10 = in(5) - in(3);
    int32_t z11 = in(1) + in(7);
    int32_t z12 = in(1) - in(7);
    int32_t odd7 = z11 + z13;
    int32_t odd11 = multiply(z11 - z13, fix_1_414213562);
    int32_t z5 = multiply(z10 + z12, fix_1_847759065);
    int32_t odd10 = multiply(z12, fix_1_082392200) - z5;
    int32_t odd12 = z5 - multiply(z10, fix_2_613125930);
    int32_t odd6 = odd12 - odd7;
    int32_t odd5 = odd11 - odd6;
    int32_t odd4 = odd10 + odd5;

    out(0, even0 + odd7);
    out(7, even0 - odd7);
    out(1, even1 + odd6);
    out(6, even1 - odd6);
    out(2, even2 + odd5);
    out(5, even2 - odd5);
    out(4, even3 + odd4);
    out(3, even3 - odd4);
}

uint8_t limited(const uint8_t* range_limit, int32_t value) { return range_limit[(value >> 5) & 0x3FF]; }

// cos(x) for the weights below, as a constant expression: x is brought into [-pi, pi] and the
// series summed until its terms vanish in a double.
constexpr double constant_cos(double x)
{
    constexpr double two_pi = 2 * std::numbers::pi;
    while (x > std::numbers::pi)
        x -= two_pi;
    while (x < -std::numbers::pi)
        x += two_pi;
    double sum = 1;
    double term = 1;
    for (int n = 1; n < 40; ++n) {
        term *= -x * x / ((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

// The N-point transform's weights in 13-bit fixed point: one half of C(u) cos((2x + 1) u pi / 2N)
// for output x and frequency u, C(0) being 1 / sqrt(2) (T.81 A.3.3 with N points). Constants, so
// that each transform's multiplications are by known numbers.
constexpr int weight_bits = 13;
template<int N>
constexpr std::array<std::array<int32_t, N>, N> scaled_weights = [] {
    std::array<std::array<int32_t, N>, N> table {};
    for (int x = 0; x < N; ++x) {
        for (int u = 0; u < N; ++u) {
            double c = u == 0 ? std::numbers::sqrt2 / 2 : 1.0;
            double weight = 0.5 * c * constant_cos((2 * x + 1) * u * std::numbers::pi / (2 * N)) * (1 << weight_bits);
            table[size_t(x)][size_t(u)] = int32_t(weight < 0 ? weight - 0.5 : weight + 0.5);
        }
    }
    return table;
}();

// A sound picture's terms stay within 1024 in size (8-bit samples); bounding the dequantised ones
// at 2047 keeps both passes' sums inside 32 bits for any table and coefficient a file holds. The
// tables come bounded at that value too (see `jpeg_plain_quantiser`), so the products fit in 32
// bits before they are bounded.
constexpr int32_t plain_dequantised_limit = jpeg_plain_quantiser_limit;
// Fraction bits kept between the passes.
constexpr int pass_bits = 2;

template<int N>
void idct_scaled(const int16_t* coefficients, const int32_t* quantiser, uint8_t* out, int stride)
{
    // Every loop is unrolled, so that each weight is a constant of the code.
    static constexpr auto weights = scaled_weights<N>;
    // Columns first: work[y][u] is column u's value at output row y, in quarters.
    int32_t work[N][N];
#pragma GCC unroll 8
    for (int u = 0; u < N; ++u) {
        int32_t terms[N];
#pragma GCC unroll 8
        for (int v = 0; v < N; ++v) {
            int32_t value = int32_t(coefficients[v * 8 + u]) * quantiser[v * 8 + u];
            terms[v] = std::clamp(value, -plain_dequantised_limit, plain_dequantised_limit);
        }
#pragma GCC unroll 8
        for (int y = 0; y < N; ++y) {
            int32_t sum = 0;
#pragma GCC unroll 8
            for (int v = 0; v < N; ++v)
                sum += terms[v] * weights[size_t(y)][size_t(v)];
            work[y][u] = (sum + (1 << (weight_bits - pass_bits - 1))) >> (weight_bits - pass_bits);
        }
    }
    // Then rows, rounded to whole samples with their level shift and limited as the range-limit
    // table would.
    constexpr int shift = weight_bits + pass_bits;
#pragma GCC unroll 8
    for (int y = 0; y < N; ++y) {
        uint8_t* row_out = out + y * stride;
#pragma GCC unroll 8
        for (int x = 0; x < N; ++x) {
            int32_t sum = 0;
#pragma GCC unroll 8
            for (int u = 0; u < N; ++u)
                sum += work[y][u] * weights[size_t(x)][size_t(u)];
            row_out[x] = uint8_t(std::clamp(((sum + (1 << (shift - 1))) >> shift) + 128, 0, 255));
        }
    }
}

} // namespace

int32_t jpeg_prescale(int value, int position)
{
    static const std::array<int32_t, 64> aan_factors = [] {
        std::array<double, 8> factor {};
        for (int k = 0; k < 8; ++k)
            factor[k] = k == 0 ? 1.0 : std::cos(k * std::numbers::pi / 16) * std::numbers::sqrt2;
        std::array<int32_t, 64> table {};
        for (int i = 0; i < 64; ++i)
            table[i] = int32_t(std::lround(16384 * factor[i / 8] * factor[i % 8]));
        return table;
    }();
    return int32_t((int64_t(value) * aan_factors[position] + 2048) >> 12);
}

void jpeg_idct_full(const int16_t* coefficients, const int32_t* quantiser, uint8_t* out, int stride, const uint8_t* range_limit)
{
    int32_t work[64];
    for (int column = 0; column < 8; ++column) {
        const int16_t* in = coefficients + column;
        const int32_t* q = quantiser + column;
        int32_t* column_out = work + column;
        if ((in[8] | in[16] | in[24] | in[32] | in[40] | in[48] | in[56]) == 0) {
            // A column without AC terms is its DC value throughout.
            int32_t dc = dequantise(in[0], q[0]);
            for (int row = 0; row < 8; ++row)
                column_out[row * 8] = dc;
            continue;
        }
        aan_pass([&](int i) { return dequantise(in[i * 8], q[i * 8]); },
            [&](int i, int32_t value) { column_out[i * 8] = value; });
    }
    for (int row = 0; row < 8; ++row) {
        const int32_t* in = work + row * 8;
        uint8_t* row_out = out + row * stride;
        if ((in[1] | in[2] | in[3] | in[4] | in[5] | in[6] | in[7]) == 0) {
            std::memset(row_out, limited(range_limit, in[0]), 8);
            continue;
        }
        aan_pass([&](int i) { return in[i]; },
            [&](int i, int32_t value) { row_out[i] = limited(range_limit, value); });
    }
}

void jpeg_idct_scaled(int size, const int16_t* coefficients, const int32_t* quantiser, uint8_t* out, int stride)
{
    switch (size) {
    case 2:
        return idct_scaled<2>(coefficients, quantiser, out, stride);
    case 3:
        return idct_scaled<3>(coefficients, quantiser, out, stride);
    case 4:
        return idct_scaled<4>(coefficients, quantiser, out, stride);
    case 5:
        return idct_scaled<5>(coefficients, quantiser, out, stride);
    case 6:
        return idct_scaled<6>(coefficients, quantiser, out, stride);
    case 7:
        return idct_scaled<7>(coefficients, quantiser, out, stride);
    default:
        break;
    }
}

void jpeg_idct_dc(const int16_t* coefficients, const int32_t* quantiser, uint8_t* out, const uint8_t* range_limit)
{
    *out = limited(range_limit, dequantise(coefficients[0], quantiser[0]) + 16);
}
