// Thumbnails as the photo viewer's browser makes them: the one stored in a picture's Exif block
// (fast), else the whole picture decoded (slow) and cached as a BMP through the encoder.

#include "platform/imaging/tests/ImagingTest.h"
#include "platform/storage/tests/PowerCuts.h"

#include <fstream>

using namespace kivo;
using namespace kivo::test;

namespace {

class ThumbnailTest : public ImagingTest {
protected:
    ComRef<IImage> stored_thumbnail(const std::string& picture, HRESULT expected)
    {
        ComRef<IImageDecoder> decoder;
        EXPECT_EQ(decoder_of(media(picture), decoder), S_OK);
        ComRef<IImage> thumbnail;
        if (decoder) {
            EXPECT_EQ(decoder->GetThumbnail(50, 50, reinterpret_cast<IImage**>(thumbnail.put())), expected);
        }
        return thumbnail;
    }

    // The picture stored as a device file, as an image.
    ComRef<IImage> image_of_file(const std::string& picture)
    {
        std::u16string path = u"\\NAND\\" + std::u16string(picture.begin(), picture.end());
        EXPECT_EQ(write_device_file(path, media(picture)), 0u);
        ComRef<IImage> image;
        EXPECT_EQ(factory->CreateImageFromFile(path.c_str(), reinterpret_cast<IImage**>(image.put())), S_OK);
        return image;
    }

    // The class of the encoder of "image/bmp", found as the browser finds it.
    CLSID bmp_encoder()
    {
        UINT count = 0;
        ImageCodecInfo* encoders = nullptr;
        EXPECT_EQ(factory->GetInstalledEncoders(&count, &encoders), S_OK);
        CLSID found {};
        for (UINT i = 0; i < count; ++i) {
            if (std::u16string_view(encoders[i].MimeType) == u"image/bmp")
                found = encoders[i].Clsid;
        }
        CoTaskMemFree(encoders);
        return found;
    }

    // Pushes the image into a new encoder to the file, then lets go of the sink and the encoder
    // without terminating it, as the browser does.
    HRESULT encode(IImage* image, const std::u16string& path)
    {
        CLSID encoder_class = bmp_encoder();
        ComRef<IImageEncoder> encoder;
        HRESULT result = factory->CreateImageEncoderToFile(&encoder_class, path.c_str(), reinterpret_cast<IImageEncoder**>(encoder.put()));
        if (FAILED(result))
            return result;
        ComRef<IImageSink> sink;
        EXPECT_EQ(encoder->GetEncodeSink(reinterpret_cast<IImageSink**>(sink.put())), S_OK);
        return image->PushIntoSink(sink.get());
    }

    // The pixels of a bitmap as 8-bit red, green and blue.
    static std::string rgb_of(IUnknown* image)
    {
        ComRef<IBitmapImage> bitmap;
        EXPECT_EQ(image->QueryInterface(IID_IBitmapImage, bitmap.put()), S_OK);
        BitmapData data {};
        EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat24bppRGB, &data), S_OK);
        std::string rgb;
        for (UINT y = 0; y < data.Height; ++y) {
            auto* row = static_cast<const uint8_t*>(data.Scan0) + ptrdiff_t(data.Stride) * y;
            for (UINT x = 0; x < data.Width; ++x) {
                rgb.push_back(char(row[x * 3 + 2]));
                rgb.push_back(char(row[x * 3 + 1]));
                rgb.push_back(char(row[x * 3]));
            }
        }
        bitmap->UnlockBits(&data);
        return rgb;
    }
};

} // namespace

TEST_F(ThumbnailTest, ADecoderGivesOnlyTheThumbnailStoredInThePicture)
{
    ComRef<IImage> thumbnail = stored_thumbnail("photo-exif.jpg", S_OK);
    ASSERT_TRUE(thumbnail);
    SIZE size = size_of(thumbnail.get());
    EXPECT_EQ(size.cx, 50);
    EXPECT_EQ(size.cy, 50);
    // exiftool's copy of the stored thumbnail, as ImageMagick reads it at 50 × 50.
    EXPECT_TRUE(same_pixels(pixels_565(thumbnail.get()), reference_565("photo-exif.thumbnail.jpg", 50, 50), 50));
    EXPECT_EQ(controls.thumbnail_hits(), 1);
    EXPECT_EQ(controls.full_decodes(), 0);

    for (const char* without : { "photo.jpg", "png-8.png", "gif.gif", "bmp-24.bmp" }) {
        SCOPED_TRACE(without);
        EXPECT_FALSE(stored_thumbnail(without, E_FAIL));
    }
    EXPECT_EQ(controls.thumbnail_hits(), 1);
    EXPECT_EQ(controls.full_decodes(), 0);
}

TEST_F(ThumbnailTest, AnImagesThumbnailIsTheWholePictureDecoded)
{
    ComRef<IImage> image = image_of_file("photo.jpg");
    ASSERT_TRUE(image);
    ImageInfo info {};
    ASSERT_EQ(image->GetImageInfo(&info), S_OK);
    EXPECT_EQ(info.Width, 400u);
    EXPECT_EQ(info.Height, 300u);
    EXPECT_EQ(controls.full_decodes(), 0); // opening reads the header only

    ComRef<IImage> thumbnail;
    ASSERT_EQ(image->GetThumbnail(50, 50, reinterpret_cast<IImage**>(thumbnail.put())), S_OK);
    EXPECT_TRUE(same_pixels(pixels_565(thumbnail.get()), reference_565("photo.jpg", 50, 50), 50));
    EXPECT_EQ(controls.full_decodes(), 1);
    EXPECT_EQ(controls.thumbnail_hits(), 0);

    ComRef<IImage> none;
    EXPECT_EQ(image->GetThumbnail(0, 50, reinterpret_cast<IImage**>(none.put())), E_INVALIDARG);
    EXPECT_EQ(factory->CreateImageFromFile(u"\\NAND\\missing.jpg", reinterpret_cast<IImage**>(none.put())),
        HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(none);
}

TEST_F(ThumbnailTest, TheEncodedBitmapReadsBackThroughImageMagickWithTheSamePixels)
{
    ComRef<IImage> thumbnail;
    ASSERT_EQ(image_of_file("photo.jpg")->GetThumbnail(50, 50, reinterpret_cast<IImage**>(thumbnail.put())), S_OK);
    ASSERT_EQ(encode(thumbnail.get(), u"\\NAND\\0"), S_OK);
    auto file = read_device_file(u"\\NAND\\0");
    ASSERT_TRUE(file);
    EXPECT_FALSE(read_device_file(u"\\NAND\\0.tmp")); // nothing left beside it

    auto host = std::filesystem::temp_directory_path() / ("kivo-imaging-" + std::to_string(::getpid()) + ".bmp");
    std::ofstream(host, std::ios::binary) << *file;
    auto read_back = command_output("convert 'bmp:" + host.string() + "' -depth 8 rgb:- 2>/dev/null");
    auto format = command_output("identify -format '%w %h %z %m' 'bmp:" + host.string() + "' 2>/dev/null");
    std::filesystem::remove(host);
    ASSERT_TRUE(read_back);
    EXPECT_EQ(format.value_or(""), "50 50 8 BMP3");
    EXPECT_TRUE(*read_back == rgb_of(thumbnail.get()));

    // Written again over the old file: replaced whole.
    ComRef<IImage> other;
    ASSERT_EQ(image_of_file("png-8.png")->GetThumbnail(50, 50, reinterpret_cast<IImage**>(other.put())), S_OK);
    ASSERT_EQ(encode(other.get(), u"\\NAND\\0"), S_OK);
    ComRef<IImage> again;
    ASSERT_EQ(factory->CreateImageFromFile(u"\\NAND\\0", reinterpret_cast<IImage**>(again.put())), S_OK);
    ComRef<IImage> copy;
    ASSERT_EQ(again->GetThumbnail(50, 50, reinterpret_cast<IImage**>(copy.put())), S_OK);
    EXPECT_TRUE(same_pixels(pixels_565(copy.get()), pixels_565(other.get()), 50));
}

TEST_F(ThumbnailTest, AnEncoderThatCannotWriteIsRefusedAtOnceAndTheOldFileStays)
{
    ComRef<IImage> thumbnail;
    ASSERT_EQ(image_of_file("photo.jpg")->GetThumbnail(50, 50, reinterpret_cast<IImage**>(thumbnail.put())), S_OK);
    // The cache's folder is made only when the program ends.
    EXPECT_EQ(encode(thumbnail.get(), u"\\NAND\\_Thumbnails\\0"), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));

    ASSERT_EQ(write_device_file(u"\\NAND\\kept", "old"), 0u);
    SetFileAttributes(u"\\NAND\\kept", FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(encode(thumbnail.get(), u"\\NAND\\kept"), E_ACCESSDENIED);
    EXPECT_EQ(read_device_file(u"\\NAND\\kept").value_or(""), "old");

    CLSID unknown = CLSID_ImagingFactory;
    ComRef<IImageEncoder> encoder;
    EXPECT_EQ(factory->CreateImageEncoderToFile(&unknown, u"\\NAND\\1", reinterpret_cast<IImageEncoder**>(encoder.put())),
        REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(encoder);
}

// The power goes before each change an encoder's file makes (the file beside it made, written and
// put in place): the file then reads as the old bitmap or the new one, whole.
TEST_F(ThumbnailTest, APowerCutAtAnyStepOfAnEncodingLeavesTheOldBitmapOrTheNew)
{
    ComRef<IImage> older_image;
    ASSERT_EQ(image_of_file("png-8.png")->GetThumbnail(50, 50, reinterpret_cast<IImage**>(older_image.put())), S_OK);
    ComRef<IImage> newer_image;
    ASSERT_EQ(image_of_file("photo.jpg")->GetThumbnail(50, 50, reinterpret_cast<IImage**>(newer_image.put())), S_OK);
    const std::u16string path = u"\\NAND\\0";
    ASSERT_EQ(encode(newer_image.get(), path), S_OK);
    const std::string newer = read_device_file(path).value_or("");
    ASSERT_EQ(encode(older_image.get(), path), S_OK);
    const std::string older = read_device_file(path).value_or("");
    ASSERT_NE(older, newer);
    unsigned cuts = for_each_power_cut_in_place(
        *device, { path, path + u".tmp" }, [&] { ASSERT_EQ(encode(older_image.get(), path), S_OK); },
        [&] { return encode(newer_image.get(), path) == S_OK; },
        [&](unsigned cut, bool was_cut, bool reported) {
            SCOPED_TRACE(cut);
            auto left = read_device_file(path);
            EXPECT_TRUE(left == older || left == newer);
            EXPECT_EQ(left == newer, reported);
            EXPECT_EQ(left == newer, !was_cut);
        });
    // The file beside it made, written and put in place.
    EXPECT_GE(cuts, 3u);
}
