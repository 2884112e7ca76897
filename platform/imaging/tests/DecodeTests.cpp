// Pictures that Debian's encoders wrote when the tests ran (make-imaging-media.sh), decoded through
// the factory's decoders into bitmaps, against what ImageMagick reads from the same files.

#include "platform/imaging/tests/ImagingTest.h"

#include <cstdint>
#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

// A width and height in pixels, used both for the bitmap a decoder fills and for the reference
// file's name.
struct Size {
    UINT width;
    UINT height;
};

// The picture's own size, smaller ones (JPEG decodes those at a reduced scale) and a larger one.
constexpr Size source_size { 161, 97 };
// Every picture is decoded at each of these four sizes, so `reference_565` needs a file named like
// "gif.gif.64x40.rgb" for each picture and size. The first entry is what the top-down test and the
// frame test take as every picture's own size.
constexpr Size sizes[] = { source_size, { 64, 40 }, { 40, 24 }, { 200, 130 } };

// Names of files in the media folder. The test for top-down bitmaps picks out the entries ending
// in ".bmp".
const char* const pictures[] = {
    "jpeg-420.jpg",
    "jpeg-444.jpg",
    "jpeg-progressive.jpg",
    "jpeg-grey.jpg",
    "jpeg-cmyk.jpg",
    "png-8.png",
    "png-16.png",
    "png-grey.png",
    "png-interlaced-palette.png",
    "gif.gif",
    "gif-interlaced.gif",
    "bmp-1.bmp",
    "bmp-4.bmp",
    "bmp-8.bmp",
    "bmp-16-555.bmp",
    "bmp-16-565.bmp",
    "bmp-24.bmp",
    "bmp-32.bmp",
};

// Reads four bytes at `at`, in the host's own layout of a uint32_t. `memcpy` allows any alignment.
// The caller keeps `at + 4` within `bytes`.
uint32_t u32_at(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The same BMP with its rows stored top-down (a negative height).
std::string top_down(std::string bmp)
{
    // These are the BMP header fields: the pixel data's offset at 10, width at 18, height at 22
    // and bits per pixel at 28 (two bytes, low one first).
    uint32_t offset = u32_at(bmp, 10);
    int32_t width = int32_t(u32_at(bmp, 18));
    int32_t height = int32_t(u32_at(bmp, 22));
    uint16_t bits = uint16_t(uint8_t(bmp[28]) | uint8_t(bmp[29]) << 8);
    // Rows are padded to whole 32-bit words. For 161 pixels at 24 bits: (3864 + 31) / 32 = 121
    // words, 484 bytes, one byte past 483. At 1 bit: (161 + 31) / 32 = 6 words, 24 bytes.
    size_t stride = (size_t(width) * bits + 31) / 32 * 4;
    // The rows are copied out first because the loop writes into `bmp` itself. Reading from the
    // copy keeps every source row intact while the order is reversed. Anything before `offset`,
    // such as a palette or masks, is left as it is.
    std::string rows = bmp.substr(offset, stride * size_t(height));
    // Row y takes the copy's row height - 1 - y. With 97 rows, row 0 gets row 96 and row 96 gets
    // row 0.
    for (int32_t y = 0; y < height; ++y)
        bmp.replace(offset + stride * size_t(y), stride, rows, stride * size_t(height - 1 - y), stride);
    // A negative height marks the rows as stored top-down. The decoder must honour it to give the
    // same pixels as the original file. This relies on the stored height being positive to begin
    // with.
    int32_t negative = -height;
    std::memcpy(bmp.data() + 22, &negative, 4);
    return bmp;
}

// A fixture that adds only a helper for decoding a picture's bytes into pixels that can be
// compared.
class DecodeTest : public ImagingTest {
protected:
    // The picture decoded at a size into a bitmap of the format its decoder names.
    std::vector<uint16_t> decoded(const std::string& bytes, Size size)
    {
        ComRef<IImageDecoder> decoder;
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only return from void
        // functions. A failure yields an empty vector instead, which `same_pixels` reports as a
        // size mismatch.
        EXPECT_EQ(decoder_of(bytes, decoder), S_OK);
        if (!decoder)
            return {};
        ImageInfo info {};
        EXPECT_EQ(decoder->GetImageInfo(&info), S_OK);
        ComRef<IBitmapImage> bitmap;
        // The bitmap takes the pixel format the decoder reports. `pixels_565` then locks it as
        // RGB565, so every format is compared in the same form.
        EXPECT_EQ(decode_into_bitmap(decoder.get(), size.width, size.height, info.PixelFormat, bitmap), S_OK);
        return bitmap ? pixels_565(bitmap.get()) : std::vector<uint16_t> {};
    }
};

} // namespace

TEST_F(DecodeTest, EveryFormatGivesImageMagicksPixelsAtAnySinkSize)
{
    // Each picture at each size in `sizes` is checked against ImageMagick's reading of that same
    // file at that size.
    for (const char* picture : pictures) {
        // 16-bit samples are rounded to 8 bits, where ImageMagick's "-depth 8" cuts them down, so
        // a value may land one step of RGB565 apart.
        int steps = std::string(picture) == "png-16.png" ? 1 : 0;
        for (Size size : sizes) {
            // The trace puts the picture and size, for example "png-8.png at 40x24", into any
            // failure message.
            SCOPED_TRACE(std::string(picture) + " at " + std::to_string(size.width) + "x" + std::to_string(size.height));
            EXPECT_TRUE(same_pixels(decoded(media(picture), size), reference_565(picture, size.width, size.height), size.width, steps));
        }
    }
}

// The flipped file holds the same pixels in the opposite row order. It is therefore compared with
// the original file's reference at full size, with no tolerance.
TEST_F(DecodeTest, TopDownBitmapsOfEveryDepthGiveTheSamePixels)
{
    for (const char* picture : pictures) {
        if (std::string(picture).ends_with(".bmp")) {
            SCOPED_TRACE(picture);
            EXPECT_TRUE(same_pixels(decoded(top_down(media(picture)), source_size), reference_565(picture, source_size.width, source_size.height),
                source_size.width));
        }
    }
}

TEST_F(DecodeTest, DecodersDescribeThePictureAndItsOneFrame)
{
    // One picture's expected file format, reported pixel format and its single frame dimension:
    // time for the GIF, page for the others.
    struct Case {
        const char* picture;
        GUID format;
        PixelFormat pixel_format;
        GUID dimension;
    };
    const Case cases[] = {
        { "jpeg-420.jpg", ImageFormatJPEG, PixelFormat24bppRGB, FrameDimensionPage },
        { "png-8.png", ImageFormatPNG, PixelFormat24bppRGB, FrameDimensionPage },
        { "png-interlaced-palette.png", ImageFormatPNG, PixelFormat24bppRGB, FrameDimensionPage },
        { "gif.gif", ImageFormatGIF, PixelFormat32bppARGB, FrameDimensionTime },
        { "bmp-24.bmp", ImageFormatBMP, PixelFormat16bppRGB565, FrameDimensionPage },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.picture);
        ComRef<IImageDecoder> decoder;
        ASSERT_EQ(decoder_of(media(test.picture), decoder), S_OK);
        ImageInfo info {};
        ASSERT_EQ(decoder->GetImageInfo(&info), S_OK);
        EXPECT_EQ(info.RawDataFormat, test.format);
        EXPECT_EQ(info.PixelFormat, test.pixel_format);
        EXPECT_EQ(info.Width, source_size.width);
        EXPECT_EQ(info.Height, source_size.height);

        // `count` is reused: first for the number of dimensions, then for the number of frames in
        // that dimension.
        UINT count = 0;
        ASSERT_EQ(decoder->GetFrameDimensionsCount(&count), S_OK);
        EXPECT_EQ(count, 1u);
        GUID dimension {};
        ASSERT_EQ(decoder->GetFrameDimensionsList(&dimension, count), S_OK);
        EXPECT_EQ(dimension, test.dimension);
        ASSERT_EQ(decoder->GetFrameCount(&dimension, &count), S_OK);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(decoder->SelectActiveFrame(&dimension, 0), S_OK);
        // Frame indices start at 0, so with one frame, index 1 is out of range.
        EXPECT_EQ(decoder->SelectActiveFrame(&dimension, 1), E_INVALIDARG);
        // The other dimension must be refused, not counted as having zero frames.
        GUID other = test.dimension == FrameDimensionPage ? FrameDimensionTime : FrameDimensionPage;
        EXPECT_EQ(decoder->GetFrameCount(&other, &count), E_INVALIDARG);
    }
}

TEST_F(DecodeTest, DamagedOrUnknownInputFailsWithAClearResult)
{
    // `cut` keeps the first `keep` bytes. `changed` overwrites bytes in place, starting at `at`,
    // keeping the file's length when they fit.
    auto cut = [](const std::string& name, size_t keep) { return media(name).substr(0, keep); };
    auto changed = [](const std::string& name, size_t at, std::string bytes) {
        std::string file = media(name);
        file.replace(at, bytes.size(), bytes);
        return file;
    };
    const std::string jpeg = media("jpeg-420.jpg");
    // Where the frame header's height and width are (after SOI, JFIF and the tables).
    size_t frame = jpeg.find("\xFF\xC0", 2);
    ASSERT_NE(frame, std::string::npos);
    struct Case {
        const char* name;
        std::string bytes;
        HRESULT opening;  // CreateImageDecoder's answer
        HRESULT decoding; // Decode's, once opened
    };
    // Each case gives the result expected from opening and from decoding. Decoding is only tried
    // when opening succeeds, so where opening fails its S_OK is never checked. The GIF cases use a
    // 13-byte header and screen descriptor, with a 64-entry colour table at offset 13 and the
    // screen size at 6. The PNG case changes byte 16, the first byte of the IHDR width. The BMP
    // case sets the compression field at 30.
    const Case cases[] = {
        { "empty", "", picture_not_supported, S_OK },
        { "text", "not a picture at all", picture_not_supported, S_OK },
        { "JPEG cut in its header", jpeg.substr(0, frame + 4), picture_damaged, S_OK },
        { "JPEG of 60000 x 60000", changed("jpeg-420.jpg", frame + 5, "\xEA\x60\xEA\x60"), E_OUTOFMEMORY, S_OK },
        { "JPEG of no width", changed("jpeg-420.jpg", frame + 7, std::string("\0\0", 2)), picture_damaged, S_OK },
        // libjpeg shows what there was of a picture cut short.
        { "JPEG cut in its scan", cut("jpeg-420.jpg", jpeg.size() / 2), S_OK, S_OK },
        { "progressive JPEG cut short", cut("jpeg-progressive.jpg", 1000), S_OK, S_OK },
        { "PNG cut in its header", cut("png-8.png", 20), picture_damaged, S_OK },
        { "PNG header damaged", changed("png-8.png", 16, "\x7F"), picture_damaged, S_OK },
        { "PNG cut in its pixels", cut("png-8.png", 3000), S_OK, picture_damaged },
        { "interlaced PNG cut in its pixels", cut("png-interlaced-palette.png", 3000), S_OK, picture_damaged },
        { "GIF without a frame", cut("gif.gif", 13 + 3 * 64), picture_damaged, S_OK },
        { "GIF cut in its frame", cut("gif.gif", 2000), S_OK, picture_damaged },
        { "GIF of 65535 x 65535", changed("gif.gif", 6, "\xFF\xFF\xFF\xFF"), picture_damaged, S_OK },
        { "BMP cut in its pixels", cut("bmp-24.bmp", 3000), picture_damaged, S_OK },
        { "BMP compressed", changed("bmp-8.bmp", 30, "\x01"), picture_not_supported, S_OK },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        ComRef<IImageDecoder> decoder;
        // ASSERT ends the whole test at the first case that opens wrongly.
        ASSERT_EQ(decoder_of(test.bytes, decoder), test.opening);
        // A decoder must be handed back exactly when opening succeeds, and never alongside a
        // failure.
        EXPECT_EQ(bool(decoder), SUCCEEDED(test.opening));
        if (!decoder)
            continue;
        ComRef<IBitmapImage> bitmap;
        EXPECT_EQ(decode_into_bitmap(decoder.get(), 64, 40, PixelFormat24bppRGB, bitmap), test.decoding);
    }
}

TEST_F(DecodeTest, DecodeAnswersPendingAsOftenAsAskedThenDecodes)
{
    ComRef<IImageDecoder> decoder;
    ASSERT_EQ(decoder_of(media("png-8.png"), decoder), S_OK);
    ComRef<IBitmapImage> bitmap;
    ASSERT_EQ(factory->CreateNewBitmap(64, 40, PixelFormat24bppRGB, reinterpret_cast<IBitmapImage**>(bitmap.put())), S_OK);
    ComRef<IImageSink> sink;
    ASSERT_EQ(bitmap->QueryInterface(IID_IImageSink, sink.put()), S_OK);
    // Three E_PENDING answers are set up before the real decode, so the fourth call is expected to
    // finish. The cap of 100 keeps a decoder that never stops answering pending from hanging the
    // test.
    controls.answer_pending(3);
    ASSERT_EQ(decoder->BeginDecode(sink.get(), nullptr), S_OK);
    // The photo view's loop: a zero-length sleep between calls.
    int calls = 0;
    HRESULT result = S_OK;
    do {
        ++calls;
        result = decoder->Decode();
        Sleep(0);
    } while (result == E_PENDING && calls < 100);
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(decoder->EndDecode(result), S_OK);
    EXPECT_TRUE(same_pixels(pixels_565(bitmap.get()), reference_565("png-8.png", 64, 40), 64));
    // Only one full decode is counted, even though Decode was called four times.
    EXPECT_EQ(controls.full_decodes(), 1);
}

TEST_F(DecodeTest, AChosenCallAnswersAChosenResultUntilCleared)
{
    const std::string jpeg = media("photo-exif.jpg");
    // The picture must exist as a device file for the CreateImageFromFile case.
    auto write_photo = [&] { ASSERT_EQ(write_device_file(u"\\NAND\\photo.jpg", jpeg), 0u); };
    write_photo();
    struct Case {
        ImagingCall call;
        std::function<HRESULT()> make; // makes the call on fresh objects
    };
    // A new decoder for each call. Its own creation is expected to succeed, because only the
    // case's call is set to fail.
    auto decoder = [this, &jpeg] {
        ComRef<IImageDecoder> made;
        EXPECT_EQ(decoder_of(jpeg, made), S_OK);
        return made;
    };
    const Case cases[] = {
        { ImagingCall::CreateImageDecoder,
            [&] {
                ComRef<IImageDecoder> made;
                return decoder_of(jpeg, made);
            } },
        { ImagingCall::GetImageInfo,
            [&] {
                ImageInfo info {};
                return decoder()->GetImageInfo(&info);
            } },
        { ImagingCall::Decode,
            [&] {
                ComRef<IBitmapImage> bitmap;
                return decode_into_bitmap(decoder().get(), 40, 30, PixelFormat24bppRGB, bitmap);
            } },
        { ImagingCall::DecoderThumbnail,
            [&] {
                ComRef<IImage> thumbnail;
                return decoder()->GetThumbnail(50, 50, reinterpret_cast<IImage**>(thumbnail.put()));
            } },
        { ImagingCall::CreateImageFromFile,
            [&] {
                ComRef<IImage> image;
                return factory->CreateImageFromFile(u"\\NAND\\photo.jpg", reinterpret_cast<IImage**>(image.put()));
            } },
        { ImagingCall::CreateNewBitmap,
            [&] {
                ComRef<IBitmapImage> bitmap;
                return factory->CreateNewBitmap(4, 4, PixelFormat24bppRGB, reinterpret_cast<IBitmapImage**>(bitmap.put()));
            } },
    };
    // For each call: it works, then answers E_ABORT while the failure is set, then works again
    // once the failure is cleared.
    for (auto& test : cases) {
        // The case is traced by the numeric value of its `ImagingCall`.
        SCOPED_TRACE(int(test.call));
        EXPECT_EQ(test.make(), S_OK);
        controls.fail(test.call, E_ABORT);
        EXPECT_EQ(test.make(), E_ABORT);
        controls.clear_failure(test.call);
        EXPECT_EQ(test.make(), S_OK);
    }
}

TEST_F(DecodeTest, SizesNoBitmapCanHaveAreRefused)
{
    struct Case {
        UINT width, height;
        PixelFormat format;
        HRESULT expected;
    };
    // 5000 × 5000 at 2 bytes is 50,000,000 bytes, which is refused. 4096 × 4096 at 2 bytes is
    // 33,554,432 bytes, which is accepted. The 0xFFFFFFFF square at 4 bytes is about 2^66 bytes,
    // more than 64 bits hold. The format with bit 0x100 added is not a known format.
    const Case cases[] = {
        { 0, 10, PixelFormat24bppRGB, E_INVALIDARG },
        { 10, 0, PixelFormat24bppRGB, E_INVALIDARG },
        { 10, 10, PixelFormatDontCare, E_INVALIDARG },
        { 10, 10, PixelFormat32bppARGB | 0x100, E_INVALIDARG },
        { 5000, 5000, PixelFormat16bppRGB565, E_OUTOFMEMORY },
        { 0xFFFFFFFF, 0xFFFFFFFF, PixelFormat32bppARGB, E_OUTOFMEMORY },
        { 1, 1, PixelFormat32bppRGB, S_OK },
        { 4096, 4096, PixelFormat16bppRGB565, S_OK },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.width) + "x" + std::to_string(test.height));
        ComRef<IBitmapImage> bitmap;
        EXPECT_EQ(factory->CreateNewBitmap(test.width, test.height, test.format, reinterpret_cast<IBitmapImage**>(bitmap.put())), test.expected);
        // A bitmap is handed back exactly when the expected result is success.
        EXPECT_EQ(bool(bitmap), SUCCEEDED(test.expected));
    }
}
