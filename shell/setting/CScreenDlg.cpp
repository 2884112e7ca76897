/*
 * Edits the brightness and the backlight-off time in the two pickers. The arrows change only the
 * page's m_nLevel and m_nBacklight, with the brightness also put to the hardware at once. OK
 * copies both into the program's record, saves it and applies the backlight time. Cancel puts the
 * hardware brightness back to the record's.
 */
#include "shell/setting/CScreenDlg.h"

#include "shell/setting/CSettingApp.h"
#include "support/CAppUtil.h"
#include "support/DAPI.h"

#include <algorithm>

namespace {

constexpr int highest_level = 5;
constexpr int backlight_count = 6;

} // namespace

CScreenDlg::CScreenDlg(CWnd* parent)
    : CPickerPage(IDD_SCREEN, IDB_PICKER_BACKGROUND, parent, NotifyRule::battery_and_close,
        { { IDC_BRIGHT_DOWN, IDC_BRIGHT_UP }, { IDC_BACKLIGHT_DOWN, IDC_BACKLIGHT_UP } })
{
}

int CScreenDlg::RecordLevel()
{
    // A record value of 9 reads as 5, and -1 reads as 0.
    return std::clamp(Record()[0], 0, highest_level);
}

BOOL CScreenDlg::OnInitDialog()
{
    CPickerPage::OnInitDialog();
    PlacePage();
    SetUpPickers();
    // Only levels 1 to 5 have bar pictures; level 0 draws no bar, so m_Bars[0] stays unloaded.
    for (int level = 1; level <= highest_level; ++level)
        m_Bars[level].LoadBitmap(level_bars[level]);
    // The record's values may come from a file of another program: the page keeps them within its
    // tables.
    m_nLevel = RecordLevel();
    m_nBacklight = std::clamp(Record()[1], 0, backlight_count - 1);
    // The hardware takes the clamped record level as the page opens, so the screen and the page
    // agree from the start.
    DAPI_SetBrightLevel(m_nLevel);
    CreateBattery(battery_timer_screen, IDB_PICKER_BACKGROUND);
    return TRUE;
}

void CScreenDlg::OnPaint()
{
    PAINTSTRUCT paint;
    BeginPaint(m_hWnd, &paint);
    DrawBackground();
    DrawBattery();
    DrawPicker(0);
    DrawPicker(1);
    EndPaint(m_hWnd, &paint);
}

void CScreenDlg::DrawValue(int picker, int left, int top)
{
    if (picker == 0) {
        // Level 0 leaves the frame empty.
        if (m_nLevel > 0)
            CAppUtil().DrawBitmap(this, left + picker_bar_offset.x, top + picker_bar_offset.y, 0, 0, 0, 0, &m_Bars[m_nLevel]);
        return;
    }
    DrawLabel(picker, backlight_labels[m_nBacklight]);
}

BOOL CScreenDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (HIWORD(wparam) == BN_CLICKED) {
        switch (LOWORD(wparam)) {
        case IDC_BRIGHT_DOWN:
            OnBrightDown();
            return TRUE;
        case IDC_BRIGHT_UP:
            OnBrightUp();
            return TRUE;
        case IDC_BACKLIGHT_DOWN:
            OnBacklightDown();
            return TRUE;
        case IDC_BACKLIGHT_UP:
            OnBacklightUp();
            return TRUE;
        default:
            break;
        }
    }
    return CPickerPage::OnCommand(wparam, lparam);
}

void CScreenDlg::StepLevel(int step)
{
    Click();
    // The level stops at the ends: at 5, another up leaves it at 5, though the click, the hardware
    // call and the redraw still happen.
    m_nLevel = std::clamp(m_nLevel + step, 0, highest_level);
    // The user sees the brightness as it will be.
    DAPI_SetBrightLevel(m_nLevel);
    MoveFocus(0);
    DrawPicker(0);
}

void CScreenDlg::StepBacklight(int step)
{
    Click();
    // Adding backlight_count before the remainder keeps the index non-negative: 0 down gives (0 -
    // 1 + 6) % 6 = 5, and 5 up gives 0.
    m_nBacklight = (m_nBacklight + step + backlight_count) % backlight_count;
    MoveFocus(1);
    DrawPicker(1);
}

void CScreenDlg::OnBrightDown()
{
    StepLevel(-1);
}

void CScreenDlg::OnBrightUp()
{
    StepLevel(1);
}

void CScreenDlg::OnBacklightDown()
{
    StepBacklight(-1);
}

void CScreenDlg::OnBacklightUp()
{
    StepBacklight(1);
}

void CScreenDlg::OnOK()
{
    Click();
    SettingRecord& record = Record();
    record[0] = m_nLevel;
    record[1] = m_nBacklight;
    // Written before the page goes: the device keeps these values even if the program never ends
    // normally.
    GetSettingApp()->SaveSettings();
    DAPI_SetBacklightOffTime(backlight_seconds[m_nBacklight]);
    EndDialog(IDOK);
}

void CScreenDlg::OnCancel()
{
    Click();
    // The brightness tried on the page is undone.
    if (m_nLevel != RecordLevel())
        DAPI_SetBrightLevel(RecordLevel());
    EndDialog(IDCANCEL);
}
