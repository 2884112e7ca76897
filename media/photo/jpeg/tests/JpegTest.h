#pragma once

// What the decoder's tests share: the corpus that make-jpeg-corpus.sh writes (JPEG_CORPUS), the
// decoder core run over bytes in memory, djpeg's references read back in RGB565, and small tools
// to find and change a JPEG's segments.

#include "media/photo/jpeg/JpegDecoder.h"
#include "media/photo/jpeg/JpegOutRgb565.h"
#include "platform/kernel/HostFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace jpeg_test {

using Bytes = std::string;

inline std::string corpus_path(const std::string& name) { return std::string(JPEG_CORPUS) + "/" + name; }

inline Bytes corpus_file(const std::string& name)
{
    auto bytes = kivo::read_host_file(corpus_path(name));
    EXPECT_TRUE(bytes) << name << " was not made";
    return bytes.value_or(Bytes());
}

inline uint16_t rgb565(int red, int green, int blue) { return uint16_t(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3)); }

// A picture decoded by the decoder core from bytes in memory, into a zero-filled RGB565 output.
struct Decoded {
    int init = -1;   // TCCXXX_JPEGDEC_Init2's answer
    int result = -1; // the last TCCXXX_JPEGDEC_Decode answer
    int calls = 0;
    int width = 0;
    int height = 0;
    JpegDecInfo info {};
    int scale = 8; // the decoder's samples a block side
    std::vector<uint16_t> pixels;

    uint16_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Opens bytes as the C run-time stream the decoder reads with fread.
inline FILE* open_bytes(const Bytes& bytes)
{
    return bytes.empty() ? std::tmpfile() : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
}

// Runs a prepared decoder to its end (or to a bound on calls that only a hang reaches).
inline void run_decoder(JpegDecoder& decoder, Decoded& decoded, std::vector<uint8_t>& work)
{
    do {
        decoded.result = TCCXXX_JPEGDEC_Decode(decoder, decoded.pixels.data(), work.data(), JpegOutRgb565);
        ++decoded.calls;
    } while (decoded.result > 0 && decoded.calls < 10'000'000);
    ASSERT_LE(decoded.result, 0) << "the decoder does not come to an end";
}

inline Decoded decode(const Bytes& bytes, int width, int height)
{
    Decoded decoded;
    decoded.width = width;
    decoded.height = height;
    FILE* file = open_bytes(bytes);
    auto decoder = std::make_unique<JpegDecoder>();
    std::vector<uint32_t> tables(2 * size_t(std::max(width, height)));
    decoded.init = TCCXXX_JPEGDEC_Init2(*decoder, file, width, height, tables.data(), &decoded.info, fread);
    decoded.scale = decoder->scale();
    if (decoded.init == 0) {
        decoded.pixels.assign(size_t(width) * size_t(height), 0);
        std::vector<uint8_t> work(size_t(decoded.info.work_size));
        run_decoder(*decoder, decoded, work);
    }
    std::fclose(file);
    return decoded;
}

// A PPM or PGM that djpeg wrote, in 8-bit RGB.
struct Reference {
    int width = 0;
    int height = 0;
    bool grey = false;
    std::vector<uint8_t> rgb;

    uint16_t at565(int x, int y) const
    {
        const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        return rgb565(p[0], p[1], p[2]);
    }
};

inline Reference read_reference(const std::string& name)
{
    Reference picture;
    Bytes bytes = corpus_file(name);
    char kind[3] = {};
    int maximum = 0;
    int consumed = 0;
    if (std::sscanf(bytes.c_str(), "%2s %d %d %d%n", kind, &picture.width, &picture.height, &maximum, &consumed) != 4 || maximum != 255) {
        ADD_FAILURE() << name << " is no 8-bit PNM";
        return {};
    }
    picture.grey = kind[1] == '5';
    size_t channels = picture.grey ? 1 : 3;
    size_t count = size_t(picture.width) * size_t(picture.height);
    const auto* samples = reinterpret_cast<const uint8_t*>(bytes.data()) + consumed + 1;
    if (bytes.size() < size_t(consumed) + 1 + count * channels) {
        ADD_FAILURE() << name << " is short";
        return {};
    }
    picture.rgb.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
        for (size_t c = 0; c < 3; ++c)
            picture.rgb[i * 3 + c] = samples[i * channels + (picture.grey ? 0 : c)];
    }
    return picture;
}

// How two RGB565 pictures of one size differ, channel by channel (in their own 5 or 6 bits).
struct Difference {
    double psnr[3] = {};
    int largest[3] = {};
};

inline Difference compare565(const std::vector<uint16_t>& decoded, const std::vector<uint16_t>& expected)
{
    Difference difference;
    const int shifts[3] = { 11, 5, 0 };
    const int peaks[3] = { 31, 63, 31 };
    for (int c = 0; c < 3; ++c) {
        double squares = 0;
        for (size_t i = 0; i < decoded.size(); ++i) {
            int delta = int((decoded[i] >> shifts[c]) & peaks[c]) - int((expected[i] >> shifts[c]) & peaks[c]);
            squares += double(delta) * delta;
            difference.largest[c] = std::max(difference.largest[c], std::abs(delta));
        }
        double mean = squares / double(std::max<size_t>(1, decoded.size()));
        difference.psnr[c] = mean == 0 ? 99.0 : 10 * std::log10(double(peaks[c]) * peaks[c] / mean);
    }
    return difference;
}

// The offset of the `nth` marker `code` in a JPEG, walking its segments (and over the
// entropy-coded data after each scan header); npos when there is none.
inline size_t find_marker(const Bytes& jpeg, uint8_t code, int nth = 0)
{
    size_t at = 2;
    while (at + 2 <= jpeg.size()) {
        if (uint8_t(jpeg[at]) != 0xFF) {
            ++at;
            continue;
        }
        uint8_t found = uint8_t(jpeg[at + 1]);
        if (found == 0x00 || found == 0xFF || (found >= 0xD0 && found <= 0xD7)) {
            ++at;
            continue;
        }
        if (found == code && nth-- == 0)
            return at;
        if (found == 0xD9 || at + 4 > jpeg.size())
            break;
        at += 2 + (size_t(uint8_t(jpeg[at + 2])) << 8) + uint8_t(jpeg[at + 3]);
    }
    return std::string::npos;
}

// A whole marker segment from a JPEG, as it stands.
inline Bytes segment_at(const Bytes& jpeg, size_t at)
{
    size_t length = (size_t(uint8_t(jpeg[at + 2])) << 8) + uint8_t(jpeg[at + 3]);
    return jpeg.substr(at, 2 + length);
}

inline Bytes segment(uint8_t code, const Bytes& body)
{
    size_t length = body.size() + 2;
    return Bytes { char(0xFF), char(code), char(length >> 8), char(length) } + body;
}

// Writes a few JPEG files by hand, for data that no encoder writes: an 8-bit picture of one
// component (identifier 1, sampling 1x1, quantiser table 0, by default all entries 1) and Huffman
// tables given by their code counts and symbols, then the scan's bits.
class HandMadeJpeg {
public:
    HandMadeJpeg(int width, int height, const Bytes& quantiser_table = Bytes(1, '\0') + Bytes(64, '\1'))
    {
        m_bytes = "\xFF\xD8";
        m_bytes += segment(0xDB, quantiser_table);
        m_bytes += segment(0xC0, Bytes { 8, char(height >> 8), char(height), char(width >> 8), char(width), 1, 1, 0x11, 0 });
    }
    // Codes of one length each: `counts[i]` codes of length i + 1.
    void table(int kind_and_number, std::vector<uint8_t> counts, const Bytes& symbols)
    {
        counts.resize(16);
        m_bytes += segment(0xC4, Bytes(1, char(kind_and_number)) + Bytes(counts.begin(), counts.end()) + symbols);
    }
    // The scan header, then its bits ("0" and "1"; spaces are ignored), padded with ones.
    Bytes scan(const std::string& bits)
    {
        Bytes bytes = m_bytes + segment(0xDA, Bytes { 1, 1, 0x00, 0, 63, 0 });
        int value = 0;
        int count = 0;
        auto put = [&](int bit) {
            value = (value << 1) | bit;
            if (++count < 8)
                return;
            bytes += char(value);
            if (value == 0xFF)
                bytes += '\0';
            value = count = 0;
        };
        for (char bit : bits) {
            if (bit == '0' || bit == '1')
                put(bit - '0');
        }
        while (count)
            put(1);
        return bytes + "\xFF\xD9";
    }

private:
    Bytes m_bytes;
};

} // namespace jpeg_test
