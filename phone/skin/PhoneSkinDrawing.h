#pragma once

// What the pictures of the phone link's skin share: the colours of its screens, the drawing of
// button frames, and the lists of the screens drawn in files of their own.

#include "phone/skin/PhoneSkinTree.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace kivo {

inline constexpr COLORREF skin_key = BitmapCanvas::transparent_key;
inline constexpr COLORREF box_face = RGB(24, 52, 88);
inline constexpr COLORREF band_face = RGB(40, 88, 144);
// Disabled buttons: dark enough for their grey caption to show.
inline constexpr COLORREF disabled_face = RGB(52, 60, 72);
// The recesses behind the lists' rows and the page counters; a list row's face, and the line
// around an empty row's slot.
inline constexpr COLORREF well_face = RGB(12, 30, 56);
inline constexpr COLORREF row_face = RGB(32, 66, 108);
inline constexpr COLORREF empty_row_line = RGB(40, 64, 96);
// A button's sign on its disabled frame.
inline constexpr COLORREF dim_sign = RGB(150, 156, 166);
// The call screens' panel behind a call's name and number; the incoming-call screen redraws a
// changed text on exactly this colour.
inline constexpr COLORREF call_info_face = RGB(36, 76, 94);

// Frames of one size side by side on the key colour, one colour each, with round corners.
void draw_frames(BitmapCanvas& canvas, std::initializer_list<COLORREF> faces, int radius);

// A screen's title band over the whole canvas: a blue gradient with a light line under it.
void draw_title_band(BitmapCanvas& canvas);

// Three frames of a page button: normal, pressed (orange), disabled (slate), with an arrow
// pointing `direction` in each; white, dim on the disabled frame.
void draw_arrow_frames(BitmapCanvas& canvas, BitmapCanvas::Direction direction);

// Rows of a list whose second value marks the selected row: for each value the frames normal,
// pressed (orange) and disabled, side by side over the whole canvas. Value 0 is blue, value 1
// lighter in an orange frame two pixels wide; a disabled row is an empty slot of the list.
void draw_selectable_rows(BitmapCanvas& canvas);

// The square of the icon a list row shows before its text.
inline constexpr int row_icon_size = 28;

// A row's icon painted by `paint` on the key colour, so the row's face shows around it.
std::function<void(BitmapCanvas&)> row_icon(std::function<void(BitmapCanvas&)> paint);

// The square of a button's sign, at the left of its frame.
inline constexpr int sign_size = 24;

// One frame of a button strip and what its sign is drawn with.
struct SignFrame {
    RECT rect;
    COLORREF face;
    COLORREF ink; // white, dim on a disabled frame
    int value;
};

// The top left corner of a sign's square of `size` at the left of its frame, vertically centred.
inline POINT sign_corner(const SignFrame& frame, int size = sign_size)
{
    return { frame.rect.left + 8, frame.rect.top + (frame.rect.bottom - frame.rect.top - size) / 2 };
}

using SignPainter = std::function<void(BitmapCanvas&, const SignFrame&)>;

// A button strip: for each value the frames normal (in that value's face), pressed (orange) and
// disabled (slate), with the sign drawn on each by `sign`.
void draw_sign_frames(BitmapCanvas& canvas, const std::vector<COLORREF>& normal_faces, int radius, const SignPainter& sign);

std::vector<PhoneSkinPicture> dial_pad_pictures();
std::vector<PhoneSkinPicture> mini_call_pictures();
std::vector<PhoneSkinPicture> phone_manager_pictures();
std::vector<PhoneSkinPicture> phone_book_pictures();
std::vector<PhoneSkinPicture> sms_pictures();
std::vector<PhoneSkinPicture> setting_pictures();
std::vector<PhoneSkinPicture> file_pictures();

} // namespace kivo
