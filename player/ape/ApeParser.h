#pragma once

// Reads a Monkey's Audio file into the record: the rates, channels and length of its header (the
// descriptor and header of version 3.98 on, the single header before it), and the texts of an
// ID3v1 tag at its end, or else of an APE tag.

#include "player/MediaInfo.h"

#include <cstdint>
#include <span>

class ApeParser {
public:
    ApeParser(HANDLE file, uint64_t file_size);

    // Success stores status 0; a failure leaves the record as it was.
    HRESULT Parse(_tag_MEDIA_INFO& info);

private:
    void read_header(std::span<const uint8_t> header);
    HRESULT read_tags(_tag_MEDIA_INFO& info);
    void read_ape_tag_items(_tag_MEDIA_INFO& info, std::span<const uint8_t> items, UINT code_page);

    HANDLE m_file;
    uint64_t m_file_size;
    uint32_t m_version = 0;
    uint32_t m_compression_level = 0;
    uint32_t m_channels = 0;
    uint32_t m_sample_rate = 0;
    uint32_t m_blocks_per_frame = 0;
    uint32_t m_final_frame_blocks = 0;
    uint32_t m_total_frames = 0;
};
