#pragma once

#include "platform/include/platform.h"
#include "shell/setting/CSettingPage.h"
#include "shell/setting/DateTimeResources.h"
#include "support/CImgBtn.h"
#include "support/CSettingHolder.h"

// The date and time page: year, month, day, hour, minute and second in six fields. It follows
// the device clock until the first press of its up or down button; from then on the fields hold
// the time being edited, the selected one stepped by the buttons, which repeat faster the longer
// they are held. "ok" sets the device clock to the edited time, "undo" leaves the clock alone.
class CDateTimeDlg : public CSettingPage {
public:
    // The fields, in the order of date_field_rects.
    enum Field { field_year,
        field_month,
        field_day,
        field_hour,
        field_minute,
        field_second };
    // The held button, as an index into m_Buttons: down is hit-tested first.
    enum HeldButton { held_down = 0,
        held_up = 1,
        held_none = 2 };
    // The page's timers: the clock follow every second, and the held button's repeat.
    static constexpr UINT_PTR follow_timer = 1;
    static constexpr UINT_PTR repeat_timer = 2;
    static constexpr UINT follow_period = 1000;
    // The repeat: every 500 ms at first, every 100 ms from the 5th step, every 30 ms from the 30th.
    static constexpr UINT repeat_first_period = 500;
    static constexpr UINT repeat_fast_period = 100;
    static constexpr UINT repeat_fastest_period = 30;
    static constexpr int repeat_fast_after = 5;
    static constexpr int repeat_fastest_after = 30;
    // The years the year field steps through, wrapping at either end.
    static constexpr int first_year = 2008;
    static constexpr int last_year = 2100;

    explicit CDateTimeDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnLButtonDown(UINT, CPoint) override;
    void OnLButtonUp(UINT, CPoint) override;
    void OnTimer(UINT_PTR) override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    void OnDestroy() override;

    void OnOk();
    void OnUndo();

    // The days of a month of the Gregorian calendar: February has 29 in the years divisible by 4,
    // except the centuries not divisible by 400 (2100 has 28).
    static int DaysOfMonth(int year, int month);
    // The selected field one step up or down, wrapping at its ends; the day is then kept within
    // its month.
    void StepUp();
    void StepDown();

    // The time being edited: the clock's while the page follows it.
    SYSTEMTIME m_time {};
    int m_nField = field_year;
    int m_nHeld = held_none;
    int m_nRepeat = 0;
    // Down first, then up (HeldButton).
    CImgBtn m_Buttons[2];
    CBitmap m_bmpBackground;
    CBitmap m_bmpField;
    CBitmap m_bmpFrameSelected;
    CBitmap m_bmpFrame;
    CBitmapButton m_btnOk;
    CBitmapButton m_btnUndo;
    CSettingHolder m_Setting;
    // Whether the page still follows the clock: until the first press of a stepping button.
    bool m_bFollowing = true;

protected:
    CSettingHolder* Holder() override { return &m_Setting; }

private:
    void step(bool up);
    // A field as the page shows it: its background, its value and its frame.
    void draw_field(int field);
    void draw_frame(int field);
    WORD& value_of(SYSTEMTIME&, int field);
};
