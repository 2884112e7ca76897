#include "player/riff/RiffProbe.h"

#include "player/tests/PlayerTest.h"

#include "platform/kernel/tests/TestDevice.h"

#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace player_test;

namespace {

// --- RIFF files as the published AVI and WAVE layouts build them --------------------------------

// A chunk: code, size and data, and the pad byte after data of odd size.
Bytes chunk(std::string_view code, std::string_view data)
{
    Bytes bytes = Bytes(code) + le32(uint32_t(data.size())) + Bytes(data);
    if (data.size() % 2)
        bytes += '\0';
    return bytes;
}

Bytes riff_list(std::string_view type, std::string_view chunks)
{
    return chunk("LIST", Bytes(type) + Bytes(chunks));
}

Bytes riff_file(std::string_view form, std::string_view chunks)
{
    return "RIFF" + le32(uint32_t(chunks.size() + 4)) + Bytes(form) + Bytes(chunks);
}

// The main header: microseconds a frame, then thirteen values the probe passes over.
Bytes main_header(uint32_t microseconds_per_frame)
{
    return chunk("avih", le32(microseconds_per_frame) + Bytes(52, '\0'));
}

Bytes stream_header(std::string_view type)
{
    return chunk("strh", Bytes(type) + Bytes(52, '\0'));
}

// BITMAPINFOHEADER.
Bytes video_format(int32_t width, int32_t height, std::string_view compression)
{
    return chunk("strf", le32(40) + le32(uint32_t(width)) + le32(uint32_t(height)) + le16(1) + le16(24) + Bytes(compression) + Bytes(20, '\0'));
}

// WAVEFORMATEX with `extra` bytes after it (the extra size counts them unless told otherwise).
Bytes wave_format(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bytes_per_second, std::string_view extra = {},
    std::optional<uint32_t> extra_size = {})
{
    return le16(tag) + le16(channels) + le32(rate) + le32(bytes_per_second) + le16(4) + le16(16)
        + le16(extra_size.value_or(uint32_t(extra.size()))) + Bytes(extra);
}

Bytes video_stream(int32_t width = 320, int32_t height = 240, std::string_view compression = "FMP4")
{
    return riff_list("strl", stream_header("vids") + video_format(width, height, compression));
}

Bytes audio_stream(uint32_t tag = 0x55, uint32_t channels = 2, uint32_t rate = 44100, uint32_t bytes_per_second = 16000)
{
    return riff_list("strl", stream_header("auds") + chunk("strf", wave_format(tag, channels, rate, bytes_per_second)));
}

Bytes header_list(std::string_view chunks)
{
    return riff_list("hdrl", chunks);
}

Bytes standard_header_list(uint32_t microseconds_per_frame = 40000, std::string_view compression = "FMP4")
{
    return header_list(main_header(microseconds_per_frame) + video_stream(320, 240, compression) + audio_stream());
}

// A video object layer header of MPEG-4 visual naming aspect_ratio_info `info`: after the start
// code, no random access, object type 1 and no layer identifier.
Bytes object_layer(uint8_t info)
{
    return Bytes("\0\0\x01\x20\0", 5) + char(0x80 | info << 2) + Bytes(10, '\x55');
}

// Bits written as text ("1 011 ..."), closed with a stop bit and zeros to the next byte.
Bytes bit_bytes(std::string_view bits)
{
    Bytes bytes;
    int count = 0;
    auto put = [&](int bit) {
        if (count % 8 == 0)
            bytes += '\0';
        bytes.back() = char(bytes.back() | bit << (7 - count % 8));
        ++count;
    };
    for (char c : bits) {
        if (c == '0' || c == '1')
            put(c - '0');
    }
    put(1);
    while (count % 8)
        put(0);
    return bytes;
}

std::string binary(uint32_t value, int count)
{
    std::string bits;
    for (int i = count - 1; i >= 0; --i)
        bits += value >> i & 1 ? '1' : '0';
    return bits;
}

// A baseline sequence parameter set of 320 by 240 with a VUI that names aspect_ratio_idc `idc`
// (255: the ratio follows), behind a four-byte start code.
Bytes sequence_parameter_set(uint8_t idc, uint16_t sar_width = 0, uint16_t sar_height = 0)
{
    std::string bits = "01100111 01000010 00000000 00011110" // NAL header, profile 66, constraints, level 30
                       " 1 1 011 010 0"                      // id 0, frame number bits, order type 2, 1 reference, no gaps
                       " 000010100 0001111 1 1 0"            // 20 by 15 macroblocks, frames only, 8x8 inference, no crop
                       " 1 1 "                               // VUI, aspect ratio present
        + binary(idc, 8);
    if (idc == 255)
        bits += binary(sar_width, 16) + binary(sar_height, 16);
    return Bytes("\0\0\0\x01", 4) + bit_bytes(bits + " 000000000"); // the VUI's other flags clear
}

struct MoviChunk {
    Bytes code;
    Bytes data;
};

// Where the index counts its chunk offsets from, or no index at all.
enum class IndexOffsets {
    Relative, // the movi list's type
    Absolute, // the file's start
    NoIndex,
};

// A film: header list, the chunks of its movi list and an index of them all.
struct Film {
    Bytes header = standard_header_list();
    Bytes before_movi; // top-level chunks between the header list and the movi list
    std::vector<MoviChunk> chunks;
    IndexOffsets offsets = IndexOffsets::Relative;
    Bytes after_index;

    Bytes bytes() const
    {
        Bytes movi;
        Bytes index;
        const uint32_t movi_type_at = uint32_t(12 + header.size() + before_movi.size() + 8);
        for (const auto& [code, data] : chunks) {
            const uint32_t relative = uint32_t(4 + movi.size());
            const uint32_t offset = offsets == IndexOffsets::Absolute ? movi_type_at + relative : relative;
            index += code + le32(code == "00dc" && index.empty() ? 0x10 : 0) + le32(offset) + le32(uint32_t(data.size()));
            movi += chunk(code, data);
        }
        Bytes body = header + before_movi + riff_list("movi", movi);
        if (offsets != IndexOffsets::NoIndex)
            body += chunk("idx1", index);
        return riff_file("AVI ", body + after_index);
    }
};

// `frames` video chunks of `frame_bytes`, the first opening with `first_frame`, each followed by a
// chunk of sound.
std::vector<MoviChunk> frames(int count, size_t frame_bytes, const Bytes& first_frame = object_layer(2))
{
    std::vector<MoviChunk> chunks;
    for (int i = 0; i < count; ++i) {
        chunks.push_back({ "00dc", padded(i == 0 ? first_frame : Bytes(), frame_bytes) });
        chunks.push_back({ "01wb", Bytes(100, '\x11') });
    }
    return chunks;
}

Film film(int count, size_t frame_bytes = 1000)
{
    Film avi;
    avi.chunks = frames(count, frame_bytes);
    return avi;
}

// A WAV file of `size` bytes whose format chunk starts at `format_at` (zeros before it), cut
// where the size ends.
Bytes wav_file(size_t format_at, size_t size, const Bytes& format = wave_format(1, 2, 44100, 176400))
{
    Bytes bytes = padded("RIFF" + le32(uint32_t(size - 8)) + "WAVE", format_at) + chunk("fmt ", format);
    return padded(bytes, size).substr(0, size);
}

struct Expected {
    int32_t duration, frame_period, video_bit_rate, aspect_x, aspect_y;
};

void expect_film(const _tag_MEDIA_INFO& info, const Expected& expected)
{
    EXPECT_EQ(info.status, S_OK);
    EXPECT_EQ(info.format, MEDIA_AVI);
    EXPECT_EQ(info.duration, expected.duration);
    EXPECT_EQ(info.frame_period, expected.frame_period);
    EXPECT_EQ(info.video_bit_rate, expected.video_bit_rate);
    EXPECT_EQ(info.aspect_x, expected.aspect_x);
    EXPECT_EQ(info.aspect_y, expected.aspect_y);
}

} // namespace

using RiffProbe = PlayerTest;

// --- Claiming --------------------------------------------------------------------------------------

// An AVI file ends the chain, parsed or not; a WAV file is parsed and left to the probes after.
TEST_F(RiffProbe, ClaimsAviAndPassesWavOn)
{
    const struct {
        const char* name;
        Bytes bytes;
        int claimed;
        bool size_stored;
    } cases[] = {
        { "AVI", film(10).bytes(), 1, true },
        { "AVI without a header list", riff_file("AVI ", Bytes(300, '\0')), 1, true },
        { "WAV", wav_file(12, 4096), 0, true },
        { "another form", riff_file("RMID", Bytes(300, '\0')), 0, false },
        { "AVI under 256 bytes", riff_file("AVI ", header_list(main_header(40000))), 0, false },
        { "not RIFF", "RIFX" + film(10).bytes().substr(4), 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(u"\\NAND\\file.riff", c.bytes);
        HANDLE file = CreateFile(u"\\NAND\\file.riff", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        _tag_MEDIA_INFO info = new_media_info();
        EXPECT_EQ(ProbeRiff(info, file), c.claimed);
        CloseHandle(file);
        EXPECT_EQ(info.file_size, c.size_stored ? int64_t(c.bytes.size()) : 0);
    }
}

// --- AVI: index, duration, rates and aspect ---------------------------------------------------------

TEST_F(RiffProbe, IndexGivesDurationFramePeriodBitRateAndTheFirstFramesAspect)
{
    Film absolute = film(100);
    absolute.offsets = IndexOffsets::Absolute;
    Film no_index = film(100);
    no_index.offsets = IndexOffsets::NoIndex;
    // Chunks of stream 2 (a second video and a second sound) are not counted.
    Film third_stream = film(100);
    for (int i = 0; i < 50; ++i) {
        third_stream.chunks.push_back({ "02dc", Bytes(5000, '\0') });
        third_stream.chunks.push_back({ "02wb", Bytes(50, '\0') });
    }
    // Uncompressed frames ("db") count as video too; the first entry is a sound chunk.
    Film uncompressed;
    uncompressed.chunks.push_back({ "01wb", Bytes(100, '\0') });
    for (const auto& [code, data] : frames(100, 1000, object_layer(4)))
        uncompressed.chunks.push_back({ code == "00dc" ? "00db" : code, data });
    Film empty_index = film(100);
    empty_index.offsets = IndexOffsets::NoIndex;
    empty_index.after_index = chunk("idx1", "");

    const struct {
        const char* name;
        Film film;
        Expected expected;
    } cases[] = {
        // 100 frames of 40 ms and 1000 bytes: 4 s at 200,000 bit/s.
        { "offsets from the movi list", film(100), { 4, 40000, 200000, 12, 11 } },
        { "offsets from the file's start", absolute, { 4, 40000, 200000, 12, 11 } },
        { "no index", no_index, { 0, 0, 0, 0, 0 } },
        { "an index of no entries", empty_index, { 0, 0, 0, 0, 0 } },
        { "under one second", film(24), { 0, 40000, 0, 12, 11 } },
        { "stream 2", third_stream, { 4, 40000, 200000, 12, 11 } },
        { "uncompressed frames after a sound chunk", uncompressed, { 4, 40000, 200000, 16, 11 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(u"\\NAND\\film.avi", c.film.bytes());
        const _tag_MEDIA_INFO info = probe(u"\\NAND\\film.avi");
        expect_film(info, c.expected);
        // The header list alone gives the picture and the sound.
        EXPECT_EQ(info.video_fourcc, fourcc("FMP4"));
        EXPECT_EQ(info.width, 320);
        EXPECT_EQ(info.height, 240);
        EXPECT_EQ(info.audio_tag, 0x55);
        EXPECT_EQ(info.sample_rate, 44100);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.audio_bit_rate, 128000);
    }
}

TEST_F(RiffProbe, H264FilmsTakeTheAspectOfTheirFirstSequenceParameterSet)
{
    const Bytes delimiter("\0\0\0\x01\x09\xF0", 6);
    const struct {
        const char* name;
        std::string_view compression;
        Bytes first_frame;
        int32_t aspect_x, aspect_y;
    } cases[] = {
        { "aspect_ratio_idc 2", "H264", sequence_parameter_set(2), 12, 11 },
        { "aspect_ratio_idc 14 is reserved", "H264", sequence_parameter_set(14), 0, 0 },
        { "the ratio written out", "h264", sequence_parameter_set(255, 64, 45), 64, 45 },
        { "after another NAL unit; the first set counts", "H264", delimiter + sequence_parameter_set(13) + sequence_parameter_set(2), 160, 99 },
        { "a parameter set cut short names nothing", "H264", sequence_parameter_set(2).substr(0, 12), 0, 0 },
        // Any other compression is read for MPEG-4 visual object layers.
        { "another compression", "XVID", sequence_parameter_set(2) + object_layer(3), 10, 11 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Film avi;
        avi.header = standard_header_list(40000, c.compression);
        avi.chunks = frames(50, 0, c.first_frame);
        write(u"\\NAND\\film.avi", avi.bytes());
        const _tag_MEDIA_INFO info = probe(u"\\NAND\\film.avi");
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.video_fourcc, fourcc(c.compression));
        EXPECT_EQ(info.aspect_x, c.aspect_x);
        EXPECT_EQ(info.aspect_y, c.aspect_y);
    }
}

// --- AVI: the header list and the traces of what the parser passes over ------------------------

TEST_F(RiffProbe, HeaderListTakesTheFirstVideoAndAudioStreams)
{
    const Bytes avih = main_header(40000);
    const struct {
        const char* name;
        Bytes header;
        int32_t width, height;
        uint32_t compression;
        int32_t audio_tag;
        std::vector<std::string> traces;
    } cases[] = {
        { "stream lists with more after the format",
            header_list(avih
                + riff_list("strl", stream_header("vids") + video_format(320, 240, "FMP4") + chunk("indx", Bytes(24, '\0')) + chunk("vprp", Bytes(68, '\0')) + chunk("strn", "video"))
                + riff_list("strl", stream_header("auds") + chunk("strf", wave_format(0x55, 2, 44100, 16000)) + chunk("JUNK", Bytes(7, '\0')))),
            320, 240, fourcc("FMP4"), 0x55, {} },
        { "second streams of each kind",
            header_list(avih + audio_stream(1) + video_stream(320, 240) + video_stream(640, 480, "XVID") + audio_stream(0x2000)),
            320, 240, fourcc("FMP4"), 1, {} },
        { "MIDI, text and other lists pass silently",
            header_list(avih + riff_list("strl", stream_header("mids")) + riff_list("strl", stream_header("txts")) + riff_list("odml", chunk("dmlh", le32(100))) + video_stream() + audio_stream()),
            320, 240, fourcc("FMP4"), 0x55, {} },
        { "a top-down frame is as many rows high", header_list(avih + video_stream(320, -240) + audio_stream()), 320, 240, fourcc("FMP4"), 0x55, {} },
        { "a stream of unknown type", header_list(avih + riff_list("strl", stream_header("iavs") + video_format(64, 48, "dvsd")) + video_stream() + audio_stream()),
            320, 240, fourcc("FMP4"), 0x55, { "ERROR: fcc_type is not valid=69617673" } },
        { "a stream header under another code is read all the same",
            header_list(avih + riff_list("strl", chunk("strx", "vids" + Bytes(52, '\0')) + video_format(160, 120, "FMP4")) + audio_stream()),
            160, 120, fourcc("FMP4"), 0x55, { "ERROR: not strh" } },
        { "no format after the stream header", header_list(avih + riff_list("strl", stream_header("vids") + chunk("JUNK", "")) + audio_stream()),
            0, 0, 0, 0x55, { "ERROR: not strf=4A554E4B" } },
        { "another chunk ends the header list", header_list(avih + video_stream() + chunk("dmlh", le32(100)) + audio_stream()),
            320, 240, fourcc("FMP4"), 0, { "ERROR: neither avih nor LIST(strl)=646D6C68" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Film avi = film(30);
        avi.header = c.header;
        write(u"\\NAND\\film.avi", avi.bytes());
        const size_t lines_before = kivo::test::debug_lines(*device).size();
        const _tag_MEDIA_INFO info = probe(u"\\NAND\\film.avi");
        expect_film(info, { 1, 40000, 240000, 12, 11 });
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.video_fourcc, c.compression);
        EXPECT_EQ(info.audio_tag, c.audio_tag);
        const auto lines = kivo::test::debug_lines(*device);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + std::ptrdiff_t(lines_before), lines.end()), c.traces);
    }
}

TEST_F(RiffProbe, TopLevelChunksOfOtherKindsArePassedOverWithTheirPadBytes)
{
    Film avi = film(100);
    avi.before_movi = chunk("JUNK", Bytes(3, '\0')) + riff_list("INFO", chunk("ISFT", "Lavf")) + riff_list("xyzw", chunk("abc ", Bytes(5, '\0')))
        + chunk("abcd", Bytes(5, 'z'));
    avi.after_index = chunk("JUNK", Bytes(1, '\0'));
    write(u"\\NAND\\film.avi", avi.bytes());
    const _tag_MEDIA_INFO info = probe(u"\\NAND\\film.avi");
    expect_film(info, { 4, 40000, 200000, 12, 11 });
    EXPECT_EQ(kivo::test::debug_lines(*device), (std::vector<std::string> { "ERROR: Unknown Chunk FourCC =78797A77 ", "ERROR: Unknown Chunk ID =61626364 " }));
}

// The file is claimed, but a film without a header list, or whose first video chunk cannot be
// read, leaves no result.
TEST_F(RiffProbe, FailedParsesLeaveTheRecordAsItWas)
{
    Film no_header = film(10);
    no_header.header = chunk("JUNK", Bytes(300, '\0'));
    Film beyond = film(10);
    beyond.offsets = IndexOffsets::NoIndex;
    beyond.after_index = chunk("idx1", "00dc" + le32(0x10) + le32(0x7FFFFFF0) + le32(1000));
    for (const Film& avi : { no_header, beyond }) {
        write(u"\\NAND\\film.avi", avi.bytes());
        const _tag_MEDIA_INFO info = probe(u"\\NAND\\film.avi");
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.format, MEDIA_NONE);
        EXPECT_EQ(info.width, 0);
        EXPECT_EQ(info.file_size, int64_t(avi.bytes().size()));
    }
}

// --- AVI: lengths and sums from the file, each checked or widened ------------------------------

Bytes index_entry(std::string_view code, uint32_t offset, uint32_t size)
{
    return Bytes(code) + le32(0) + le32(offset) + le32(size);
}

TEST_F(RiffProbe, LengthsBeyondTheirChunkListOrFileEndWhatTheyHold)
{
    // The audio format's extra size says more than its chunk, the last of the header list, holds.
    Film extra = film(100);
    extra.header = header_list(main_header(40000) + video_stream() + riff_list("strl", stream_header("auds") + chunk("strf", wave_format(0x55, 2, 44100, 16000, "", 0xFFFF))));
    // A stream list that reaches beyond the header list ends it: the video stream is not read.
    Film stream_beyond = film(100);
    stream_beyond.header = header_list(main_header(40000) + audio_stream() + video_stream());
    stream_beyond.header.replace(stream_beyond.header.size() - video_stream().size() + 4, 4, le32(0x7FFFFFF0));
    // A header list that reaches beyond the file is read as far as the file goes; everything
    // after it lies inside it, so there is no index.
    Film header_beyond = film(100);
    header_beyond.header.replace(4, 4, le32(0xFFFFFFF0));
    // The first video chunk says it runs far beyond the file: it is read to the file's end.
    Film frame_beyond = film(100);
    frame_beyond.chunks[0].data = object_layer(5);
    Bytes frame_beyond_bytes = frame_beyond.bytes();
    frame_beyond_bytes.replace(frame_beyond_bytes.find("00dc") + 4, 4, le32(0xFFFFFFF0));
    // An index that says it runs beyond the file counts the entries the file holds; one of less
    // than an entry counts none.
    Film index_beyond = film(100);
    Bytes index_beyond_bytes = index_beyond.bytes();
    index_beyond_bytes.replace(index_beyond_bytes.find("idx1") + 4, 4, le32(0x7FFFFFF0));
    Film partial_entry = film(100);
    partial_entry.offsets = IndexOffsets::NoIndex;
    partial_entry.after_index = chunk("idx1", index_entry("00dc", 4, 1000).substr(0, 12));

    const struct {
        const char* name;
        Bytes bytes;
        Expected expected;
        int32_t width, audio_tag;
    } cases[] = {
        { "audio extra size beyond its chunk", extra.bytes(), { 4, 40000, 200000, 12, 11 }, 320, 0x55 },
        { "stream list beyond the header list", stream_beyond.bytes(), { 4, 40000, 200000, 12, 11 }, 0, 0x55 },
        { "header list beyond the file", header_beyond.bytes(), { 0, 0, 0, 0, 0 }, 320, 0x55 },
        { "first video chunk beyond the file", frame_beyond_bytes, { 4, 40000, (16 + 99 * 1000) * 8 / 4, 40, 33 }, 320, 0x55 },
        { "index beyond the file", index_beyond_bytes, { 4, 40000, 200000, 12, 11 }, 320, 0x55 },
        { "index of part of an entry", partial_entry.bytes(), { 0, 0, 0, 0, 0 }, 320, 0x55 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(u"\\NAND\\film.avi", c.bytes);
        const _tag_MEDIA_INFO info = probe(u"\\NAND\\film.avi");
        expect_film(info, c.expected);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.audio_tag, c.audio_tag);
    }
}

// Durations, byte sums and rates pass 32 bits before they are divided down.
TEST_F(RiffProbe, SumsAndProductsAreTakenInSixtyFourBits)
{
    // 20,000 frames of 40 ms: 8·10^9 in 100-ns units; the index is read in several pieces.
    Film long_film = film(1, 10);
    long_film.offsets = IndexOffsets::NoIndex;
    Bytes entries;
    for (int i = 0; i < 20000; ++i)
        entries += index_entry("00dc", 4, 10);
    long_film.after_index = chunk("idx1", entries);
    // Three frames of 10 s that the index says hold 0x60000000 bytes each.
    Film large_frames = film(1, 10);
    large_frames.header = header_list(main_header(10'000'000) + video_stream() + audio_stream(1, 2, 48000, 300'000'000));
    large_frames.offsets = IndexOffsets::NoIndex;
    large_frames.after_index = chunk("idx1", index_entry("00dc", 4, 0x60000000) + index_entry("00dc", 4, 0x60000000) + index_entry("00dc", 4, 0x60000000));

    const struct {
        const char* name;
        Film film;
        int32_t duration, video_bit_rate, audio_bit_rate;
    } cases[] = {
        { "long film", long_film, 800, 20000 * 10 * 8 / 800, 128000 },
        { "large frames", large_frames, 30, int32_t(uint64_t(3) * 0x60000000 * 8 / 30), INT32_MAX },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(u"\\NAND\\film.avi", c.film.bytes());
        const _tag_MEDIA_INFO info = probe(u"\\NAND\\film.avi");
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.duration, c.duration);
        EXPECT_EQ(info.video_bit_rate, c.video_bit_rate);
        EXPECT_EQ(info.audio_bit_rate, c.audio_bit_rate);
    }
}

// --- WAV ---------------------------------------------------------------------------------------------

TEST_F(RiffProbe, WavFormatIsLookedForWithinTheFirst2048Bytes)
{
    const struct {
        const char* name;
        Bytes bytes;
        bool found;
    } cases[] = {
        { "format first", wav_file(12, 4096), true },
        { "at an odd offset", wav_file(1001, 4096), true },
        { "at offset 2023", wav_file(2023, 4096), true },
        { "at offset 2024", wav_file(2024, 4096), false },
        { "2047 bytes", wav_file(12, 2047), false },
        // 2036 bytes are read from offset 12; the format's fields end within them.
        { "2048 bytes with the format at 2023", wav_file(2023, 2048), true },
        { "no format", padded("RIFF" + le32(4088) + "WAVEdata" + le32(4076), 4096), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(u"\\NAND\\sound.wav", c.bytes);
        const _tag_MEDIA_INFO info = probe(u"\\NAND\\sound.wav");
        EXPECT_EQ(info.file_size, int64_t(c.bytes.size()));
        if (!c.found) {
            EXPECT_EQ(info.status, 1);
            EXPECT_EQ(info.format, MEDIA_NONE);
            continue;
        }
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.format, MEDIA_WAV);
        EXPECT_EQ(info.audio_tag, 1);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.sample_rate, 44100);
        EXPECT_EQ(info.audio_bit_rate, 1411200);
    }
}

TEST_F(RiffProbe, WavTakesTheFormatAsTheFileHoldsIt)
{
    const struct {
        Bytes format;
        int32_t audio_tag, channels, sample_rate, audio_bit_rate;
    } cases[] = {
        { wave_format(0xFFFE, 6, 48000, 576000, Bytes(22, '\0')), 0xFFFE, 6, 48000, 4608000 },
        { wave_format(0x55, 1, 22050, 4000).substr(0, 16), 0x55, 1, 22050, 32000 },
        { wave_format(3, 2, 0xFFFFFFFF, 0xFFFFFFFF), 3, 2, INT32_MAX, INT32_MAX },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.audio_tag);
        write(u"\\NAND\\sound.wav", wav_file(36, 3000, c.format));
        const _tag_MEDIA_INFO info = probe(u"\\NAND\\sound.wav");
        EXPECT_EQ(info.status, S_OK);
        EXPECT_EQ(info.audio_tag, c.audio_tag);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.sample_rate, c.sample_rate);
        EXPECT_EQ(info.audio_bit_rate, c.audio_bit_rate);
        EXPECT_EQ(info.duration, 0);
        EXPECT_EQ(info.video_fourcc, 0u);
    }
}
