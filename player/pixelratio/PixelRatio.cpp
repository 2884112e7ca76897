#include "player/pixelratio/PixelRatio.h"

#include <algorithm>
#include <iterator>

namespace {

// Most significant bit first; reading past the end yields zeros and clears `valid`.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> data)
        : m_data(data)
    {
    }

    bool valid() const { return m_valid; }

    uint32_t bits(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | bit();
        return value;
    }

    // Unsigned Exp-Golomb code; one of more than 32 leading zeros cannot be a field of a
    // parameter set and ends the reading.
    uint32_t unsigned_code()
    {
        int zeros = 0;
        while (m_valid && bit() == 0) {
            if (++zeros > 32) {
                m_valid = false;
                return 0;
            }
        }
        return uint32_t((uint64_t(1) << zeros) - 1 + bits(zeros));
    }

    int32_t signed_code()
    {
        uint32_t code = unsigned_code();
        return code & 1 ? int32_t((uint64_t(code) + 1) / 2) : -int32_t(code / 2);
    }

private:
    uint32_t bit()
    {
        if (m_position >= m_data.size() * 8) {
            m_valid = false;
            return 0;
        }
        uint32_t value = m_data[m_position / 8] >> (7 - m_position % 8) & 1;
        ++m_position;
        return value;
    }

    std::span<const uint8_t> m_data;
    size_t m_position = 0;
    bool m_valid = true;
};

// aspect_ratio_info of ISO/IEC 14496-2: 1 to 5 name a ratio; 15 gives it in the header.
constexpr PixelAspect mpeg4_aspects[6] = { {}, { 1, 1 }, { 12, 11 }, { 10, 11 }, { 16, 11 }, { 40, 33 } };
constexpr uint32_t mpeg4_extended_aspect = 15;

// aspect_ratio_idc 1 to 13 of ITU-T H.264 Table E-1; 255 gives the ratio in the VUI.
constexpr PixelAspect h264_aspects[14] = { {}, { 1, 1 }, { 12, 11 }, { 10, 11 }, { 16, 11 }, { 40, 33 }, { 24, 11 },
    { 20, 11 }, { 32, 11 }, { 80, 33 }, { 18, 11 }, { 15, 11 }, { 64, 33 }, { 160, 99 } };
constexpr uint32_t h264_extended_aspect = 255;

// The profiles whose parameter sets carry the chroma format, bit depths and scaling matrices.
constexpr uint32_t high_profiles[] = { 100, 110, 122, 144, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135 };

void skip_scaling_list(BitReader& reader, int size)
{
    int last_scale = 8;
    int next_scale = 8;
    for (int j = 0; j < size && next_scale != 0 && reader.valid(); ++j) {
        next_scale = (last_scale + reader.signed_code() + 256) % 256;
        if (next_scale != 0)
            last_scale = next_scale;
    }
}

} // namespace

PixelAspect ReadMpeg4VisualAspect(std::span<const uint8_t> data)
{
    // The fields up to a ratio given in the header take at most 37 bits after the start code.
    constexpr size_t header_bytes = 5;
    PixelAspect found;
    for (size_t at = 0; at + 4 <= data.size(); ++at) {
        if (data[at] != 0 || data[at + 1] != 0 || data[at + 2] != 1 || (data[at + 3] & 0xF0) != 0x20)
            continue;
        size_t start = at + 4;
        BitReader reader(data.subspan(start, std::min(header_bytes, data.size() - start)));
        reader.bits(1);     // random_accessible_vol
        reader.bits(8);     // video_object_type_indication
        if (reader.bits(1)) // is_object_layer_identifier: verid and priority follow
            reader.bits(7);
        uint32_t info = reader.bits(4);
        PixelAspect aspect;
        if (info >= 1 && info < std::size(mpeg4_aspects)) {
            aspect = mpeg4_aspects[info];
        } else if (info == mpeg4_extended_aspect) {
            aspect.x = int32_t(reader.bits(8));
            aspect.y = int32_t(reader.bits(8));
        }
        if (reader.valid() && aspect != PixelAspect {})
            found = aspect;
    }
    return found;
}

H264Aspect ReadH264SpsAspect(std::span<const uint8_t> nal_unit)
{
    BitReader reader(nal_unit);
    reader.bits(8); // NAL unit header
    uint32_t profile = reader.bits(8);
    reader.bits(16);        // constraint flags and level_idc
    reader.unsigned_code(); // seq_parameter_set_id
    if (std::find(std::begin(high_profiles), std::end(high_profiles), profile) != std::end(high_profiles)) {
        uint32_t chroma_format = reader.unsigned_code();
        if (chroma_format == 3)
            reader.bits(1);     // separate_colour_plane_flag
        reader.unsigned_code(); // bit_depth_luma_minus8
        reader.unsigned_code(); // bit_depth_chroma_minus8
        reader.bits(1);         // qpprime_y_zero_transform_bypass_flag
        if (reader.bits(1)) {   // seq_scaling_matrix_present_flag
            int lists = chroma_format == 3 ? 12 : 8;
            for (int i = 0; i < lists && reader.valid(); ++i) {
                if (reader.bits(1))
                    skip_scaling_list(reader, i < 6 ? 16 : 64);
            }
        }
    }
    reader.unsigned_code(); // log2_max_frame_num_minus4
    uint32_t order_type = reader.unsigned_code();
    if (order_type == 0) {
        reader.unsigned_code(); // log2_max_pic_order_cnt_lsb_minus4
    } else if (order_type == 1) {
        reader.bits(1);       // delta_pic_order_always_zero_flag
        reader.signed_code(); // offset_for_non_ref_pic
        reader.signed_code(); // offset_for_top_to_bottom_field
        uint32_t cycle = reader.unsigned_code();
        for (uint32_t i = 0; i < cycle && reader.valid(); ++i)
            reader.signed_code();
    }
    reader.unsigned_code(); // max_num_ref_frames
    reader.bits(1);         // gaps_in_frame_num_value_allowed_flag
    reader.unsigned_code(); // pic_width_in_mbs_minus1
    reader.unsigned_code(); // pic_height_in_map_units_minus1
    if (!reader.bits(1))    // frame_mbs_only_flag
        reader.bits(1);     // mb_adaptive_frame_field_flag
    reader.bits(1);         // direct_8x8_inference_flag
    if (reader.bits(1)) {   // frame_cropping_flag
        for (int i = 0; i < 4; ++i)
            reader.unsigned_code();
    }
    H264Aspect result;
    if (reader.bits(1) && reader.bits(1)) { // vui_parameters_present, aspect_ratio_info_present
        uint32_t idc = reader.bits(8);
        if (idc >= 1 && idc < std::size(h264_aspects)) {
            result.aspect = h264_aspects[idc];
        } else if (idc == h264_extended_aspect) {
            result.aspect.x = int32_t(reader.bits(16));
            result.aspect.y = int32_t(reader.bits(16));
        }
    }
    result.valid = reader.valid();
    if (!result.valid)
        result.aspect = {};
    return result;
}
