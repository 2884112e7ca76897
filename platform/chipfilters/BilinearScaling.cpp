#include "platform/chipfilters/BilinearScaling.h"

#include <algorithm>
#include <cmath>

#if defined(__GNUC__) && defined(__x86_64__)
#    include <immintrin.h>
#    define KIVO_HOST_AVX2 1
#endif

namespace kivo {

namespace {

#ifdef KIVO_HOST_AVX2
// Chosen here, not by an ifunc, which a sanitizer's runtime cannot take before it is set up.
bool host_has_avx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

int shift_of(int unit)
{
    int shift = 0;
    while ((1 << shift) < unit)
        ++shift;
    return shift;
}

} // namespace

ScalingFilter::ScalingFilter(int from, int to, int unit)
    : m_from(from)
    , m_to(to)
{
    const double step = double(from) / to;
    const double reach = std::max(1.0, step);
    // An open span of 2 × reach holds at most its length rounded up of whole samples.
    m_taps = std::min(from, int(std::ceil(2 * reach)));
    if (m_taps > vector_taps)
        unit = wide_unit;
    m_shift = shift_of(unit);
    m_first.resize(size_t(to));
    m_weights.assign(size_t(to) * size_t(m_taps), 0);
    std::vector<double> near(static_cast<size_t>(m_taps));
    // Bytes multiplied by the weights of an across filter take them as signed bytes: a weight of
    // the whole unit (an output landing on an input when enlarging) gives one part to a neighbour.
    const int largest = unit == across_unit && m_taps > 1 ? unit - 1 : unit;
    for (int out = 0; out < to; ++out) {
        const double centre = (out + 0.5) * step - 0.5;
        const int low = int(std::floor(centre - reach)) + 1;
        const int first = std::min(std::max(low, 0), from - m_taps);
        m_first[size_t(out)] = first;
        std::fill(near.begin(), near.end(), 0.0);
        double total = 0;
        // Past the edges (all of them when reducing to a few samples) the edge sample stands in.
        for (int in = low; in < centre + reach; ++in) {
            const double weight = std::max(0.0, 1 - std::abs(in - centre) / reach);
            near[size_t(std::clamp(in, 0, from - 1) - first)] += weight;
            total += weight;
        }
        int16_t* weights = &m_weights[size_t(out) * size_t(m_taps)];
        int given = 0;
        int heaviest = 0;
        for (int tap = 0; tap < m_taps; ++tap) {
            weights[tap] = int16_t(std::lround(near[size_t(tap)] / total * unit));
            given += weights[tap];
            if (weights[tap] > weights[heaviest])
                heaviest = tap;
        }
        weights[heaviest] = int16_t(weights[heaviest] + unit - given);
        if (weights[heaviest] > largest) {
            weights[heaviest] = int16_t(weights[heaviest] - 1);
            ++weights[heaviest + 1 < m_taps ? heaviest + 1 : heaviest - 1];
        }
    }
}

AcrossScaler::AcrossScaler(int from, int to)
    : m_filter(from, to, ScalingFilter::across_unit)
{
    const int taps = m_filter.taps();
    if (taps > ScalingFilter::vector_taps)
        return;
    for (int out = 0; out < to; ++out) {
        const int16_t* weights = m_filter.weights(out);
        if (std::any_of(weights, weights + taps, [](int16_t weight) { return weight > 127; }))
            return;
    }
    const int rounds = taps <= 4 ? 1 : 2;
    const int groups = to / 8 * 2;
    std::vector<int32_t> starts(static_cast<size_t>(groups));
    std::vector<uint8_t> picks(size_t(groups) * 16 * size_t(rounds), 0);
    std::vector<int8_t> pick_weights(picks.size(), 0);
    for (int group = 0; group < groups; ++group) {
        const int start = m_filter.first(group * 4);
        starts[size_t(group)] = start;
        // Two groups make a block; its picks lie round after round, each 32 bytes, a group a half.
        const size_t block = size_t(group / 2) * size_t(rounds) * 32 + size_t(group % 2) * 16;
        for (int output = 0; output < 4; ++output) {
            const int out = group * 4 + output;
            const int offset = m_filter.first(out) - start;
            if (offset + taps > 16)
                return; // reaches past the window: the plain loop does it all
            for (int tap = 0; tap < taps; ++tap) {
                const size_t at = block + size_t(tap / 4) * 32 + size_t(output) * 4 + size_t(tap % 4);
                picks[at] = uint8_t(offset + tap);
                pick_weights[at] = int8_t(m_filter.weights(out)[tap]);
            }
        }
    }
    m_window_starts = std::move(starts);
    m_picks = std::move(picks);
    m_pick_weights = std::move(pick_weights);
    m_pick_rounds = rounds;
}

void AcrossScaler::scale_plainly(const uint8_t* in, uint8_t* out, int first_out) const
{
    const int taps = m_filter.taps();
    for (int at = first_out; at < m_filter.to(); ++at) {
        const uint8_t* samples = in + m_filter.first(at);
        const int16_t* weights = m_filter.weights(at);
        int sum = m_filter.unit() / 2;
        for (int tap = 0; tap < taps; ++tap)
            sum += weights[tap] * samples[tap];
        out[at] = uint8_t(sum >> m_filter.shift());
    }
}

#ifdef KIVO_HOST_AVX2
namespace {

// Eight outputs at a time (weights in 128ths): each half of the register picks four outputs' taps
// out of its own 16-byte window, multiplies them by their weights two by two, and the pairs are
// added up.
__attribute__((target("avx2"))) void scale_across_avx2(const uint8_t* in, uint8_t* out, const int32_t* starts, const uint8_t* picks,
    const int8_t* weights, int blocks, int rounds)
{
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i half = _mm256_set1_epi32(ScalingFilter::across_unit / 2);
    const __m256i gather = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
    for (int block = 0; block < blocks; ++block) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + starts[2 * block]));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + starts[2 * block + 1]));
        const __m256i window = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        __m256i pairs = _mm256_setzero_si256();
        for (int round = 0; round < rounds; ++round) {
            const size_t at = (size_t(block) * size_t(rounds) + size_t(round)) * 32;
            const __m256i pick = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picks + at));
            const __m256i weight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + at));
            pairs = _mm256_add_epi16(pairs, _mm256_maddubs_epi16(_mm256_shuffle_epi8(window, pick), weight));
        }
        const __m256i sums = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, ones), half), 7);
        const __m256i words = _mm256_packs_epi32(sums, sums);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), gather);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * block), _mm256_castsi256_si128(bytes));
    }
}

} // namespace
#endif

void AcrossScaler::scale(const uint8_t* in, uint8_t* out) const
{
    int done = 0;
#ifdef KIVO_HOST_AVX2
    if (m_pick_rounds > 0 && host_has_avx2()) {
        const int blocks = int(m_window_starts.size() / 2);
        scale_across_avx2(in, out, m_window_starts.data(), m_picks.data(), m_pick_weights.data(), blocks, m_pick_rounds);
        done = blocks * 8;
    }
#endif
    scale_plainly(in, out, done);
}

namespace {

void blend_plainly(const ScalingFilter& filter, int row, const uint8_t* const* rows, int width, uint8_t* out, int first)
{
    const int16_t* weights = filter.weights(row);
    for (int x = first; x < width; ++x) {
        uint32_t sum = uint32_t(filter.unit() / 2);
        for (int tap = 0; tap < filter.taps(); ++tap)
            sum += uint32_t(weights[tap]) * rows[tap][x];
        out[x] = uint8_t(sum >> filter.shift());
    }
}

#ifdef KIVO_HOST_AVX2
// Sixteen samples at a time, in sixteen-bit sums: the weights are 256ths and add up to 256, so no
// sum passes 255 × 256 + 128. Answers how many were done.
__attribute__((target("avx2"))) int blend_avx2(const uint8_t* const* rows, const int16_t* weights, int taps, int width, uint8_t* out)
{
    const __m256i half = _mm256_set1_epi16(ScalingFilter::down_unit / 2);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m256i sum = half;
        for (int tap = 0; tap < taps; ++tap) {
            const __m256i samples = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[tap] + x)));
            sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(samples, _mm256_set1_epi16(weights[tap])));
        }
        const __m256i words = _mm256_srli_epi16(sum, 8);
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), bytes);
    }
    return x;
}
#endif

} // namespace

void blend_rows(const ScalingFilter& filter, int row, const uint8_t* const* rows, int width, uint8_t* out)
{
    int done = 0;
#ifdef KIVO_HOST_AVX2
    if (filter.unit() == ScalingFilter::down_unit && host_has_avx2())
        done = blend_avx2(rows, filter.weights(row), filter.taps(), width, out);
#endif
    blend_plainly(filter, row, rows, width, out, done);
}

} // namespace kivo

#undef KIVO_HOST_AVX2
