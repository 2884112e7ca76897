/*
 * Tests the resource table of a registered module end to end. The fixture registers the image path
 * as a module, fills its table with two bitmaps, an icon and a string, and turns draw-log
 * recording on before any test body runs. Tests then load these through LoadBitmap, LoadIcon and
 * LoadString and check the results against screen pixels, bitmap sizes, last-error codes, debug
 * lines and draw-log entries. Cases cover a running program finding its own module, transparent
 * keying, refusal of unknown or duplicate numbers, and string truncation.
 */
#include "platform/gdi/tests/GdiTest.h"

#include "platform/include/gdi/BitmapCanvas.h"
#include "platform/include/gdi/ResourceTable.h"
#include "platform/kernel/Process.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// The same path is registered as the module and started as a program in the first test, where
// GetModuleHandle(nullptr) is expected to reach this table.
constexpr char16_t image[] = u"\\NAND\\App\\Hubscreen.exe";
constexpr COLORREF panel = BitmapCanvas::Palette::panel;
constexpr COLORREF canvas_key = BitmapCanvas::transparent_key;

// The program's pictures: a warning frame and a round button on the transparent key.
void add_resources(ResourceTable& table)
{
    // Bitmap 207 is 320 by 150: a panel fill with a 2-pixel frame at its edge, so the first test
    // expects the frame colour at its corner and the panel colour in its middle.
    table.add_bitmap(207, 320, 150, [](BitmapCanvas& canvas) {
        canvas.fill(panel);
        canvas.frame_rect(canvas.bounds(), BitmapCanvas::Palette::frame, 2);
        canvas.label({ 0, 0, 320, 40 }, u"Warning", BitmapCanvas::Palette::white, 20, true);
    });
    // The ellipse fills the 42 by 42 bounds, so the corners keep the transparent key, which the
    // transparency test reads at the top-left corner.
    table.add_bitmap(150, 42, 42, [](BitmapCanvas& canvas) {
        canvas.fill(canvas_key);
        canvas.fill_ellipse(canvas.bounds(), BitmapCanvas::Palette::ok);
        canvas.arrow({ 12, 11, 32, 31 }, BitmapCanvas::Direction::Right, BitmapCanvas::Palette::white);
    });
    // Bitmaps and icons are kept apart by number, so 128 is not loadable as a bitmap until one is
    // added under it.
    table.add_icon(128, 32, 32, [](BitmapCanvas& canvas) { canvas.fill(BitmapCanvas::Palette::highlight); });
    // Five characters, so the truncation cases can be counted against it.
    table.add_string(1001, u"Hello");
}

} // namespace

class ResourceTest : public GdiTest {
protected:
    ResourceTest()
    {
        // The module must exist before its table can be filled, and recording must be on before
        // tests draw, or the draw log has no entries to find.
        module = device->register_module(image);
        add_resources(gdi.resources(module));
        gdi.draw_log().set_recording(true);
    }

    HMODULE module;
};

TEST_F(ResourceTest, AProgramLoadsItsBitmapAndTheDrawLogRecordsWhereItWent)
{
    BITMAP size {};
    BOOL blitted = FALSE;
    // The body runs inside the created process and writes the size and result through references,
    // which are read only after run_until_idle.
    device->programs().add(image, [&](std::u16string_view) {
        HBITMAP bitmap = LoadBitmap(GetModuleHandle(nullptr), MAKEINTRESOURCE(207));
        GetObject(bitmap, sizeof(size), &size);
        HDC window = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(window);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        // The destination is (80, 60) to (80 + 320, 60 + 150), that is (400, 210), the rectangle
        // the draw-log checks expect.
        blitted = BitBlt(window, 80, 60, size.bmWidth, size.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
        DeleteDC(memory);
        ReleaseDC(nullptr, window);
        DeleteObject(bitmap);
        return 0;
    });
    DWORD error = 0;
    ASSERT_TRUE(device->create_process(image, u"", error));
    device->run_until_idle();

    EXPECT_TRUE(blitted);
    EXPECT_EQ(size.bmWidth, 320);
    EXPECT_EQ(size.bmHeight, 150);
    auto entry = gdi.draw_log().last_bitmap(207);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->call, "BitBlt");
    EXPECT_EQ(entry->rect.left, 80);
    EXPECT_EQ(entry->rect.top, 60);
    EXPECT_EQ(entry->rect.right, 400);
    EXPECT_EQ(entry->rect.bottom, 210);
    EXPECT_TRUE(entry->painted);
    EXPECT_EQ(pixel(80, 60), c565(BitmapCanvas::Palette::frame));
    EXPECT_EQ(pixel(200, 150), c565(panel));
}

TEST_F(ResourceTest, TransparentResourcePicturesKeepTheirKeyOutOfTheScreen)
{
    fill_screen(RGB(0, 0, 0));
    HBITMAP button = LoadBitmap(module, MAKEINTRESOURCE(150));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(TransparentImage(screen, 10, 10, 42, 42, button, 0, 0, 42, 42, canvas_key));
    EXPECT_EQ(pixel(10, 10), c565(RGB(0, 0, 0))) << "the corner outside the circle is key";
    // (31, 14) lies inside the circle but above the arrow's box, which spans rows 11 to 31.
    EXPECT_EQ(pixel(10 + 21, 10 + 4), c565(BitmapCanvas::Palette::ok));
    EXPECT_EQ(pixel(10 + 20, 10 + 21), c565(BitmapCanvas::Palette::white)) << "the arrow";
    auto entry = gdi.draw_log().last_bitmap(150);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->call, "TransparentImage");

    // Each load is a bitmap of its own: painting on one leaves the next load as drawn.
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(dc, button);
    // (21, 21) lies inside the arrow, so a fresh load must show white there again despite this red
    // dot.
    SetPixel(dc, 21, 21, RGB(255, 0, 0));
    SelectObject(dc, previous);
    HBITMAP again = LoadBitmap(module, MAKEINTRESOURCE(150));
    SelectObject(dc, again);
    EXPECT_EQ(GetPixel(dc, 21, 21), colorref_of_565(c565(BitmapCanvas::Palette::white)));
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(button);
    DeleteObject(again);
}

TEST_F(ResourceTest, MissingResourcesAreRefused)
{
    struct Case {
        const char* name;
        HINSTANCE module;
        LPCWSTR resource;
    } cases[] = {
        { "unknown number", module, MAKEINTRESOURCE(999) },
        { "another module", device->register_module(u"\\NAND\\App\\Other.exe"), MAKEINTRESOURCE(207) },
        { "no module", nullptr, MAKEINTRESOURCE(207) },
        { "a name", module, u"WARNING" },
        { "an icon number", module, MAKEINTRESOURCE(128) },
    };
    for (auto& c : cases) {
        // Clearing the error first shows that LoadBitmap itself set ERROR_RESOURCE_NAME_NOT_FOUND.
        SetLastError(0);
        EXPECT_EQ(LoadBitmap(c.module, c.resource), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND) << c.name;
    }
}

TEST_F(ResourceTest, ATakenNumberIsRefusedAndTheFirstPictureStays)
{
    auto& table = gdi.resources(module);
    auto fill = [](COLORREF colour) { return [colour](BitmapCanvas& canvas) { canvas.fill(colour); }; };
    HBITMAP before = LoadBitmap(module, MAKEINTRESOURCE(150));
    ASSERT_NE(before, nullptr);

    struct Case {
        const char* name;
        // A member pointer lets one case list drive both add_bitmap and add_icon, which share this
        // signature.
        bool (ResourceTable::*add)(UINT, int, int, ResourceTable::Painter);
        UINT id;
        bool added;
    } cases[] = {
        { "a loaded bitmap's number", &ResourceTable::add_bitmap, 150, false },
        { "a bitmap's number, never loaded", &ResourceTable::add_bitmap, 207, false },
        { "an icon's number", &ResourceTable::add_icon, 128, false },
        { "an icon's number for a bitmap", &ResourceTable::add_bitmap, 128, true },
        { "a bitmap's number for an icon", &ResourceTable::add_icon, 150, true },
    };
    // Each add paints 8 by 8, a size unlike the originals, so later width checks show which
    // picture won.
    for (auto& c : cases)
        EXPECT_EQ((table.*c.add)(c.id, 8, 8, fill(RGB(255, 0, 0))), c.added) << c.name;

    auto lines = debug_lines(*device);
    for (const char* line : { "ResourceTable: bitmap 150 is taken; the first one stays",
             "ResourceTable: bitmap 207 is taken; the first one stays", "ResourceTable: icon 128 is taken; the first one stays" })
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    // Exactly three lines: one for each refused add and none for the two accepted cross-kind adds.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& line) { return line.starts_with("ResourceTable:"); }), 3);

    // The pictures first given are what loads, whether loaded before the refusal or not.
    for (UINT id : { 150u, 207u }) {
        HBITMAP bitmap = LoadBitmap(module, MAKEINTRESOURCE(id));
        BITMAP size {};
        GetObject(bitmap, sizeof(size), &size);
        EXPECT_EQ(size.bmWidth, id == 150 ? 42 : 320) << id;
        DeleteObject(bitmap);
    }
    DeleteObject(before);
    BITMAP icon_size {};
    HBITMAP icon_bitmap = LoadBitmap(module, MAKEINTRESOURCE(128));
    GetObject(icon_bitmap, sizeof(icon_size), &icon_size);
    // Width 8 comes from the bitmap accepted under 128 in the case list.
    EXPECT_EQ(icon_size.bmWidth, 8) << "a bitmap may share an icon's number";
    DeleteObject(icon_bitmap);
}

TEST_F(ResourceTest, StringsAreCutToTheBufferAndIconsLoadByNumber)
{
    struct Case {
        int size;
        int copied;
        std::u16string text;
    } cases[] = { { 16, 5, u"Hello" }, { 6, 5, u"Hello" }, { 4, 3, u"Hel" }, { 1, 0, u"" } };
    for (auto& c : cases) {
        WCHAR buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(LoadString(module, 1001, buffer, c.size), c.copied) << c.size;
        EXPECT_EQ(std::u16string(buffer), c.text) << c.size;
    }
    WCHAR buffer[8];
    EXPECT_EQ(LoadString(module, 1002, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    // A zero size is expected to fail with ERROR_INVALID_PARAMETER, not as a missing string.
    EXPECT_EQ(LoadString(module, 1001, buffer, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    HICON icon = LoadIcon(module, MAKEINTRESOURCE(128));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(DestroyIcon(icon));
    // The handle is gone after the first destroy, so a second one fails.
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_EQ(LoadIcon(module, MAKEINTRESOURCE(207)), nullptr);
}
