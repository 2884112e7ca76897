/*
 * Checks CImageList on the test screen: pictures are cut from a strip bitmap, are added, removed
 * and drawn by index, and masked pixels are shown according to the list's flags, its background
 * colour and the draw style. The fixture makes strips where each 16 by 16 picture has its colour
 * on the left half and the mask colour on the right, and it reads back one pixel from each half.
 */
#include "platform/mfc/tests/kit/ScreenTest.h"

#include "platform/gdi/tests/TestColours.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// make_strip paints this on the right half of every picture.
constexpr COLORREF mask_colour = RGB(255, 0, 255);
// colours[i] is picture i's left half when added in this order.
constexpr COLORREF colours[] = { RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 128, 128) };

class ImageLists : public ScreenTest {
protected:
    // A strip of 16 x 16 pictures, each its colour with its right half in the mask colour.
    void make_strip(CBitmap& bitmap, std::initializer_list<COLORREF> pictures)
    {
        CDC memory;
        memory.CreateCompatibleDC(nullptr);
        // The bitmap is 16 pixels wide for each picture: three pictures give a 48 by 16 strip.
        bitmap.CreateCompatibleBitmap(&memory, 16 * static_cast<int>(pictures.size()), 16);
        CBitmap* previous = memory.SelectObject(&bitmap);
        int x = 0;
        for (COLORREF colour : pictures) {
            memory.FillSolidRect(x, 0, 8, 16, colour);
            memory.FillSolidRect(x + 8, 0, 8, 16, mask_colour);
            x += 16;
        }
        memory.SelectObject(previous);
    }
    // Which colour the drawn picture's two halves show at (x, y).
    std::pair<uint16_t, uint16_t> halves(int x, int y) { return { pixel(x + 2, y + 8), pixel(x + 12, y + 8) }; }

    // Wraps the screen DC in a temporary CDC, which the destructor releases together with the DC.
    CDC* screen() { return CDC::FromHandle(m_screen); }
    ~ImageLists() override
    {
        ReleaseDC(nullptr, m_screen);
        CDC::release_temporary(m_screen);
    }
    HDC m_screen = GetDC(nullptr);
};

} // namespace

TEST_F(ImageLists, PicturesAreAddedCutRemovedAndDrawnByIndex)
{
    fill_screen(white);
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR16 | ILC_MASK, 1, 1));
    CBitmap three;
    make_strip(three, { colours[0], colours[1], colours[2] });
    CBitmap one;
    make_strip(one, { colours[3] });
    // Add answers the index of the first new picture: the three-picture strip takes 0 to 2 and the
    // next one takes 3, even though the list was made with room for one.
    EXPECT_EQ(list.Add(&three, mask_colour), 0);
    EXPECT_EQ(list.Add(&one, mask_colour), 3) << "the list grows past its initial room";
    EXPECT_EQ(list.GetImageCount(), 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(list.Draw(screen(), i, CPoint(20 * i, 0), ILD_TRANSPARENT));
        EXPECT_EQ(halves(20 * i, 0), std::make_pair(c565(colours[i]), c565(white))) << i;
    }

    ASSERT_TRUE(list.Remove(1));
    EXPECT_EQ(list.GetImageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        list.Draw(screen(), i, CPoint(20 * i, 40), ILD_TRANSPARENT);
        // After removing index 1, index 1 shows colours[2] and index 2 shows colours[3].
        EXPECT_EQ(halves(20 * i, 40).first, c565(colours[i == 0 ? 0 : i + 1])) << "later pictures move down: " << i;
    }
    EXPECT_FALSE(list.Draw(screen(), 3, CPoint(0, 80), ILD_NORMAL));
    EXPECT_FALSE(list.Remove(3));
    // -1 removes every picture.
    ASSERT_TRUE(list.Remove(-1));
    EXPECT_EQ(list.GetImageCount(), 0);
    EXPECT_FALSE(list.Draw(screen(), 0, CPoint(0, 80), ILD_NORMAL));
    ASSERT_TRUE(list.DeleteImageList());
    // Add fails with -1 once the list is deleted, until Create is called again.
    EXPECT_EQ(list.Add(&one, mask_colour), -1);
    EXPECT_TRUE(list.Create(16, 16, ILC_COLOR16, 1, 1)) << "made again after it was deleted";
}

TEST_F(ImageLists, MaskedPixelsShowByStyleAndBackgroundColour)
{
    CBitmap picture;
    make_strip(picture, { colours[0] });
    struct Case {
        UINT flags;
        COLORREF background;
        UINT style;
        COLORREF masked_half;
    };
    // With a mask and no background, the masked half keeps the white screen. With a yellow
    // background, ILD_NORMAL paints the masked half yellow, while ILD_TRANSPARENT ignores the
    // background. Without ILC_MASK, the mask colour is drawn as it is.
    const Case cases[] = {
        { ILC_MASK, CLR_NONE, ILD_NORMAL, white },
        { ILC_MASK, yellow, ILD_NORMAL, yellow },
        { ILC_MASK, yellow, ILD_TRANSPARENT, white },
        { ILC_COLOR16, CLR_NONE, ILD_TRANSPARENT, mask_colour },
    };
    for (auto& c : cases) {
        fill_screen(white);
        CImageList list;
        ASSERT_TRUE(list.Create(16, 16, c.flags, 1, 1));
        ASSERT_EQ(list.Add(&picture, mask_colour), 0);
        // SetBkColor answers the previous background, which is CLR_NONE on a new list.
        EXPECT_EQ(list.SetBkColor(c.background), CLR_NONE);
        ASSERT_TRUE(list.Draw(screen(), 0, CPoint(100, 100), c.style));
        EXPECT_EQ(halves(100, 100), std::make_pair(c565(colours[0]), c565(c.masked_half)))
            << "flags " << c.flags << " background " << c.background << " style " << c.style;
    }
}
