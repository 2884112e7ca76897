#include "media/photo/jpeg/JpegStream.h"

#include <algorithm>
#include <cstring>

void JpegStream::open(FILE* file, JpegReadRoutine read)
{
    m_file = file;
    m_read = read;
    m_pos = m_end = m_buffer.data();
    m_made_up = nullptr;
    m_input_ended = false;
    reset_bits();
}

void JpegStream::refill(size_t wanted)
{
    // The unread bytes move to the front, so that the reads append behind them.
    size_t unread = size_t(m_end - m_pos);
    if (m_made_up)
        m_made_up = m_buffer.data() + (std::max(m_made_up, m_pos) - m_pos);
    std::memmove(m_buffer.data(), m_pos, unread);
    m_pos = m_buffer.data();
    m_end = m_pos + unread;
    while (size_t(m_end - m_pos) < wanted) {
        if (!m_input_ended) {
            size_t got = m_read ? m_read(m_end, 1, capacity - size_t(m_end - m_pos), m_file) : 0;
            if (got > 0) {
                m_end += got;
                continue;
            }
            m_input_ended = true;
            m_made_up = m_end;
        }
        *m_end++ = 0xFF;
        *m_end++ = 0xD9;
    }
}

void JpegStream::skip_bytes(size_t count)
{
    while (count > 0) {
        if (m_pos == m_end)
            refill(1);
        size_t step = std::min(count, size_t(m_end - m_pos));
        m_pos += step;
        count -= step;
    }
}

int JpegStream::next_marker()
{
    for (;;) {
        auto* found = static_cast<uint8_t*>(std::memchr(m_pos, 0xFF, size_t(m_end - m_pos)));
        if (!found) {
            m_pos = m_end;
            refill(2);
            continue;
        }
        m_pos = found;
        int code = peek_byte(1);
        if (code == 0xFF) {
            ++m_pos; // a fill byte
            continue;
        }
        if (code != 0x00)
            return code;
        m_pos += 2; // a stuffed data byte
    }
}

void JpegStream::fill_bits()
{
    while (m_bit_count <= 56) {
        if (m_marker) {
            // Zeros from the marker on; the low bits are zero already.
            m_zero_bits += 64 - m_bit_count;
            m_bit_count = 64;
            return;
        }
        if (m_end - m_pos >= 8) {
            // Whole bytes that fit, at once when none of them is 0xFF.
            int count = (64 - m_bit_count) >> 3;
            uint64_t word;
            std::memcpy(&word, m_pos, 8);
            word = __builtin_bswap64(word);
            uint64_t taken = word & (~uint64_t(0) << (64 - 8 * count));
            uint64_t inverted = ~taken;
            uint64_t has_ff = (inverted - 0x0101010101010101ULL) & ~inverted & 0x8080808080808080ULL;
            if ((has_ff & (~uint64_t(0) << (64 - 8 * count))) == 0) {
                m_bits |= taken >> m_bit_count;
                m_bit_count += 8 * count;
                m_pos += count;
                continue;
            }
        }
        int byte = peek_byte(0);
        if (byte == 0xFF) {
            if (peek_byte(1) != 0x00) {
                m_marker = true;
                continue;
            }
            ++m_pos; // the stuffed zero after a data byte 0xFF
        }
        ++m_pos;
        m_bits |= uint64_t(byte) << (56 - m_bit_count);
        m_bit_count += 8;
    }
}
