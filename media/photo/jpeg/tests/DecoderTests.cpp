// The decoder core over pictures it must refuse, damaged and cut-short data, and the choices it
// makes from the output size.

#include "media/photo/jpeg/tests/JpegTest.h"

#include <functional>

using namespace jpeg_test;

namespace {

size_t frame_header(const Bytes& jpeg)
{
    size_t at = find_marker(jpeg, 0xC0);
    return at != std::string::npos ? at : find_marker(jpeg, 0xC2);
}

Bytes patched(Bytes jpeg, size_t at, uint8_t value)
{
    jpeg.at(at) = char(value);
    return jpeg;
}

// Markers between SOI and the frame header.
int markers_before_frame(const Bytes& jpeg)
{
    int count = 0;
    for (size_t at = 2; at < frame_header(jpeg); at += segment_at(jpeg, at).size())
        ++count;
    return count;
}

// The JPEG with comment segments after SOI so that `total` markers come before the frame header.
Bytes with_markers_before_frame(const Bytes& jpeg, int total)
{
    Bytes comments;
    for (int i = markers_before_frame(jpeg); i < total; ++i)
        comments += segment(0xFE, "kivo");
    return jpeg.substr(0, 2) + comments + jpeg.substr(2);
}

// The tiles of `tile` x `tile` pixels in raster order: how many lead that equal `intact`, and
// whether all the rest are black (never written).
struct Tiles {
    int equal = 0;
    int total = 0;
    bool rest_black = true;
};

Tiles compare_tiles(const Decoded& decoded, const Decoded& intact, int tile)
{
    Tiles tiles;
    bool leading = true;
    for (int ty = 0; ty * tile < decoded.height; ++ty) {
        for (int tx = 0; tx * tile < decoded.width; ++tx, ++tiles.total) {
            bool same = true;
            bool black = true;
            for (int y = ty * tile; y < std::min(decoded.height, (ty + 1) * tile); ++y) {
                for (int x = tx * tile; x < std::min(decoded.width, (tx + 1) * tile); ++x) {
                    same = same && decoded.at(x, y) == intact.at(x, y);
                    black = black && decoded.at(x, y) == 0;
                }
            }
            leading = leading && same;
            if (leading)
                ++tiles.equal;
            else
                tiles.rest_black = tiles.rest_black && black;
        }
    }
    return tiles;
}

} // namespace

TEST(JpegDecoder, RefusesWhatItDoesNotDecode)
{
    const Bytes baseline = corpus_file("sample-1x1.jpg");
    const Bytes subsampled = corpus_file("sample-2x2.jpg");
    const size_t sof = frame_header(baseline);
    const size_t sos = find_marker(baseline, 0xDA);
    const size_t dht = find_marker(baseline, 0xC4);
    const size_t dqt = find_marker(baseline, 0xDB);
    // In the scan header: the first selector and its tables at +5 and +6, Se after the selectors.
    const size_t scan_se = sos + 5 + 2 * 3 + 1;

    auto over_subscribed = [&] {
        Bytes jpeg = baseline;
        // Three codes of length 1 (the counts follow the table's class and number).
        uint8_t* counts = reinterpret_cast<uint8_t*>(&jpeg[dht + 5]);
        counts[0] += 3;
        for (int length = 1; length < 16; ++length) {
            if (counts[length] >= 3) {
                counts[length] -= 3;
                break;
            }
        }
        return jpeg;
    };

    struct Case {
        const char* name;
        std::function<Bytes()> bytes;
    } cases[] = {
        { "SOF1 (cjpeg -quality 5)", [] { return corpus_file("refused-sof1.jpg"); } },
        { "SOF3 (lossless)", [&] { return patched(baseline, sof + 1, 0xC3); } },
        { "SOF9 (cjpeg -arithmetic)", [] { return corpus_file("refused-sof9.jpg"); } },
        { "four components (CMYK)", [] { return corpus_file("refused-cmyk.jpg"); } },
        { "12-bit samples", [&] { return patched(baseline, sof + 4, 12); } },
        { "Se > 63 in the first scan", [&] { return patched(baseline, scan_se, 64); } },
        { "DQT number 5", [&] { return patched(baseline, dqt + 4, 0x05); } },
        { "an over-subscribed DHT", over_subscribed },
        { "EOI before SOS", [&] { return baseline.substr(0, sos) + "\xFF\xD9"; } },
        { "EOI before SOS, progressive", [] {
             Bytes progressive = corpus_file("progressive.jpg");
             return progressive.substr(0, find_marker(progressive, 0xDA)) + "\xFF\xD9";
         } },
        { "51 markers before SOF", [&] { return with_markers_before_frame(baseline, 51); } },
        { "H = 5", [&] { return patched(baseline, sof + 11, 0x51); } },
        { "more than 10 blocks in an MCU", [&] { return patched(subsampled, frame_header(subsampled) + 11, 0x44); } },
        { "a sequential first scan without every component", [] { return corpus_file("refused-sequential-scans.jpg"); } },
        { "a scan selector that names no component", [&] { return patched(baseline, sos + 5, 9); } },
        { "a scan using an undefined Huffman table", [&] { return patched(baseline, sos + 6, 0x33); } },
        { "a frame using quantiser table 4", [&] { return patched(baseline, sof + 12, 4); } },
        { "a frame of width 0", [&] { return patched(patched(baseline, sof + 7, 0), sof + 8, 0); } },
        { "no SOI", [&] { return baseline.substr(2); } },
        { "nothing", [] { return Bytes(); } },
    };
    ASSERT_EQ(decode(baseline, 64, 48).init, 0) << "the pictures the cases change";
    for (const Case& c : cases) {
        Decoded decoded = decode(c.bytes(), 64, 48);
        EXPECT_EQ(decoded.init, -1) << c.name;
    }
}

TEST(JpegDecoder, TakesFillBytesFiftyMarkersAndTablesDefinedAgainAndAgain)
{
    const Bytes baseline = corpus_file("sample-2x2.jpg");
    const Decoded intact = decode(baseline, 203, 157);
    ASSERT_EQ(intact.result, 0);

    // Fill bytes before the markers ahead of the frame header and the scan.
    Bytes filled = baseline;
    for (uint8_t code : { uint8_t(0xDA), uint8_t(0xC0), uint8_t(0xDB) }) {
        size_t at = find_marker(filled, code);
        filled.insert(at, "\xFF\xFF\xFF");
    }
    // The Huffman tables defined 200 times over before the scan: each redefinition takes its
    // table's place, so the storage never runs out.
    Bytes redefined = baseline;
    size_t sos = find_marker(redefined, 0xDA);
    Bytes tables;
    for (int nth = 0; find_marker(baseline, 0xC4, nth) != std::string::npos; ++nth)
        tables += segment_at(baseline, find_marker(baseline, 0xC4, nth));
    Bytes many;
    for (int i = 0; i < 200; ++i)
        many += tables;
    redefined.insert(sos, many);

    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        { "fill bytes", filled },
        { "50 markers before SOF", with_markers_before_frame(baseline, 50) },
        { "tables defined 200 times", redefined },
    };
    for (const Case& c : cases) {
        Decoded decoded = decode(c.bytes, 203, 157);
        ASSERT_EQ(decoded.init, 0) << c.name;
        EXPECT_EQ(decoded.result, 0) << c.name;
        EXPECT_EQ(decoded.pixels, intact.pixels) << c.name;
    }
}

TEST(JpegDecoder, ComponentsOfOtherNamesWithoutJfifSegmentDecodeAsYCbCr)
{
    // The JFIF segment taken out and the components named 2, 3 and 4 (in the frame and in the
    // scan): colour mode 2, decoded as YCbCr like the original.
    const Bytes original = corpus_file("sample-1x1.jpg");
    size_t app0 = find_marker(original, 0xE0);
    Bytes renamed = original.substr(0, app0) + original.substr(app0 + segment_at(original, app0).size());
    size_t sof = find_marker(renamed, 0xC0);
    size_t sos = find_marker(renamed, 0xDA);
    for (int i = 0; i < 3; ++i) {
        renamed[sof + 10 + 3 * i] = char(2 + i);
        renamed[sos + 5 + 2 * i] = char(2 + i);
    }
    Decoded expected = decode(original, 203, 157);
    Decoded decoded = decode(renamed, 203, 157);
    EXPECT_EQ(expected.info.colour_mode, 0);
    EXPECT_EQ(decoded.info.colour_mode, 2);
    EXPECT_EQ(decoded.result, 0);
    EXPECT_EQ(decoded.pixels, expected.pixels);
}

TEST(JpegDecoder, DamagedDataEndsTheScanAndKeepsWhatWasDecoded)
{
    // A grey picture of two blocks: the first one flat (DC difference +8, level 129), the
    // second one damaged. DC codes: 00 for size 0, 01 for size 4; AC codes: 00 the end of the
    // block, 01 fifteen zeros and a coefficient of one bit.
    HandMadeJpeg jpeg(16, 8);
    jpeg.table(0x00, { 0, 2 }, Bytes { 0, 4 });
    jpeg.table(0x10, { 0, 2 }, Bytes { 0x00, char(0xF1) });
    const std::string first_block = "01 1000 00";
    // Sound data follows the damage, so that only the damage can end the scan.
    const std::string sound_data = "00 00 00 00 00 00 00 00 00 00";
    struct Case {
        const char* name;
        std::string second_block;
    } cases[] = {
        { "a run past coefficient 63", "00  011 011 011 011" },
        { "bits that are no code", "11 11 11 11" },
    };
    const uint16_t level_129 = rgb565(129, 129, 129);
    for (const Case& c : cases) {
        Decoded decoded = decode(jpeg.scan(first_block + c.second_block + sound_data), 16, 8);
        ASSERT_EQ(decoded.init, 0) << c.name;
        EXPECT_EQ(decoded.result, 0) << c.name;
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(decoded.at(x, 3), x < 8 ? level_129 : 0) << c.name << ", column " << x;
    }
    // The same picture with both blocks sound.
    Decoded sound = decode(jpeg.scan(first_block + "00 00"), 16, 8);
    EXPECT_EQ(sound.at(12, 3), level_129);
}

TEST(JpegDecoder, HugeQuantisersAndCoefficientsSaturate)
{
    // Six grey blocks whose DC terms climb by 2047 each, under a 16-bit DC quantiser of 65535:
    // their products leave 32 bits from the fifth block on, and every block is white. With the
    // differences negative, every block is black. DC codes: 00 for size 0, 01 for size 11; AC
    // codes: 0 the end of the block.
    for (bool negative : { false, true }) {
        Bytes tables = Bytes(1, char(0x10)) + "\xFF\xFF" + Bytes(126, '\1');
        HandMadeJpeg jpeg(48, 8, tables);
        jpeg.table(0x00, { 0, 2 }, Bytes { 0, 11 });
        jpeg.table(0x10, { 1 }, Bytes { 0 });
        std::string block = negative ? "01 00000000000 0" : "01 11111111111 0";
        std::string bits;
        for (int i = 0; i < 6; ++i)
            bits += block;
        Decoded decoded = decode(jpeg.scan(bits), 48, 8);
        ASSERT_EQ(decoded.init, 0);
        EXPECT_EQ(decoded.result, 0);
        for (int x = 0; x < 48; ++x)
            EXPECT_EQ(decoded.at(x, 4), negative ? 0x0000 : 0xFFFF) << "column " << x;
    }
}

TEST(JpegDecoder, ACutShortSequentialPictureShowsWhatWasDecoded)
{
    // Cut at 60 percent, the MCUs (16 x 16 pixels) before the cut decode as in the whole file
    // and those after it stay black, also when the restart marker to look for is not there.
    for (const char* name : { "sample-2x2.jpg", "restart-3-mcus.jpg" }) {
        Bytes whole = corpus_file(name);
        Decoded intact = decode(whole, 203, 157);
        Decoded cut = decode(whole.substr(0, whole.size() * 6 / 10), 203, 157);
        ASSERT_EQ(cut.init, 0) << name;
        EXPECT_EQ(cut.result, 0) << name;
        Tiles tiles = compare_tiles(cut, intact, 16);
        EXPECT_GT(tiles.equal, tiles.total / 3) << name;
        EXPECT_LT(tiles.equal, tiles.total) << name;
        EXPECT_TRUE(tiles.rest_black) << name;
    }
}

TEST(JpegDecoder, ARestartIntervalWithoutRestartMarkersEndsTheScan)
{
    // A restart interval of 3 MCUs declared in a picture written without restart markers: the
    // first interval decodes, the search for its marker finds the end of the picture.
    const Bytes whole = corpus_file("sample-2x2.jpg");
    Bytes declared = whole;
    declared.insert(find_marker(whole, 0xDA), segment(0xDD, Bytes { 0, 3 }));
    Decoded intact = decode(whole, 203, 157);
    Decoded decoded = decode(declared, 203, 157);
    ASSERT_EQ(decoded.init, 0);
    EXPECT_EQ(decoded.result, 0);
    Tiles tiles = compare_tiles(decoded, intact, 16);
    EXPECT_EQ(tiles.equal, 3);
    EXPECT_TRUE(tiles.rest_black);
}

TEST(JpegDecoder, ARestartIntervalThatRunsShortIsPassedOver)
{
    // restart-3-mcus.jpg (203 x 157 in 4:2:0: 13 x 10 MCUs of 16 x 16 pixels) has a restart
    // marker every 3 MCUs; the data of the sixth interval is taken out.
    const Bytes whole = corpus_file("restart-3-mcus.jpg");
    size_t sos = find_marker(whole, 0xDA);
    std::vector<size_t> restarts;
    for (size_t at = sos + 2; at + 1 < whole.size(); ++at) {
        if (uint8_t(whole[at]) == 0xFF && uint8_t(whole[at + 1]) >= 0xD0 && uint8_t(whole[at + 1]) <= 0xD7)
            restarts.push_back(at);
    }
    ASSERT_GT(restarts.size(), 6u);
    Bytes damaged = whole.substr(0, restarts[4] + 2) + whole.substr(restarts[5]);
    Decoded intact = decode(whole, 203, 157);
    Decoded decoded = decode(damaged, 203, 157);
    ASSERT_EQ(decoded.result, 0);
    // MCUs 15 to 17 (the sixth interval) stay black, all others are as in the whole file.
    const int mcu_columns = 13;
    for (int mcu = 0; mcu < 13 * 10; ++mcu) {
        int x0 = (mcu % mcu_columns) * 16;
        int y0 = (mcu / mcu_columns) * 16;
        bool black = true;
        bool same = true;
        for (int y = y0; y < std::min(157, y0 + 16); ++y) {
            for (int x = x0; x < std::min(203, x0 + 16); ++x) {
                black = black && decoded.at(x, y) == 0;
                same = same && decoded.at(x, y) == intact.at(x, y);
            }
        }
        if (mcu >= 15 && mcu < 18)
            EXPECT_TRUE(black) << "MCU " << mcu;
        else
            EXPECT_TRUE(same) << "MCU " << mcu;
    }
}

TEST(JpegDecoder, ACutShortProgressivePictureFails)
{
    const Bytes whole = corpus_file("restart-progressive.jpg");
    ASSERT_EQ(decode(whole, 203, 157).result, 0);
    for (size_t length : { whole.size() * 7 / 10, whole.size() - 2 }) {
        Decoded decoded = decode(whole.substr(0, length), 203, 157);
        ASSERT_EQ(decoded.init, 0) << length;
        EXPECT_LT(decoded.result, 0) << length;
    }
}

TEST(JpegDecoder, ALaterScanWithImpossibleParametersIsPassedOver)
{
    // The last scan of a progressive picture (a refinement of the luminance's AC terms) once
    // left out and once given Se = 64: both decode alike.
    const Bytes whole = corpus_file("approximation.jpg");
    int scans = 0;
    while (find_marker(whole, 0xDA, scans) != std::string::npos)
        ++scans;
    size_t last = find_marker(whole, 0xDA, scans - 1);
    size_t end = find_marker(whole, 0xD9);
    Bytes left_out = whole.substr(0, last) + whole.substr(end);
    Bytes impossible = patched(whole, last + 5 + 2 + 1, 64);
    Decoded without = decode(left_out, 203, 157);
    Decoded passed_over = decode(impossible, 203, 157);
    ASSERT_EQ(without.result, 0);
    EXPECT_EQ(passed_over.result, 0);
    EXPECT_EQ(passed_over.pixels, without.pixels);
    EXPECT_NE(without.pixels, decode(whole, 203, 157).pixels);
}

TEST(JpegDecoder, SizesAreReckonedInSixtyFourBits)
{
    // A progressive 4:2:0 frame header of 65535 x 65535: all its coefficients would take exactly
    // 3 x 2^32 bytes, which 32-bit arithmetic makes 0. Decoded in full (at 40000 x 40000) that is
    // refused; at a small output only the DC terms are kept (200 MB).
    Bytes huge = corpus_file("progressive.jpg");
    size_t sof = frame_header(huge);
    for (int i = 5; i < 9; ++i)
        huge[sof + i] = char(0xFF);
    struct Case {
        int width, height;
        int answer;
        int scale;
    } cases[] = {
        { 40000, 40000, -1, 5 },
        { 50, 50, 0, 1 },
    };
    for (const Case& c : cases) {
        JpegDecoder decoder;
        FILE* file = open_bytes(huge);
        std::vector<uint32_t> tables(2 * size_t(c.width));
        JpegDecInfo info {};
        EXPECT_EQ(TCCXXX_JPEGDEC_Init2(decoder, file, c.width, c.height, tables.data(), &info, fread), c.answer) << c.width;
        EXPECT_EQ(decoder.scale(), c.scale) << c.width;
        if (c.answer == 0) {
            EXPECT_EQ(info.width, 65535);
            EXPECT_GT(int64_t(info.work_size), int64_t(8192) * 8192 * 2);
        }
        std::fclose(file);
    }
}

TEST(JpegDecoder, ScalesBlocksToTheFewestEighthsThatCoverTheOutputOnTheBindingAxis)
{
    // scaling.jpg is 240 x 160: N eighths give 30 x N columns, 20 x N rows.
    const Bytes jpeg = corpus_file("scaling.jpg");
    struct Case {
        int width, height;
        int scale;
    } cases[] = {
        { 30, 160, 1 }, // 240 = 8 x 30: the DC term alone
        { 31, 160, 2 },
        { 60, 160, 2 },
        { 61, 160, 3 },
        { 91, 160, 4 },
        { 150, 160, 5 },
        { 151, 160, 6 },
        { 210, 160, 7 },
        { 211, 160, 8 },
        { 240, 20, 1 }, // 160 = 8 x 20, the height binds
        { 240, 21, 2 },
        { 240, 100, 5 },
        { 480, 320, 8 }, // larger than the picture
    };
    for (const Case& c : cases) {
        Decoded decoded = decode(jpeg, c.width, c.height);
        EXPECT_EQ(decoded.init, 0) << c.width << " x " << c.height;
        EXPECT_EQ(decoded.scale, c.scale) << c.width << " x " << c.height;
        EXPECT_EQ(decoded.result, 0) << c.width << " x " << c.height;
    }
}

TEST(JpegDecoder, DecodersDecodeSideBySide)
{
    // Each decoder keeps its own state: two pictures decoded call by call in turn come out as
    // each does alone.
    const Bytes first = corpus_file("restart-progressive.jpg");
    const Bytes second = corpus_file("sample-4x1.jpg");
    Decoded alone[2] = { decode(first, 203, 157), decode(second, 203, 157) };

    JpegDecoder decoders[2];
    FILE* files[2] = { open_bytes(first), open_bytes(second) };
    Decoded together[2];
    std::vector<uint32_t> tables[2];
    std::vector<uint8_t> work[2];
    for (int i = 0; i < 2; ++i) {
        together[i].width = 203;
        together[i].height = 157;
        tables[i].resize(2 * 203);
        ASSERT_EQ(TCCXXX_JPEGDEC_Init2(decoders[i], files[i], 203, 157, tables[i].data(), &together[i].info, fread), 0);
        together[i].pixels.assign(203 * 157, 0);
        work[i].resize(size_t(together[i].info.work_size));
        together[i].result = 1;
    }
    while (together[0].result > 0 || together[1].result > 0) {
        for (int i = 0; i < 2; ++i) {
            if (together[i].result > 0)
                together[i].result = TCCXXX_JPEGDEC_Decode(decoders[i], together[i].pixels.data(), work[i].data(), JpegOutRgb565);
        }
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(together[i].result, 0);
        EXPECT_EQ(together[i].pixels, alone[i].pixels) << "picture " << i;
        std::fclose(files[i]);
    }
}
