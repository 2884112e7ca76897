// The decoder's entropy-coded data: the MCUs of a baseline picture's first scan, and the scans of a
// progressive picture into its coefficient store (T.81 F.2 and G.2).
//
// Damaged data: bits that are no code, a run past the last coefficient of a block or band, or a
// coefficient size the stream cannot hold end the scan's data; what was decoded before stands. A
// block that needed bits from past a marker ends it too, except at a restart marker, where the
// rest of the restart interval is passed over and decoding goes on after the marker.

#include "media/photo/jpeg/JpegDecoder.h"
#include "media/photo/jpeg/JpegIdct.h"

#include <cstring>

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif

namespace {

bool is_restart(int code) { return code >= 0xD0 && code <= 0xD7; }

// Bit i set for each non-zero coefficient i of a block's 64.
uint64_t nonzero_coefficients(const int16_t* block)
{
    uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i + 8));
        __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(first, zero), _mm_cmpeq_epi16(second, zero));
        mask |= uint64_t(uint16_t(~_mm_movemask_epi8(zeros))) << (16 * i);
    }
#else
    for (int i = 0; i < 64; ++i)
        mask |= uint64_t(block[i] != 0) << i;
#endif
    return mask;
}

} // namespace

bool JpegDecoder::restart()
{
    m_stream.reset_bits();
    int code = m_stream.next_marker();
    if (code == 0xDC) {
        // A line count in place of a restart marker: passed over by its length.
        m_stream.skip_bytes(2);
        if (!skip_segment())
            return false;
    } else if (is_restart(code)) {
        m_stream.skip_bytes(2);
    } else {
        return false;
    }
    for (auto& component : m_components)
        component.dc_prediction = 0;
    m_end_of_band_run = 0;
    return true;
}

JpegDecoder::DataEnd JpegDecoder::end_of_data()
{
    // The bit reader stopped at the marker it ran into.
    m_stream.reset_bits();
    return m_restart_interval && is_restart(m_stream.next_marker()) ? DataEnd::Restart : DataEnd::Finished;
}

int JpegDecoder::decode_baseline()
{
    int total = m_mcu_columns * m_mcu_rows;
    for (int done = 0; done < mcus_a_call && m_next_mcu < total; ++done, ++m_next_mcu) {
        if (m_restart_interval) {
            if (m_restarts_to_go == 0) {
                // No restart marker where one is due: the scan's data ends.
                if (!restart()) {
                    m_next_mcu = total;
                    break;
                }
                m_restarts_to_go = m_restart_interval;
            }
            --m_restarts_to_go;
        }
        int mcu_column = m_next_mcu % m_mcu_columns;
        int mcu_row = m_next_mcu / m_mcu_columns;
        DataEnd end = decode_baseline_mcu(mcu_column, mcu_row);
        if (end == DataEnd::Complete) {
            if (mcu_has_output(mcu_column, mcu_row))
                put_out_mcu(mcu_column, mcu_row);
        } else if (end == DataEnd::Restart) {
            m_next_mcu += m_restarts_to_go;
            m_restarts_to_go = 0;
        } else {
            m_next_mcu = total;
            break;
        }
    }
    if (m_next_mcu < total)
        return 1;
    m_stage = Stage::Done;
    return 0;
}

JpegDecoder::DataEnd JpegDecoder::decode_baseline_mcu(int mcu_column, int mcu_row)
{
    bool output = mcu_has_output(mcu_column, mcu_row);
    int16_t* block = m_block.data();
    for (int i = 0; i < m_scan_count; ++i) {
        Component& component = m_components[m_scan_components[i]];
        const HuffmanTable& dc = m_dc_tables[component.dc_table];
        const HuffmanTable& ac = m_ac_tables[component.ac_table];
        for (int by = 0; by < component.v; ++by) {
            for (int bx = 0; bx < component.h; ++bx) {
                bool decoded = m_scale == 1 ? decode_block<false>(block, dc, ac, component.dc_prediction)
                                            : decode_block<true>(block, dc, ac, component.dc_prediction);
                if (!decoded)
                    return DataEnd::Finished;
                if (output)
                    reconstruct_block(block, component, bx, by);
            }
        }
    }
    return m_stream.overrun() ? end_of_data() : DataEnd::Complete;
}

template<bool keep_ac>
bool JpegDecoder::decode_block(int16_t* block, const HuffmanTable& dc, const HuffmanTable& ac, int16_t& prediction)
{
    // The transform of scale N reads the first N rows of a block (and their first N columns): only
    // they are cleared, and what lands in the rows below is never read.
    if (keep_ac)
        std::memset(block, 0, size_t(m_scale) * 8 * sizeof(int16_t));
    if (!decode_dc(dc, prediction))
        return false;
    block[0] = prediction;
    // The next bits stay in registers. A code and its extra bits mostly come from one look at
    // them; the terms past the last one the transform reads (all AC terms when they are dropped)
    // several codes at once while they stay inside the block.
    constexpr int look = HuffmanTable::skip_look_bits;
    const int last_read = keep_ac ? m_last_read : 0;
    uint64_t bits;
    int count;
    m_stream.take_bits(bits, count);
    for (int k = 1; k < 64;) {
        if (count < look) {
            m_stream.give_bits(bits, count);
            m_stream.ensure(look);
            m_stream.take_bits(bits, count);
        }
        if (k > last_read) {
            uint16_t codes = ac.skip(uint32_t(bits >> (64 - look)));
            int passed = (codes >> 4) & 0xFF;
            if (codes && k + passed < 64) {
                bits <<= codes & 15;
                count -= codes & 15;
                k += passed;
                if (codes >> 12)
                    break;
                continue;
            }
        }
        int32_t entry = ac.coefficient(uint32_t(bits >> (64 - HuffmanTable::coefficient_bits)));
        int run, value;
        if (entry) {
            bits <<= entry & 0xFF;
            count -= entry & 0xFF;
            run = (entry >> 8) & 0xFF;
            value = entry >> 16;
        } else {
            m_stream.give_bits(bits, count);
            int symbol = ac.decode(m_stream);
            if (symbol < 0 || (symbol & 15) > 10)
                return false;
            run = symbol >> 4;
            value = symbol & 15 ? m_stream.receive_extend(symbol & 15) : 0;
            m_stream.take_bits(bits, count);
        }
        if (value == 0) {
            if (run != 15)
                break; // the end of the block
            k += 16;
            continue;
        }
        k += run;
        if (k > 63)
            return false;
        if (keep_ac)
            block[zigzag_to_natural[k]] = int16_t(value);
        ++k;
    }
    m_stream.give_bits(bits, count);
    return true;
}

bool JpegDecoder::decode_dc(const HuffmanTable& dc, int16_t& prediction)
{
    int size = dc.decode(m_stream);
    if (size < 0 || size > 11)
        return false;
    // The prediction is kept modulo 2^16.
    if (size)
        prediction = int16_t(prediction + m_stream.receive_extend(size));
    return true;
}

void JpegDecoder::decode_progressive_scan()
{
    m_stream.reset_bits();
    // A scan with impossible parameters is damaged data; DC-only output reads no AC terms.
    if (!scan_parameters_valid() || (m_scale == 1 && m_ss > 0))
        return;
    m_end_of_band_run = 0;
    m_restarts_to_go = m_restart_interval;
    for (auto& component : m_components)
        component.dc_prediction = 0;

    // An interleaved scan goes MCU by MCU, a scan of one component block by block.
    Component& single = m_components[m_scan_components[0]];
    bool interleaved = m_scan_count > 1;
    int units_wide = interleaved ? m_mcu_columns : single.blocks_wide;
    int64_t units = interleaved ? int64_t(m_mcu_columns) * m_mcu_rows : int64_t(single.blocks_wide) * single.blocks_high;
    const HuffmanTable& ac = m_ac_tables[single.ac_table];
    auto decode = [&](int16_t* block, Component& component) {
        if (m_ss > 0)
            return m_ah == 0 ? decode_ac_first(block, ac) : decode_ac_refine(block, ac);
        if (m_ah == 0)
            return decode_dc_first(block, component);
        block[0] = int16_t(block[0] | (m_stream.get_bits(1) << m_al));
        return true;
    };
    for (int64_t unit = 0; unit < units; ++unit) {
        if (m_restart_interval) {
            if (m_restarts_to_go == 0) {
                if (!restart())
                    return;
                m_restarts_to_go = m_restart_interval;
            }
            --m_restarts_to_go;
        }
        int column = int(unit % units_wide);
        int row = int(unit / units_wide);
        bool decoded = true;
        if (interleaved) {
            for (int i = 0; i < m_scan_count && decoded; ++i) {
                Component& component = m_components[m_scan_components[i]];
                for (int by = 0; by < component.v && decoded; ++by) {
                    for (int bx = 0; bx < component.h && decoded; ++bx)
                        decoded = decode(stored_block(component, column * component.h + bx, row * component.v + by), component);
                }
            }
        } else {
            decoded = decode(stored_block(single, column, row), single);
        }
        if (!decoded)
            return;
        if (m_stream.overrun()) {
            if (end_of_data() != DataEnd::Restart)
                return;
            unit += m_restarts_to_go;
            m_restarts_to_go = 0;
        }
    }
}

bool JpegDecoder::decode_dc_first(int16_t* block, Component& component)
{
    if (!decode_dc(m_dc_tables[component.dc_table], component.dc_prediction))
        return false;
    block[0] = int16_t(component.dc_prediction * (1 << m_al));
    return true;
}

bool JpegDecoder::decode_ac_first(int16_t* block, const HuffmanTable& ac)
{
    if (m_end_of_band_run > 0) {
        --m_end_of_band_run;
        return true;
    }
    for (int k = m_ss; k <= m_se;) {
        int symbol = ac.decode(m_stream);
        if (symbol < 0)
            return false;
        int run = symbol >> 4;
        int size = symbol & 15;
        if (size == 0) {
            if (run == 15) {
                k += 16;
                continue;
            }
            // This block and 2^run - 1 + (run more bits) blocks after it end here.
            m_end_of_band_run = (1 << run) - 1;
            if (run)
                m_end_of_band_run += m_stream.get_bits(run);
            break;
        }
        k += run;
        if (k > m_se || size > 10)
            return false;
        block[k++] = int16_t(m_stream.receive_extend(size) * (1 << m_al));
    }
    return true;
}

bool JpegDecoder::decode_ac_refine(int16_t* block, const HuffmanTable& ac)
{
    int plus = 1 << m_al;
    int minus = -plus;
    // A coefficient that is already non-zero takes one correction bit each time it is passed.
    auto correct = [&](int16_t& coefficient) {
        if (m_stream.get_bits(1) && (coefficient & plus) == 0)
            coefficient = int16_t(coefficient + (coefficient >= 0 ? plus : minus));
    };
    // Which coefficients are non-zero (a correction never makes one zero), so that the zeros to
    // pass and the coefficients to correct are found by bit instead of by a branch on each; the
    // positions of the band from `k` on.
    uint64_t nonzero = nonzero_coefficients(block);
    const uint64_t band = m_se < 63 ? (uint64_t(1) << (m_se + 1)) - 1 : ~uint64_t(0);
    auto from = [](int k) { return k < 64 ? ~uint64_t(0) << k : 0; };
    // Corrects the non-zero coefficients of the band from k up to (not including) `end`, in order.
    auto correct_up_to = [&](int k, int end) {
        uint64_t due = nonzero & from(k) & ~from(end) & band;
        for (; due; due &= due - 1)
            correct(block[__builtin_ctzll(due)]);
    };
    int k = m_ss;
    if (m_end_of_band_run == 0) {
        for (; k <= m_se; ++k) {
            int symbol = ac.decode(m_stream);
            if (symbol < 0)
                return false;
            int run = symbol >> 4;
            int size = symbol & 15;
            int value = 0;
            if (size) {
                if (size != 1)
                    return false;
                value = m_stream.get_bits(1) ? plus : minus;
            } else if (run != 15) {
                m_end_of_band_run = 1 << run;
                if (run)
                    m_end_of_band_run += m_stream.get_bits(run);
                break;
            }
            // Passes `run` zero coefficients (correcting the non-zero ones on the way) and places
            // the new one at the next zero; sixteen zeros with no new coefficient for run 15, size 0.
            uint64_t zeros = ~nonzero & from(k) & band;
            for (; run > 0 && zeros; --run)
                zeros &= zeros - 1;
            int target = zeros ? __builtin_ctzll(zeros) : m_se + 1;
            correct_up_to(k, target);
            k = target;
            if (value) {
                if (k > m_se)
                    return false;
                block[k] = int16_t(value);
                nonzero |= uint64_t(1) << k;
            }
        }
    }
    if (m_end_of_band_run > 0) {
        // The band ends in this block: only corrections remain.
        correct_up_to(k, m_se + 1);
        --m_end_of_band_run;
    }
    return true;
}
