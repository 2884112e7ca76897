/*
 * Builds the lookups for one JPEG Huffman table and decodes codes longer than 9 bits. `build`
 * turns the code counts into canonical codes and fills three things: a 9-bit symbol table, the
 * per-length code ranges that `decode_long` searches, and a 10-bit table that gives a whole AC
 * coefficient at once. `prepare_skipping` walks the same ranges to make a 12-bit table for passing
 * over codes. It must run after `build`.
 */
#include "media/photo/jpeg/HuffmanTable.h"

bool HuffmanTable::build(const uint8_t counts[16], const uint8_t* symbols)
{
    m_defined = false;
    m_lookup.fill(0);
    m_coefficients.fill(0);
    m_skips.fill(0);
    // Canonical codes: each length's codes follow on from the last code of the previous length,
    // doubled. With counts 0, 2, 1, length 2 gets 00 and 01, then code becomes 2 << 1 = 4, so
    // length 3 gets 100.
    uint32_t code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        int count = counts[length - 1];
        if (count > 0 && code + uint32_t(count) >= (1u << length))
            return false;
        m_first[length] = code;
        m_index[length] = index;
        m_counts[length] = uint8_t(count);
        for (int i = 0; i < count; ++i) {
            uint32_t this_code = code + uint32_t(i);
            uint8_t symbol = symbols[index + i];
            m_symbols[index + i] = symbol;
            if (length <= lookup_bits) {
                // A code of L bits fills every 9-bit index that starts with it, which is 2^(9-L)
                // entries. Its length sits in the high byte, so every filled entry is nonzero, and
                // a 0 in `decode` means a longer code or no code.
                uint32_t start = this_code << (lookup_bits - length);
                for (uint32_t fill = 0; fill < (1u << (lookup_bits - length)); ++fill)
                    m_lookup[start + fill] = uint16_t((length << 8) | symbol);
            }
            if (length > coefficient_bits)
                continue;
            int run = symbol >> 4;
            int size = symbol & 15;
            // The code and its extra bits must both fit in 10 bits. The bits after the code index
            // the code's 2^free_bits entries.
            int free_bits = coefficient_bits - length;
            uint32_t start = this_code << free_bits;
            if (size == 0) {
                // The end of block and sixteen zeros; other runs (end-of-band runs) take extra bits.
                if (symbol == 0x00 || symbol == 0xF0) {
                    for (uint32_t fill = 0; fill < (1u << free_bits); ++fill)
                        m_coefficients[start + fill] = (run << 8) | length;
                }
                continue;
            }
            if (size > free_bits)
                continue;
            for (uint32_t fill = 0; fill < (1u << free_bits); ++fill) {
                int extra = int(fill >> (free_bits - size));
                // Extra bits whose top bit is 0 stand for negative values. With size 3, extra 2
                // gives 2 - 8 + 1 = -5, and extra 5 gives 5.
                int value = extra < (1 << (size - 1)) ? extra - (1 << size) + 1 : extra;
                m_coefficients[start + fill] = int32_t(uint32_t(value) << 16) | (run << 8) | (length + size);
            }
        }
        code += uint32_t(count);
        index += count;
        // The first code past this length's codes, left-aligned to 16 bits. Length 3 ending at
        // code 5 gives 5 << 13. A length with no codes keeps 0, so `decode_long` passes over it.
        m_limit[length] = count > 0 ? code << (16 - length) : 0;
        code <<= 1;
    }
    m_defined = true;
    return true;
}

int HuffmanTable::decode_long(JpegStream& stream) const
{
    // Tries lengths 10 to 16 in order. The first length whose limit lies above the next 16 bits
    // holds the code, and the code's distance from m_first gives the symbol's place.
    uint32_t bits = stream.peek_bits(16);
    for (int length = lookup_bits + 1; length <= 16; ++length) {
        if (bits < m_limit[length]) {
            stream.skip_bits(length);
            return m_symbols[m_index[length] + int((bits >> (16 - length)) - m_first[length])];
        }
    }
    return -1;
}

void HuffmanTable::prepare_skipping()
{
    for (uint32_t bits = 0; bits < m_skips.size(); ++bits) {
        int used = 0;
        int passed = 0;
        bool ended = false;
        while (!ended) {
            // The code at `used`, if one lies wholly in the rest of the bits.
            int length = 1;
            int symbol = -1;
            for (; length <= skip_look_bits - used; ++length) {
                uint32_t code = (bits >> (skip_look_bits - used - length)) & ((1u << length) - 1);
                // Lengths are tried from 1 upward, so bits below m_first[length] would already
                // have matched a shorter code. Only the upper end needs checking.
                if (m_counts[length] && code < m_first[length] + m_counts[length]) {
                    symbol = m_symbols[m_index[length] + int(code - m_first[length])];
                    break;
                }
            }
            int size = symbol & 15;
            if (symbol < 0 || used + length + size > skip_look_bits)
                break;
            used += length + size;
            if (size)
                passed += (symbol >> 4) + 1;
            else if (symbol == 0xF0)
                passed += 16;
            else
                ended = true; // the end of the block (other runs of size 0 end it too)
        }
        // For example, a 2-bit code for run 0 size 1, then a 4-bit code for run 1 size 2, with no
        // end of block, uses 3 + 6 = 9 bits and passes 1 + 2 = 3 coefficients, giving 9 | 3 << 4 =
        // 57.
        m_skips[bits] = uint16_t(used | passed << 4 | (ended ? 1 << 12 : 0));
    }
}
