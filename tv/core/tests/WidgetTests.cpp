// The television program's widgets, checked by the pixels they leave and the draw log.

#include "tv/core/tests/WidgetTest.h"

#include "tv/core/CBitmapLabel.h"
#include "tv/core/CImageButton.h"
#include "tv/core/CLevelBar.h"
#include "tv/core/CModeLabel.h"
#include "tv/core/COptionCell.h"

#include <algorithm>

using namespace kivo;
using namespace kivo::test;

namespace {

// The control id the volume bar is created under and then subclassed through.
constexpr UINT volume_bar_id = 1014;
// The volume bar as the main dialog lays it out.
constexpr RECT volume_bar_rect { 12, 168, 265, 198 };
// The bar's fill starts 64 pixels into the control, as SetBarRect sets it, so 12 + 64 = 76 in
// dialog coordinates.
constexpr int bar_left = 12 + 64;
// A row 15 pixels down the control, inside the bar's 4..26 band, so the sampled row crosses fill
// or trough and never the bar's edge.
constexpr int bar_y = 168 + 15;

// Each test builds its widgets on the fixture's dialog and judges them by the screen pixels and by
// the draw log the fixture exposes.
class TelvixWidgets : public WidgetTest {
protected:
    // The control must exist before SubclassDlgItem can attach to it, and the range 0..25 is set
    // before any SetPos so that positions map onto the 124-pixel bar (188 - 64).
    void lay_out_volume_bar(CLevelBar& bar)
    {
        add_control(PROGRESS_CLASS, volume_bar_id, volume_bar_rect);
        bar.SubclassDlgItem(volume_bar_id, &dialog);
        bar.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 25));
        bar.SetBitmaps(IDB_VOLUME_BACKGROUND, IDB_VOLUME_BAR, IDB_VOLUME_MUTE_SIGN);
        bar.SetNumberLayout(24, 205, 2, 238, 30);
        bar.SetMuteRect(0, 0, 58, 30);
        bar.SetBarRect(64, 4, 188, 26);
    }

    // The bar's row through the middle of its rectangle, at a position, and in the draw log what
    // one full repaint wrote (a new position paints at once too).
    std::vector<uint16_t> bar_row_at(CLevelBar& bar, int position)
    {
        bar.SetPos(position);
        // SetPos paints on its own, so the log is cleared only after it; the log then holds just
        // what the repaint wrote.
        gdi.draw_log().clear();
        repaint(bar);
        // A strip one pixel high and 124 wide, exactly the bar's width.
        return pixels_of({ bar_left, bar_y, bar_left + 124, bar_y + 1 });
    }
};

// The filled width is 124 × position / 25 in whole pixels: 9 gives 1116 / 25 = 44, 13 gives 1612 /
// 25 = 64, 0 gives none and 25 the whole bar.
TEST_F(TelvixWidgets, TheVolumeBarFillsItsShareOf25AndWritesTwoDigits)
{
    CLevelBar bar;
    lay_out_volume_bar(bar);
    // Position 0 paints the bare trough, the reference every later row is compared against.
    const std::vector<uint16_t> empty = bar_row_at(bar, 0);
    struct Case {
        int position;
        const char16_t* number;
        int filled; // pixels of the 124-wide bar
    };
    for (Case c : { Case { 0, u"00", 0 }, Case { 9, u"09", 124 * 9 / 25 }, Case { 13, u"13", 124 * 13 / 25 }, Case { 25, u"25", 124 } }) {
        std::vector<uint16_t> row = bar_row_at(bar, c.position);
        int filled = 0;
        // Counts the leading run of pixels that differ from the trough, so the fill must grow from
        // the left edge without gaps.
        while (filled < 124 && row[size_t(filled)] != empty[size_t(filled)])
            ++filled;
        EXPECT_EQ(filled, c.filled) << c.position;
        EXPECT_TRUE(std::equal(row.begin() + filled, row.end(), empty.begin() + filled)) << c.position << ": the rest is the trough";
        auto written = texts();
        // Each repaint writes the number once; since bar_row_at cleared the log, a second entry
        // would mean a second write.
        ASSERT_EQ(written.size(), 1u) << c.position;
        EXPECT_EQ(written[0].text, c.number);
        EXPECT_EQ(written[0].colour, RGB(255, 255, 255));
        // The number must fall inside the place SetNumberLayout gave it, 205 to 238 across the
        // control; the right bound allows one pixel more.
        EXPECT_GE(written[0].rect.left, volume_bar_rect.left + 205);
        EXPECT_LE(written[0].rect.right, volume_bar_rect.left + 238 + 1) << "inside the number's place";
    }
}

TEST_F(TelvixWidgets, TheMuteSignCoversTheSpeakerOnlyWhileMuted)
{
    CLevelBar bar;
    lay_out_volume_bar(bar);
    bar.SetPos(15);
    repaint(bar);
    // The mute rectangle set in lay_out_volume_bar, 58 by 30 at the control's corner, in dialog
    // coordinates.
    const RECT sign { 12, 168, 12 + 58, 168 + 30 };
    auto speaker = pixels_of(sign);
    // Everything right of the sign: the bar from bar_left, and the number.
    auto rest = pixels_of({ bar_left, 168, 265, 198 });
    bar.SetMute(1);
    gdi.draw_log().clear();
    repaint(bar);
    auto drawn = gdi.draw_log().last_bitmap(IDB_VOLUME_MUTE_SIGN);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->rect.left, 12);
    EXPECT_EQ(drawn->rect.top, 168);
    EXPECT_NE(pixels_of(sign), speaker);
    EXPECT_EQ(pixels_of({ bar_left, 168, 265, 198 }), rest) << "the bar and the number stay as they were";
    bar.SetMute(0);
    repaint(bar);
    // Unmuting must restore the speaker pixels exactly as they were captured before muting.
    EXPECT_EQ(pixels_of(sign), speaker);
}

// The label keeps the text pointer it was given and reads it at each paint, and it writes nothing
// for a one-character text.
TEST_F(TelvixWidgets, ABitmapLabelWritesOnlyTextsOfTwoCharactersOrMore)
{
    const RECT place { 8, 8, 293, 60 };
    add_control(WC_STATIC, 1015, place);
    CBitmapLabel label;
    label.SubclassDlgItem(1015, &dialog);
    label.SetBackground(IDB_CAPTION);
    // The text sits 4 pixels in from the control's left and top, which the later check of 8 + 4
    // relies on.
    label.SetTextLayout(24, 4, 4, 277, 44);
    repaint(label);
    auto background = pixels_of(place);
    ASSERT_EQ(gdi.draw_log().last_bitmap(IDB_CAPTION)->rect.left, 8);

    // The buffer outlives every paint and has room for the longer text copied in later, because
    // the label reads it in place.
    WCHAR caption[512] = u"A";
    label.SetText(caption);
    gdi.draw_log().clear();
    repaint(label);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(pixels_of(place), background) << "one character shows the background alone";

    // The label shows what its text holds at each paint.
    wcscpy(caption, u"0703 ABC");
    // There is no SetText here: the new text reaches the label only through the buffer it already
    // points at.
    repaint(label);
    auto written = gdi.draw_log().last_text(u"0703 ABC");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->rect.left, 8 + 4);
    EXPECT_EQ(written->rect.top, 8 + 4);
    EXPECT_EQ(written->colour, RGB(255, 255, 255));
    EXPECT_NE(pixels_of(place), background);
}

// In each mode the picture's key is replaced by the mode's colour at the top-left corner; mode 3
// leaves the screen's own 40,40,40 showing.
TEST_F(TelvixWidgets, AModeLabelShowsThePictureOnItsModesColourWithoutTheKey)
{
    const RECT place { 420, 15, 458, 38 };
    add_control(WC_STATIC, 1036, place, SS_NOTIFY);
    CModeLabel label;
    label.SubclassDlgItem(1036, &dialog);
    label.SetBitmap(IDB_BATTERY_MAINS);
    struct Case {
        int mode;
        COLORREF corner; // where the picture has only its key
    };
    for (Case c : { Case { 1, RGB(16, 0, 16) }, Case { 2, RGB(0, 17, 56) }, Case { 3, RGB(40, 40, 40) } }) {
        // Refilling the screen each round makes mode 3's corner, where nothing is painted, read as
        // this fill and not as a leftover of the last mode.
        fill_screen(RGB(40, 40, 40));
        label.SetMode(c.mode);
        repaint(label);
        EXPECT_EQ(pixel(420, 15), c565(c.corner)) << c.mode;
        auto shown = pixels_of(place);
        // The transparent key colour must never reach the screen, in any mode.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), c565(CModeLabel::transparent_key)), 0) << c.mode;
        // The plug (orange) shows in modes 1 and 2; any other mode paints nothing.
        bool plug = std::count(shown.begin(), shown.end(), c565(BitmapCanvas::Palette::highlight)) > 0;
        EXPECT_EQ(plug, c.mode != 3) << c.mode;
    }
}

TEST_F(TelvixWidgets, AModeLabelReleasesTheBitmapItReplaces)
{
    CModeLabel label;
    // Counts the held objects before loading, so the check measures only what this label takes.
    size_t before = objects_held();
    label.SetBitmap(IDB_BATTERY_FULL);
    size_t with_one = objects_held();
    EXPECT_GT(with_one, before);
    label.SetBitmap(IDB_BATTERY_CROSSED);
    label.SetBitmap(IDB_BATTERY_EMPTY);
    // After two replacements the count is back at the one-bitmap level, so each SetBitmap frees
    // the bitmap it replaces.
    EXPECT_EQ(objects_held(), with_one);
}

TEST_F(TelvixWidgets, WidgetsReleaseWhatTheyLoadedWhenTheyGo)
{
    size_t before = objects_held();
    {
        CLevelBar bar;
        bar.SetBitmaps(IDB_VOLUME_BACKGROUND, IDB_VOLUME_BAR, IDB_VOLUME_MUTE_SIGN);
        CModeLabel mode;
        mode.SetBitmap(IDB_BATTERY_FULL);
        CBitmapLabel label;
        label.SetBackground(IDB_CAPTION);
        COptionCell cell;
        CImageButton button;
        button.LoadBitmaps(IDB_MENU, IDB_MENU_PRESSED);
        // The terms follow the widgets in order: three bar bitmaps, one mode picture, one caption
        // background, three for the option cell, which loads them without any call, and the
        // button's two.
        EXPECT_EQ(objects_held(), before + 3 + 1 + 1 + 3 + 2);
    }
    // Leaving the scope runs every destructor, and together they must free all ten.
    EXPECT_EQ(objects_held(), before);
}

// The picture is 70 by 30 at (x, y) and the text is centred on it: a 40-pixel text starts at 100 +
// 15 = 115, while a text wider than 70 gets a negative offset and starts left of x.
TEST_F(TelvixWidgets, AnOptionCellCentresItsTextAndLetsAWideOneOverhang)
{
    COptionCell cell;
    struct Case {
        const char16_t* text;
        int selected;
        UINT picture;
        COLORREF colour;
    };
    const int x = 100, y = 50;
    for (Case c : { Case { u"On", 0, IDB_OPTION_CELL, RGB(255, 255, 255) }, Case { u"On", 1, IDB_OPTION_CELL_SELECTED, RGB(1, 1, 1) },
             Case { u"Much wider than its cell", 1, IDB_OPTION_CELL_SELECTED, RGB(1, 1, 1) } }) {
        gdi.draw_log().clear();
        cell.Draw(&dialog, x, y, c.text, c.selected);
        auto picture = gdi.draw_log().last_bitmap(c.picture);
        ASSERT_TRUE(picture) << c.selected;
        EXPECT_EQ(picture->rect.left, x);
        EXPECT_EQ(picture->rect.right - picture->rect.left, 70);
        auto written = gdi.draw_log().last_text(c.text);
        ASSERT_TRUE(written) << "written whole, never cut";
        EXPECT_EQ(written->colour, c.colour);
        int width = written->rect.right - written->rect.left;
        int height = written->rect.bottom - written->rect.top;
        EXPECT_EQ(written->rect.left, x + (70 - width) / 2);
        EXPECT_EQ(written->rect.top, y + (30 - height) / 2);
        if (width > 70) {
            EXPECT_LT(written->rect.left, x);
        }
    }
}

// With the pictures loaded, pressed wins over focus and focus over disabled; a state whose picture
// was passed as 0 falls through to the next flag that is set, or to the normal picture.
TEST_F(TelvixWidgets, AnImageButtonPicksPressedThenFocusedThenDisabled)
{
    struct Case {
        bool pressed, focused, disabled; // which pictures are loaded beside the normal one
        UINT state;
        UINT shown;
    };
    const UINT normal = IDB_VOLUME_UP, down = IDB_VOLUME_UP_PRESSED, focus = IDB_MENU, off = IDB_EXIT;
    const Case cases[] = {
        { true, true, true, 0, normal },
        { true, true, true, ODS_SELECTED | ODS_FOCUS | ODS_DISABLED, down },
        { true, true, true, ODS_FOCUS | ODS_DISABLED, focus },
        { true, true, true, ODS_DISABLED, off },
        { false, true, true, ODS_SELECTED, normal },
        { false, false, true, ODS_SELECTED | ODS_FOCUS | ODS_DISABLED, off },
        { false, false, false, ODS_SELECTED | ODS_FOCUS | ODS_DISABLED, normal },
    };
    for (const Case& c : cases) {
        CImageButton button;
        button.LoadBitmaps(normal, c.pressed ? down : 0, c.focused ? focus : 0, c.disabled ? off : 0);
        // BitmapFor returns a reference to one of the button's members, so the test compares
        // identity, not content.
        CBitmap& chosen = button.BitmapFor(c.state);
        CBitmap* expected = c.shown == normal ? &button.m_bitmap
            : c.shown == down                 ? &button.m_bitmapSel
            : c.shown == focus                ? &button.m_bitmapFocus
                                              : &button.m_bitmapDisabled;
        EXPECT_EQ(&chosen, expected) << "state " << c.state << " shows " << c.shown;
    }
}

TEST_F(TelvixWidgets, AnImageButtonWritesItsCaptionInTheMiddleOfItsPicture)
{
    // 65 by 52 at (100, 100), so its middle lies at (132, 126) after integer halving.
    const RECT place { 100, 100, 165, 152 };
    add_control(WC_BUTTON, 1004, place, BS_OWNERDRAW);
    CImageButton button;
    button.SubclassDlgItem(1004, &dialog);
    button.LoadBitmaps(IDB_MENU, IDB_MENU_PRESSED);
    repaint(button);
    EXPECT_TRUE(texts().empty()) << "no caption set: the picture alone";
    ASSERT_TRUE(gdi.draw_log().last_bitmap(IDB_MENU));

    button.SetCaption(u"OK");
    button.SetCaptionHeight(20);
    gdi.draw_log().clear();
    repaint(button);
    auto picture = gdi.draw_log().last_bitmap(IDB_MENU);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->rect.left, 100);
    EXPECT_EQ(picture->rect.top, 100);
    auto written = gdi.draw_log().last_text(u"OK");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->colour, RGB(255, 255, 255));
    // The centre is allowed one pixel either way, for texts whose width or height is odd.
    EXPECT_NEAR((written->rect.left + written->rect.right) / 2, 132, 1);
    EXPECT_NEAR((written->rect.top + written->rect.bottom) / 2, 126, 1);
}

} // namespace
