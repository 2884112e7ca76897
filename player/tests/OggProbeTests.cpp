#include "player/tests/MediaFixtures.h"
#include "player/tests/PlayerTest.h"

#include "platform/include/storage/CodePageApi.h"
#include "platform/include/storage/FileApi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace player_test;

namespace {

Bytes le64(uint64_t value)
{
    return le32(uint32_t(value)) + le32(uint32_t(value >> 32));
}

// An Ogg page of whole packets. The checksum is left 0: the probe does not check it.
Bytes ogg_page(uint64_t granule, const std::vector<Bytes>& packets, uint8_t header_type = 0)
{
    Bytes lacing;
    Bytes body;
    for (const Bytes& packet : packets) {
        lacing += Bytes(packet.size() / 255, char(255)) + char(packet.size() % 255);
        body += packet;
    }
    return "OggS" + Bytes(1, '\0') + char(header_type) + le64(granule) + le32(0x4F47474B) + le32(0) + le32(0)
        + char(lacing.size()) + lacing + body;
}

Bytes identification_header(uint8_t channels, uint32_t sample_rate, uint32_t nominal_bit_rate)
{
    return "\x01vorbis" + le32(0) + char(channels) + le32(sample_rate) + le32(0) + le32(nominal_bit_rate) + le32(0) + "\xB8\x01";
}

// The comment list as it follows the packet type and "vorbis".
Bytes comment_list(const std::vector<Bytes>& comments, const Bytes& vendor = "kivo test")
{
    Bytes list = le32(uint32_t(vendor.size())) + vendor + le32(uint32_t(comments.size()));
    for (const Bytes& comment : comments)
        list += le32(uint32_t(comment.size())) + comment;
    return list;
}

// An Ogg Vorbis file as far as the probe reads it: the identification header on the first page,
// the comment and setup headers on the second, audio bytes, and a last page of audio.
struct VorbisFile {
    uint8_t channels = 2;
    uint32_t sample_rate = 44100;
    uint32_t nominal_bit_rate = 128000;
    Bytes comments = comment_list({ "TITLE=Title" });
    // Where the comment header's packet type lies (junk fills the way there); 0 right after the
    // first page.
    size_t comment_header_at = 0;
    uint64_t last_granule = 44100 * 21 / 2;
    // The audio fills the file up to this size.
    size_t size = 20000;

    Bytes bytes() const
    {
        Bytes file = ogg_page(0, { identification_header(channels, sample_rate, nominal_bit_rate) }, 2);
        const Bytes comment_header = "\x03vorbis" + comments + '\1';
        const Bytes second = ogg_page(0, { comment_header, "\x05vorbis" + Bytes(40, 's') });
        const size_t comment_offset = 27 + uint8_t(second[26]); // after the lacing values
        if (comment_header_at)
            file += Bytes(comment_header_at - file.size() - comment_offset, 'j');
        file += second;
        const Bytes last = ogg_page(last_granule, { Bytes(64, 'a') }, 4);
        if (file.size() + last.size() < size)
            file += Bytes(size - file.size() - last.size(), 'a');
        return file + last;
    }
};

class OggProbe : public PlayerTest {
protected:
    static std::u16string text(const _tag_MEDIA_INFO& info, MediaTagSlot slot) { return info.tags[slot]; }
};

// What the probe reads from a byte-built file, but for its tags.
void expect_vorbis_values(const _tag_MEDIA_INFO& info, const VorbisFile& file)
{
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(info.format, MEDIA_OGG);
    EXPECT_EQ(info.audio_tag, AUDIO_TAG_VORBIS);
    EXPECT_EQ(info.channels, file.channels);
    EXPECT_EQ(info.sample_rate, int32_t(file.sample_rate));
    EXPECT_EQ(info.audio_bit_rate, int32_t(file.nominal_bit_rate));
    EXPECT_EQ(info.duration, int32_t(file.last_granule / file.sample_rate));
    EXPECT_EQ(info.file_size, int64_t(file.bytes().size()));
}

// --- Claiming -----------------------------------------------------------------------------------

// Every file that starts with an Ogg page is claimed, so one of another codec ends the chain with
// no result; its first 256 bytes hold an MPEG pack start that a later probe would take.
TEST_F(OggProbe, ClaimsEveryOggFileAndReadsOnlyVorbis)
{
    const Bytes pack_start("\0\0\x01\xBA\x44\0\x04\0\x04\x01", 10);
    const size_t program_stream_size = 262144;
    // Packet type 0x7F, "FLAC", mapping version 1.0, one header packet, then the FLAC stream's start.
    const Bytes ogg_flac_head = Bytes(1, '\x7F') + "FLAC" + Bytes { 1, 0 } + be16(1) + "fLaC" + Bytes(38, '\0');
    // 255 lacing values put the identification header at byte 282; the file ends 18 bytes into it.
    Bytes cut_identification = ogg_page(0, {}, 2) + Bytes(255, char(255)) + identification_header(2, 44100, 0).substr(0, 18);
    cut_identification[26] = char(255);
    struct Case {
        const char* name;
        Bytes bytes;
        int claimed;
        HRESULT status;
    } cases[] = {
        { "Vorbis", VorbisFile().bytes(), 1, S_OK },
        { "Ogg FLAC", padded(ogg_page(0, { ogg_flac_head }, 2) + pack_start, program_stream_size), 1, 1 },
        { "Speex", padded(ogg_page(0, { "Speex   1.2.1" + Bytes(67, '\0') }, 2) + pack_start, program_stream_size), 1, 1 },
        { "identification header cut by the file's end", cut_identification, 1, 1 },
        { "not an Ogg page", "OggT" + VorbisFile().bytes().substr(4), 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(u"\\NAND\\claim.ogg", c.bytes);
        CMediaParser parser;
        HANDLE file = CreateFile(u"\\NAND\\claim.ogg", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(parser.Probe(file), c.claimed);
        CloseHandle(file);
        EXPECT_EQ(parser.info().status, c.status);
        EXPECT_EQ(parser.info().format, c.status == S_OK ? MEDIA_OGG : MEDIA_NONE);
        if (c.claimed) {
            EXPECT_EQ(parser.info().file_size, int64_t(c.bytes.size()));
        }
    }
}

// --- Identification header and duration ----------------------------------------------------------

TEST_F(OggProbe, IdentificationHeaderGivesChannelsAndRates)
{
    struct Case {
        uint8_t channels;
        uint32_t sample_rate, nominal_bit_rate;
    } cases[] = {
        { 2, 44100, 112000 },
        { 1, 8000, 0 }, // no nominal bit rate: none in the record either
        { 6, 48000, 256000 },
        { 255, 192000, 500000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        VorbisFile file;
        file.channels = c.channels;
        file.sample_rate = c.sample_rate;
        file.nominal_bit_rate = c.nominal_bit_rate;
        file.last_granule = uint64_t(c.sample_rate) * 7 + 1;
        _tag_MEDIA_INFO info = probe_bytes(file.bytes());
        expect_vorbis_values(info, file);
        EXPECT_EQ(info.duration, 7);
        EXPECT_EQ(info.video_fourcc, 0u);
    }
}

// The duration counts the samples up to the last page found in the file's last 4096 bytes, with the
// whole 64 bits of its granule position.
TEST_F(OggProbe, DurationComesFromTheLastPagesGranulePosition)
{
    struct Case {
        const char* name;
        uint64_t granule;
        uint32_t sample_rate;
        size_t size;
        Bytes after_last_page;
        int32_t duration;
    } cases[] = {
        { "ten and a half seconds", 44100 * 21 / 2, 44100, 20000, "", 10 },
        { "beyond 32 bits", (uint64_t(1) << 32) + 441000, 44100, 20000, "", 97401 },
        { "low 32 bits negative as a signed number", uint64_t(192000) * 4 * 3600, 192000, 20000, "", 14400 },
        { "no packet ends on the last page", ~uint64_t(0), 44100, 20000, "", 0 },
        { "no packet ends on the last page, one sample a second", ~uint64_t(0), 1, 20000, "", 0 },
        { "a negative position", uint64_t(1) << 63, 44100, 20000, "", 0 },
        { "no sample rate", 441000, 0, 20000, "", 0 },
        { "more seconds than the record holds", uint64_t(1) << 40, 1, 20000, "", INT32_MAX },
        { "no page in the last 4096 bytes", 441000, 44100, 20000, Bytes(4096, 'a'), 0 },
        // Pages found anywhere in a file under 4096 bytes.
        { "a file of 3000 bytes", 441000, 44100, 3000, "", 10 },
        { "a file of 4095 bytes", 441000, 44100, 4095, "", 10 },
        // A page header needs its 26 bytes before the end to be looked at.
        { "a page header cut by the file's end", 441000, 44100, 20000, ogg_page(44100 * 99, {}).substr(0, 25), 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VorbisFile file;
        file.last_granule = c.granule;
        file.sample_rate = c.sample_rate;
        file.size = c.size;
        const Bytes bytes = file.bytes() + c.after_last_page;
        _tag_MEDIA_INFO info = probe_bytes(bytes);
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.file_size, int64_t(bytes.size()));
        EXPECT_EQ(info.sample_rate, int32_t(c.sample_rate));
        EXPECT_EQ(info.duration, c.duration);
        EXPECT_EQ(text(info, TAG_TITLE), u"Title");
    }
}

// --- Comment header ------------------------------------------------------------------------------

TEST_F(OggProbe, CommentFieldsAreMatchedWithoutRegardToCase)
{
    const Bytes long_value(200, 'v');
    struct Case {
        const char* name;
        std::vector<Bytes> comments;
        MediaTagSlot slot;
        std::u16string expected;
    } cases[] = {
        { "title in lower case", { "title=lower" }, TAG_TITLE, u"lower" },
        { "artist in upper case", { "ARTIST=UPPER" }, TAG_ARTIST, u"UPPER" },
        { "album in mixed case", { "Album=Mixed" }, TAG_ALBUM, u"Mixed" },
        { "track number", { "TrackNumber=4/9" }, TAG_TRACK, u"4/9" },
        { "genre", { "gEnRe=Odd" }, TAG_GENRE, u"Odd" },
        { "UTF-8", { "TITLE=Grüße aus 東京" }, TAG_TITLE, u"Grüße aus 東京" },
        { "127 characters kept", { "ALBUM=" + long_value }, TAG_ALBUM, std::u16string(127, u'v') },
        { "a field found twice: the later", { "TITLE=first", "ARTIST=between", "title=second" }, TAG_TITLE, u"second" },
        { "a longer name is another field", { "TITLESORT=sort", "TRACK=5" }, TAG_TITLE, u"" },
        { "a name without its equals sign", { "GENRE" }, TAG_GENRE, u"" },
        { "an empty value", { "ARTIST=" }, TAG_ARTIST, u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VorbisFile file;
        file.comments = comment_list(c.comments);
        _tag_MEDIA_INFO info = probe_bytes(file.bytes());
        expect_vorbis_values(info, file);
        EXPECT_EQ(text(info, c.slot), c.expected);
        EXPECT_EQ(info.tag_present[c.slot], c.expected.empty() ? 0 : 1);
    }
}

// The comment header is looked for up to byte 1983; beyond it the tags are skipped and the rest
// still read.
TEST_F(OggProbe, CommentHeaderIsLookedForUpToByte1983)
{
    for (size_t at : { size_t(1983), size_t(1984) }) {
        SCOPED_TRACE(at);
        VorbisFile file;
        file.comments = comment_list({ "TITLE=Far", "ARTIST=Away" }, "v");
        file.comment_header_at = at;
        const Bytes bytes = file.bytes();
        ASSERT_EQ(bytes.substr(at, 7), "\x03vorbis");
        _tag_MEDIA_INFO info = probe_bytes(bytes);
        expect_vorbis_values(info, file);
        EXPECT_EQ(text(info, TAG_TITLE), at == 1983 ? u"Far" : u"");
        EXPECT_EQ(text(info, TAG_ARTIST), at == 1983 ? u"Away" : u"");
    }
}

// Every length of the comment list is checked against the bytes read before it is used: one that
// runs past them ends the list, and what came before it stays.
TEST_F(OggProbe, CommentLengthsStayInsideTheBytesRead)
{
    const Bytes title = le32(10) + "TITLE=kept";
    const Bytes artist = le32(11) + "ARTIST=lost";
    // A comment that fills the list up to `end` bytes into the file, for a list at byte 500.
    auto filler_to = [](size_t end, size_t before) { return le32(uint32_t(end - 500 - before - 4)) + Bytes(end - 500 - before - 4, 'f'); };
    struct Case {
        const char* name;
        Bytes list;
        std::u16string title, artist;
    } cases[] = {
        { "whole", le32(1) + "v" + le32(2) + title + artist, u"kept", u"lost" },
        { "vendor length wrapping in 32 bits", le32(0xFFFFFFF0) + "v" + le32(2) + title + artist, u"", u"" },
        { "vendor text past the bytes read", le32(1548) + Bytes(1544, 'v'), u"", u"" },
        { "vendor text leaving no room for the count", le32(1542) + Bytes(1542, 'v') + le32(1) + title, u"", u"" },
        { "count larger than the comments there", le32(1) + "v" + le32(0xFFFFFFFF) + title + artist, u"kept", u"lost" },
        { "count 0", le32(1) + "v" + le32(0) + title + artist, u"", u"" },
        { "comment length wrapping in 32 bits", le32(1) + "v" + le32(3) + title + le32(0xFFFFFFFC) + "ARTIST=lost", u"kept", u"" },
        { "comment ending past byte 2048", le32(1) + "v" + le32(3) + title + filler_to(2040, 9 + title.size()) + artist, u"kept", u"" },
        { "comment ending at byte 2048", le32(1) + "v" + le32(3) + title + filler_to(2033, 9 + title.size()) + artist, u"kept", u"lost" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VorbisFile file;
        file.comments = c.list;
        file.comment_header_at = 493;
        const Bytes bytes = file.bytes();
        ASSERT_EQ(bytes.substr(500, c.list.size()), c.list);
        _tag_MEDIA_INFO info = probe_bytes(bytes);
        expect_vorbis_values(info, file);
        EXPECT_EQ(text(info, TAG_TITLE), c.title);
        EXPECT_EQ(text(info, TAG_ARTIST), c.artist);
    }
}

// A file under 2048 bytes is parsed as far as it goes, never into the rest of the block.
TEST_F(OggProbe, FilesShorterThanTheBlockAreReadAsFarAsTheyGo)
{
    VorbisFile whole;
    whole.comments = comment_list({ "TITLE=Short", "ARTIST=File" });
    whole.size = 700;
    VorbisFile cut;
    // The last comment says it is longer than the rest of the file.
    cut.comments = le32(1) + "v" + le32(3) + le32(11) + "TITLE=Short" + le32(11) + "ARTIST=File" + le32(600) + "GENRE=cut short";
    cut.comment_header_at = 300;
    const Bytes cut_bytes = cut.bytes();
    const Bytes cut_at_comment = cut_bytes.substr(0, cut_bytes.find("cut short") + 9);
    struct Case {
        const char* name;
        Bytes bytes;
        std::u16string genre;
        int32_t duration;
    } cases[] = {
        { "700 bytes", whole.bytes(), u"", 10 },
        // No page but the first two lies in the file: their granule position is 0.
        { "ending inside a comment", cut_at_comment, u"", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 2048u);
        _tag_MEDIA_INFO info = probe_bytes(c.bytes);
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.file_size, int64_t(c.bytes.size()));
        EXPECT_EQ(info.duration, c.duration);
        EXPECT_EQ(text(info, TAG_TITLE), u"Short");
        EXPECT_EQ(text(info, TAG_ARTIST), u"File");
        EXPECT_EQ(info.tag_present[TAG_GENRE], 0);
    }
}

// --- Files made by Debian's encoders, read as the reference tools read them ---------------------

const char* const media_files[] = { "tagged.ogg", "lower.ogg", "surround.ogg", "untagged.ogg", "ffmpeg.ogg" };

std::filesystem::path media_path(const char* media)
{
    return std::filesystem::path(OGG_MEDIA) / media;
}

class OggMedia : public OggProbe {
protected:
    static _tag_MEDIA_INFO probe_media(const char* media) { return probe_bytes(file_bytes(media_path(media))); }
};

TEST_F(OggMedia, EncodedFilesMatchTheReferenceTools)
{
    for (const char* media : media_files) {
        SCOPED_TRACE(media);
        const References reference = read_references(media_path(media));
        const _tag_MEDIA_INFO info = probe_media(media);
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.format, MEDIA_OGG);
        EXPECT_EQ(info.audio_tag, AUDIO_TAG_VORBIS);
        for (const char* key : { "ogginfo.channels", "exiftool.AudioChannels", "ffprobe.channels", "mediainfo.channels" })
            EXPECT_EQ(info.channels, reference_number(reference, key)) << key;
        for (const char* key : { "ogginfo.sample_rate", "exiftool.SampleRate", "ffprobe.sample_rate", "mediainfo.sample_rate" })
            EXPECT_EQ(info.sample_rate, reference_number(reference, key)) << key;
        EXPECT_EQ(info.audio_bit_rate, reference_number(reference, "ogginfo.nominal_kbps") * 1000);
        for (const char* key : { "exiftool.NominalBitrate", "ffprobe.bit_rate", "mediainfo.bit_rate" })
            EXPECT_EQ(info.audio_bit_rate, reference_number(reference, key)) << key;

        SCOPED_TRACE(expected_difference(MEDIA_NONE, "duration"));
        EXPECT_EQ(info.duration, int32_t(std::stod(reference.at("ffprobe.format_duration"))));
        EXPECT_EQ(info.duration, reference_number(reference, "mediainfo.duration_ms") / 1000);
        const std::string length = reference.at("ogginfo.length"); // minutes and seconds
        const size_t space = length.find(' ');
        EXPECT_EQ(info.duration, std::stoi(length.substr(0, space)) * 60 + int32_t(std::stod(length.substr(space + 1))));
    }
}

TEST_F(OggMedia, CommentsMatchEveryToolThatReadsThem)
{
    constexpr struct {
        MediaTagSlot slot;
        const char* keys[4]; // vorbiscomment's first
    } fields[] = {
        { TAG_TITLE, { "vorbiscomment.TITLE", "exiftool.Title", "ffprobe.tag_title", "mediainfo.Title" } },
        { TAG_ARTIST, { "vorbiscomment.ARTIST", "exiftool.Artist", "ffprobe.tag_artist", "mediainfo.Performer" } },
        { TAG_ALBUM, { "vorbiscomment.ALBUM", "exiftool.Album", "ffprobe.tag_album", "mediainfo.Album" } },
        { TAG_TRACK, { "vorbiscomment.TRACKNUMBER", "exiftool.TrackNumber", "ffprobe.tag_track", "mediainfo.Track" } },
        { TAG_GENRE, { "vorbiscomment.GENRE", "exiftool.Genre", "ffprobe.tag_genre", "mediainfo.Genre" } },
    };
    for (const char* media : media_files) {
        SCOPED_TRACE(media);
        const References reference = read_references(media_path(media));
        const _tag_MEDIA_INFO info = probe_media(media);
        for (const auto& field : fields) {
            const bool written = reference.count(field.keys[0]) != 0;
            EXPECT_EQ(info.tag_present[field.slot], written ? 1 : 0) << field.keys[0];
            for (const char* key : field.keys) {
                auto found = reference.find(key);
                if (found != reference.end()) {
                    // The slot keeps the first 127 characters.
                    EXPECT_EQ(text(info, field.slot), from_utf8(found->second).substr(0, 127)) << key;
                }
            }
        }
    }
}

// --- Damaged copies ------------------------------------------------------------------------------

// What a cut or damaged copy may leave: the chain's statuses, only this format, whole texts.
void expect_sound_record(const _tag_MEDIA_INFO& info)
{
    EXPECT_TRUE(info.status == S_OK || info.status == 1) << info.status;
    EXPECT_EQ(info.format, info.status == S_OK ? MEDIA_OGG : MEDIA_NONE);
    EXPECT_GE(info.duration, 0);
    for (const auto& slot : info.tags)
        EXPECT_EQ(slot[MEDIA_TAG_CHARS - 1], 0);
}

// Cut copies keep the first page's values; the comments once the first 2048 bytes are whole; a
// duration no longer than the whole file's.
TEST_F(OggMedia, CutCopiesKeepWhatTheyStillHold)
{
    for (const char* media : media_files) {
        SCOPED_TRACE(media);
        const Bytes bytes = file_bytes(media_path(media));
        const _tag_MEDIA_INFO whole = probe_bytes(bytes);
        const size_t size = bytes.size();
        for (size_t cut : { size_t(255), size_t(256), size_t(300), size_t(1000), size_t(2047), size_t(2048), size_t(4095),
                 size_t(4096), size_t(4097), size / 2, size - 27, size - 26, size - 1 }) {
            SCOPED_TRACE(cut);
            const _tag_MEDIA_INFO info = probe_bytes(bytes.substr(0, cut));
            expect_sound_record(info);
            if (cut < 256) {
                EXPECT_EQ(info.status, 1);
                continue;
            }
            EXPECT_EQ(info.status, S_OK);
            EXPECT_EQ(info.channels, whole.channels);
            EXPECT_EQ(info.sample_rate, whole.sample_rate);
            EXPECT_EQ(info.audio_bit_rate, whole.audio_bit_rate);
            EXPECT_LE(info.duration, whole.duration);
            if (cut >= 2048) {
                for (int slot = 0; slot < TAG_SLOTS; ++slot)
                    EXPECT_EQ(text(info, MediaTagSlot(slot)), text(whole, MediaTagSlot(slot)));
            }
        }
    }
}

// Bytes turned over in the page headers, the identification header, every byte of the comment
// header's first 300, and the last page's header.
TEST_F(OggMedia, DamagedCopiesGiveAStatus)
{
    for (const char* media : media_files) {
        SCOPED_TRACE(media);
        const Bytes bytes = file_bytes(media_path(media));
        const size_t packet = 27 + uint8_t(bytes[26]);
        const size_t comments = bytes.find("\x03vorbis");
        const size_t last_page = bytes.rfind("OggS");
        ASSERT_NE(comments, Bytes::npos);
        std::vector<size_t> flips { 0, 5, 26, packet, packet + 11, packet + 12, packet + 20, packet + 23, last_page,
            last_page + 6, last_page + 9, last_page + 13, last_page + 26 };
        for (size_t at = comments; at < comments + 300; ++at)
            flips.push_back(at);
        for (size_t at : flips) {
            SCOPED_TRACE(at);
            Bytes damaged = bytes;
            damaged[at] = char(~damaged[at]);
            const _tag_MEDIA_INFO info = probe_bytes(damaged);
            expect_sound_record(info);
            if (at >= 4) {
                EXPECT_EQ(info.file_size, int64_t(bytes.size()));
            }
        }
    }
}

} // namespace
