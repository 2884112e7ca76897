#pragma once

// The reader of an ASF file's header object (WMA and WMV): the play duration, the format of the
// lowest-numbered audio stream, the picture and rates of the lowest-numbered video stream and, for
// files without video, the title, artist, album, track and genre. The data packets are never read.

#include "player/MediaInfo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// An ASF object identifier as the file stores it: the first three fields little-endian.
using AsfGuid = std::array<uint8_t, 16>;

// The stored form of a GUID written "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
consteval AsfGuid asf_guid(const char (&text)[37])
{
    auto nibble = [](char c) { return uint8_t(c <= '9' ? c - '0' : c - 'A' + 10); };
    auto byte_at = [&](int at) { return uint8_t(nibble(text[at]) << 4 | nibble(text[at + 1])); };
    // Where each stored byte stands in the text: the 32-bit and the two 16-bit fields reversed.
    constexpr int positions[16] = { 6, 4, 2, 0, 11, 9, 16, 14, 19, 21, 24, 26, 28, 30, 32, 34 };
    AsfGuid guid {};
    for (size_t i = 0; i < guid.size(); ++i)
        guid[i] = byte_at(positions[i]);
    return guid;
}

inline constexpr AsfGuid asf_header_object = asf_guid("75B22630-668E-11CF-A6D9-00AA0062CE6C");

class AsfHeaderParser {
public:
    AsfHeaderParser(HANDLE file, uint64_t file_size);

    // Reads the header object of `header_size` bytes from the start of the file into the record.
    // E_FAIL when it is larger than the file or cannot be read, E_OUTOFMEMORY; the record is
    // changed only on success.
    HRESULT Parse(_tag_MEDIA_INFO& info, uint32_t header_size);

private:
    using Bytes = std::span<const uint8_t>;

    void read_object(Bytes guid, Bytes data);
    void read_file_properties(Bytes data);
    void read_header_extension(Bytes data);
    void read_extended_stream_properties(Bytes data);
    void read_stream_properties(Bytes data);
    void read_content_description(Bytes data);
    void read_extended_content_description(Bytes data);
    void read_descriptor(Bytes name, uint16_t type, Bytes value);
    // A text that is not empty (UTF-16, little-endian) into its slot; a found field replaces the
    // same field found before, an empty one leaves it. False when the text is empty.
    bool store_text(MediaTagSlot slot, Bytes text);
    void store_result(_tag_MEDIA_INFO& info) const;

    static constexpr uint8_t no_stream = 128;

    struct AudioFormat {
        uint8_t stream = no_stream;
        uint16_t codec_id = 0;
        uint16_t channels = 0;
        uint32_t samples_per_second = 0;
        uint32_t bytes_per_second = 0;
    };
    struct VideoFormat {
        uint8_t stream = no_stream;
        int32_t width = 0;
        int32_t height = 0;
        uint32_t compression = 0; // the four characters in reading order
    };
    // What an extended stream properties object says of its stream.
    struct StreamRates {
        uint64_t time_per_frame = 0; // 100-ns units
        uint32_t bit_rate = 0;
    };

    HANDLE m_file;
    uint64_t m_file_size;
    int32_t m_duration = 0;
    AudioFormat m_audio;
    VideoFormat m_video;
    std::array<StreamRates, no_stream> m_rates {};
    // The tag texts as they were found, in a record of their own until the streams are known.
    _tag_MEDIA_INFO m_tags = new_media_info();
    bool m_author_given = false; // an author is the artist even when "WM/AlbumArtist" is read later
};
