#pragma once

// One Huffman table of a JPEG stream (T.81 Annex C and F.2.2.3), with the lookup tables that
// decode it: codes of up to 9 bits by one look at the next 9 bits, longer ones by the canonical
// code ranges, and, for AC tables, a table that decodes a whole coefficient (its code, run and
// extra bits) of up to 10 bits at once.

#include "media/photo/jpeg/JpegStream.h"

#include <array>
#include <cstdint>

class HuffmanTable {
public:
    static constexpr int lookup_bits = 9;
    static constexpr int coefficient_bits = 10;

    // Builds the table from the 16 code counts and the symbols. False for a table whose codes
    // do not fit their lengths (the count reaches 2^length at some length; T.81 Annex C keeps
    // the all-ones code of every length free).
    bool build(const uint8_t counts[16], const uint8_t* symbols);
    bool defined() const { return m_defined; }
    void clear() { m_defined = false; }

    // The next symbol, or -1 for bits that are no code.
    int decode(JpegStream& stream) const
    {
        stream.ensure(16);
        int entry = m_lookup[stream.peek_bits(lookup_bits)];
        if (entry) {
            stream.skip_bits(entry >> 8);
            return entry & 0xFF;
        }
        return decode_long(stream);
    }

    // For the terms the output does not read, whose AC codes are passed over: for the next 12 bits,
    // the codes that lie wholly inside them, up to an end of block: the bits they take (low 4 bits),
    // how many coefficients they pass (next 8 bits) and whether the last one ends the block (bit
    // 12); 0 when not even one code lies inside. Made by `prepare_skipping`.
    static constexpr int skip_look_bits = 12;
    void prepare_skipping();
    uint16_t skip(uint32_t next_bits) const { return m_skips[next_bits]; }

    // For the next bits: 0 when they need `decode`; else the bits a coefficient takes (code
    // and extra bits, low 8 bits), its run of zeros (next 8 bits) and its value (the rest, not
    // 0); or the end of block (run 0) or sixteen zeros (run 15) with the value 0.
    int32_t coefficient(uint32_t next_bits) const { return m_coefficients[next_bits]; }

private:
    int decode_long(JpegStream& stream) const;

    bool m_defined = false;
    std::array<uint16_t, 1 << lookup_bits> m_lookup {};
    std::array<int32_t, 1 << coefficient_bits> m_coefficients {};
    // Codes of length L, left-aligned in 16 bits, are below m_limit[L]; the first of them is
    // m_first[L] and its symbol m_symbols[m_index[L]].
    std::array<uint32_t, 17> m_limit {};
    std::array<uint32_t, 17> m_first {};
    std::array<int, 17> m_index {};
    std::array<uint8_t, 256> m_symbols {};
    std::array<uint8_t, 17> m_counts {};
    std::array<uint16_t, 1 << skip_look_bits> m_skips {};
};
