/*
 * Tests the drawing calls against the screen's frame buffer. They cover clip regions, window and
 * paint contexts, plain, stretched and transparent copies, raster operations, DIB sections, object
 * selection and deletion, pens and brushes, RGB565 colour rounding, and finding the video key.
 * Most tests fill the screen with one colour, draw, and then count the pixels of a rectangle that
 * differ from an expected colour with the `GdiTest` helpers.
 */
#include "platform/gdi/tests/GdiTest.h"

#include "platform/gdi/tests/TestColours.h"

#include <cstring>
#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

// This key's RGB565 form reads back as RGB(255, 101, 255), as `ColoursGoThroughTheScreensFormat`
// shows.
constexpr COLORREF colour_key = RGB(255, 102, 255);

// A 16-bit DIB section's description with the RGB565 masks after the header.
struct Dib565Info {
    // The masks follow the header directly, where CreateDIBSection reads them for BI_BITFIELDS, so
    // a pointer to this struct serves as a BITMAPINFO.
    BITMAPINFOHEADER header;
    DWORD masks[3];
};

Dib565Info dib565(LONG width, LONG height)
{
    // Zero-initialised, so image size, resolution and colour counts are all 0.
    Dib565Info info {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 16;
    info.header.biCompression = BI_BITFIELDS;
    // The RGB565 masks: 5 bits of red, 6 of green and 5 of blue.
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
    return info;
}

} // namespace

// A window below another paints through a context whose clip region leaves out the window
// above: whatever it draws, the window above keeps its pixels.
struct CoveredPainter {
    const char* name;
    // `paint` receives the clipped screen context and a screen-sized red memory context to copy
    // from.
    std::function<void(HDC dc, HDC full_screen_bitmap)> paint;
    // Lets the test framework print a case by its name.
    friend void PrintTo(const CoveredPainter& painter, std::ostream* out) { *out << painter.name; }
};

class CoveredWindow : public GdiTest
    , public ::testing::WithParamInterface<CoveredPainter> {
};

TEST_P(CoveredWindow, DoesNotPaintOverTheWindowAbove)
{
    // The covering window is 200 × 150 and lies inside the screen.
    const RECT above { 100, 50, 300, 200 };
    fill_screen(white);
    HDC window_above = memory_dc(200, 150, blue);
    BitBlt(screen, above.left, above.top, 200, 150, window_above, 0, 0, SRCCOPY);
    // Red, so every pixel a copying painter writes differs from the white background.
    HDC picture = memory_dc(FrameBuffer::width, FrameBuffer::height, red);

    HDC below = GetDC(nullptr);
    HRGN visible = CreateRectRgn(0, 0, FrameBuffer::width, FrameBuffer::height);
    HRGN cover = CreateRectRgnIndirect(&above);
    // The whole screen minus an inner rectangle is not a rectangle, so the result is
    // COMPLEXREGION.
    ASSERT_EQ(CombineRgn(visible, visible, cover, RGN_DIFF), COMPLEXREGION);
    ASSERT_EQ(SelectClipRgn(below, visible), COMPLEXREGION);
    GetParam().paint(below, picture);

    EXPECT_EQ(pixels_not(above, blue), 0) << GetParam().name;
    // More non-white pixels on the whole screen than inside `above` shows that the painter did
    // draw somewhere outside the covered window.
    EXPECT_GT(pixels_not({ 0, 0, FrameBuffer::width, FrameBuffer::height }, white), pixels_not(above, white)) << GetParam().name;
    DeleteObject(visible);
    DeleteObject(cover);
    ReleaseDC(nullptr, below);
}

// The name generator gives each instance its painter's name.
INSTANTIATE_TEST_SUITE_P(Painters, CoveredWindow,
    ::testing::Values(
        CoveredPainter { "FillRect", [](HDC dc, HDC) {
                            // The full 480 × 272 screen, so the covered window lies inside what is
                            // painted.
                            RECT all { 0, 0, 480, 272 };
                            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                        } },
        CoveredPainter { "BitBlt", [](HDC dc, HDC picture) { BitBlt(dc, 0, 0, 480, 272, picture, 0, 0, SRCCOPY); } }, CoveredPainter { "StretchBlt", [](HDC dc, HDC picture) { StretchBlt(dc, 0, 0, 480, 272, picture, 0, 0, 10, 10, SRCCOPY); } }, CoveredPainter { "TransparentImage", [](HDC dc, HDC picture) { TransparentImage(dc, 0, 0, 480, 272, picture, 0, 0, 480, 272, colour_key); } }, CoveredPainter { "Rectangle", [](HDC dc, HDC) { Rectangle(dc, 0, 0, 480, 272); } }, CoveredPainter { "LineTo", [](HDC dc, HDC) {
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                           MoveToEx(dc, 0, 0, nullptr);
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                           // This diagonal passes through the covered window,
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                           // near y = 56 at x = 100.
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                           LineTo(dc, 479, 271);
                                                                                                                                                                                                                                                                                                                                                                                                                                                                                                       } },
        CoveredPainter { "SetPixel", [](HDC dc, HDC) {
                            // Row 100 runs through the covered window, which spans rows 50 to 199.
                            for (int x = 0; x < 480; ++x)
                                SetPixel(dc, x, 100, black);
                        } },
        CoveredPainter { "DrawText", [](HDC dc, HDC) {
                            RECT all { 0, 0, 480, 272 };
                            SetBkColor(dc, black);
                            // A single centred line through the screen's middle crosses the
                            // covered window.
                            DrawText(dc, u"The window below writes a long line across the whole screen", -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                        } },
        CoveredPainter { "ExtTextOut", [](HDC dc, HDC) {
                            RECT all { 0, 0, 480, 272 };
                            SetBkColor(dc, black);
                            // ETO_OPAQUE fills the whole rectangle with the background colour, not
                            // just behind the text.
                            ExtTextOut(dc, 0, 120, ETO_OPAQUE, &all, u"opaque", 6, nullptr);
                        } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GdiTest, IntersectAndExcludeClipRectNarrowWhatAContextPaints)
{
    fill_screen(white);
    HDC dc = GetDC(nullptr);
    // The intersected area is 100 × 50; cutting a 10 × 10 hole out of it makes it complex.
    EXPECT_EQ(IntersectClipRect(dc, 10, 10, 110, 60), SIMPLEREGION);
    EXPECT_EQ(ExcludeClipRect(dc, 50, 20, 60, 30), COMPLEXREGION);
    RECT box {};
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    // The clip box bounds the whole region, hole included.
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.bottom, 60);
    RECT all { 0, 0, 480, 272 };
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Only the hole's 100 pixels stay non-black inside the intersected area.
    EXPECT_EQ(pixels_not({ 10, 10, 110, 60 }, black), 10 * 10);
    EXPECT_EQ(pixels_not({ 50, 20, 60, 30 }, white), 0);
    EXPECT_EQ(pixels_not({ 0, 0, 480, 10 }, white), 0);
    EXPECT_EQ(pixels_not({ 110, 0, 480, 272 }, white), 0);
    // A rectangle is visible when any of it lies in the clip region: not inside the hole, nor
    // touching the region's edge from outside.
    RECT in_hole { 51, 21, 59, 29 };
    // Part of this rectangle lies outside the hole, so it is visible.
    RECT across_hole { 55, 25, 65, 35 };
    // The region's right edge, 110, is exclusive, so a rectangle starting there is not visible.
    RECT beside { 110, 10, 120, 60 };
    EXPECT_FALSE(RectVisible(dc, &in_hole));
    EXPECT_TRUE(RectVisible(dc, &across_hole));
    EXPECT_FALSE(RectVisible(dc, &beside));

    // Taking the clip region away again paints everywhere.
    EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(pixels_not(all, black), 0);
    ReleaseDC(nullptr, dc);
}

namespace {

HWND popup(const char16_t* title, RECT rect, HBRUSH background = nullptr)
{
    WNDCLASS window_class {};
    window_class.lpfnWndProc = DefWindowProc;
    // The class name is fixed, and the result of RegisterClass is discarded.
    window_class.lpszClassName = u"painted";
    window_class.hbrBackground = background;
    static_cast<void>(RegisterClass(&window_class));
    // A popup has no frame, so its client origin is the window's top-left corner; client (0, 30)
    // of `below` is screen (100, 130).
    return CreateWindowEx(0, u"painted", title, WS_POPUP | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

TEST_F(GdiTest, WindowContextsDrawAtTheWindowsOriginOnlyWhereItShows)
{
    fill_screen(white);
    HWND below = popup(u"below", { 100, 100, 200, 150 });
    HWND above = popup(u"above", { 150, 80, 300, 120 }); // covers the top right corner of `below`
    ASSERT_TRUE(below && above);
    // Filled again after the windows exist, so only the context's painting is measured.
    fill_screen(white);

    HDC dc = GetDC(below);
    ASSERT_NE(dc, nullptr);
    // Reaches past the window on every side; the context clips it to the part of `below` that
    // shows.
    RECT everything { -100, -100, 480, 272 };
    FillRect(dc, &everything, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(pixels_not({ 100, 120, 200, 150 }, black), 0);
    EXPECT_EQ(pixels_not({ 100, 100, 150, 120 }, black), 0);
    EXPECT_EQ(pixels_not({ 150, 100, 200, 120 }, white), 0); // under the window above
    EXPECT_EQ(pixels_not({ 0, 0, 480, 100 }, white), 0);
    EXPECT_EQ(pixels_not({ 200, 100, 480, 272 }, white), 0);
    SetPixel(dc, 0, 30, red); // client coordinates
    // The client point (0, 30), offset by the window's origin at (100, 100).
    EXPECT_EQ(pixel(100, 130), c565(red));
    ReleaseDC(below, dc);

    // A hidden window's context paints nothing; a destroyed window has none.
    ShowWindow(below, SW_HIDE);
    fill_screen(white);
    dc = GetDC(below);
    FillRect(dc, &everything, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(pixels_not({ 0, 0, 480, 272 }, white), 0);
    ReleaseDC(below, dc);
    DestroyWindow(below);
    // GetDC on a destroyed window answers null with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(GetDC(below), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    DestroyWindow(above);
}

TEST_F(GdiTest, BeginPaintErasesWithTheClassBrushAndClipsToTheInvalidPart)
{
    fill_screen(white);
    HBRUSH green_brush = CreateSolidBrush(green);
    HWND window = popup(u"painted", { 0, 0, 100, 100 }, green_brush);
    // Validates the whole window first, so only the rectangle invalidated below is painted.
    ValidateRect(window, nullptr);
    fill_screen(white);

    RECT invalid { 10, 10, 30, 20 };
    // TRUE asks for erasing, which BeginPaint does with the class's green brush.
    InvalidateRect(window, &invalid, TRUE);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(paint.rcPaint.left, 10);
    EXPECT_EQ(paint.rcPaint.bottom, 20);
    EXPECT_FALSE(paint.fErase); // the default erase filled it
    EXPECT_EQ(pixels_not(invalid, green), 0);
    RECT all { 0, 0, 100, 100 };
    // The whole client area is filled, but only the invalid part may change.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(window, &paint);
    EXPECT_EQ(pixels_not(invalid, black), 0);
    EXPECT_EQ(pixels_not({ 30, 0, 100, 100 }, white), 0);
    EXPECT_EQ(pixels_not({ 0, 20, 100, 100 }, white), 0);

    // Nothing invalid: BeginPaint's context paints nothing.
    dc = BeginPaint(window, &paint);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(window, &paint);
    // The second paint, having nothing invalid, leaves everything outside the first invalid part
    // white.
    EXPECT_EQ(pixels_not({ 30, 0, 100, 100 }, white), 0);
    DestroyWindow(window);
    DeleteObject(green_brush);
}

TEST_F(GdiTest, TransparentCopiesLeaveKeyPixelsUntouched)
{
    // A 4 × 1 picture: the key, a colour that becomes the key in RGB565, red and green.
    HDC picture = memory_dc(4, 1, colour_key);
    // 250 >> 3, 100 >> 2 and 250 >> 3 give 31, 25 and 31, the same RGB565 fields as the key, so
    // this pixel is transparent too.
    SetPixel(picture, 1, 0, RGB(250, 100, 250));
    SetPixel(picture, 2, 0, red);
    SetPixel(picture, 3, 0, green);
    // The picture is copied into a separate bitmap and deselected again, so the bitmap case copies
    // from a bitmap that no context holds.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 1);
    HDC holder = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(holder, bitmap);
    BitBlt(holder, 0, 0, 4, 1, picture, 0, 0, SRCCOPY);
    SelectObject(holder, previous);
    DeleteDC(holder);

    struct Case {
        const char* name;
        std::function<BOOL(int y)> copy;
    } cases[] = {
        { "TransparentImage from a context", [&](int y) { return TransparentImage(screen, 10, y, 4, 1, picture, 0, 0, 4, 1, colour_key); } },
        { "TransparentImage from a bitmap", [&](int y) { return TransparentImage(screen, 10, y, 4, 1, bitmap, 0, 0, 4, 1, colour_key); } },
        { "TransparentBlt", [&](int y) { return TransparentBlt(screen, 10, y, 4, 1, picture, 0, 0, 4, 1, colour_key); } },
    };
    fill_screen(blue);
    // Each case draws on its own screen row, so the cases cannot hide one another's results.
    int y = 0;
    for (auto& c : cases) {
        ASSERT_TRUE(c.copy(y)) << c.name;
        EXPECT_EQ(pixel(10, y), c565(blue)) << c.name;
        EXPECT_EQ(pixel(11, y), c565(blue)) << c.name;
        EXPECT_EQ(pixel(12, y), c565(red)) << c.name;
        EXPECT_EQ(pixel(13, y), c565(green)) << c.name;
        ++y;
    }

    // Stretched: each source pixel covers two; the key's pixels stay the background's.
    ASSERT_TRUE(TransparentImage(screen, 20, 10, 8, 2, picture, 0, 0, 4, 1, colour_key));
    // The two key columns, doubled, cover columns 20 to 23.
    EXPECT_EQ(pixels_not({ 20, 10, 24, 12 }, blue), 0);
    EXPECT_EQ(pixels_not({ 24, 10, 26, 12 }, red), 0);
    EXPECT_EQ(pixels_not({ 26, 10, 28, 12 }, green), 0);
    DeleteObject(bitmap);
}

// Rows long enough for the copy's many-pixels-a-step loop and its leftover pixels, at an odd
// place, with the key scattered; and copies within the screen that overlap their source.
TEST_F(GdiTest, TransparentCopiesOfLongRowsAndOverlappingPartsKeepEveryPixelRight)
{
    constexpr int width = 37;
    constexpr int height = 3;
    auto colour_at = [](int x, int y) -> COLORREF {
        // Every third diagonal is the key; the other pixels vary in red with x and in green with
        // y.
        return (x + y) % 3 == 0 ? colour_key : RGB(uint8_t(x * 6), uint8_t(y * 80), 200);
    };
    HDC picture = memory_dc(width, height, black);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            SetPixel(picture, x, y, colour_at(x, y));
    }
    fill_screen(blue);
    // (7, 5) is an odd place, so rows do not start on any alignment.
    ASSERT_TRUE(TransparentImage(screen, 7, 5, width, height, picture, 0, 0, width, height, colour_key));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            COLORREF expected = colour_at(x, y) == colour_key ? blue : colour_at(x, y);
            ASSERT_EQ(pixel(7 + x, 5 + y), c565(expected)) << x << ", " << y;
        }
    }

    // Within the screen, moved by a pixel each way over itself: every pixel comes from where the
    // source was before the copy began.
    const POINT moves[] = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 }, { 1, 1 } };
    for (auto move : moves) {
        fill_screen(blue);
        BitBlt(screen, 7, 5, width, height, picture, 0, 0, SRCCOPY);
        // A snapshot of the screen before the copy, against which the expected pixels are
        // computed.
        std::vector<uint16_t> before(frame_buffer.pixels(), frame_buffer.pixels() + FrameBuffer::visible_pixels);
        auto was = [&](int x, int y) { return before[size_t(y) * FrameBuffer::width + x]; };
        // The source and destination are the same context and overlap.
        ASSERT_TRUE(TransparentImage(screen, 7 + move.x, 5 + move.y, width, height, screen, 7, 5, width, height, colour_key));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint16_t source = was(7 + x, 5 + y);
                // Where the source pixel was the key, the destination keeps the value it had
                // before the copy.
                uint16_t expected = source == c565(colour_key) ? was(7 + move.x + x, 5 + move.y + y) : source;
                ASSERT_EQ(pixel(7 + move.x + x, 5 + move.y + y), expected) << move.x << ", " << move.y << ": " << x << ", " << y;
            }
        }
    }
}

TEST_F(GdiTest, BitBltCopiesTheSourcePartAndOnlyWhatLiesInsideTheSource)
{
    // A strip of three 10-pixel frames, as the programs keep animations.
    HDC strip = memory_dc(30, 10, red);
    RECT second { 10, 0, 20, 10 };
    RECT third { 20, 0, 30, 10 };
    HBRUSH green_brush = CreateSolidBrush(green);
    FillRect(strip, &second, green_brush);
    FillRect(strip, &third, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DeleteObject(green_brush);

    fill_screen(blue);
    // Source x = 10 selects the second, green frame.
    ASSERT_TRUE(BitBlt(screen, 50, 50, 10, 10, strip, 10, 0, SRCCOPY));
    EXPECT_EQ(pixels_not({ 50, 50, 60, 60 }, green), 0);
    // Inside the 12 × 12 frame only the copied 10 × 10 is not blue, so nothing spilled over.
    EXPECT_EQ(pixels_not({ 49, 49, 61, 61 }, blue), 10 * 10);

    // Reading past the source's right edge copies only the part that exists.
    ASSERT_TRUE(BitBlt(screen, 100, 100, 20, 10, strip, 20, 0, SRCCOPY));
    EXPECT_EQ(pixels_not({ 100, 100, 110, 110 }, white), 0);
    EXPECT_EQ(pixels_not({ 110, 100, 120, 110 }, blue), 0);

    // Off the screen's edges nothing is written out of bounds.
    EXPECT_TRUE(BitBlt(screen, 475, 268, 30, 10, strip, 0, 0, SRCCOPY));
    // Screen (479, 271) takes source (4, 3), which is in the red first frame.
    EXPECT_EQ(pixel(479, 271), c565(red));
    EXPECT_TRUE(BitBlt(screen, -25, -5, 30, 10, strip, 0, 0, SRCCOPY));
    // Screen (0, 0) takes source (25, 5), which is in the white third frame.
    EXPECT_EQ(pixel(0, 0), c565(white));
}

TEST_F(GdiTest, StretchBltPicksTheNearestSourcePixel)
{
    HDC quad = memory_dc(2, 2, red);
    SetPixel(quad, 1, 0, green);
    SetPixel(quad, 0, 1, blue);
    SetPixel(quad, 1, 1, white);
    // Doubling the width and height makes each source pixel cover 3 × 2 screen pixels.
    ASSERT_TRUE(StretchBlt(screen, 0, 0, 6, 4, quad, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(pixels_not({ 0, 0, 3, 2 }, red), 0);
    EXPECT_EQ(pixels_not({ 3, 0, 6, 2 }, green), 0);
    EXPECT_EQ(pixels_not({ 0, 2, 3, 4 }, blue), 0);
    EXPECT_EQ(pixels_not({ 3, 2, 6, 4 }, white), 0);

    // Shrinking to 1 × 1 keeps source (0, 0).
    ASSERT_TRUE(StretchBlt(screen, 10, 0, 1, 1, quad, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(pixel(10, 0), c565(red));
    // A negative width, which would mirror the copy, is refused with ERROR_NOT_SUPPORTED.
    EXPECT_FALSE(StretchBlt(screen, 10, 0, -2, 2, quad, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST_F(GdiTest, RasterOperationsCombineSourceAndDestination)
{
    const uint16_t under = 0x0F0F;
    const uint16_t over = 0x00FF;
    struct Case {
        DWORD rop;
        uint16_t expected;
    } cases[] = {
        { SRCCOPY, over },
        { SRCAND, under & over },
        { SRCPAINT, under | over },
        { SRCINVERT, under ^ over },
        { BLACKNESS, 0x0000 },
        { WHITENESS, 0xFFFF },
    };
    HDC source = memory_dc(1, 1, black);
    // `colorref_of_565` lets SetPixel store exactly `over`, with no rounding.
    SetPixel(source, 0, 0, colorref_of_565(over));
    for (auto& c : cases) {
        // Writing the frame buffer directly sets an exact destination value for each operation.
        frame_buffer.pixels()[0] = under;
        ASSERT_TRUE(BitBlt(screen, 0, 0, 1, 1, source, 0, 0, c.rop)) << std::hex << c.rop;
        EXPECT_EQ(pixel(0, 0), c.expected) << std::hex << c.rop;
    }
    // Raster operations outside the listed set fail with ERROR_NOT_SUPPORTED.
    EXPECT_FALSE(BitBlt(screen, 0, 0, 1, 1, source, 0, 0, 0x00F00021));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST_F(GdiTest, DibSectionsHandOutTheirMemoryInTheAskedOrderAndFormat)
{
    // Bottom-up (positive height): the first row in memory is the picture's bottom row.
    void* bits = nullptr;
    auto info = dib565(3, 2);
    HBITMAP bottom_up = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bottom_up, nullptr);
    BITMAP description {};
    ASSERT_EQ(GetObject(bottom_up, sizeof(description), &description), int(sizeof(BITMAP)));
    EXPECT_EQ(description.bmWidth, 3);
    EXPECT_EQ(description.bmHeight, 2);
    // Three pixels take 6 bytes, padded to 8, so a row spans 4 `uint16_t` values and `rows[4]`
    // starts the second row in memory.
    EXPECT_EQ(description.bmWidthBytes, 8); // rows padded to 32 bits
    EXPECT_EQ(description.bmBitsPixel, 16);
    EXPECT_EQ(description.bmBits, bits);
    auto* rows = static_cast<uint16_t*>(bits);
    EXPECT_EQ(rows[0], 0) << "fresh DIB memory is black";
    rows[0] = c565(red);
    // In a bottom-up DIB the second memory row is picture row 0, which is why red lands at (0, 1)
    // and green at (0, 0).
    rows[4] = c565(green);

    // Top-down (negative height), 24 bits: blue, green, red bytes.
    BITMAPINFO info24 {};
    // Two pixels at 24 bits take 6 bytes, padded to 8, so byte 8 + 4 is the green byte of the
    // second row's second pixel.
    info24.bmiHeader = { sizeof(BITMAPINFOHEADER), 2, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0 };
    void* bits24 = nullptr;
    HBITMAP top_down = CreateDIBSection(screen, &info24, DIB_RGB_COLORS, &bits24, nullptr, 0);
    ASSERT_NE(top_down, nullptr);
    auto* bytes = static_cast<uint8_t*>(bits24);
    bytes[0] = 0xFF;     // first pixel blue
    bytes[8 + 4] = 0xFF; // second row (8 bytes on), second pixel: green

    HDC dc = CreateCompatibleDC(screen);
    SelectObject(dc, bottom_up);
    BitBlt(screen, 0, 0, 3, 2, dc, 0, 0, SRCCOPY);
    SelectObject(dc, top_down);
    BitBlt(screen, 10, 0, 2, 2, dc, 0, 0, SRCCOPY);
    DeleteDC(dc);
    EXPECT_EQ(pixel(0, 1), c565(red));
    EXPECT_EQ(pixel(0, 0), c565(green));
    EXPECT_EQ(pixel(10, 0), c565(blue));
    EXPECT_EQ(pixel(11, 1), c565(green));
    DeleteObject(bottom_up);
    DeleteObject(top_down);

    BITMAPINFO palette {};
    palette.bmiHeader = { sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0 };
    // Palette DIB sections are refused, and `bits` is set to null.
    EXPECT_EQ(CreateDIBSection(screen, &palette, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(bits, nullptr);
    // 2^20 × 2^20 pixels cannot be allocated, so the call fails with ERROR_NOT_ENOUGH_MEMORY.
    auto huge = dib565(1 << 20, 1 << 20);
    EXPECT_EQ(CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&huge), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(GdiTest, SelectObjectAnswersThePreviousObjectAndSaveDCBringsStateBack)
{
    HDC dc = memory_dc(20, 20, white);
    HBRUSH red_brush = CreateSolidBrush(red);
    HGDIOBJ stock_brush = SelectObject(dc, red_brush);
    // A fresh memory context starts with the white stock brush, and SelectObject answers it.
    EXPECT_EQ(stock_brush, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, stock_brush), red_brush);

    SelectObject(dc, red_brush);
    SetTextColor(dc, green);
    int level = SaveDC(dc);
    // The first save is level 1; RestoreDC with -1 returns to the latest saved level.
    EXPECT_EQ(level, 1);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetTextColor(dc, blue);
    IntersectClipRect(dc, 0, 0, 1, 1);
    ASSERT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), green);
    Rectangle(dc, 0, 0, 20, 20);
    EXPECT_EQ(GetPixel(dc, 10, 10), red) << "the red brush and the whole bitmap are back";
    // No saved state is left, so a second restore fails.
    EXPECT_FALSE(RestoreDC(dc, -1));

    // A bitmap cannot go into the screen's context.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
    // The screen's context holds no bitmap, so selecting one answers null.
    EXPECT_EQ(SelectObject(screen, bitmap), nullptr);
    DeleteObject(bitmap);
    DeleteObject(red_brush);
}

TEST_F(GdiTest, DeletedObjectsAreRefusedButASelectedBitmapStaysUsable)
{
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    SelectObject(dc, bitmap);
    // Deleting a selected bitmap invalidates its handle, but the context keeps drawing on it.
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetObject(bitmap, sizeof(BITMAP), nullptr), 0);
    EXPECT_NE(SetPixel(dc, 7, 7, red), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 7, 7), red);
    // (8, 8) lies outside the 8 × 8 bitmap.
    EXPECT_EQ(GetPixel(dc, 8, 8), CLR_INVALID);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));

    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    RECT one { 0, 0, 1, 1 };
    EXPECT_EQ(FillRect(screen, &one, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
    EXPECT_EQ(pixel(0, 0), c565(black));
    EXPECT_EQ(GetStockObject(9), nullptr);
}

TEST_F(GdiTest, RectanglesAndLinesFollowThePensAndBrushesRules)
{
    fill_screen(blue);
    HPEN pen = CreatePen(PS_SOLID, 1, red);
    SelectObject(screen, pen);
    ASSERT_TRUE(Rectangle(screen, 10, 10, 20, 15));
    // The 1-pixel pen outlines inside the rectangle, and the default white brush fills what is
    // left.
    EXPECT_EQ(pixels_not({ 11, 11, 19, 14 }, white), 0) << "the default brush fills the inside";
    EXPECT_EQ(pixel(10, 10), c565(red));
    EXPECT_EQ(pixel(19, 14), c565(red));
    EXPECT_EQ(pixel(20, 15), c565(blue)) << "right and bottom edges are outside";

    ASSERT_TRUE(MoveToEx(screen, 30, 30, nullptr));
    ASSERT_TRUE(LineTo(screen, 40, 30));
    EXPECT_EQ(pixels_not({ 30, 30, 40, 31 }, red), 0);
    EXPECT_EQ(pixel(40, 30), c565(blue)) << "the end point is left out";
    POINT position {};
    MoveToEx(screen, 0, 0, &position);
    // MoveToEx answers the previous current position, which LineTo left at its end point.
    EXPECT_EQ(position.x, 40);

    MoveToEx(screen, 50, 50, nullptr);
    LineTo(screen, 53, 53);
    // A 45-degree line from (50, 50) sets (50, 50), (51, 51) and (52, 52), leaving the end point
    // out.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pixel(50 + i, 50 + i), c565(red));

    SelectObject(screen, GetStockObject(NULL_PEN));
    SelectObject(screen, GetStockObject(BLACK_BRUSH));
    Rectangle(screen, 60, 60, 70, 70);
    EXPECT_EQ(pixels_not({ 60, 60, 69, 69 }, black), 0);
    // With the null pen the fill covers 60 to 68 each way.
    EXPECT_EQ(pixel(69, 69), c565(blue)) << "without a pen the fill is a pixel smaller";
    SelectObject(screen, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    // Pen style 1 is refused.
    EXPECT_EQ(CreatePen(1, 1, red), nullptr);
}

TEST_F(GdiTest, ColoursGoThroughTheScreensFormat)
{
    struct Case {
        COLORREF given;
        COLORREF read_back;
        uint16_t stored;
    } cases[] = {
        { RGB(255, 255, 255), RGB(255, 255, 255), 0xFFFF },
        { RGB(0, 0, 0), RGB(0, 0, 0), 0x0000 },
        { RGB(255, 102, 255), RGB(255, 101, 255), 0xFB3F },
        { RGB(16, 0, 16), RGB(16, 0, 16), 0x1002 },
        { RGB(255, 26, 0), RGB(255, 24, 0), 0xF8C0 },
    };
    for (auto& c : cases) {
        // SetPixel answers the colour actually stored, not the one given.
        EXPECT_EQ(SetPixel(screen, 5, 5, c.given), c.read_back);
        EXPECT_EQ(pixel(5, 5), c.stored);
        EXPECT_EQ(GetPixel(screen, 5, 5), c.read_back);
    }
}

TEST_F(GdiTest, TheVideoKeyIsFoundWhereItIsPainted)
{
    fill_screen(black);
    // With no key pixel on the screen there are no bounds.
    EXPECT_FALSE(gdi.video_key_bounds());
    HBRUSH key_brush = CreateSolidBrush(Gdi::video_key);
    RECT picture { 40, 30, 440, 250 };
    FillRect(screen, &picture, key_brush);
    DeleteObject(key_brush);
    auto bounds = gdi.video_key_bounds();
    ASSERT_TRUE(bounds);
    // The bounds match the filled rectangle, with exclusive right and bottom edges.
    EXPECT_EQ(bounds->left, 40);
    EXPECT_EQ(bounds->top, 30);
    EXPECT_EQ(bounds->right, 440);
    EXPECT_EQ(bounds->bottom, 250);
}
