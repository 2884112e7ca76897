/*
 * Runs one of the system page's option dialogs, its kind fixed at construction. OnInitDialog takes
 * the starting choice from the program's record and builds either the two arrows (power-off) or
 * the YES and NO answers. OnYes and OnNo change only the page's own choice and redraw it. OnOk
 * alone applies that choice to the record, the holder and the hardware.
 */
#include "shell/setting/COptionDlg.h"

#include "shell/setting/CSettingApp.h"
#include "shell/setting/ChoicePictures.h"
#include "shell/setting/SettingResources.h"
#include "support/CAppUtil.h"
#include "support/DAPI.h"

namespace {

constexpr COLORREF label_colour = RGB(0, 0, 0);
constexpr int label_height = 20;
// The factory settings' brightness level and backlight-off time, as the home screen's own reset
// puts them to the hardware.
constexpr int factory_brightness_level = 3;
constexpr DWORD factory_backlight_off_seconds = 15;

struct AnswerPictures {
    UINT yes_up;
    UINT no_up;
};

} // namespace

COptionDlg::COptionDlg(int kind, CSettingHolder* holder, CWnd* parent)
    : CSettingPage(IDD_OPTION, parent)
    , m_nKind(kind)
    , m_pSetting(holder)
{
}

// Every kind other than key click, power-off and calibration gets the factory-settings picture.
UINT COptionDlg::BackgroundPicture() const
{
    switch (m_nKind) {
    case option_key_click:
        return IDB_OPTION_KEY_CLICK;
    case option_power_off:
        return IDB_OPTION_POWER_OFF;
    case option_calibration:
        return IDB_OPTION_CALIBRATION;
    default:
        return IDB_OPTION_FACTORY_SETTINGS;
    }
}

BOOL COptionDlg::OnInitDialog()
{
    CSettingPage::OnInitDialog();
    CSettingApp* app = GetSettingApp();
    // Outside the setting program there is no record to read, so the page starts from the
    // defaults.
    SettingRecord record = app ? app->m_setting : SettingRecord::defaults();
    // Any nonzero key-click value reads as ON. A power-off index outside the table, say 7 or -1,
    // falls back to 0, so it can always index power_off_labels and power_off_seconds.
    if (m_nKind == option_key_click)
        m_nChoice = record[3] != 0 ? 1 : 0;
    else if (m_nKind == option_power_off)
        m_nPowerOff = record[4] >= 0 && record[4] < power_off_count ? record[4] : 0;
    else
        m_nChoice = 0;

    if (m_nKind == option_power_off) {
        SetUpButton(m_btnYes, IDC_OPTION_YES, IDB_ARROW_LEFT_UP, IDB_ARROW_LEFT_DOWN, option_left_arrow_place.x,
            option_left_arrow_place.y, arrow_button_size, arrow_button_size);
        SetUpButton(m_btnNo, IDC_OPTION_NO, IDB_ARROW_RIGHT_UP, IDB_ARROW_RIGHT_DOWN, option_right_arrow_place.x,
            option_right_arrow_place.y, arrow_button_size, arrow_button_size);
    } else {
        SetUpAnswers();
    }
    SetUpConfirmButton(m_btnOk, IDC_SYSTEM_OK);
    SetUpBackButton(m_btnExit, IDC_SYSTEM_EXIT);
    PlacePage();
    m_Background.LoadBitmap(BackgroundPicture());
    CreateBattery(battery_timer_option, BackgroundPicture());
    return TRUE;
}

void COptionDlg::SetUpAnswers()
{
    // Each answer's resting picture shows whether it is the chosen one, while the pressed pictures
    // never depend on the choice. With m_nChoice 1 on the key-click kind, YES rests on
    // IDB_CLICK_ON_CHOSEN and NO on IDB_CLICK_OFF_NOT_CHOSEN.
    bool yes = m_nChoice == 1;
    AnswerPictures pictures {};
    UINT yes_down = 0;
    UINT no_down = 0;
    if (m_nKind == option_key_click) {
        pictures = yes ? AnswerPictures { IDB_CLICK_ON_CHOSEN, IDB_CLICK_OFF_NOT_CHOSEN } : AnswerPictures { IDB_CLICK_ON_NOT_CHOSEN, IDB_CLICK_OFF_CHOSEN };
        yes_down = IDB_CLICK_ON_DOWN;
        no_down = IDB_CLICK_OFF_DOWN;
    } else {
        pictures = yes ? AnswerPictures { IDB_YES_CHOSEN, IDB_NO_NOT_CHOSEN } : AnswerPictures { IDB_YES_NOT_CHOSEN, IDB_NO_CHOSEN };
        yes_down = IDB_YES_DOWN;
        no_down = IDB_NO_DOWN;
    }
    SetUpButton(m_btnYes, IDC_OPTION_YES, pictures.yes_up, yes_down, option_yes_place.x, option_yes_place.y, answer_button_width,
        answer_button_height);
    SetUpButton(m_btnNo, IDC_OPTION_NO, pictures.no_up, no_down, option_no_place.x, option_no_place.y, answer_button_width,
        answer_button_height);
    // Both buttons get new pictures on every change of choice, so both are repainted.
    m_btnYes.Invalidate();
    m_btnNo.Invalidate();
}

void COptionDlg::OnPaint()
{
    PAINTSTRUCT paint;
    BeginPaint(m_hWnd, &paint);
    CAppUtil().DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_Background);
    DrawBattery();
    if (m_nKind == option_power_off)
        DrawPowerOffLabel();
    EndPaint(m_hWnd, &paint);
}

void COptionDlg::DrawPowerOffLabel()
{
    const RECT& box = option_power_off_label;
    int width = box.right - box.left;
    int height = box.bottom - box.top;
    CAppUtil util;
    // The box's own part of the background is drawn first, so the previous label is cleared before
    // the new one goes on.
    util.DrawBitmap(this, box.left, box.top, width, height, box.left, box.top, &m_Background);
    util.DrawText(this, box.left, box.top, width, height, power_off_labels[m_nPowerOff], DT_CENTER | DT_VCENTER | DT_SINGLELINE,
        label_colour, 0, label_height);
}

BOOL COptionDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (HIWORD(wparam) == BN_CLICKED) {
        switch (LOWORD(wparam)) {
        case IDC_OPTION_YES:
            OnYes();
            return TRUE;
        case IDC_OPTION_NO:
            OnNo();
            return TRUE;
        case IDC_SYSTEM_OK:
            OnOk();
            return TRUE;
        case IDC_SYSTEM_EXIT:
            OnExit();
            return TRUE;
        default:
            break;
        }
    }
    return CSettingPage::OnCommand(wparam, lparam);
}

void COptionDlg::OnYes()
{
    Click();
    if (m_nKind == option_power_off) {
        // YES (left arrow) steps back and NO (right arrow) forward through the four times,
        // wrapping round. From index 0, adding power_off_count - 1 and taking the remainder gives
        // 3.
        m_nPowerOff = (m_nPowerOff + power_off_count - 1) % power_off_count;
        DrawPowerOffLabel();
    } else if (m_nChoice != 1) {
        m_nChoice = 1;
        SetUpAnswers();
    }
}

void COptionDlg::OnNo()
{
    Click();
    if (m_nKind == option_power_off) {
        m_nPowerOff = (m_nPowerOff + 1) % power_off_count;
        DrawPowerOffLabel();
    } else if (m_nChoice != 0) {
        m_nChoice = 0;
        SetUpAnswers();
    }
}

void COptionDlg::OnOk()
{
    Click();
    CSettingApp* app = GetSettingApp();
    switch (m_nKind) {
    case option_key_click: {
        int on = m_nChoice == 1 ? 1 : 0;
        // The program's record is the one written; the holder's plays the clicks from now on.
        if (m_pSetting)
            m_pSetting->m_setting[3] = on;
        if (app) {
            app->m_setting[3] = on;
            app->SaveSettings();
        }
        break;
    }
    // The power-off index goes only into the record, which is written when the program next saves
    // it. The new time goes to the hardware at once.
    case option_power_off:
        if (app)
            app->m_setting[4] = m_nPowerOff;
        DAPI_SetAutoOffTime(power_off_seconds[m_nPowerOff]);
        break;
    case option_calibration:
        // Calibration and the factory settings run only when YES is the choice; with NO, Ok just
        // closes.
        if (m_nChoice == 1)
            DAPI_TouchCalibrate();
        break;
    default:
        if (m_nChoice == 1)
            RestoreFactorySettings();
        break;
    }
    EndDialog(IDOK);
}

void COptionDlg::RestoreFactorySettings()
{
    CSettingApp* app = GetSettingApp();
    // Without the setting program's application object, nothing is deleted or reset.
    if (!app)
        return;
    // The settings file is among the files deleted: the defaults are written after it has gone.
    app->DeleteUserData();
    app->ResetSettings();
    // The factory brightness and backlight-off time go straight to the hardware, and so does the
    // power-off time that the reset record now holds.
    DAPI_SetBrightLevel(factory_brightness_level);
    DAPI_SetBacklightOffTime(factory_backlight_off_seconds);
    DAPI_SetAutoOffTime(power_off_seconds[app->m_setting[4]]);
    // The holder's key-click value is copied from the new record, so the main page's clicks follow
    // the reset.
    if (m_pSetting)
        m_pSetting->m_setting[3] = app->m_setting[3];
}

void COptionDlg::OnExit()
{
    Click();
    // Exit also ends with IDOK, so the caller cannot tell it from Ok by the result; nothing is
    // applied here.
    EndDialog(IDOK);
}

void COptionDlg::OnDestroy()
{
    CSettingPage::OnDestroy();
    m_Background.DeleteObject();
}
