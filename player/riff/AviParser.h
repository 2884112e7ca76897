#pragma once

// Reads an AVI file into the media record: from the header list the frame period and the formats
// of the first video and the first audio stream; from the index the video chunks, whose count
// gives the duration and whose bytes the video bit rate; from the first video chunk the pixel
// aspect ratio of its coded stream.

#include "player/MediaInfo.h"
#include "player/pixelratio/PixelRatio.h"

#include <cstdint>
#include <optional>
#include <span>

class AviParser {
public:
    AviParser(HANDLE file, uint64_t file_size);

    // S_OK with the record's audio and video fields, status and format set. Otherwise the record
    // is untouched: E_FAIL for a file without a header list or a read that failed, E_OUTOFMEMORY.
    HRESULT Parse(_tag_MEDIA_INFO& info);

private:
    struct AudioFormat {
        uint32_t tag = 0;
        uint32_t channels = 0;
        uint32_t samples_per_second = 0;
        uint32_t bytes_per_second = 0;
    };
    struct VideoFormat {
        uint32_t compression = 0; // FourCC in reading order
        int32_t width = 0;
        int32_t height = 0;
    };

    HRESULT walk_file();
    HRESULT read_header_list(uint64_t offset, uint32_t size);
    void walk_header_list(std::span<const uint8_t> chunks);
    void read_stream_list(std::span<const uint8_t> chunks);
    HRESULT read_index(uint64_t offset, uint32_t size);
    HRESULT read_first_video_aspect(PixelAspect& aspect) const;

    HANDLE m_file;
    uint64_t m_file_size;
    uint64_t m_movi_position = 0; // where the movi list's type lies; index offsets may count from there

    bool m_header_list_seen = false;
    uint32_t m_microseconds_per_frame = 0;
    bool m_video_seen = false;
    bool m_audio_seen = false;
    VideoFormat m_video;
    AudioFormat m_audio;

    std::optional<uint32_t> m_first_entry_offset; // of the index's first entry, whatever its stream
    uint32_t m_first_video_offset = 0;
    uint64_t m_video_entries = 0;
    uint64_t m_video_bytes = 0;
};
