#pragma once

// Reads one MPEG program stream into the media-information record: the length from the system
// clock references of the first pack and of the last pack in the file's last 256 KiB, then a walk
// over the packets of the first 2 MiB for the first video sequence header and the first audio
// frame (MPEG audio, AC-3 or LPCM in private stream 1).

#include "player/MediaInfo.h"
#include "player/mpegaudio/MpegAudioHeader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class ProgramStreamParser {
public:
    // `first_pack` is the offset of the pack start code the probe found.
    ProgramStreamParser(HANDLE file, uint32_t first_pack, uint64_t file_size);

    // S_OK with the record filled (status 0); otherwise the failure, with the record untouched:
    // E_OUTOFMEMORY, or E_FAIL for a failed read, a missing clock reference at either end, or a
    // stream without both a picture and a sound description.
    HRESULT Parse(_tag_MEDIA_INFO& info);

private:
    using Bytes = std::span<const uint8_t>;

    // The kind of the first audio stream described.
    enum class Audio {
        None,
        Mpeg,
        Lpcm,
        Ac3,
    };

    struct Video {
        bool found = false;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t frame_period = 0; // 100-ns units
        uint32_t bit_rate = 0;
        uint8_t aspect_code = 0;
    };

    // The clock reference of the pack whose header starts at `at` (the byte after its start code),
    // in 100-ns units; none when its marker bits are wrong or it does not lie inside `bytes`.
    std::optional<int64_t> read_clock(Bytes bytes, size_t at);
    std::optional<int64_t> first_clock();
    std::optional<int64_t> last_clock(std::span<uint8_t> buffer);

    // Walks the packets of `bytes` until both descriptions are found or a packet does not fit.
    void walk(Bytes bytes);
    // Steps over the pack header at `at`; false when it does not fit.
    bool step_over_pack(Bytes bytes, size_t& at);
    void read_video(Bytes payload);
    void read_mpeg_audio(Bytes payload);
    void read_private_stream(Bytes payload);

    void fill(_tag_MEDIA_INFO& info, int32_t duration) const;
    void fill_audio(_tag_MEDIA_INFO& info) const;

    HANDLE m_file;
    uint32_t m_first_pack;
    uint64_t m_file_size;
    bool m_mpeg1 = false; // an MPEG-1 pack header was read

    Video m_video;
    Audio m_audio = Audio::None;
    MpegAudioHeader m_mpeg_audio {};
    uint8_t m_lpcm_frequency = 0;
    uint8_t m_lpcm_channels = 0; // the header's field: 0 one channel, else two
    uint8_t m_ac3_sample_rate_code = 0;
    uint8_t m_ac3_frame_size_code = 0;
    uint8_t m_ac3_coding_mode = 0;
    uint8_t m_ac3_lfe = 0;
};
