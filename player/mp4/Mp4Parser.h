#pragma once

// The box parser of MP4 files (the ISO base media file format with MPEG-4 and AVC sample
// entries): reads the movie box into memory and its tracks' sample tables far enough to fill the
// media-information record with the duration, the picture and the audio sample entry. Tags are not
// read.

#include "player/MediaInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// The file's brand, from `ftyp`: the major brand, else the first compatible brand known here.
enum class Mp4Brand {
    Mp41 = 0,
    Mp42 = 1,
    Isom = 2,
    M4a = 3, // audio only: the video tracks' sample descriptions are not read
    Msnv = 4,
    Other = 5,
};

class Mp4Parser {
public:
    Mp4Parser(HANDLE file, uint64_t file_size);

    // Fills the record and sets status 0 and MEDIA_MP4; a failure leaves the record as it was.
    HRESULT Parse(_tag_MEDIA_INFO& info, Mp4Brand brand);

private:
    using Bytes = std::span<const uint8_t>;

    // The tables of the last track of one kind; each table box replaces the one read before it.
    struct SampleTables {
        Bytes time_to_sample;           // stts entries: count, delta
        uint32_t timescale = 0;         // of the track the time-to-sample table came from
        Bytes sample_to_chunk;          // stsc entries: first chunk, samples per chunk, description
        uint32_t fixed_sample_size = 0; // stsz: every sample's size, or 0 when `sample_sizes` holds them
        uint32_t sample_count = 0;
        Bytes sample_sizes;
        uint64_t chunk_count = 0; // entries of stco or co64
    };

    struct VideoEntry {
        bool avc = false;
        uint32_t width = 0;
        uint32_t height = 0;
        Bytes parameter_sets[2]; // avc1: the first sequence and the first picture parameter set
        Bytes decoder_info;      // others: the DecoderSpecificInfo of esds
    };

    struct AudioEntry {
        uint32_t channels = 0;
        uint32_t sample_size = 0; // bits
        uint32_t sample_rate = 0;
    };

    enum class TrackKind {
        Video,
        Sound,
    };

    HRESULT read_top_level();
    HRESULT read_movie(uint64_t offset, uint64_t size);
    void read_track(Bytes track);
    void read_sample_table(Bytes table, TrackKind kind, uint32_t timescale);
    void read_descriptions(Bytes descriptions, TrackKind kind);
    void read_video_entry(uint32_t type, Bytes entry);
    void read_audio_entry(uint32_t type, Bytes entry, bool quicktime_layouts);
    void fill_record(_tag_MEDIA_INFO& info) const;

    HANDLE m_file;
    uint64_t m_file_size;
    Mp4Brand m_brand = Mp4Brand::Other;
    std::vector<std::unique_ptr<uint8_t[]>> m_movies; // every table points into these
    int m_tracks = 0;
    SampleTables m_video;
    SampleTables m_sound;
    std::optional<VideoEntry> m_video_entry; // the last sample description of the kind
    std::optional<AudioEntry> m_audio_entry;
};
