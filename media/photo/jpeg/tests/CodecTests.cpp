// CJpegCodec on a device: the output size it fits a picture into, its second preparation, what a
// refused or damaged picture leaves, quarter turns and the stretch onto the screen.

#include "media/photo/jpeg/CJpegCodec.h"
#include "media/photo/jpeg/tests/JpegTest.h"

#include "platform/drivers/FrameBuffer.h"
#include "platform/gdi/tests/ScreenshotPixels.h"
#include "platform/kernel/tests/TestDevice.h"
#include "platform/storage/tests/DeviceFileFixtures.h"

#include <map>

using namespace jpeg_test;

namespace {

class CJpegCodecTest : public ::testing::Test {
protected:
    // A picture of the corpus (or other bytes) as a file on the card.
    std::u16string put(const std::string& name, const Bytes& bytes)
    {
        std::u16string path = u"\\SDMMC\\" + std::u16string(name.begin(), name.end());
        EXPECT_EQ(kivo::test::write_device_file(path, bytes), 0u);
        return path;
    }
    std::u16string put(const std::string& name) { return put(name, corpus_file(name)); }

    int debug_lines_with(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : kivo::test::debug_lines(*device))
            count += line.find(text) != std::string::npos;
        return count;
    }

    uint16_t screen_pixel(int x, int y) { return frame_buffer.pixels()[y * kivo::FrameBuffer::width + x]; }

    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();
    kivo::FrameBuffer& frame_buffer = device->component<kivo::FrameBuffer>();
};

constexpr uint16_t grey_128 = 0x8410;

} // namespace

TEST_F(CJpegCodecTest, FitsTheOutputAndPreparesAgainOnlyWhenBothSidesDiffer)
{
    // Flat grey pictures; the caller's size is the picture's unless it says otherwise.
    Bytes widest = corpus_file("flat-65500x8.jpg");
    size_t sof = find_marker(widest, 0xC0);
    widest[sof + 7] = widest[sof + 8] = char(0xFF); // 65535 wide
    const std::u16string widest_path = put("flat-65535x8.jpg", widest);
    struct Case {
        const char* file;
        int width, height;         // the caller's
        int out_width, out_height; // the output's
        bool again;
    } cases[] = {
        { "flat-1920x1088.jpg", 1920, 1088, 1920, 1088, false },
        { "flat-1921x1088.jpg", 1921, 1088, 1920, 1086, false },
        { "flat-4000x3000.jpg", 4000, 3000, 1450, 1088, false },
        { "flat-4000x3000.jpg", 1333, 1000, 1450, 1088, true }, // the photo view's reduction
        { "flat-1x500.jpg", 1, 500, 2, 500, false },            // a side of 1 made even
        { "flat-40x65500.jpg", 40, 65500, 2, 1088, false },     // a fitted side of 0
        { "flat-65535x8.jpg", 65535, 8, 65534, 8, false },      // the area bounds the size
        { "flat-1001x751.jpg", 1001, 751, 1000, 750, false },   // compared before evening
        { "flat-1001x751.jpg", 1001, 700, 1000, 700, false },   // one side matches
        { "flat-1001x751.jpg", 500, 375, 1000, 750, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " for " + std::to_string(c.width) + " x " + std::to_string(c.height));
        std::u16string path = std::string(c.file) == "flat-65535x8.jpg" ? widest_path : put(c.file);
        int starts = debug_lines_with("Init2 Start");
        CJpegCodec codec;
        ASSERT_TRUE(codec.PrepareImage(path.c_str(), c.width, c.height));
        int width = 0, height = 0;
        EXPECT_EQ(codec.IsJPGInfoChanged(width, height), c.again);
        EXPECT_EQ(width, c.out_width);
        EXPECT_EQ(height, c.out_height);
        EXPECT_EQ(debug_lines_with("Init2 Start") - starts, c.again ? 2 : 1);
        int bytes = 0;
        auto* pixels = static_cast<uint16_t*>(codec.Decode(bytes));
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(bytes, c.out_width * c.out_height * 2);
        EXPECT_EQ(pixels[(c.out_height / 2) * c.out_width + (c.out_width - 1) / 2], grey_128);
    }
}

TEST_F(CJpegCodecTest, TracesEachStepOfADecodePreparedTwice)
{
    std::u16string path = put("flat-1001x751.jpg");
    CJpegCodec codec;
    ASSERT_TRUE(codec.PrepareImage(path.c_str(), 500, 375));
    int bytes = 0;
    ASSERT_NE(codec.Decode(bytes), nullptr);
    EXPECT_TRUE(codec.EndDecode());
    std::vector<std::string> expected = {
        "1. JPG SW PrepareImage->Width :500, Height:375",
        "2. JPG SW Init2 Start->Width :500, Height:374",
        "Again PrepareImage because of incorrect MInfo info",
        "[RE]JPG SW Init2 Start->Width :1000, Height:750",
        "3. JPG SW Decoding Start.",
        "4. JPG SW Decoding End.(0)",
        "5. JPG SW EndDecode",
    };
    EXPECT_EQ(kivo::test::debug_lines(*device), expected);
}

TEST_F(CJpegCodecTest, ARefusedOrDamagedPictureLeavesNothingToDecode)
{
    Bytes progressive = corpus_file("progressive.jpg");
    struct Case {
        const char* name;
        std::u16string path;
        bool prepares;
        const char* trace;
    } cases[] = {
        { "a missing file", u"\\SDMMC\\missing.jpg", false, "fopen Fail" },
        { "arithmetic coding", put("refused-sof9.jpg"), false, "[TCCXXX_JPEGDEC_Init2]Not Support!" },
        { "a progressive picture cut short", put("cut.jpg", progressive.substr(0, progressive.size() / 2)), true, "4. JPG SW Decoding End.(-1)" },
    };
    for (const Case& c : cases) {
        CJpegCodec codec;
        EXPECT_EQ(codec.PrepareImage(c.path.c_str(), 203, 157), c.prepares) << c.name;
        int bytes = -1;
        EXPECT_EQ(codec.Decode(bytes), nullptr) << c.name;
        EXPECT_EQ(bytes, 0) << c.name;
        EXPECT_EQ(debug_lines_with(c.trace), 1) << c.name;
        // Nothing stays: the next decode has no output to decode into.
        EXPECT_EQ(codec.Decode(bytes), nullptr) << c.name;
        int width = -1, height = -1;
        EXPECT_FALSE(codec.IsJPGInfoChanged(width, height)) << c.name;
        EXPECT_EQ(width, 0) << c.name;
    }
}

TEST_F(CJpegCodecTest, TurnsByQuarterTurnsFromTheUnturnedPicture)
{
    // cells.jpg: 3 x 2 cells of 16 x 16 pixels, red green blue over yellow cyan magenta. Each
    // step draws the bitmap unstretched at the screen's corner and reads every cell's centre.
    const std::map<char, uint16_t> colours = {
        { 'R', 0xF800 },
        { 'G', 0x07E0 },
        { 'B', 0x001F },
        { 'Y', 0xFFE0 },
        { 'C', 0x07FF },
        { 'M', 0xF81F },
    };
    struct Step {
        float angle;
        std::vector<std::string> cells; // rows of cells, top first
    } steps[] = {
        { 0, { "RGB", "YCM" } },
        { 90, { "BM", "GC", "RY" } },  // counter-clockwise
        { 0, { "RGB", "YCM" } },       // back by -90
        { 270, { "YR", "CG", "MB" } }, // -90: clockwise
        { 180, { "MCY", "BGR" } },     // -90 again
        { 0, { "RGB", "YCM" } },       // a half turn
        { 180, { "MCY", "BGR" } },
        { -180, { "MCY", "BGR" } }, // the same angle: nothing to do
    };
    std::u16string path = put("cells.jpg");
    CJpegCodec codec;
    ASSERT_TRUE(codec.PrepareImage(path.c_str(), 48, 32));
    int bytes = 0;
    ASSERT_NE(codec.Decode(bytes), nullptr);
    codec.EndDecode();
    HDC screen = GetDC(nullptr);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.angle);
        ASSERT_TRUE(codec.Rotate(step.angle));
        int width = 0, height = 0;
        codec.IsJPGInfoChanged(width, height);
        int columns = int(step.cells[0].size());
        int rows = int(step.cells.size());
        ASSERT_EQ(width, columns * 16);
        ASSERT_EQ(height, rows * 16);
        RECT place { 0, 0, width, height };
        codec.Draw(screen, place);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                EXPECT_EQ(screen_pixel(c * 16 + 8, r * 16 + 8), colours.at(step.cells[r][c])) << "cell " << r << ", " << c;
        }
    }
    ReleaseDC(nullptr, screen);
}

TEST_F(CJpegCodecTest, DrawsTheWholePictureStretchedIntoARectangle)
{
    HDC screen = GetDC(nullptr);
    RECT all { 0, 0, kivo::FrameBuffer::width, kivo::FrameBuffer::height };
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(screen, &all, white);
    DeleteObject(white);

    CJpegCodec codec;
    RECT place { 40, 16, 440, 256 };
    codec.Draw(screen, place); // nothing decoded: nothing drawn
    EXPECT_EQ(screen_pixel(240, 136), 0xFFFF);

    std::u16string path = put("sample-2x2.jpg");
    ASSERT_TRUE(codec.PrepareImage(path.c_str(), 203, 157));
    int bytes = 0;
    auto* pixels = static_cast<uint16_t*>(codec.Decode(bytes));
    ASSERT_NE(pixels, nullptr);
    std::vector<uint16_t> picture(pixels, pixels + bytes / 2); // 202 x 156
    codec.EndDecode();
    codec.Draw(screen, place);
    ReleaseDC(nullptr, screen);

    auto shot = kivo::test::review_screenshot(*device, "glimmo-jpeg-draw");
    EXPECT_EQ(shot.pixel_565(40, 16), picture[0]);
    EXPECT_EQ(shot.pixel_565(439, 255), picture.back());
    EXPECT_EQ(shot.pixel_565(39, 16), 0xFFFF);
    EXPECT_EQ(shot.pixel_565(440, 255), 0xFFFF);
    EXPECT_EQ(shot.pixel_565(40, 256), 0xFFFF);
}
