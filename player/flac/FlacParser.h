#pragma once

// Reads a FLAC stream into the record: the rates and channels of its STREAMINFO block and first
// frame header, its length, and the five fields of its Vorbis comment block.

#include "player/MediaInfo.h"

#include <cstdint>
#include <memory>

class FlacParser {
public:
    // `stream_offset` is where "fLaC" stands: 0, or just past an ID3v2 tag.
    FlacParser(HANDLE file, uint64_t stream_offset, uint64_t file_size);

    // Success stores status 0; a failure leaves the status alone (the texts read so far stay).
    HRESULT Parse(_tag_MEDIA_INFO& info);

private:
    // Reads up to `count` bytes at `offset`, answering the bytes read: small reads come from a
    // window of the file, since the walk reads one small header after another.
    DWORD read_at(uint64_t offset, uint8_t* buffer, DWORD count);
    HRESULT read_stream_info(uint64_t block, uint32_t length);
    HRESULT read_vorbis_comments(_tag_MEDIA_INFO& info, uint64_t block, uint32_t length);

    HANDLE m_file;
    std::unique_ptr<uint8_t[]> m_window;
    uint64_t m_window_offset = 0;
    DWORD m_window_bytes = 0; // read into the window
    uint64_t m_stream_offset;
    uint64_t m_file_size;
    uint32_t m_sample_rate = 0;
    uint32_t m_channels = 0;
    uint32_t m_total_samples = 0; // the low 32 bits
};
