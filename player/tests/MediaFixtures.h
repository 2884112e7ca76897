#pragma once

// Media made by Debian's encoders when the tests run, each with the fields that independent tools
// read from it beside it (NAME.ref, lines "tool.field=value"), and the one table of the fields in
// which the probes knowingly differ from those tools.

#include "player/MediaInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace player_test {

using References = std::map<std::string, std::string>;

// The reference tools' fields for one media file (the file's path, without ".ref").
inline References read_references(const std::filesystem::path& media)
{
    References fields;
    std::ifstream file(media.string() + ".ref");
    EXPECT_TRUE(file) << media;
    std::string line;
    while (std::getline(file, line)) {
        size_t equals = line.find('=');
        if (equals != line.npos && equals + 1 < line.size())
            fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

// A reference field as a number, rounded; -1 (and a failure) when the tools gave none.
inline int64_t reference_number(const References& fields, const std::string& key)
{
    auto found = fields.find(key);
    EXPECT_NE(found, fields.end()) << key;
    return found == fields.end() ? -1 : std::llround(std::stod(found->second));
}

inline std::string file_bytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Where a probe's field knowingly differs from what the reference tools report, and why. A test
// that compares such a field names the row (`expected_difference`) and applies it.
struct ExpectedDifference {
    MediaFormat format; // MEDIA_NONE: every format
    std::string_view field;
    std::string_view reason;
};

inline constexpr ExpectedDifference expected_differences[] = {
    { MEDIA_NONE, "duration", "whole seconds, cut: the tools give fractions" },
    { MEDIA_AVI, "video_bit_rate", "the video chunks' bytes over the whole seconds of the duration; the tools divide by the exact length" },
    { MEDIA_WAV, "audio_tag", "the extensible format's own tag, 0xFFFE, as the file holds it; ffprobe names the sub-format" },
    { MEDIA_ASF, "duration", "the file's play duration includes the preroll, which the probe does not subtract" },
    { MEDIA_ASF, "frame_period", "ffmpeg writes no extended stream properties, which alone carry the frame period: 0" },
    { MEDIA_ASF, "video_bit_rate", "ffmpeg writes no extended stream properties, which alone carry the video bit rate: 0" },
    { MEDIA_ASF, "tags", "files with video get no tags: only audio files' titles and artists are shown" },
    { MEDIA_MP4, "audio_bit_rate", "the field holds the audio sample entry's sample size in bits" },
    { MEDIA_MP4, "channels", "the audio sample entry's count, which ffmpeg writes as 2 for AAC whatever the stream holds; ffprobe and mediainfo read the stream's own configuration" },
    { MEDIA_MP4, "video_bit_rate", "the video samples' bytes over the duration's whole seconds, cut; the tools divide by the exact length" },
    { MEDIA_FLAC, "sample_rate", "frame sample-rate codes 12 to 14 give 0 and so no duration or bit rate" },
    { MEDIA_FLAC, "audio_bit_rate", "the file's size over its length in whole seconds, cut, with the low bit cleared; the tools divide by the exact length" },
    { MEDIA_APE, "audio_bit_rate", "the file's size over its length cut to whole milliseconds: up to a thousandth above ffprobe's figure" },
    { MEDIA_APE, "duration", "mutagen takes version 3.80 at compression level 4000 for 9,216 blocks a frame (it compares the level with 4); ffprobe reads 73,728, as the probe does" },
    { MEDIA_MPEG1_PS, "duration", "from the first and last pack's clock reference; ffprobe uses time stamps" },
    { MEDIA_MPEG2_PS, "duration", "from the first and last pack's clock reference; ffprobe uses time stamps" },
    { MEDIA_MPEG1_PS, "aspect", "MPEG-1 aspect codes are read with their MPEG-2 meaning" },
};

// The reason of the table's row for the field; a test fails when it names a difference the table
// does not hold.
inline std::string_view expected_difference(MediaFormat format, std::string_view field)
{
    for (const auto& row : expected_differences) {
        if (row.format == format && row.field == field)
            return row.reason;
    }
    ADD_FAILURE() << "no expected difference for the field " << field;
    return {};
}

} // namespace player_test
