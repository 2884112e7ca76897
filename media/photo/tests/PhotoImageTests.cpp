// The picture every screen of the photo viewer shows: which decoder a file goes to, opening,
// decoding, drawing and turning it on both paths, the size reduction, and what failures leave.

#include "media/photo/tests/PhotoViewTest.h"

#include "media/photo/CPhotoImage.h"
#include "platform/imaging/ImagingControls.h"
#include "platform/imaging/ImagingFactory.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// Each test gets its own device with the imaging classes, a multithreaded COM apartment and a
// fresh CPhotoImage.
class PhotoImageTest : public ::testing::Test {
protected:
    PhotoImageTest()
    {
        install_imaging_classes(*device);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        image = std::make_unique<CPhotoImage>();
    }
    // The image is destroyed before CoUninitialize, so whatever it holds from the imaging
    // components goes while COM is still initialised.
    ~PhotoImageTest() override
    {
        image.reset();
        CoUninitialize();
    }

    // Opens and decodes a picture at the quad's own size; false when either step failed.
    bool open_and_decode(std::u16string_view path, int width = 64, int height = 48)
    {
        // The && skips Decode when Open does not return 1, so a failed open is never decoded.
        return image->Open(std::u16string(path).c_str(), width, height) == 1 && image->Decode(0) != 0;
    }
    void draw(const RECT& rect)
    {
        HDC screen = GetDC(nullptr);
        image->Draw(screen, rect, 100);
        ReleaseDC(nullptr, screen);
    }
    // True when any debug line of the device contains the text anywhere.
    bool traced(std::string_view text)
    {
        for (auto& line : debug_lines(*device)) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    // Declared before controls, so the device exists when the reference is bound; the constructor
    // body then installs into it.
    std::unique_ptr<Device> device = make_test_device();
    ImagingControls& controls = device->component<ImagingControls>();
    std::unique_ptr<CPhotoImage> image;
};

} // namespace

TEST_F(PhotoImageTest, OnlyANameEndingInJpgInAnyCaseGoesToTheJpegDecoder)
{
    struct Case {
        const char16_t* path;
        bool jpeg;
    };
    // Only a final ".jpg" counts, in any case: ".jpeg", ".jpg" in a folder name, "ajpg" with no
    // dot and bare "jpg" all go elsewhere.
    const Case cases[] = {
        { u"\\SDMMC\\a.jpg", true },
        { u"\\SDMMC\\A.JPG", true },
        { u"\\SDMMC\\a.Jpg", true },
        { u"\\SDMMC\\a.jpeg", false },
        { u"\\SDMMC\\trip.jpg.d\\a.png", false },
        { u"\\SDMMC\\a.jpg.png", false },
        { u"\\SDMMC\\ajpg", false },
        { u"jpg", false },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.path, test.path + std::char_traits<char16_t>::length(test.path)));
        EXPECT_EQ(image->CheckJPGCodec(test.path), test.jpeg);
    }
}

TEST_F(PhotoImageTest, EveryFormatDecodesAndDrawsStretchedRightSideUp)
{
    struct Case {
        const char* picture;
        const char16_t* path;
        bool through_imaging;
    };
    const Case cases[] = {
        { "quad.jpg", u"\\SDMMC\\quad.jpg", false },
        { "quad.jpg", u"\\SDMMC\\QUAD.JPG", false },
        { "quad.jpeg", u"\\SDMMC\\quad.jpeg", true },
        { "quad.png", u"\\SDMMC\\quad.png", true },
        { "quad16.png", u"\\SDMMC\\quad16.png", true },
        { "quad.gif", u"\\SDMMC\\quad.gif", true },
        { "quad.bmp", u"\\SDMMC\\quad.bmp", true },
        // A PNG in a folder whose name holds ".jpg" is no JPEG.
        { "quad.png", u"\\SDMMC\\trip.jpg.d\\quad.png", true },
    };
    // Created before the loop for the last case, whose path lies in this folder.
    CreateDirectory(u"\\SDMMC\\trip.jpg.d", nullptr);
    const RECT rect { 100, 50, 228, 146 };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.picture);
        put_picture(test.picture, test.path);
        // The counter is read before each case; the JPEG path adds nothing, the imaging path
        // exactly one full decode.
        long decodes = controls.full_decodes();
        ASSERT_TRUE(open_and_decode(test.path));
        EXPECT_TRUE(image->IsReady());
        EXPECT_EQ(controls.full_decodes() - decodes, test.through_imaging ? 1 : 0);
        draw(rect);
        EXPECT_TRUE(shows_quarters(*device, rect, quad_red, quad_green, quad_blue, quad_white));
        // Close must leave the image unready, so each case starts from nothing.
        image->Close();
        EXPECT_FALSE(image->IsReady());
    }
}

TEST_F(PhotoImageTest, AJpegTakesTheDecodersSizeWhenTheCallersIsWrongInBothSides)
{
    put_picture("quad.jpg", u"\\SDMMC\\quad.jpg");
    struct Case {
        int width, height;
        int decoded_width, decoded_height;
    };
    // One matching side is enough to keep the caller's size, also where the decoder makes a side
    // even for itself.
    const Case cases[] = { { 64, 48, 64, 48 }, { 20, 10, 64, 48 }, { 64, 10, 64, 10 }, { 64, 11, 64, 11 } };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.width);
        ASSERT_TRUE(open_and_decode(u"\\SDMMC\\quad.jpg", test.width, test.height));
        EXPECT_EQ(image->GetWidth(), test.decoded_width);
        EXPECT_EQ(image->GetHeight(), test.decoded_height);
    }
    // The takeover is traced with the decoder's own size.
    EXPECT_TRUE(traced("[RE]:IsJPGInfoChanged (64,48)"));
}

TEST_F(PhotoImageTest, JpegAndOtherPicturesTurnTheSameWayFromTheirUnturnedState)
{
    put_picture("quad.jpg", u"\\SDMMC\\quad.jpg");
    put_picture("quad.png", u"\\SDMMC\\quad.png");
    struct Turn {
        float angle;
        uint16_t top_left, top_right, bottom_left, bottom_right;
    };
    // Counter-clockwise for positive angles; every angle counts from the picture as decoded.
    const Turn turns[] = {
        { 90, quad_green, quad_white, quad_red, quad_blue },
        { 180, quad_white, quad_blue, quad_green, quad_red },
        { 270, quad_blue, quad_red, quad_white, quad_green },
        { 90, quad_green, quad_white, quad_red, quad_blue },
        { 0, quad_red, quad_green, quad_blue, quad_white },
    };
    for (const char16_t* path : { u"\\SDMMC\\quad.jpg", u"\\SDMMC\\quad.png" }) {
        SCOPED_TRACE(image->CheckJPGCodec(path) ? "jpeg" : "png");
        ASSERT_TRUE(open_and_decode(path));
        for (const Turn& turn : turns) {
            SCOPED_TRACE(turn.angle);
            ASSERT_TRUE(image->RoateImage(turn.angle));
            const RECT rect { 200, 20, 296, 148 };
            draw(rect);
            EXPECT_TRUE(shows_quarters(*device, rect, turn.top_left, turn.top_right, turn.bottom_left, turn.bottom_right));
        }
    }
}

TEST_F(PhotoImageTest, AFailedTurnLeavesThePictureUnturned)
{
    put_picture("quad.png", u"\\SDMMC\\quad.png");
    ASSERT_TRUE(open_and_decode(u"\\SDMMC\\quad.png"));
    ASSERT_TRUE(image->RoateImage(90));
    controls.fail(ImagingCall::Rotate, E_OUTOFMEMORY);
    // The failed 180 leaves the picture drawing as decoded, not as the 90 that came before, and it
    // stays ready.
    EXPECT_FALSE(image->RoateImage(180));
    EXPECT_TRUE(traced("Rotate failed from m_pBasicBitmapOps"));
    EXPECT_TRUE(image->IsReady());
    const RECT rect { 100, 50, 228, 146 };
    draw(rect);
    EXPECT_TRUE(shows_quarters(*device, rect, quad_red, quad_green, quad_blue, quad_white));

    image->Close();
    // After Close a turn fails before reaching the imaging components, traced as an InitValue
    // failure.
    EXPECT_FALSE(image->RoateImage(90));
    EXPECT_TRUE(traced("RoateImage InitValue failed."));
}

TEST_F(PhotoImageTest, PicturesThatDoNotOpenOrDecodeLeaveNothingToDraw)
{
    put_picture("damaged.jpg", u"\\SDMMC\\damaged.jpg");
    put_picture("quad.png", u"\\SDMMC\\quad.png");
    ASSERT_EQ(write_device_file(u"\\SDMMC\\text.png", "no picture at all"), 0u);

    EXPECT_EQ(image->Open(u"\\SDMMC\\missing.png", 64, 48), 0);
    EXPECT_TRUE(traced("CreateFile failed with GLE = 2"));
    EXPECT_TRUE(traced("CreateStreamOnFile failed, hr: 0x80070002"));
    EXPECT_EQ(image->Open(u"\\SDMMC\\text.png", 64, 48), 0);
    EXPECT_TRUE(traced("CreateImageDecoder failed"));
    EXPECT_EQ(image->Open(u"\\SDMMC\\damaged.jpg", 64, 48), 0);
    // After these failed opens Decode returns 0 and nothing is ready.
    EXPECT_EQ(image->Open(u"\\SDMMC\\missing.jpg", 64, 48), 0);
    EXPECT_EQ(image->Decode(0), 0);
    EXPECT_FALSE(image->IsReady());

    // The forced failure lets Open succeed and makes Decode fail; it is cleared so the next step
    // is not hit.
    controls.fail(ImagingCall::CreateNewBitmap, E_OUTOFMEMORY);
    ASSERT_EQ(image->Open(u"\\SDMMC\\quad.png", 64, 48), 1);
    EXPECT_EQ(image->Decode(0), 0);
    EXPECT_TRUE(traced("CreateNewBitmap failed, hr = 0x8007000e"));
    EXPECT_FALSE(image->IsReady());
    controls.clear_failure(ImagingCall::CreateNewBitmap);

    controls.fail(ImagingCall::Decode, HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    ASSERT_EQ(image->Open(u"\\SDMMC\\quad.png", 64, 48), 1);
    EXPECT_EQ(image->Decode(0), 0);
    EXPECT_TRUE(traced("Decoding failed, hr = 0x8007000d"));
    EXPECT_FALSE(image->IsReady());
    controls.clear_failure(ImagingCall::Decode);

    // A decoder that is not done yet is asked again until it is.
    controls.answer_pending(3);
    EXPECT_TRUE(open_and_decode(u"\\SDMMC\\quad.png"));
    EXPECT_TRUE(image->IsReady());
}

TEST_F(PhotoImageTest, LargePicturesAreReducedToAboutSixteenHundredPixelsOnTheLongerSide)
{
    struct Case {
        int width, height;
        int reduced_width, reduced_height;
    };
    // Read from the cases: 1,920,000 pixels or fewer are kept; above that both sides are divided
    // by one whole factor, the longer side over 1600, rounded up unless the width is a multiple of
    // 1600: 4000 x 3000 by 3 gives 1333 x 1000, 1600 x 3300 by 2 gives 800 x 1650, 65535 squared
    // by 41 gives 1598.
    const Case cases[] = {
        { 1600, 1200, 1600, 1200 }, // 1,920,000 pixels: kept
        { 1601, 1200, 800, 600 },
        { 3200, 1600, 1600, 800 }, // the width a multiple of 1600
        { 4000, 3000, 1333, 1000 },
        { 3000, 4000, 1000, 1333 },
        { 1600, 3300, 800, 1650 }, // the width's remainder decides also for the longer height
        { 65535, 65535, 1598, 1598 },
        { 0, 5000, 0, 5000 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.width << " x " << test.height);
        int width = test.width;
        int height = test.height;
        // Both sides are changed in place through the references.
        CPhotoImage::ReduceSize(width, height);
        EXPECT_EQ(width, test.reduced_width);
        EXPECT_EQ(height, test.reduced_height);
    }
}
