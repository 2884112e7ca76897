// Bitmaps in memory: their pixels in any format, quarter turns, and drawing a picture stretched
// into a screen context.

#include "platform/imaging/tests/ImagingTest.h"

#include "platform/drivers/FrameBuffer.h"
#include "platform/gdi/tests/ScreenPixels.h"
#include "platform/gdi/tests/ScreenshotPixels.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// Six colours that RGB565 holds exactly, one for each pixel of the 3 × 2 fixture:
//   a b c
//   d e f
enum Label {
    a,
    b,
    c,
    d,
    e,
    f,
};
constexpr uint32_t fixture_colours[] = { 0xFFF80000, 0xFF00FC00, 0xFF0000F8, 0xFFF8FC00, 0xFF00FCF8, 0xFFF800F8 };

class BitmapTest : public ImagingTest {
protected:
    // The 3 × 2 fixture in a 24-bit bitmap, written through a lock in the canonical format.
    ComRef<IBitmapImage> fixture()
    {
        ComRef<IBitmapImage> bitmap;
        EXPECT_EQ(factory->CreateNewBitmap(3, 2, PixelFormat24bppRGB, reinterpret_cast<IBitmapImage**>(bitmap.put())), S_OK);
        BitmapData data {};
        EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeWrite, PixelFormat32bppARGB, &data), S_OK);
        for (UINT y = 0; y < 2; ++y)
            std::memcpy(static_cast<uint8_t*>(data.Scan0) + ptrdiff_t(data.Stride) * y, &fixture_colours[y * 3], 12);
        EXPECT_EQ(bitmap->UnlockBits(&data), S_OK);
        return bitmap;
    }

    static std::vector<uint16_t> expected(std::initializer_list<Label> labels)
    {
        std::vector<uint16_t> pixels;
        for (Label label : labels) {
            uint32_t colour = fixture_colours[label];
            pixels.push_back(rgb565_of(uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)));
        }
        return pixels;
    }

    FrameBuffer& frame_buffer = device->component<FrameBuffer>();
};

} // namespace

TEST_F(BitmapTest, RotationTurnsByQuartersCounterClockwiseForPositiveAngles)
{
    struct Case {
        FLOAT angle;
        LONG width, height;
        std::vector<uint16_t> pixels; // rows top-down
    };
    const Case cases[] = {
        { 90, 2, 3, expected({ c, f, b, e, a, d }) },
        { -90, 2, 3, expected({ d, a, e, b, f, c }) },
        { 270, 2, 3, expected({ d, a, e, b, f, c }) },
        { 180, 3, 2, expected({ f, e, d, c, b, a }) },
        { 0, 3, 2, expected({ a, b, c, d, e, f }) },
        { 360, 3, 2, expected({ a, b, c, d, e, f }) },
        { 450, 2, 3, expected({ c, f, b, e, a, d }) },
    };
    ComRef<IBitmapImage> bitmap = fixture();
    ComRef<IBasicBitmapOps> operations;
    ASSERT_EQ(bitmap->QueryInterface(IID_IBasicBitmapOps, operations.put()), S_OK);
    for (auto& test : cases) {
        SCOPED_TRACE(test.angle);
        ComRef<IBitmapImage> turned;
        ASSERT_EQ(operations->Rotate(test.angle, InterpolationHintNearestNeighbor, reinterpret_cast<IBitmapImage**>(turned.put())), S_OK);
        SIZE size {};
        turned->GetSize(&size);
        EXPECT_EQ(size.cx, test.width);
        EXPECT_EQ(size.cy, test.height);
        PixelFormat format = 0;
        turned->GetPixelFormatID(&format);
        EXPECT_EQ(format, PixelFormat24bppRGB);
        EXPECT_EQ(pixels_565(turned.get()), test.pixels);
    }
    // The original is left as it was; angles between quarters are not turned.
    EXPECT_EQ(pixels_565(bitmap.get()), expected({ a, b, c, d, e, f }));
    ComRef<IBitmapImage> none;
    EXPECT_EQ(operations->Rotate(45, InterpolationHintNearestNeighbor, reinterpret_cast<IBitmapImage**>(none.put())), E_NOTIMPL);
    EXPECT_FALSE(none);
}

TEST_F(BitmapTest, LocksHandOutAnyFormatAndOneAtATime)
{
    ComRef<IBitmapImage> bitmap = fixture();
    RECT right_column { 2, 0, 3, 2 };
    BitmapData data {};
    ASSERT_EQ(bitmap->LockBits(&right_column, ImageLockModeRead, PixelFormat16bppRGB565, &data), S_OK);
    EXPECT_EQ(data.Width, 1u);
    EXPECT_EQ(data.Height, 2u);
    auto* pixels = static_cast<const uint8_t*>(data.Scan0);
    EXPECT_EQ(*reinterpret_cast<const uint16_t*>(pixels), expected({ c })[0]);
    EXPECT_EQ(*reinterpret_cast<const uint16_t*>(pixels + data.Stride), expected({ f })[0]);
    BitmapData second {};
    EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat24bppRGB, &second), E_FAIL);
    EXPECT_EQ(bitmap->UnlockBits(&data), S_OK);
    EXPECT_EQ(bitmap->UnlockBits(&data), E_INVALIDARG);

    RECT outside { 2, 0, 4, 2 };
    EXPECT_EQ(bitmap->LockBits(&outside, ImageLockModeRead, PixelFormat24bppRGB, &data), E_INVALIDARG);
    EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormatDontCare, &data), E_INVALIDARG);
    // A read lock changes nothing when its copy is written to.
    ASSERT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), S_OK);
    std::memset(data.Scan0, 0, 4);
    bitmap->UnlockBits(&data);
    EXPECT_EQ(pixels_565(bitmap.get()), expected({ a, b, c, d, e, f }));
}

TEST_F(BitmapTest, DrawStretchesTheWholePictureIntoTheDestination)
{
    HDC screen = GetDC(nullptr);
    RECT all { 0, 0, FrameBuffer::width, FrameBuffer::height };
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(screen, &all, green);
    DeleteObject(green);

    // The photo as the view draws a picture: decoded, then drawn with no source rectangle.
    ComRef<IImageDecoder> decoder;
    ASSERT_EQ(decoder_of(media("photo.jpg"), decoder), S_OK);
    ComRef<IBitmapImage> photo;
    ASSERT_EQ(decode_into_bitmap(decoder.get(), 400, 300, PixelFormat24bppRGB, photo), S_OK);
    ComRef<IImage> image;
    ASSERT_EQ(photo->QueryInterface(IID_IImage, image.put()), S_OK);
    RECT area { 13, 13, 273, 203 };
    ASSERT_EQ(image->Draw(screen, &area, nullptr), S_OK);
    auto source = pixels_565(photo.get());
    EXPECT_EQ(frame_buffer.pixel(13, 13), source.front());
    RECT around { 12, 12, 274, 204 };
    EXPECT_EQ(screen_pixels_not(frame_buffer, around, RGB(0, 255, 0)), 260 * 190);

    // The 3 × 2 fixture ten times larger: every pixel a block of its own, the last ones too.
    ComRef<IImage> small;
    ASSERT_EQ(fixture()->QueryInterface(IID_IImage, small.put()), S_OK);
    RECT blocks { 20, 215, 50, 235 };
    ASSERT_EQ(small->Draw(screen, &blocks, nullptr), S_OK);
    std::vector<uint16_t> centres;
    for (int y : { 220, 230 }) {
        for (int x : { 25, 35, 45 })
            centres.push_back(frame_buffer.pixel(x, y));
    }
    EXPECT_EQ(centres, expected({ a, b, c, d, e, f }));

    // Two of the browser's cells: a picture from a file, drawn twice.
    ASSERT_EQ(write_device_file(u"\\NAND\\cell.png", media("png-8.png")), 0u);
    ComRef<IImage> file;
    ASSERT_EQ(factory->CreateImageFromFile(u"\\NAND\\cell.png", reinterpret_cast<IImage**>(file.put())), S_OK);
    RECT cells[] = { { 300, 13, 370, 83 }, { 390, 13, 460, 83 } };
    for (const RECT& cell : cells)
        EXPECT_EQ(file->Draw(screen, &cell, nullptr), S_OK);
    EXPECT_EQ(controls.full_decodes(), 2); // the photo, and the file once for both cells
    EXPECT_EQ(screen_pixels_not(frame_buffer, cells[1], RGB(0, 255, 0)), 70 * 70);

    // A quarter turn of the photo, drawn in its own proportions.
    ComRef<IBasicBitmapOps> operations;
    ASSERT_EQ(photo->QueryInterface(IID_IBasicBitmapOps, operations.put()), S_OK);
    ComRef<IBitmapImage> turned;
    ASSERT_EQ(operations->Rotate(90, InterpolationHintNearestNeighbor, reinterpret_cast<IBitmapImage**>(turned.put())), S_OK);
    ComRef<IImage> turned_image;
    ASSERT_EQ(turned->QueryInterface(IID_IImage, turned_image.put()), S_OK);
    RECT upright { 330, 100, 444, 252 };
    ASSERT_EQ(turned_image->Draw(screen, &upright, nullptr), S_OK);
    // The photo's top right corner is the turned one's top left.
    EXPECT_EQ(frame_buffer.pixel(330, 100), source[399]);

    EXPECT_EQ(image->Draw(screen, &area, &area), E_NOTIMPL);
    EXPECT_EQ(image->Draw(screen, nullptr, nullptr), E_INVALIDARG);
    ReleaseDC(nullptr, screen);
    review_screenshot(*device, "imaging-draw");
}
