#include "shell/setting/CSettingMainDlg.h"

#include "shell/notify/KivoNotify.h"
#include "shell/setting/CDateTimeDlg.h"
#include "shell/setting/CDisplayModeDlg.h"
#include "shell/setting/CFormatConfirmDlg.h"
#include "shell/setting/CScreenDlg.h"
#include "shell/setting/CSdNoticeDlg.h"
#include "shell/setting/CSettingApp.h"
#include "shell/setting/CSysInfoDlg.h"
#include "shell/setting/FormatResources.h"
#include "shell/setting/SettingResources.h"
#include "support/CAppUtil.h"
#include "support/DAPI.h"

#include <utility>

CSettingMainDlg::CSettingMainDlg()
    : CSettingPage(IDD_SETTING_MAIN, nullptr)
{
}

CSettingMainDlg::~CSettingMainDlg()
{
    if (m_hIcon)
        DestroyIcon(m_hIcon);
}

BOOL CSettingMainDlg::OnInitDialog()
{
    CSettingPage::OnInitDialog();
    m_hIcon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_SETTING));
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetWindowText(u"setting");
    CenterWindow();
    PlacePage();
    m_Background.LoadBitmap(IDB_MAIN_BACKGROUND);
    for (int i = 0; i < main_button_count; ++i) {
        const MainButton& button = main_buttons[i];
        SetUpButton(m_Buttons[i], button.id, button.up, button.down, button.x, main_button_y, main_button_width,
            main_button_height);
    }
    CreateBattery(battery_timer_main, IDB_MAIN_BACKGROUND);
    return TRUE;
}

void CSettingMainDlg::OnPaint()
{
    PAINTSTRUCT paint;
    BeginPaint(m_hWnd, &paint);
    CAppUtil().DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_Background);
    DrawBattery();
    EndPaint(m_hWnd, &paint);
    // The home screen learns once that the program is up; it waits for the answer.
    if (std::exchange(m_bFirstPaint, FALSE)) {
        if (HWND home = FindWindow(nullptr, HOME_WINDOW_TITLE))
            ::SendMessage(home, MSG_SETTING_READY, 0, 0);
    }
}

void CSettingMainDlg::OnDestroy()
{
    CSettingPage::OnDestroy();
    m_Background.DeleteObject();
    // The record is written before the close report: the home screen reads the file again once
    // it has the report, and must find it whole and new.
    if (CSettingApp* app = GetSettingApp(); app && app->m_bLoaded)
        app->SaveSettings();
    if (HWND home = FindWindow(nullptr, HOME_WINDOW_TITLE))
        ::PostMessage(home, WM_KIVO_NOTIFY, APP_CLOSED, APPID_SETTING);
}

BOOL CSettingMainDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (HIWORD(wparam) == BN_CLICKED) {
        UINT control = LOWORD(wparam);
        if (control == IDC_DISPLAY_MODE) {
            OnDisplayMode();
            return TRUE;
        }
        for (const MainButton& button : main_buttons) {
            if (button.id == control) {
                (this->*button.command)();
                return TRUE;
            }
        }
    }
    return CSettingPage::OnCommand(wparam, lparam);
}

// Each setting area opens its page with OpenPage<CThePage>(its arguments); the page's end with 34
// ends this page too.

void CSettingMainDlg::OnTime()
{
    OpenPage<CDateTimeDlg>();
}

void CSettingMainDlg::OnScreen()
{
    OpenPage<CScreenDlg>();
}

void CSettingMainDlg::OnFormat()
{
    // Without a card only the notice; it ends with the broadcast this page hears too.
    if (CAppUtil().FindStore(format_store_name) != 0) {
        CSdNoticeDlg notice(CSdNoticeDlg::kind_no_card, this);
        RunChild(notice, { .follow_close = false });
        return;
    }
    // Only the question decides when this page ends while it runs.
    CFormatConfirmDlg question(CFormatConfirmDlg::IsBatteryTooLow(DAPI_GetBatteryLevel()), this);
    RunChild(question, { .gate = true });
}

void CSettingMainDlg::OnSystem()
{
    OpenPage<CSysInfoDlg>(&m_Setting);
}

void CSettingMainDlg::OnExit()
{
    Click();
    if (m_pBattery)
        m_pBattery->Refresh(0);
    EndDialog(IDOK);
}

void CSettingMainDlg::OnDisplayMode()
{
    CDisplayModeDlg page(this);
    RunChild(page, { .click = false, .battery = false, .follow_close = false });
}
