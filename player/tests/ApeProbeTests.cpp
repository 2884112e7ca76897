#include "player/tests/PlayerTest.h"

#include "player/tests/MediaFixtures.h"

#include "platform/include/storage/CodePageApi.h"
#include "platform/storage/CodePages.h"

#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace player_test;

namespace {

struct Stream {
    uint32_t version = 3990;
    uint32_t sample_rate = 44100;
    uint32_t channels = 2;
    uint32_t blocks_per_frame = 73728; // stored from version 3980 on
    uint32_t final_frame_blocks = 1000;
    uint32_t total_frames = 10;
    uint32_t compression_level = 2000;
};

// The headers as the format lays them out: from version 3980 on a descriptor (whose own length is
// not used to find the header) and the header; before it the single older header.
Bytes headers(const Stream& s)
{
    if (s.version >= 3980) {
        Bytes descriptor = "MAC " + le16(s.version) + le16(0) + le32(52) + le32(24) + le32(4 * s.total_frames) + le32(44) + le32(1024)
            + le32(0) + le32(0) + Bytes(16, '\x11');
        return descriptor + le16(s.compression_level) + le16(0) + le32(s.blocks_per_frame) + le32(s.final_frame_blocks)
            + le32(s.total_frames) + le16(16) + le16(s.channels) + le32(s.sample_rate);
    }
    return "MAC " + le16(s.version) + le16(s.compression_level) + le16(0x20) + le16(s.channels) + le32(s.sample_rate) + le32(0) + le32(0)
        + le32(s.total_frames) + le32(s.final_frame_blocks);
}

// Headers and zeros for the frames, then the tags.
Bytes ape_file(const Stream& stream, const Bytes& tags = "", size_t size = 1024)
{
    return padded(headers(stream), size) + tags;
}

Bytes item(const Bytes& key, const Bytes& value)
{
    return le32(uint32_t(value.size())) + le32(0) + key + '\0' + value;
}

// The items and the footer, whose size counts both.
Bytes ape_tag(const Bytes& items, uint32_t version = 2000, uint32_t size_adjust = 0)
{
    return items + "APETAGEX" + le32(version) + le32(uint32_t(items.size() + 32) + size_adjust) + le32(1) + le32(0) + Bytes(8, '\0');
}

Bytes id3v1_tag(const Bytes& title, uint8_t genre)
{
    return "TAG" + padded(title, 30) + Bytes(60 + 4 + 30, '\0') + char(genre);
}

class ApeProbe : public PlayerTest {
protected:
    _tag_MEDIA_INFO info = new_media_info();
    int claimed = 0; // by any probe of the chain

    // The whole chain over the bytes as a device file.
    void probe_bytes(const Bytes& bytes) { info = PlayerTest::probe_bytes(bytes, &claimed); }

    std::u16string slot_text(MediaTagSlot slot) const { return info.tags[slot]; }
};

// --- Claiming ---------------------------------------------------------------------------------

TEST_F(ApeProbe, ClaimsOnlyTheMarkerAtTheStart)
{
    const Bytes file = ape_file({});
    struct Case {
        const char* name;
        Bytes file;
        bool claimed;
    } cases[] = {
        { "marker at the start", file, true },
        // No ID3v2 tag is skipped in front of the marker.
        { "behind an ID3v2 tag", "ID3\x03" + Bytes(5, '\0') + char(20) + Bytes(20, '\0') + file, false },
        { "a file of 255 bytes", file.substr(0, 255), false },
        { "marker without its space", "MAC_" + file.substr(4), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe_bytes(c.file);
        EXPECT_EQ(info.status, c.claimed ? S_OK : 1);
        EXPECT_EQ(info.format, c.claimed ? MEDIA_APE : MEDIA_NONE);
        EXPECT_EQ(claimed, c.claimed ? 1 : 0);
    }
}

// --- Headers and length ---------------------------------------------------------------------------

// At 1,000 samples a second the length in milliseconds is the block count itself.
TEST_F(ApeProbe, HeadersOfEveryVersionGiveTheirBlockCount)
{
    struct Case {
        const char* name;
        Stream stream;
        uint64_t blocks;
    } cases[] = {
        { "3.99, the format's example", { 3990, 1000, 2, 73728, 1000, 10 }, 664'552 },
        { "3.98, the first with a descriptor", { 3980, 1000, 1, 4608, 500, 3 }, 9'716 },
        { "3.97: old header, 294,912 a frame", { 3970, 1000, 2, 0, 100, 2 }, 295'012 },
        { "3.95", { 3950, 1000, 2, 0, 100, 2 }, 295'012 },
        { "3.94: 73,728 a frame", { 3940, 1000, 2, 0, 100, 2 }, 73'828 },
        { "3.90", { 3900, 1000, 2, 0, 100, 2 }, 73'828 },
        { "3.89 at level 4000: 73,728", { 3890, 1000, 2, 0, 100, 2, 4000 }, 73'828 },
        { "3.80 at level 4000", { 3800, 1000, 2, 0, 100, 2, 4000 }, 73'828 },
        { "3.80 at level 5000: 9,216", { 3800, 1000, 2, 0, 100, 2, 5000 }, 9'316 },
        { "3.80 at level 3000", { 3800, 1000, 2, 0, 100, 2, 3000 }, 9'316 },
        { "3.79 at level 4000", { 3790, 1000, 2, 0, 100, 2, 4000 }, 9'316 },
        { "one frame: its final blocks", { 3990, 1000, 2, 73728, 4321, 1 }, 4'321 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = ape_file(c.stream);
        probe_bytes(file);
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.format, MEDIA_APE);
        EXPECT_EQ(info.audio_tag, AUDIO_TAG_APE);
        EXPECT_EQ(info.sample_rate, 1000);
        EXPECT_EQ(info.channels, int32_t(c.stream.channels));
        EXPECT_EQ(info.duration, int32_t(c.blocks / 1000));
        EXPECT_EQ(info.audio_bit_rate, int32_t(double(file.size()) / double(c.blocks) * 8000));
        EXPECT_EQ(info.video_fourcc, 0u);
    }
}

TEST_F(ApeProbe, TheFormatsExampleLasts15Seconds)
{
    const Bytes file = ape_file({}, "", 1184);
    probe_bytes(file);
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(info.sample_rate, 44100);
    EXPECT_EQ(info.channels, 2);
    // 664,552 blocks at 44.1 kHz are 15,069 ms.
    EXPECT_EQ(info.duration, 15);
    EXPECT_EQ(info.audio_bit_rate, int32_t(1184.0 / 15069 * 8000));
}

TEST_F(ApeProbe, LengthsPast32BitsAndEmptyStreams)
{
    struct Case {
        const char* name;
        Stream stream;
        int32_t duration;
        int32_t bit_rate; // -1: none computed, the record's 0
    } cases[] = {
        // 100,000 frames of 294,912 blocks: 29,491,200,000 blocks, 668,734.7 s at 44.1 kHz.
        { "blocks past 32 bits", { 3950, 44100, 2, 0, 0, 100'001 }, 668'734, 0 },
        { "no frames", { 3990, 44100, 2, 73728, 1000, 0 }, 0, -1 },
        { "no sample rate", { 3990, 0, 2, 73728, 1000, 10 }, 0, -1 },
        { "under a millisecond", { 3990, 48000, 2, 73728, 40, 1 }, 0, -1 },
        // Every count at its largest: the length is held at the record's largest whole seconds.
        { "every count at its largest", { 3990, 1, 2, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF }, INT32_MAX, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe_bytes(ape_file(c.stream));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.sample_rate, int32_t(c.stream.sample_rate));
        EXPECT_EQ(info.duration, c.duration);
        EXPECT_EQ(info.audio_bit_rate, std::max(c.bit_rate, 0));
    }
}

// --- Tags -----------------------------------------------------------------------------------------

TEST_F(ApeProbe, Apev2ItemsAreUtf8)
{
    Bytes items = item("Title", "Grüße aus 東京") + item("Artist", "Ærø") + item("Album", "Ünïcode") + item("Track", "7/12")
        + item("Genre", "Rock") + item("Comment", "not read");
    probe_bytes(ape_file({}, ape_tag(items)));
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(slot_text(TAG_TITLE), u"Grüße aus 東京");
    EXPECT_EQ(slot_text(TAG_ARTIST), u"Ærø");
    EXPECT_EQ(slot_text(TAG_ALBUM), u"Ünïcode");
    EXPECT_EQ(slot_text(TAG_TRACK), u"7/12");
    EXPECT_EQ(slot_text(TAG_GENRE), u"Rock");
    for (int present : info.tag_present)
        EXPECT_EQ(present, 1);
    EXPECT_EQ(info.genre_index, -1);
}

TEST_F(ApeProbe, Apev1ItemsGoThroughTheSystemCodePage)
{
    device->component<kivo::CodePages>().set_ansi_code_page(950);
    struct Case {
        uint32_t version;
        Bytes title;
        std::u16string text;
    } cases[] = {
        { 1000, "\xAA\x46\xA8\xCA", u"東京" }, // Big5
        { 1999, "\xAA\x46\xA8\xCA", u"東京" },
        { 2000, "東京", u"東京" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        probe_bytes(ape_file({}, ape_tag(item("Title", c.title), c.version)));
        EXPECT_EQ(slot_text(TAG_TITLE), c.text);
    }
}

TEST_F(ApeProbe, Id3v1AtTheEndIsReadInsteadOfTheApeTag)
{
    Bytes apev2 = ape_tag(item("Title", "APE title") + item("Artist", "APE artist"));
    probe_bytes(ape_file({}, apev2 + id3v1_tag("ID3v1 title", 17)));
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(slot_text(TAG_TITLE), u"ID3v1 title");
    EXPECT_EQ(info.tag_present[TAG_ARTIST], 0);
    EXPECT_EQ(info.genre_index, 17);
    EXPECT_EQ(info.tag_present[TAG_GENRE], 1);
}

// Keys are matched whole, with their letter case and ending zero: a longer key is another item,
// and its value is never read from inside its key.
TEST_F(ApeProbe, KeysMatchWholeWithTheirLetterCase)
{
    struct Case {
        const char* name;
        Bytes items;
        std::u16string title, track;
    } cases[] = {
        { "longer keys", item("Titlesort", "Sorted") + item("Tracknumber", "12"), u"", u"" },
        { "longer keys beside the exact ones", item("Title", "Exact") + item("Titlesort", "Sorted") + item("Track", "3") + item("Tracknumber", "12"),
            u"Exact", u"3" },
        { "upper case", item("TITLE", "Upper") + item("TRACK", "4"), u"", u"" },
        { "shorter keys", item("Titl", "Short") + item("Trac", "5"), u"", u"" },
        { "a key found twice: the later wins", item("Title", "First") + item("Title", "Second"), u"Second", u"" },
        // A value of several texts keeps the first.
        { "several values", item("Title", Bytes("One\0Two", 7)), u"One", u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        probe_bytes(ape_file({}, ape_tag(c.items)));
        EXPECT_EQ(slot_text(TAG_TITLE), c.title);
        EXPECT_EQ(slot_text(TAG_TRACK), c.track);
        EXPECT_EQ(info.tag_present[TAG_TITLE], c.title.empty() ? 0 : 1);
    }
}

// Every size is held against the tag: an item that does not fit ends the walk, a tag that does not
// fit is not read; the stream's fields are read all the same.
TEST_F(ApeProbe, DamagedTagsLeaveOnlyTheSlots)
{
    const Bytes title = item("Title", "Kept");
    struct Case {
        const char* name;
        Bytes tags;
        std::u16string title, artist;
    } cases[] = {
        // Its value would run on into the footer's mark.
        { "an item reaching into the footer", ape_tag(title + le32(9) + le32(0) + "Artist" + '\0' + "A"), u"Kept", u"" },
        { "an item size of 2^32 - 1", ape_tag(title + le32(0xFFFFFFFF) + le32(0) + "Artist" + '\0' + "A"), u"Kept", u"" },
        { "a key without its zero", ape_tag(title + le32(1) + le32(0) + "Artist"), u"Kept", u"" },
        { "an item header cut by the footer", ape_tag(title + le32(1) + "Art"), u"Kept", u"" },
        { "items after a damaged one", ape_tag(le32(0xFFFFFFF0) + le32(0) + "X" + '\0' + title), u"", u"" },
        { "a tag size of 32", ape_tag("", 2000), u"", u"" },
        { "a tag size past 16 MiB", ape_tag(title, 2000, 16 * 1024 * 1024), u"", u"" },
        { "a tag larger than the file", ape_tag(title, 2000, 4096), u"", u"" },
        { "a tag size counting more items than there are", ape_tag(title, 2000, 10), u"", u"" },
        { "a footer without its mark", ape_tag(title).replace(title.size(), 8, "APETAGEZ"), u"", u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bytes before the tag that read as an artist, should the walk start too early.
        probe_bytes(ape_file({}, item("Artist", "Bad") + c.tags));
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.format, MEDIA_APE);
        EXPECT_EQ(info.sample_rate, 44100);
        EXPECT_EQ(slot_text(TAG_TITLE), c.title);
        EXPECT_EQ(slot_text(TAG_ARTIST), c.artist);
    }
}

// --- Files built from the format's description, read as exiftool, ffprobe and mutagen read them --

std::filesystem::path ape_media(const std::string& name)
{
    return std::filesystem::path(APE_MEDIA) / name;
}

struct ApeFixture {
    const char* name;
    bool mutagen_level_4000; // mutagen takes level 4000 of version 3.80 for another frame size
};
const ApeFixture ape_fixtures[] = {
    { "example-3990.ape", false },
    { "apev2-3990.ape", false },
    { "id3v1-over-apev2.ape", false },
    { "longer-keys.ape", false },
    { "mono48.ape", false },
    { "large-3990.ape", false },
    { "old-3950.ape", false },
    { "old-3900-mono.ape", false },
    { "old-3800-level4000.ape", true },
    { "old-3800.ape", false },
};

TEST_F(ApeProbe, BuiltFilesMatchTheReferenceTools)
{
    for (const ApeFixture& fixture : ape_fixtures) {
        SCOPED_TRACE(fixture.name);
        const References reference = read_references(ape_media(fixture.name));
        probe_bytes(file_bytes(ape_media(fixture.name)));
        ASSERT_EQ(info.status, S_OK);
        EXPECT_EQ(info.format, MEDIA_APE);
        EXPECT_EQ(info.audio_tag, AUDIO_TAG_APE);
        EXPECT_EQ(info.file_size, reference_number(reference, "ffprobe.format_size"));
        for (const char* key : { "ffprobe.sample_rate", "exiftool.MAC:SampleRate", "mutagen.sample_rate" })
            EXPECT_EQ(info.sample_rate, reference_number(reference, key)) << key;
        for (const char* key : { "ffprobe.channels", "exiftool.MAC:Channels", "mutagen.channels" })
            EXPECT_EQ(info.channels, reference_number(reference, key)) << key;

        SCOPED_TRACE(expected_difference(MEDIA_NONE, "duration"));
        EXPECT_EQ(info.duration, int32_t(std::stod(reference.at("ffprobe.format_duration"))));
        // exiftool gives a length only where the header stores the frame size.
        if (auto found = reference.find("exiftool.Composite:Duration"); found != reference.end()) {
            EXPECT_EQ(info.duration, int32_t(std::stod(found->second)));
        }
        if (fixture.mutagen_level_4000) {
            // mutagen's length with 73,728 blocks a frame in place of its 9,216.
            SCOPED_TRACE(expected_difference(MEDIA_APE, "duration"));
            const double blocks = std::stod(reference.at("mutagen.length")) * double(info.sample_rate)
                + double(reference_number(reference, "exiftool.MAC:TotalFrames") - 1) * (73728 - 9216);
            EXPECT_EQ(info.duration, int32_t(std::round(blocks) / info.sample_rate));
        } else {
            EXPECT_EQ(info.duration, int32_t(std::stod(reference.at("mutagen.length"))));
        }

        SCOPED_TRACE(expected_difference(MEDIA_APE, "audio_bit_rate"));
        const int64_t bit_rate = reference_number(reference, "ffprobe.format_bit_rate");
        EXPECT_GE(info.audio_bit_rate, bit_rate - 1);
        EXPECT_LE(info.audio_bit_rate, bit_rate + bit_rate / 1000 + 1);
    }
}

TEST_F(ApeProbe, BuiltFilesTagsMatchExiftool)
{
    constexpr struct {
        const char* field;
        MediaTagSlot slot;
    } fields[] = {
        { "Title", TAG_TITLE },
        { "Artist", TAG_ARTIST },
        { "Album", TAG_ALBUM },
        { "Track", TAG_TRACK },
        { "Genre", TAG_GENRE },
    };
    for (const ApeFixture& fixture : ape_fixtures) {
        SCOPED_TRACE(fixture.name);
        const References reference = read_references(ape_media(fixture.name));
        probe_bytes(file_bytes(ape_media(fixture.name)));
        // An ID3v1 tag is read instead of the APE tag; its genre is a number.
        const bool id3v1 = reference.count("exiftool.ID3v1:Title") > 0;
        for (const auto& field : fields) {
            SCOPED_TRACE(field.field);
            if (id3v1 && field.slot == TAG_GENRE) {
                EXPECT_EQ(slot_text(TAG_GENRE), u"");
                EXPECT_EQ(info.genre_index, reference_number(reference, "exiftool.ID3v1:Genre"));
                EXPECT_EQ(info.tag_present[TAG_GENRE], 1);
                continue;
            }
            auto found = reference.find((id3v1 ? "exiftool.ID3v1:" : "exiftool.APE:") + std::string(field.field));
            std::u16string expected = found == reference.end() ? u"" : from_utf8(found->second).substr(0, MEDIA_TAG_CHARS - 1);
            if (!id3v1) {
                auto from_mutagen = reference.find("mutagen.tag." + std::string(field.field));
                EXPECT_EQ(from_mutagen == reference.end() ? u"" : from_utf8(from_mutagen->second).substr(0, MEDIA_TAG_CHARS - 1), expected);
            }
            EXPECT_EQ(slot_text(field.slot), expected);
            EXPECT_EQ(info.tag_present[field.slot], expected.empty() ? 0 : 1);
        }
        if (!id3v1) {
            EXPECT_EQ(info.genre_index, -1);
        }
    }
}

// Cut and damaged copies of every file: a status and a whole record, never a crash or a read past
// the data (the sanitizer run watches the reads).
TEST_F(ApeProbe, CutAndDamagedFilesGiveAStatus)
{
    for (const ApeFixture& fixture : ape_fixtures) {
        SCOPED_TRACE(fixture.name);
        const Bytes whole = file_bytes(ape_media(fixture.name));
        // Cut points: the first block, and inside the tag's items, footer and ID3v1 tag at the end;
        // flips: the marker, version, counts and rate, and the footer's version and size.
        std::vector<std::pair<std::string, Bytes>> copies;
        for (size_t cut : { size_t(255), size_t(256), size_t(300), whole.size() - 129, whole.size() - 40, whole.size() - 20, whole.size() - 1 })
            copies.emplace_back("cut at " + std::to_string(cut), whole.substr(0, cut));
        for (size_t flip : { size_t(0), size_t(4), size_t(5), size_t(56), size_t(63), size_t(67), size_t(72), whole.size() - 24,
                 whole.size() - 20, whole.size() - 17, whole.size() - 100 }) {
            Bytes damaged = whole;
            damaged[flip] = char(~damaged[flip]);
            copies.emplace_back("flip at " + std::to_string(flip), damaged);
        }
        for (const auto& [name, bytes] : copies) {
            SCOPED_TRACE(name);
            probe_bytes(bytes);
            EXPECT_TRUE(info.status == S_OK || info.status == 1) << info.status;
            EXPECT_EQ(info.format, info.status == S_OK ? MEDIA_APE : MEDIA_NONE);
            EXPECT_GE(info.duration, 0);
            EXPECT_GE(info.audio_bit_rate, 0);
            for (const auto& text : info.tags)
                EXPECT_EQ(text[MEDIA_TAG_CHARS - 1], 0);
        }
    }
}

} // namespace
