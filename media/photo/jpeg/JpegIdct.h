#pragma once

// Reconstruction of one 8 by 8 block into samples, at full size or scaled to N x N. The
// coefficients are a block's as decoded (natural order), the quantiser table is prescaled by the
// AAN factors (see `jpeg_prescale`) or plain, as each transform says, and every sample goes
// through the range-limit table at (value >> 5) & 0x3FF, which also adds the level shift of 128
// (the scaled transforms add it and limit to 0 to 255 themselves, which comes to the same).

#include <array>
#include <cstdint>

// The natural (row by row) position of each coefficient in zigzag order (T.81 Figure A.6).
inline constexpr std::array<uint8_t, 64> zigzag_to_natural = [] {
    std::array<uint8_t, 64> order {};
    int row = 0, column = 0;
    for (int k = 0; k < 64; ++k) {
        order[k] = uint8_t(row * 8 + column);
        // Odd diagonals run down to the left, even ones up to the right.
        if ((row + column) % 2 == 0) {
            if (column == 7)
                ++row;
            else if (row == 0)
                ++column;
            else
                --row, ++column;
        } else {
            if (row == 7)
                ++column;
            else if (column == 0)
                ++row;
            else
                ++row, --column;
        }
    }
    return order;
}();

// The stored entry for quantiser `value` at natural position `position`: value times the AAN
// factor of the position (2^14 for position 0), divided by 2^12 and rounded. Truncating instead
// loses up to a quarter of every coefficient of a finely quantised picture (qualities above 95).
int32_t jpeg_prescale(int value, int position);

// All 64 coefficients: the AAN fast inverse DCT, columns first, with the 8-bit multipliers
// 362, 473, 669 and 277 (/256).
void jpeg_idct_full(const int16_t* coefficients, const int32_t* quantiser, uint8_t* out, int stride, const uint8_t* range_limit);
// The entry the scaled transforms keep for quantiser `value`: the value itself, bounded at the
// largest dequantised term they take (any larger entry times a non-zero coefficient is beyond it
// too).
inline constexpr int32_t jpeg_plain_quantiser_limit = 2047;
inline int32_t jpeg_plain_quantiser(int value) { return value < jpeg_plain_quantiser_limit ? value : jpeg_plain_quantiser_limit; }

// The block scaled to `size` x `size` samples (2 to 7): the N-point inverse DCT of its first N
// rows and columns of coefficients, which is the picture's low-pass N/8 reduction with the
// samples' level kept. The quantiser table is plain (natural order, not prescaled, each entry
// from `jpeg_plain_quantiser`).
void jpeg_idct_scaled(int size, const int16_t* coefficients, const int32_t* quantiser, uint8_t* out, int stride);
// The block's one flat colour from its DC coefficient, rounded as at 1/8 size, into its first
// sample (the only one DC-only output reads).
void jpeg_idct_dc(const int16_t* coefficients, const int32_t* quantiser, uint8_t* out, const uint8_t* range_limit);
