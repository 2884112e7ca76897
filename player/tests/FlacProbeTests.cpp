#include "player/tests/PlayerTest.h"

#include "player/tests/MediaFixtures.h"

#include "platform/include/storage/CodePageApi.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace player_test;

namespace {

Bytes be24(uint32_t value)
{
    return { char(value >> 16), char(value >> 8), char(value) };
}

// A metadata block: last-block flag, type, 24-bit length, body.
Bytes block(uint8_t type, const Bytes& body, bool last = false)
{
    return char((last ? 0x80 : 0) | type) + be24(uint32_t(body.size())) + body;
}

// STREAMINFO: block and frame sizes, then 20 bits of rate, 3 of channels - 1, 5 of bits - 1 and 36
// of total samples, then the MD5 signature.
Bytes stream_info(uint32_t sample_rate, uint32_t channels, uint64_t total_samples, bool last = false)
{
    const uint32_t bits = 16;
    Bytes fields = be16(4096) + be16(4096) + be24(0) + be24(0);
    fields += char(sample_rate >> 12);
    fields += char(sample_rate >> 4);
    fields += char((sample_rate & 0x0F) << 4 | (channels - 1) << 1 | (bits - 1) >> 4);
    fields += char(((bits - 1) & 0x0F) << 4 | (total_samples >> 32 & 0x0F));
    fields += be32(uint32_t(total_samples));
    return block(0, fields + Bytes(16, '\x5A'), last);
}

Bytes vorbis_comments(const std::vector<Bytes>& comments, const Bytes& vendor = "kivo tests", bool last = false)
{
    Bytes body = le32(uint32_t(vendor.size())) + vendor + le32(uint32_t(comments.size()));
    for (const Bytes& comment : comments)
        body += le32(uint32_t(comment.size())) + comment;
    return block(4, body, last);
}

Bytes padding(size_t size, bool last = true)
{
    return block(1, Bytes(size, '\0'), last);
}

// The start of a frame header: sync, block-size code 12 with the sample-rate code, channel
// assignment with 16-bit samples.
Bytes frame_header(uint8_t rate_code, uint8_t channel_assignment)
{
    return Bytes { char(0xFF), char(0xF8), char(0xC0 | rate_code), char(channel_assignment << 4 | 0x08) } + Bytes(12, '\x33');
}

const Bytes cd_frame = frame_header(9, 1); // 44,100 Hz, two independent channels

// A stream: marker, blocks, the first frame, then frame data up to `size` bytes.
Bytes flac_file(const Bytes& blocks, const Bytes& frame = cd_frame, size_t size = 4096)
{
    Bytes file = "fLaC" + blocks + frame;
    return padded(file, size);
}

Bytes id3v2_tag(const Bytes& body)
{
    uint32_t size = uint32_t(body.size());
    return "ID3\x03" + Bytes(2, '\0') + Bytes { char(size >> 21 & 0x7F), char(size >> 14 & 0x7F), char(size >> 7 & 0x7F), char(size & 0x7F) } + body;
}

class FlacProbe : public PlayerTest {
protected:
    _tag_MEDIA_INFO info = new_media_info();
    int claimed = 0; // by any probe of the chain

    // The whole chain over the bytes as a device file.
    void probe_bytes(const Bytes& bytes) { info = PlayerTest::probe_bytes(bytes, &claimed); }

    // Claimed but not read: the chain ends there, the record stays without a result.
    void expect_claimed_without_result(int64_t size)
    {
        EXPECT_EQ(claimed, 1);
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.format, MEDIA_NONE);
        EXPECT_EQ(info.file_size, size);
    }

    std::u16string slot_text(MediaTagSlot slot) const { return info.tags[slot]; }
};

// --- Claiming ---------------------------------------------------------------------------------

TEST_F(FlacProbe, ClaimsTheStreamMarkerAtTheStartOrAfterAnId3v2Tag)
{
    const Bytes stream = flac_file(stream_info(44100, 2, 441000) + vorbis_comments({ "TITLE=Behind" }) + padding(10));
    struct Case {
        const char* name;
        Bytes file;
        bool claimed;
    } cases[] = {
        { "marker at the start", stream, true },
        { "marker after an ID3v2 tag", id3v2_tag(Bytes(500, '\0')) + stream, true },
        { "marker after an empty ID3v2 tag", id3v2_tag("") + stream, true },
        { "ID3v2 tag reaching beyond the file", Bytes("ID3\3\0\0\x7F\x7F\x7F\x7F", 10) + stream, false },
        { "junk between the tag and the marker", id3v2_tag(Bytes(20, '\0')) + "x" + stream, false },
        { "a file of 255 bytes", stream.substr(0, 255), false },
        { "marker in lower case", "flac" + stream.substr(4), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe_bytes(c.file);
        EXPECT_EQ(claimed, c.claimed ? 1 : 0);
        if (c.claimed) {
            EXPECT_EQ(info.status, S_OK);
            EXPECT_EQ(info.format, MEDIA_FLAC);
            EXPECT_EQ(info.file_size, int64_t(c.file.size()));
            EXPECT_EQ(slot_text(TAG_TITLE), u"Behind");
        } else {
            EXPECT_EQ(info.status, 1);
            EXPECT_EQ(info.format, MEDIA_NONE);
        }
    }
}

// --- Rates, channels and length -------------------------------------------------------------------

TEST_F(FlacProbe, HundredSecondsGiveTheBitRateOfTheWholeFileWithItsLowBitCleared)
{
    // 1,012,513 bytes over 100 s are 81,001 bits a second: odd, so the cleared bit shows.
    const Bytes file = flac_file(stream_info(44100, 2, 4'410'000, true), cd_frame, 1'012'513);
    probe_bytes(file);
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(info.format, MEDIA_FLAC);
    EXPECT_EQ(info.audio_tag, AUDIO_TAG_FLAC);
    EXPECT_EQ(info.sample_rate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.duration, 100);
    EXPECT_EQ(info.audio_bit_rate, 81'000);
    EXPECT_EQ(info.video_fourcc, 0u);
}

// A file past 512 MiB: its size in bits passes 32 bits before the division.
TEST_F(FlacProbe, BitRateOfALargeFileIsComputedIn64Bits)
{
    const uint64_t size = 600ull << 20;
    write_sparse("large.flac", flac_file(stream_info(44100, 2, 4'410'000, true)), size);
    info = probe(u"\\NAND\\large.flac");
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(info.duration, 100);
    EXPECT_EQ(info.audio_bit_rate, int32_t(size * 8 / 100) & ~1);
}

// The first frame's codes win over STREAMINFO; codes outside the tables fall back (channels) or
// give nothing (rates 12 to 15: no rate, so no length and no bit rate).
TEST_F(FlacProbe, FrameHeaderCodesSetRateAndChannels)
{
    struct Case {
        uint8_t rate_code, channel_assignment;
        int32_t sample_rate, channels, duration;
    } cases[] = {
        { 9, 1, 44100, 2, 10 },
        { 0, 1, 32000, 2, 13 }, // code 0: STREAMINFO's rate
        { 1, 0, 88200, 1, 5 },
        { 11, 7, 96000, 8, 4 },
        { 4, 5, 8000, 6, 55 },
        { 10, 8, 48000, 2, 9 },  // left and side
        { 10, 9, 48000, 2, 9 },  // right and side
        { 10, 10, 48000, 2, 9 }, // mid and side
        { 10, 11, 48000, 5, 9 }, // reserved: STREAMINFO's channels
        { 10, 15, 48000, 5, 9 },
        { 12, 1, 0, 2, 0 }, // rate in kHz after the header
        { 13, 1, 0, 2, 0 }, // rate in Hz after the header
        { 14, 1, 0, 2, 0 }, // rate in tens of Hz after the header
        { 15, 1, 0, 2, 0 }, // not allowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate code " << int(c.rate_code) << ", channel assignment " << int(c.channel_assignment));
        SCOPED_TRACE(c.sample_rate ? "" : expected_difference(MEDIA_FLAC, "sample_rate"));
        probe_bytes(flac_file(stream_info(32000, 5, 441'000, true), frame_header(c.rate_code, c.channel_assignment), 100'000));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.format, MEDIA_FLAC);
        EXPECT_EQ(info.sample_rate, c.sample_rate);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.duration, c.duration);
        EXPECT_EQ(info.audio_bit_rate, c.duration ? int32_t(100'000 * 8 / c.duration) & ~1 : 0);
    }
}

TEST_F(FlacProbe, LengthsUnderOneSecondOrUnknownHaveNoBitRate)
{
    struct Case {
        const char* name;
        uint32_t sample_rate;
        uint64_t total_samples;
        int32_t duration, bit_rate;
    } cases[] = {
        { "half a second", 44100, 22050, 0, 0 },
        { "a sample short of a second", 44100, 44099, 0, 0 },
        { "one second", 44100, 44100, 1, 8 * 8192 },
        { "unknown sample count", 44100, 0, 0, 0 },
        // Only the low 32 bits of the count are kept: 2^32 + 44,100 samples read as one second.
        { "count past 32 bits", 44100, (uint64_t(1) << 32) + 44100, 1, 8 * 8192 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe_bytes(flac_file(stream_info(c.sample_rate, 2, c.total_samples, true), frame_header(0, 1), 8192));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.sample_rate, int32_t(c.sample_rate));
        EXPECT_EQ(info.duration, c.duration);
        EXPECT_EQ(info.audio_bit_rate, c.bit_rate);
    }
}

// --- The block walk -------------------------------------------------------------------------------

TEST_F(FlacProbe, BlocksAreWalkedToTheFrameAfterTheLastOne)
{
    const Bytes blocks = "fLaC" + stream_info(44100, 2, 441'000) + vorbis_comments({ "TITLE=Walked" });
    const Bytes cut_length = block(1, "", true).substr(0, 1) + be24(0x100000); // a padding block of 1 MiB
    struct Case {
        const char* name;
        Bytes file;
        bool read;
    } cases[] = {
        { "seek table and padding", padded(blocks + block(3, Bytes(18, '\0')) + padding(8192) + cd_frame, 9000), true },
        { "a picture block before the last", padded(blocks + block(6, Bytes(3000, 'p')) + padding(0) + cd_frame, 4000), true },
        // No frame after the last block: the bytes there are read as one more block, then the frame.
        { "a block after the last one", padded(blocks + padding(4) + padding(6) + cd_frame, 4000), true },
        // Before the last block a frame sync is a block header: type 127 with a length of megabytes.
        { "a frame before the last block", padded(blocks + cd_frame + padding(4), 4000), false },
        { "a block reaching beyond the file", padded(blocks + cut_length, 4000), false },
        { "no frame before the end", blocks + padding(400 - blocks.size() - 4), false },
        { "the file ends inside a frame header", blocks + padding(300) + cd_frame.substr(0, 3), false },
        { "a STREAMINFO length beyond the file", "fLaC" + block(0, "").substr(0, 1) + be24(0xFFFFFF) + Bytes(300, '\0'), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe_bytes(c.file);
        if (c.read) {
            EXPECT_EQ(info.status, S_OK);
            EXPECT_EQ(info.format, MEDIA_FLAC);
            EXPECT_EQ(info.sample_rate, 44100);
            EXPECT_EQ(info.duration, 10);
            EXPECT_EQ(slot_text(TAG_TITLE), u"Walked");
        } else {
            expect_claimed_without_result(int64_t(c.file.size()));
        }
    }
}

// A STREAMINFO block too short for its fields is passed over instead of read into the next block.
TEST_F(FlacProbe, AShortStreamInfoBlockIsPassedOver)
{
    probe_bytes(flac_file(block(0, Bytes(17, '\xFF')) + padding(4), frame_header(0, 11)));
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(info.sample_rate, 0);
    EXPECT_EQ(info.channels, 0);
    EXPECT_EQ(info.duration, 0);
}

// --- Vorbis comments ------------------------------------------------------------------------------

TEST_F(FlacProbe, CommentsFillTheFiveSlotsInAnyLetterCase)
{
    probe_bytes(flac_file(stream_info(44100, 2, 441'000) + vorbis_comments({ "title=Grüße", "ARTIST=東京", "Album=Ünïcode", "COMMENT=not read", "TrackNumber=3/9", "GENRE=Jazz", "DESCRIPTION=x" }) + padding(4)));
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(slot_text(TAG_TITLE), u"Grüße");
    EXPECT_EQ(slot_text(TAG_ARTIST), u"東京");
    EXPECT_EQ(slot_text(TAG_ALBUM), u"Ünïcode");
    EXPECT_EQ(slot_text(TAG_TRACK), u"3/9");
    EXPECT_EQ(slot_text(TAG_GENRE), u"Jazz");
    for (int present : info.tag_present)
        EXPECT_EQ(present, 1);
    EXPECT_EQ(info.genre_index, -1);
}

TEST_F(FlacProbe, CommentsAreReadInOrderWithinTheirBlock)
{
    const Bytes title = "TITLE=Kept";
    struct Case {
        const char* name;
        Bytes comments; // the body of the block
        std::u16string title, artist;
    } cases[] = {
        { "a field found twice: the later wins",
            le32(0) + le32(2) + le32(8) + "TITLE=A1" + le32(8) + "TITLE=A2", u"A2", u"" },
        { "an empty value clears the flag", le32(0) + le32(2) + le32(10) + title + le32(6) + "TITLE=", u"", u"" },
        { "fewer comments than counted", le32(0) + le32(9) + le32(10) + title, u"Kept", u"" },
        { "no comment count", le32(0) + le32(0) + le32(10) + title, u"", u"" },
        // Every length is held against the block: a comment reaching past it ends the list.
        { "a comment longer than the block", le32(0) + le32(2) + le32(10) + title + le32(12) + "ARTIST=A", u"Kept", u"" },
        { "a comment length cut by the block", le32(0) + le32(2) + le32(10) + title + Bytes(2, '\x20'), u"Kept", u"" },
        { "a vendor string longer than the block", le32(2000) + le32(1) + le32(10) + title, u"", u"" },
        // A vendor length near 2^32 wraps to a small one in 32 bits.
        { "a vendor length of 2^32 - 8", le32(0xFFFFFFF8) + le32(1) + le32(10) + title, u"", u"" },
        { "a block of two bytes", Bytes(2, '\0'), u"", u"" },
        { "an empty block", "", u"", u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The next block holds bytes that read as an artist, should a comment run into it.
        Bytes file = flac_file(stream_info(44100, 2, 441'000) + block(4, c.comments) + block(2, le32(10) + "ARTIST=Bad") + padding(4));
        probe_bytes(file);
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(slot_text(TAG_TITLE), c.title);
        EXPECT_EQ(slot_text(TAG_ARTIST), c.artist);
        EXPECT_EQ(info.tag_present[TAG_ARTIST], c.artist.empty() ? 0 : 1);
    }
}

// The comments read before a damaged block stay; the record has no result.
TEST_F(FlacProbe, CommentsBeforeADamagedBlockStay)
{
    Bytes file = "fLaC" + stream_info(44100, 2, 441'000) + vorbis_comments({ "TITLE=Before" }) + block(1, "").substr(0, 1) + be24(0x100000);
    probe_bytes(padded(file, 2000));
    expect_claimed_without_result(2000);
    EXPECT_EQ(slot_text(TAG_TITLE), u"Before");
}

// --- Files made by flac, read as metaflac, ffprobe, exiftool and mediainfo read them -------------

std::filesystem::path flac_media(const std::string& name)
{
    return std::filesystem::path(FLAC_MEDIA) / name;
}

struct FlacFixture {
    const char* name;
    bool rate_outside_frame_table; // stored after the frame header (codes 12 to 14)
};
const FlacFixture flac_fixtures[] = {
    { "tagged.flac", false },
    { "id3v2-tagged.flac", false },
    { "mono8.flac", false },
    { "surround48.flac", false },
    { "hires96.flac", false },
    { "short.flac", false },
    { "pictured.flac", false },
    { "rate12000.flac", true },
    { "rate11025.flac", true },
    { "rate11020.flac", true },
};

TEST_F(FlacProbe, EncodedFilesMatchTheReferenceTools)
{
    for (const FlacFixture& fixture : flac_fixtures) {
        SCOPED_TRACE(fixture.name);
        const References reference = read_references(flac_media(fixture.name));
        probe_bytes(file_bytes(flac_media(fixture.name)));
        ASSERT_EQ(info.status, S_OK);
        EXPECT_EQ(info.format, MEDIA_FLAC);
        EXPECT_EQ(info.audio_tag, AUDIO_TAG_FLAC);
        EXPECT_EQ(info.file_size, reference_number(reference, "ffprobe.format_size"));
        for (const char* key : { "metaflac.channels", "ffprobe.channels", "exiftool.Channels", "mediainfo.channels" })
            EXPECT_EQ(info.channels, reference_number(reference, key)) << key;

        const int64_t rate = reference_number(reference, "metaflac.sample_rate");
        for (const char* key : { "ffprobe.sample_rate", "exiftool.SampleRate", "mediainfo.sample_rate" })
            EXPECT_EQ(rate, reference_number(reference, key)) << key;
        if (fixture.rate_outside_frame_table) {
            SCOPED_TRACE(expected_difference(MEDIA_FLAC, "sample_rate"));
            EXPECT_EQ(info.sample_rate, 0);
            EXPECT_EQ(info.duration, 0);
            EXPECT_EQ(info.audio_bit_rate, 0);
            continue;
        }
        EXPECT_EQ(info.sample_rate, rate);

        SCOPED_TRACE(expected_difference(MEDIA_NONE, "duration"));
        const int64_t seconds = reference_number(reference, "metaflac.total_samples") / rate;
        EXPECT_EQ(info.duration, seconds);
        EXPECT_EQ(info.duration, int32_t(std::stod(reference.at("ffprobe.format_duration"))));
        EXPECT_EQ(info.duration, reference_number(reference, "mediainfo.duration_ms") / 1000);
        EXPECT_EQ(reference_number(reference, "exiftool.TotalSamples") / rate, seconds);

        SCOPED_TRACE(expected_difference(MEDIA_FLAC, "audio_bit_rate"));
        const int64_t size = reference_number(reference, "ffprobe.format_size");
        EXPECT_EQ(info.audio_bit_rate, seconds ? size * 8 / seconds & ~int64_t(1) : 0);
    }
}

TEST_F(FlacProbe, EncodedCommentsMatchMetaflacAndExiftool)
{
    constexpr struct {
        const char* metaflac;
        const char* exiftool;
        MediaTagSlot slot;
    } fields[] = {
        { "TITLE", "Title", TAG_TITLE },
        { "ARTIST", "Artist", TAG_ARTIST },
        { "ALBUM", "Album", TAG_ALBUM },
        { "TRACKNUMBER", "TrackNumber", TAG_TRACK },
        { "GENRE", "Genre", TAG_GENRE },
    };
    for (const FlacFixture& fixture : flac_fixtures) {
        SCOPED_TRACE(fixture.name);
        const References reference = read_references(flac_media(fixture.name));
        probe_bytes(file_bytes(flac_media(fixture.name)));
        for (const auto& field : fields) {
            SCOPED_TRACE(field.metaflac);
            auto from_metaflac = reference.find(std::string("metaflac.tag.") + field.metaflac);
            auto from_exiftool = reference.find(std::string("exiftool.") + field.exiftool);
            ASSERT_EQ(from_metaflac == reference.end(), from_exiftool == reference.end());
            // A slot keeps the first 127 characters.
            std::u16string expected = from_metaflac == reference.end() ? u"" : from_utf8(from_metaflac->second).substr(0, MEDIA_TAG_CHARS - 1);
            if (from_exiftool != reference.end()) {
                EXPECT_EQ(from_utf8(from_exiftool->second).substr(0, MEDIA_TAG_CHARS - 1), expected);
            }
            EXPECT_EQ(slot_text(field.slot), expected);
            EXPECT_EQ(info.tag_present[field.slot], expected.empty() ? 0 : 1);
        }
        EXPECT_EQ(info.genre_index, -1);
    }
}

// Cut and damaged copies of every file: a status and a whole record, never a crash or a read past
// the data (the sanitizer run watches the reads).
TEST_F(FlacProbe, CutAndDamagedFilesGiveAStatus)
{
    // Cut points: inside the marker, the first block header, STREAMINFO, the comment block, and
    // just before the frame data ends; flips: the marker, the first block header's type and
    // length, inside STREAMINFO, and further in.
    const size_t cuts[] = { 255, 256, 260, 300, 1000, 9000 };
    const size_t flips[] = { 3, 4, 5, 6, 7, 20, 42, 43, 50, 60, 100, 8300 };
    for (const FlacFixture& fixture : flac_fixtures) {
        SCOPED_TRACE(fixture.name);
        const Bytes whole = file_bytes(flac_media(fixture.name));
        std::vector<std::pair<std::string, Bytes>> copies;
        for (size_t cut : cuts)
            copies.emplace_back("cut at " + std::to_string(cut), whole.substr(0, cut));
        copies.emplace_back("cut before the end", whole.substr(0, whole.size() - 1));
        for (size_t flip : flips) {
            Bytes damaged = whole;
            damaged[flip] = char(~damaged[flip]);
            copies.emplace_back("flip at " + std::to_string(flip), damaged);
        }
        for (const auto& [name, bytes] : copies) {
            SCOPED_TRACE(name);
            probe_bytes(bytes);
            EXPECT_TRUE(info.status == S_OK || info.status == 1) << info.status;
            EXPECT_EQ(info.format, info.status == S_OK ? MEDIA_FLAC : MEDIA_NONE);
            EXPECT_GE(info.duration, 0);
            for (const auto& text : info.tags)
                EXPECT_EQ(text[MEDIA_TAG_CHARS - 1], 0);
        }
    }
}

} // namespace
