#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivo {

// One direction of a bilinear scaling of a plane of 8-bit samples, as libswscale's bilinear
// filter weighs them: each output sample is centred on the input at (out + 0.5) × in / out − 0.5
// and takes the input samples within one output step of it (one input step when enlarging),
// each weighed by how near it lies (a triangle), the edge sample standing in for those past it.
// The weights of each output add up to exactly one, so a flat area keeps its exact value.
//
// Every output reads `taps` neighbouring inputs from its `first`; integer arithmetic only, so the
// host's vector code and the plain loop give the same bytes.
class ScalingFilter {
public:
    // The weights of across (horizontal) filters of up to `vector_taps` taps are 128ths: they fit
    // the host's byte multiplications; those of down (vertical) ones 256ths, for its 16-bit sums.
    // Wider filters (large reductions) weigh in 16384ths, so that each of their many inputs
    // keeps its share.
    static constexpr int vector_taps = 8;
    static constexpr int across_unit = 128;
    static constexpr int down_unit = 256;
    static constexpr int wide_unit = 16384;

    ScalingFilter() = default;
    // From `from` samples to `to` (both at least 1), weights in `unit`ths up to `vector_taps`
    // taps, in `wide_unit`ths beyond.
    ScalingFilter(int from, int to, int unit);

    int from() const { return m_from; }
    int to() const { return m_to; }
    int taps() const { return m_taps; }
    int unit() const { return 1 << m_shift; }
    int shift() const { return m_shift; }
    int first(int out) const { return m_first[size_t(out)]; }
    const int16_t* weights(int out) const { return &m_weights[size_t(out) * size_t(m_taps)]; }

private:
    int m_from = 0;
    int m_to = 0;
    int m_taps = 0;
    int m_shift = 0;
    std::vector<int32_t> m_first;
    std::vector<int16_t> m_weights;
};

// Scales rows across: `filter.to()` samples out of each row of `filter.from()`. Rows read by it
// must be followed by `row_read_padding` readable bytes.
class AcrossScaler {
public:
    static constexpr size_t row_read_padding = 32;

    AcrossScaler() = default;
    explicit AcrossScaler(int from, int to);

    int from() const { return m_filter.from(); }
    int to() const { return m_filter.to(); }
    void scale(const uint8_t* in, uint8_t* out) const;

private:
    void scale_plainly(const uint8_t* in, uint8_t* out, int first_out) const;

    ScalingFilter m_filter;
    // The host's vector code takes eight outputs at a time, four from each 16-byte window of
    // input: for each four, where the window starts, which of its bytes each weight multiplies and
    // the weights, two taps to a 16-bit sum. Empty when the filter's reach is too wide for it.
    std::vector<int32_t> m_window_starts;
    std::vector<uint8_t> m_picks;
    std::vector<int8_t> m_pick_weights;
    int m_pick_rounds = 0; // 1 for up to four taps, 2 for up to eight
};

// Output row `row` of a down scaling: the weighed sum of the filter's `taps` input rows of
// `width` samples (`rows`, from its first).
void blend_rows(const ScalingFilter&, int row, const uint8_t* const* rows, int width, uint8_t* out);

} // namespace kivo
