#include "shell/setting/CDateTimeDlg.h"

#include "shell/setting/SettingResources.h"
#include "support/CAppUtil.h"

namespace {

constexpr int value_font_height = 25;
constexpr COLORREF value_colour = RGB(255, 255, 255);
// A background colour of 0 leaves the field's picture under the value.
constexpr COLORREF no_background = 0;

bool strictly_inside(const RECT& rect, CPoint point)
{
    return rect.left < point.x && point.x < rect.right && rect.top < point.y && point.y < rect.bottom;
}

} // namespace

CDateTimeDlg::CDateTimeDlg(CWnd* parent)
    : CSettingPage(IDD_DATE_TIME, parent)
{
}

BOOL CDateTimeDlg::OnInitDialog()
{
    CSettingPage::OnInitDialog();
    PlacePage();
    m_bmpBackground.LoadBitmap(IDB_DATE_BACKGROUND);
    m_bmpField.LoadBitmap(IDB_DATE_FIELD);
    m_bmpFrameSelected.LoadBitmap(IDB_DATE_FRAME_SELECTED);
    m_bmpFrame.LoadBitmap(IDB_DATE_FRAME);
    SetUpConfirmButton(m_btnOk, IDC_DATE_OK);
    SetUpBackButton(m_btnUndo, IDC_DATE_UNDO);
    m_Buttons[held_down].Create(step_down_place.x, step_down_place.y, step_button_size, step_button_size, IDB_STEP_DOWN,
        IDB_STEP_DOWN_PRESSED);
    m_Buttons[held_up].Create(step_up_place.x, step_up_place.y, step_button_size, step_button_size, IDB_STEP_UP,
        IDB_STEP_UP_PRESSED);
    // The released button's action: a click, the repeat over, and the last step.
    m_Buttons[held_down].m_pfnOnRelease = [this](CWnd*) {
        Click();
        KillTimer(repeat_timer);
        StepDown();
    };
    m_Buttons[held_up].m_pfnOnRelease = [this](CWnd*) {
        Click();
        KillTimer(repeat_timer);
        StepUp();
    };
    GetLocalTime(&m_time);
    m_nField = field_year;
    SetTimer(follow_timer, follow_period);
    CreateBattery(battery_timer_date_time, IDB_DATE_BACKGROUND);
    return TRUE;
}

void CDateTimeDlg::OnPaint()
{
    PAINTSTRUCT paint;
    BeginPaint(m_hWnd, &paint);
    CAppUtil().DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_bmpBackground);
    DrawBattery();
    for (CImgBtn& button : m_Buttons)
        button.Paint(this);
    // While the page follows the clock it shows the clock as it is now; once the user edits, the
    // edited time, so that a repaint never shows values other than those "ok" would set.
    if (m_bFollowing)
        GetLocalTime(&m_time);
    for (int field = 0; field < date_field_count; ++field)
        draw_field(field);
    EndPaint(m_hWnd, &paint);
}

void CDateTimeDlg::OnLButtonDown(UINT, CPoint point)
{
    SetCapture();
    for (int field = 0; field < date_field_count; ++field) {
        if (!strictly_inside(date_field_rects[field], point))
            continue;
        Click();
        if (field != m_nField) {
            int old = m_nField;
            m_nField = field;
            draw_frame(old);
            draw_frame(field);
        }
        break;
    }
    int hit = CImgBtn::StylusDown(this, m_Buttons, held_none, point);
    if (hit != held_none) {
        m_nHeld = hit;
        // The page stops following the clock for the rest of its life: the fields are the user's.
        m_bFollowing = false;
        KillTimer(follow_timer);
        SetTimer(repeat_timer, repeat_first_period);
    }
}

void CDateTimeDlg::OnLButtonUp(UINT, CPoint)
{
    ReleaseCapture();
    m_nRepeat = 0;
    if (m_nHeld != held_none) {
        // A held button acts once more as it comes up, wherever the stylus leaves the screen.
        CImgBtn& button = m_Buttons[m_nHeld];
        button.m_bPending = 1;
        button.Press(this, FALSE);
        m_nHeld = held_none;
    }
}

void CDateTimeDlg::OnTimer(UINT_PTR id)
{
    if (id == follow_timer) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        CString line;
        line.Format(u"vvvvvv s.wYear = %d\r\n", now.wYear);
        OutputDebugString(line);
        bool changed[date_field_count] = {};
        for (int field = 0; field < date_field_count; ++field)
            changed[field] = value_of(now, field) != value_of(m_time, field);
        m_time = now;
        for (int field = 0; field < date_field_count; ++field) {
            if (changed[field])
                draw_field(field);
        }
        return;
    }
    if (id == repeat_timer) {
        if (m_nHeld == held_up)
            StepUp();
        else if (m_nHeld == held_down)
            StepDown();
        ++m_nRepeat;
        if (m_nRepeat == repeat_fast_after)
            SetTimer(repeat_timer, repeat_fast_period);
        else if (m_nRepeat == repeat_fastest_after)
            SetTimer(repeat_timer, repeat_fastest_period);
        return;
    }
    CSettingPage::OnTimer(id);
}

BOOL CDateTimeDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (HIWORD(wparam) == BN_CLICKED) {
        switch (LOWORD(wparam)) {
        case IDC_DATE_OK:
            OnOk();
            return TRUE;
        case IDC_DATE_UNDO:
            OnUndo();
            return TRUE;
        default:
            break;
        }
    }
    return CSettingPage::OnCommand(wparam, lparam);
}

void CDateTimeDlg::OnOk()
{
    Click();
    // Untouched, the fields are the clock itself: read it afresh rather than set it back to the
    // last second's reading.
    if (m_bFollowing)
        GetLocalTime(&m_time);
    // A time the platform refuses leaves the clock as it was; the page ends all the same.
    SetLocalTime(&m_time);
    EndDialog(IDOK);
}

void CDateTimeDlg::OnUndo()
{
    Click();
    EndDialog(IDCANCEL);
}

void CDateTimeDlg::OnDestroy()
{
    KillTimer(follow_timer);
    KillTimer(repeat_timer);
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    CSettingPage::OnDestroy();
    m_bmpBackground.DeleteObject();
    m_bmpField.DeleteObject();
    m_bmpFrameSelected.DeleteObject();
    m_bmpFrame.DeleteObject();
}

int CDateTimeDlg::DaysOfMonth(int year, int month)
{
    static constexpr int days[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 31;
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))
        return 29;
    return days[month - 1];
}

void CDateTimeDlg::StepUp()
{
    step(true);
}

void CDateTimeDlg::StepDown()
{
    step(false);
}

void CDateTimeDlg::step(bool up)
{
    WORD& value = value_of(m_time, m_nField);
    // The lowest and highest value of the field; a step past one end gives the other.
    int low = 0;
    int high = 0;
    switch (m_nField) {
    case field_year:
        low = first_year;
        high = last_year;
        break;
    case field_month:
        low = 1;
        high = 12;
        break;
    case field_day:
        low = 1;
        high = DaysOfMonth(m_time.wYear, m_time.wMonth);
        break;
    case field_hour:
        high = 23;
        break;
    default:
        high = 59;
        break;
    }
    int next = up ? value + 1 : value - 1;
    if (up && next > high)
        next = low;
    else if (!up && next < low)
        next = high;
    value = static_cast<WORD>(next);
    draw_field(m_nField);
    // A month or year with fewer days takes the day down to its last.
    int days = DaysOfMonth(m_time.wYear, m_time.wMonth);
    if (m_time.wDay > days) {
        m_time.wDay = static_cast<WORD>(days);
        draw_field(field_day);
    }
}

void CDateTimeDlg::draw_field(int field)
{
    const RECT& box = date_field_rects[field];
    CAppUtil painter;
    painter.DrawBitmap(this, box.left, box.top, 0, 0, 0, 0, &m_bmpField);
    CString text;
    text.Format(u"%d", value_of(m_time, field));
    painter.DrawText(this, box.left + 2, box.top + 2, box.right - box.left, box.bottom - box.top, text,
        DT_CENTER | DT_VCENTER | DT_SINGLELINE, value_colour, no_background, value_font_height);
    draw_frame(field);
}

void CDateTimeDlg::draw_frame(int field)
{
    const RECT& box = date_field_rects[field];
    CAppUtil().DrawBitmapTransparent(this, box.left, box.top, field == m_nField ? &m_bmpFrameSelected : &m_bmpFrame,
        CAppUtil::transparent_key);
}

WORD& CDateTimeDlg::value_of(SYSTEMTIME& time, int field)
{
    switch (field) {
    case field_year:
        return time.wYear;
    case field_month:
        return time.wMonth;
    case field_day:
        return time.wDay;
    case field_hour:
        return time.wHour;
    case field_minute:
        return time.wMinute;
    default:
        return time.wSecond;
    }
}
