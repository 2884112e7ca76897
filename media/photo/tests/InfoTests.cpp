// The information screen: six lines about the selected picture beside its preview, fitted into
// the box 5 pixels above the middle, or the picture that cannot be shown.

#include "media/photo/tests/GlimmoTest.h"

#include <fstream>
#include <iterator>

namespace kivo::test {
namespace {

class Information : public GlimmoTest {
public:
    // Puts a fixture picture on the card through the device, so that it is created at the
    // device's time.
    void put_picture(const std::string& source, std::u16string_view device_path)
    {
        std::ifstream file(picture_source(source), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_EQ(write_device_file(device_path, bytes), 0u);
    }
    // Selects the picture in a cell of the card's top and opens its information.
    void open_information(int cell)
    {
        tap_cell(cell);
        pass(500);
        draw_log().clear();
        tap_button(CGlimmoDlg::btn_info);
        pass(500);
    }
    bool drawn(const char* call, RECT rect, UINT bitmap = 0)
    {
        for (auto& entry : draw_log().entries()) {
            if (entry.call == call && EqualRect(&entry.rect, &rect) && (!bitmap || entry.bitmap_id == bitmap))
                return true;
        }
        return false;
    }
    HWND exit_button() { return GetDlgItem(GetForegroundWindow(), static_cast<int>(IDC_EXIT)); }
};

TEST_F(Information, ShowsTheSixLinesBesideThePreviewFittedAboveTheMiddle)
{
    SYSTEMTIME when { 2026, 3, 0, 4, 5, 6, 7, 0 };
    ASSERT_TRUE(SetLocalTime(&when));
    put_picture("camera-exif.jpg", u"\\SDMMC\\camera.jpg");
    ASSERT_NE(start(), nullptr);
    open_information(0);
    EXPECT_EQ(texts(), (std::vector<std::u16string> { u"檔 案 名 稱: camera", u"檔 案 格 式: JPG", u"檔 案 大 小: 6KB", u"日 期 時 間: 2026/03/04   05:06:07", u"像 素 大 小: 320 X 240", u"色 彩 數 目: 24bits" }));
    EXPECT_TRUE(drawn("BitBlt", { 0, 0, 480, 272 }, IDB_INFO_BACKGROUND));
    EXPECT_TRUE(drawn("StretchBlt", { 13, 24, 235, 190 })) << "the preview, decoded after the first paint";
    EXPECT_TRUE(IsWindowVisible(exit_button()));
    EXPECT_TRUE(IsWindowEnabled(exit_button()));

    // Code 10 hides the screen's exit and stops its painting; 8 paints it all again.
    PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_MEDIA_PAUSE, 0);
    pass(100);
    EXPECT_FALSE(IsWindowVisible(exit_button()));
    draw_log().clear();
    PostMessage(HWND_BROADCAST, WM_KIVO_NOTIFY, APP_MEDIA_RUN, 0);
    pass(100);
    EXPECT_TRUE(IsWindowVisible(exit_button()));
    EXPECT_TRUE(drawn("BitBlt", { 0, 0, 480, 272 }, IDB_INFO_BACKGROUND));

    // The exit goes back to the browser, which paints its page again.
    draw_log().clear();
    tap(375 + 45, 217 + 25);
    pass(500);
    EXPECT_EQ(GetForegroundWindow(), FindWindow(nullptr, u"photo"));
    EXPECT_EQ(bitmaps_at({ 0, 0 }).front(), IDB_BACKGROUND);
}

TEST_F(Information, AFileThatHoldsNoPictureShowsThePictureThatCannotBeShown)
{
    put_picture("no-picture.jpg", u"\\SDMMC\\broken.jpg");
    put_picture("top-down.bmp", u"\\SDMMC\\top-down.bmp");
    ASSERT_NE(start(), nullptr);
    open_information(0);
    EXPECT_TRUE(wrote(u"檔 案 格 式: NON"));
    EXPECT_TRUE(drawn("StretchBlt", { 13, 35, 13 + 222, 35 + 148 }, IDB_NOT_SHOWN));
    EXPECT_TRUE(IsWindowEnabled(exit_button())) << "at once, with no preview to wait for";
    tap(375 + 45, 217 + 25);
    pass(500);

    // A bitmap stored top down opens, so its pixel size is the size it is decoded in.
    open_information(1);
    EXPECT_TRUE(wrote(u"檔 案 格 式: BMP"));
    EXPECT_TRUE(wrote(u"像 素 大 小: 90 X 60"));
    EXPECT_TRUE(wrote(u"色 彩 數 目: 24bits"));
}

TEST(InformationPreview, FitsThePictureIntoTheBoxFivePixelsAboveTheMiddle)
{
    struct Case {
        int width;
        int height;
        RECT fitted;
    };
    const Case cases[] = {
        { 320, 240, { 13, 24, 235, 190 } },
        { 240, 320, { 53, 13, 194, 201 } },
        { 100, 100, { 30, 13, 218, 201 } },
        { 4000, 100, { 13, 105, 235, 110 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        RECT fitted = CInfoDlg::FittedRect(c.width, c.height);
        EXPECT_TRUE(EqualRect(&fitted, &c.fitted)) << fitted.left << ", " << fitted.top << ", " << fitted.right << ", " << fitted.bottom;
    }
}

} // namespace
} // namespace kivo::test
