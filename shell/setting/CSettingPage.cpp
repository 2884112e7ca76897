/*
 * Gives every settings page its shared window behaviour. WindowProc passes WM_KIVO_NOTIFY through
 * the page's rule and the child-running gate before OnKivoNotify moves the battery indicator or
 * ends the page with result_closed_by_system. RunChild wraps a child's DoModal with the key click,
 * the indicator refresh and the gate flag, and passes a closed-by-system result upward. Until
 * CreateBattery runs, m_pBattery is null, and DrawBattery and the battery codes do nothing.
 */
#include "shell/setting/CSettingPage.h"

#include "shell/notify/KivoNotify.h"
#include "shell/setting/SettingResources.h"
#include "support/DAPI.h"

namespace {

constexpr int battery_x = 420;
constexpr int battery_y = 15;
// The state the indicator gets when an AC change arrives with value 1, in place of a battery
// level.
constexpr int adapter_state = 7;

} // namespace

CSettingPage::CSettingPage(UINT template_id, CWnd* parent, NotifyRule rule)
    : CDialog(template_id, parent)
    , m_rule(rule)
{
}

LRESULT CSettingPage::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // Notify messages are swallowed with 0 even when the rule or the gate drops them, so the base
    // dialog never sees one.
    if (message == WM_KIVO_NOTIFY) {
        if (m_rule != NotifyRule::none && AcceptsNotify())
            OnKivoNotify(wparam, lparam);
        return 0;
    }
    return CDialog::WindowProc(message, wparam, lparam);
}

void CSettingPage::OnKivoNotify(WPARAM code, LPARAM value)
{
    switch (code) {
    case DRV_BATT_AC_CHANGE:
        if (m_rule == NotifyRule::battery_and_close && m_pBattery)
            m_pBattery->SetState(value == 1 ? adapter_state : DAPI_GetBatteryLevel(), TRUE);
        break;
    case DRV_BATT_LEVEL:
        if (m_rule == NotifyRule::battery_and_close && m_pBattery)
            m_pBattery->SetState(static_cast<int>(value), TRUE);
        break;
    case DRV_SD_RMV2:
    case APP_USB_CONNECTED:
    case APP_CLOSE:
        // Both battery_and_close and close_only end here, because WindowProc has already filtered
        // out pages with the rule none.
        EndDialog(result_closed_by_system);
        break;
    default:
        break;
    }
}

void CSettingPage::OnDestroy()
{
    m_pBattery.reset();
    CDialog::OnDestroy();
}

INT_PTR CSettingPage::RunChild(CDialog& child, ChildRun how)
{
    if (how.click)
        Click();
    if (how.battery && m_pBattery)
        m_pBattery->Refresh(0);
    // While the flag is set, AcceptsNotify refuses, so only the child reacts to a close request.
    if (how.gate)
        m_bChildRunning = TRUE;
    INT_PTR result = child.DoModal();
    if (how.gate)
        m_bChildRunning = FALSE;
    if (how.battery && m_pBattery)
        m_pBattery->Refresh(1);
    // A 34 from the child ends this page too; the caller's own RunChild then sees 34 and does the
    // same, so one broadcast unwinds every nested page in turn.
    if (how.follow_close && result == result_closed_by_system)
        EndDialog(result_closed_by_system);
    return result;
}

void CSettingPage::Click()
{
    if (CSettingHolder* holder = Holder())
        holder->ClickWithBacklight();
}

void CSettingPage::PlacePage()
{
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 480, 272, 0);
}

void CSettingPage::CreateBattery(UINT timer_id, UINT background_picture)
{
    m_pBattery = std::make_unique<CBatteryIcon>(this, timer_id, IDB_BATTERY_EMPTY, IDB_BATTERY_LOW, IDB_BATTERY_HALF,
        IDB_BATTERY_FULL, IDB_BATTERY_ADAPTER, IDB_BATTERY_CROSSED, background_picture, battery_x, battery_y, battery_x,
        battery_y);
    m_pBattery->SetState(DAPI_GetBatteryLevel(), FALSE);
}

void CSettingPage::DrawBattery()
{
    if (m_pBattery)
        m_pBattery->Draw(TRUE);
}

void CSettingPage::SetUpButton(CBitmapButton& button, UINT id, UINT up, UINT down, int x, int y, int width, int height)
{
    // A button that is already subclassed is only reloaded, moved and shown, so the call can
    // repeat; a missing control leaves the button untouched.
    if (!button.m_hWnd && !button.SubclassDlgItem(id, this))
        return;
    button.LoadBitmaps(up, down);
    button.MoveWindow(x, y, width, height);
    button.ShowWindow(SW_SHOW);
}

void CSettingPage::SetUpConfirmButton(CBitmapButton& button, UINT id)
{
    SetUpButton(button, id, IDB_CONFIRM_UP, IDB_CONFIRM_DOWN, 405, 60, page_button_width, page_button_height);
}

void CSettingPage::SetUpBackButton(CBitmapButton& button, UINT id)
{
    SetUpButton(button, id, IDB_BACK_UP, IDB_BACK_DOWN, 405, 215, page_button_width, page_button_height);
}
