/*
 * Builds H.264 sequence parameter sets and MPEG-4 video object layer headers bit by bit, then
 * checks the pixel aspect ratio that ReadH264SpsAspect and ReadMpeg4VisualAspect read from them.
 * BitWriter packs the fields. sps_bytes turns an Sps of settings into a parameter set that takes
 * each syntax branch: high profiles, scaling lists, order types, fields, cropping and VUI. layer
 * builds layer headers and joined concatenates them into one stream. The tests cover each layout,
 * cut-short input that must read as invalid or empty, and later layers that override earlier ones.
 */
#include "player/pixelratio/PixelRatio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Writes fields most significant bit first, with the Exp-Golomb codes of H.264.
class BitWriter {
public:
    // Writes the low `count` bits of value, top bit first; bits(5, 3) writes 1, 0, 1.
    BitWriter& bits(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bit(value >> i & 1);
        return *this;
    }
    // The code is value + 1 with as many leading zeros as it has bits after its top one. ue(3)
    // gives coded 4 (100), length 2, so 00100 is written. The 64-bit coded value keeps 0xFFFFFFFF
    // + 1 from wrapping.
    BitWriter& ue(uint32_t value)
    {
        uint64_t coded = uint64_t(value) + 1;
        int length = 0;
        while (coded >> (length + 1))
            ++length;
        bits(0, length);
        return bits(uint32_t(coded), length + 1);
    }
    // Positive v maps to 2v - 1 and the rest to -2v: se(5) becomes ue(9), and se(-13) becomes
    // ue(26).
    BitWriter& se(int32_t value) { return ue(value > 0 ? uint32_t(2 * value - 1) : uint32_t(-2 * value)); }

    // The bytes, the last one filled up with a stop bit and zeros as the stream's trailing bits.
    std::vector<uint8_t> bytes() const
    {
        // Works on a copy so the writer can keep appending after the bytes are taken.
        BitWriter copy = *this;
        copy.bit(1);
        while (copy.m_count % 8)
            copy.bit(0);
        return copy.m_bytes;
    }

private:
    // Opens a zero byte at each byte boundary and ORs the bit into position 7 minus the offset
    // within it.
    void bit(uint32_t value)
    {
        if (m_count % 8 == 0)
            m_bytes.push_back(0);
        m_bytes.back() |= uint8_t(value << (7 - m_count % 8));
        ++m_count;
    }
    std::vector<uint8_t> m_bytes;
    size_t m_count = 0;
};

// The defaults give a baseline 4:2:0 progressive stream, picture order type 0, and a VUI with
// aspect_idc 1.
struct Sps {
    uint32_t profile = 66;
    uint32_t chroma_format = 1;
    int scaling_lists = 0; // lists present, each with a few deltas before its scale ends
    uint32_t order_type = 0;
    int order_cycle = 0;
    bool frame_mbs_only = true;
    bool cropping = false;
    bool vui = true;
    bool aspect_present = true;
    uint32_t aspect_idc = 1;
    uint32_t sar_width = 0, sar_height = 0;
};

std::vector<uint8_t> sps_bytes(const Sps& s)
{
    BitWriter w;
    // NAL header byte of a parameter set, profile, zero constraint flags, level 30, then parameter
    // set id 0.
    w.bits(0x67, 8).bits(s.profile, 8).bits(0, 8).bits(30, 8).ue(0);
    // Only these profiles carry the chroma format, bit depths and scaling matrix, so the reader
    // must branch the same way.
    const bool high = s.profile == 100 || s.profile == 110 || s.profile == 122 || s.profile == 244 || s.profile == 44
        || s.profile == 83 || s.profile == 86 || s.profile == 118 || s.profile == 128;
    if (high) {
        w.ue(s.chroma_format);
        // The separate colour plane flag exists only for 4:4:4.
        if (s.chroma_format == 3)
            w.bits(0, 1);
        w.ue(0).ue(0).bits(0, 1);
        w.bits(s.scaling_lists > 0, 1);
        if (s.scaling_lists > 0) {
            // 4:4:4 has twelve lists and other formats have eight; lists past scaling_lists are
            // flagged absent.
            int lists = s.chroma_format == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                bool present = i < s.scaling_lists;
                w.bits(present, 1);
                if (present) // 8 + 5 = 13, then 13 - 13 = 0 ends the list
                    w.se(5).se(-13);
            }
        }
    }
    // The log2 frame number field is zero. Order type 0 then needs its log2 order count field,
    // here 2.
    w.ue(0).ue(s.order_type);
    if (s.order_type == 0)
        w.ue(2);
    if (s.order_type == 1) {
        // Order type 1 writes the always-zero flag, two offsets and the cycle count, then one
        // offset per entry; a cycle of 3 writes -1, 0 and 1.
        w.bits(0, 1).se(-3).se(4).ue(uint32_t(s.order_cycle));
        for (int i = 0; i < s.order_cycle; ++i)
            w.se(i - 1);
    }
    // Four reference frames, no gaps, 20 macroblocks wide (320 pixels) and 15 map units high.
    w.ue(4).bits(0, 1).ue(19).ue(14).bits(s.frame_mbs_only, 1);
    if (!s.frame_mbs_only)
        w.bits(1, 1);
    w.bits(1, 1).bits(s.cropping, 1);
    if (s.cropping)
        w.ue(0).ue(8).ue(0).ue(4);
    w.bits(s.vui, 1);
    if (s.vui) {
        w.bits(s.aspect_present, 1);
        if (s.aspect_present) {
            // Value 255 means the ratio follows as explicit 16-bit width and height.
            w.bits(s.aspect_idc, 8);
            if (s.aspect_idc == 255)
                w.bits(s.sar_width, 16).bits(s.sar_height, 16);
        }
        w.bits(0, 6); // the VUI's further flags
    }
    return w.bytes();
}

TEST(PixelRatioTest, H264ParameterSetsOfEveryLayout)
{
    struct Case {
        const char* name;
        Sps sps;
        PixelAspect expected;
    } cases[] = {
        { "baseline, 12:11", { .aspect_idc = 2 }, { 12, 11 } },
        { "baseline, last table entry", { .aspect_idc = 13 }, { 160, 99 } },
        { "ratio given in the VUI", { .aspect_idc = 255, .sar_width = 64, .sar_height = 45 }, { 64, 45 } },
        { "value 14 is not in the table", { .aspect_idc = 14 }, {} },
        { "no ratio in the VUI", { .aspect_present = false }, {} },
        { "no VUI", { .vui = false }, {} },
        { "high, scaling matrix", { .profile = 100, .scaling_lists = 8, .aspect_idc = 3 }, { 10, 11 } },
        { "high 4:4:4, twelve scaling lists", { .profile = 244, .chroma_format = 3, .scaling_lists = 12, .aspect_idc = 4 }, { 16, 11 } },
        { "scalable high", { .profile = 83, .scaling_lists = 2, .aspect_idc = 5 }, { 40, 33 } },
        { "multiview high", { .profile = 118, .aspect_idc = 6 }, { 24, 11 } },
        { "CAVLC 4:4:4 intra", { .profile = 44, .chroma_format = 3, .aspect_idc = 7 }, { 20, 11 } },
        { "picture order type 1 with a cycle", { .order_type = 1, .order_cycle = 3, .aspect_idc = 8 }, { 32, 11 } },
        { "fields and cropping", { .frame_mbs_only = false, .cropping = true, .aspect_idc = 9 }, { 80, 33 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sps = sps_bytes(c.sps);
        H264Aspect read = ReadH264SpsAspect(sps);
        EXPECT_TRUE(read.valid);
        EXPECT_EQ(read.aspect, c.expected);
    }
}

TEST(PixelRatioTest, H264ParameterSetCutShortIsNotValid)
{
    auto sps = sps_bytes({ .profile = 100, .scaling_lists = 8, .aspect_idc = 255, .sar_width = 4, .sar_height = 3 });
    // Every prefix that drops at least two bytes must come back invalid with an empty ratio.
    for (size_t cut = 0; cut < sps.size() - 1; ++cut) {
        SCOPED_TRACE(cut);
        H264Aspect read = ReadH264SpsAspect(std::span(sps).first(cut));
        EXPECT_FALSE(read.valid);
        EXPECT_EQ(read.aspect, PixelAspect {});
    }
    // A cycle count far beyond the data ends at the data's end.
    auto endless = sps_bytes({ .order_type = 1, .order_cycle = 0 });
    BitWriter huge;
    // Baseline, order type 1 with zero offsets and a cycle count of 0xFFFFFFF0, far more entries
    // than the data holds.
    huge.bits(0x67, 8).bits(66, 8).bits(0, 16).ue(0).ue(0).ue(1).bits(0, 1).se(0).se(0).ue(0xFFFFFFF0u);
    EXPECT_FALSE(ReadH264SpsAspect(huge.bytes()).valid);
    // With a cycle count of 0 the same layout reads as valid, so the failure above comes from the
    // count alone.
    EXPECT_TRUE(ReadH264SpsAspect(endless).valid);
}

// A video object layer header after its start code (00 00 01 2x).
std::vector<uint8_t> layer(uint8_t code, uint32_t aspect_info, bool identifier = false, uint32_t par_width = 0, uint32_t par_height = 0)
{
    BitWriter w;
    // Start code and layer code, random access flag 0, object type 1, then the identifier flag.
    // The identifier flag adds a 4-bit version and a 3-bit priority.
    w.bits(0x000001, 24).bits(code, 8).bits(0, 1).bits(1, 8).bits(identifier, 1);
    if (identifier)
        w.bits(2, 4).bits(1, 3);
    w.bits(aspect_info, 4);
    if (aspect_info == 15)
        w.bits(par_width, 8).bits(par_height, 8);
    w.bits(0x5A5A, 16); // the layer's further fields
    return w.bytes();
}

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(PixelRatioTest, Mpeg4VisualObjectLayers)
{
    // A visual object sequence start and a visual object start, neither a layer, which the reader
    // must pass over.
    const std::vector<uint8_t> object_sequence = { 0, 0, 1, 0xB0, 0xF5, 0, 0, 1, 0xB5, 0x09 };
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        PixelAspect expected;
    } cases[] = {
        { "square", joined({ object_sequence, layer(0x20, 1) }), { 1, 1 } },
        { "12:11 after the layer identifier", joined({ layer(0x21, 2, true) }), { 12, 11 } },
        { "ratio in the header", joined({ layer(0x20, 15, false, 10, 11) }), { 10, 11 } },
        { "ratio in the header after the identifier", joined({ layer(0x2F, 15, true, 40, 33) }), { 40, 33 } },
        { "the last known layer wins", joined({ layer(0x20, 4), layer(0x21, 5), layer(0x22, 7) }), { 40, 33 } },
        { "unknown values name nothing", joined({ layer(0x20, 0), layer(0x20, 6) }), {} },
        { "no layer start code", joined({ object_sequence }), {} },
        { "a start code of another kind", joined({ layer(0x30, 2) }), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadMpeg4VisualAspect(c.data), c.expected);
    }
}

// The first layer gives 10:11. Each cut from the second start code up to 4 more bytes (32 bits,
// under 37) leaves the second layer unread.
TEST(PixelRatioTest, Mpeg4LayerCutByTheDataEndIsNotRead)
{
    auto first = layer(0x20, 3);
    auto data = joined({ first, layer(0x20, 15, true, 8, 9) });
    size_t second = first.size();
    // The second layer needs 37 bits after its start code: every shorter cut keeps the first's ratio.
    for (size_t cut = second + 4; cut < second + 9; ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(ReadMpeg4VisualAspect(std::span(data).first(cut)), (PixelAspect { 10, 11 }));
    }
    // Five bytes after the start code hold 40 bits, enough for the second layer's 8:9.
    EXPECT_EQ(ReadMpeg4VisualAspect(std::span(data).first(second + 9)), (PixelAspect { 8, 9 }));
    // Three bytes are not even a whole start code, so nothing is read.
    EXPECT_EQ(ReadMpeg4VisualAspect(std::span(data).first(3)), PixelAspect {});
}

} // namespace
