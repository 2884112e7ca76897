#pragma once

// What the screen page's and the display-mode page's tests share: where their controls are
// tapped, and what their two pickers show, read from the draw log.

#include "shell/setting/tests/SettingTest.h"

#include "platform/gdi/tests/ScreenshotPixels.h"

#include "shell/setting/ChoicePictures.h"
#include "shell/setting/ScreenPageResources.h"
#include "shell/setting/SettingResources.h"

#include <optional>
#include <string>
#include <vector>

namespace kivo::test {

// The middle of each arrow, picker by picker, and of Cancel.
inline constexpr POINT left_arrow[picker_count] = { { 149, 121 }, { 149, 231 } };
inline constexpr POINT right_arrow[picker_count] = { { 357, 121 }, { 357, 231 } };
inline constexpr POINT cancel_button { 439, 235 };

class PickerPageTest : public SettingTest {
public:
    // The pixels of the band just above the picker's frame, across its arrows, that are not the
    // page's own colour: the strokes of the picker's name.
    static int name_ink(const DecodedPng& shot, int picker)
    {
        const RECT& area = picker_places[picker].area;
        uint16_t page = FrameBuffer::rgb565(GetRValue(setting_background), GetGValue(setting_background), GetBValue(setting_background));
        int ink = 0;
        for (int y = area.top - 26; y < area.top - 2; ++y) {
            for (int x = left_arrow_x; x < right_arrow_x + arrow_button_size; ++x)
                ink += shot.pixel_565(x, y) != page;
        }
        return ink;
    }

    void tap(POINT point) { SettingTest::tap(point.x, point.y); }
    using SettingTest::tap;

    // The picker whose frame was last drawn lit, when the other's was last drawn plain; -1 when
    // the two frames do not say so.
    int focus_shown() const
    {
        UINT last[picker_count] = {};
        for (auto& entry : drawn()) {
            for (int picker = 0; picker < picker_count; ++picker) {
                const RECT& area = picker_places[picker].area;
                bool frame = entry.bitmap_id == IDB_PICKER_FOCUSED || entry.bitmap_id == IDB_PICKER_OTHER;
                if (frame && entry.rect.left == area.left && entry.rect.top == area.top)
                    last[picker] = entry.bitmap_id;
            }
        }
        if (last[0] == IDB_PICKER_FOCUSED && last[1] == IDB_PICKER_OTHER)
            return 0;
        if (last[1] == IDB_PICKER_FOCUSED && last[0] == IDB_PICKER_OTHER)
            return 1;
        return -1;
    }

    // The level whose bar stands in picker 0 since its frame was last drawn: 0 for none; empty
    // when the frame was never drawn or something else was drawn in it.
    std::optional<int> level_shown() const
    {
        const RECT& area = picker_places[0].area;
        std::optional<int> shown;
        for (auto& entry : drawn()) {
            if (entry.rect.left == area.left && entry.rect.top == area.top
                && (entry.bitmap_id == IDB_PICKER_FOCUSED || entry.bitmap_id == IDB_PICKER_OTHER)) {
                shown = 0;
                continue;
            }
            if (!shown || !inside(entry.rect, area))
                continue;
            shown.reset();
            for (int level = 1; level <= 5; ++level) {
                if (entry.bitmap_id == level_bars[level] && entry.rect.left == area.left + picker_bar_offset.x
                    && entry.rect.top == area.top + picker_bar_offset.y && entry.painted) {
                    shown = level;
                }
            }
        }
        return shown;
    }

    // The label written in the picker since its frame was last drawn; empty for none.
    std::u16string label_shown(int picker) const
    {
        const RECT& area = picker_places[picker].area;
        std::u16string shown;
        for (auto& entry : drawn()) {
            if (entry.rect.left == area.left && entry.rect.top == area.top && entry.bitmap_id != 0)
                shown.clear();
            else if (entry.call == "DrawText" && entry.painted && inside(entry.rect, area))
                shown = entry.text;
        }
        return shown;
    }

    // Key clicks given since the start of the device: each one allows the backlight timer again.
    size_t clicks() { return backlight_calls(BacklightDriver::allow_backlight_off_code).size(); }
    DWORD brightness() { return device->component<BacklightDriver>().state().brightness_percent; }

private:
    // Whether the middle of the drawn rectangle lies inside the area.
    static bool inside(const RECT& drawn, const RECT& area)
    {
        LONG x = (drawn.left + drawn.right) / 2;
        LONG y = (drawn.top + drawn.bottom) / 2;
        return x > area.left && x < area.right && y > area.top && y < area.bottom;
    }
};

// A record's seven values, to compare and print.
inline std::vector<int32_t> values_of(const SettingRecord& record)
{
    return { std::begin(record.value), std::end(record.value) };
}

// The brightness in percent of each level.
inline constexpr DWORD level_percent[6] = { 25, 40, 55, 70, 85, 100 };

} // namespace kivo::test
