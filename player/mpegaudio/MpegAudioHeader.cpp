#include "player/mpegaudio/MpegAudioHeader.h"

namespace {

// Kilobits a second by [MPEG-1 or not][layer I, II, III][index].
constexpr int32_t bit_rates[2][3][15] = {
    { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
    { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } },
};
// Samples a second by the version bits (MPEG-2.5, reserved, MPEG-2, MPEG-1) and the index.
constexpr int32_t sample_rates[4][3] = {
    { 11025, 12000, 8000 }, { 0, 0, 0 }, { 22050, 24000, 16000 }, { 44100, 48000, 32000 }
};

} // namespace

MpegAudioHeader MpegAudioHeader::read(const uint8_t* bytes)
{
    return { uint8_t((bytes[1] >> 3) & 0x03), uint8_t((bytes[1] >> 1) & 0x03), uint8_t(bytes[2] >> 4),
        uint8_t((bytes[2] >> 2) & 0x03), uint8_t(bytes[3] >> 6) };
}

bool MpegAudioHeader::within_tables() const
{
    return layer != layer_reserved && bit_rate_index != 15 && sampling_index != 3;
}

int32_t MpegAudioHeader::bit_rate() const
{
    return bit_rates[version == version_mpeg1 ? 0 : 1][3 - layer][bit_rate_index] * 1000;
}

int32_t MpegAudioHeader::sample_rate() const
{
    return sample_rates[version][sampling_index];
}
