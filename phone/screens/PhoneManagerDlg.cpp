/*
 * Implements the device manager. WM_PHONE_LOAD runs Search, which blanks the list, lets the
 * progress dialog fill m_devices and then shows the first page. WM_PHONE_RELOAD puts the newest
 * device on its button when that device falls on the first page. A tapped device goes through
 * AskAndPair, and a failed search or a retried pairing resets the card through its driver.
 */
#include "phone/screens/PhoneManagerDlg.h"

#include "phone/app/CDialdeckApp.h"
#include "phone/core/PhoneMessages.h"
#include "phone/core/SearchPairDlg.h"
#include "phone/screens/ButtonActions.h"
#include "phone/screens/DeviceText.h"
#include "phone/screens/PhoneProgDlg.h"
#include "phone/screens/PhoneScreenResources.h"

#include <iterator>

namespace {

inline constexpr DWORD BTD_CARD_FUNCTION_1 = 0x01040004;
inline constexpr DWORD BTD_CARD_FUNCTION_2 = 0x01040008;

bool CardMissing()
{
    int state = CDialdeckApp::Get().m_cardState;
    // Card states 0 and 2 count as no card.
    return state == 0 || state == 2;
}

} // namespace

bool ResetBluetoothCard()
{
    HANDLE card = CreateFile(u"BTD0:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, 0, nullptr);
    if (card == INVALID_HANDLE_VALUE)
        return false;
    // The answers are the driver's business; only the calls and their order matter.
    const WCHAR text[] = u"card";
    DWORD returned = 0;
    // The second function is sent before the first, and neither call's result changes the answer.
    DeviceIoControl(card, BTD_CARD_FUNCTION_2, const_cast<WCHAR*>(text), sizeof(text), nullptr, 0, &returned, nullptr);
    DeviceIoControl(card, BTD_CARD_FUNCTION_1, const_cast<WCHAR*>(text), sizeof(text), nullptr, 0, &returned, nullptr);
    CloseHandle(card);
    return true;
}

CPhoneManagerDlg::CPhoneManagerDlg(CWnd* parent)
    : CPhoneListScreen(IDD_PHONE_MANAGER, parent, CPagedButtonList::Counter::Spaced)
{
    m_list.m_fill = [this](CLayoutBtn& button, int index) {
        // The index counts over the whole list, and the row keeps the device for a later tap.
        auto at = m_devices.begin();
        std::advance(at, index);
        ShowDevice(button, at->get());
    };
    // Rows past the end of the list get no text.
    m_list.m_empty = [](CLayoutBtn& button) { button.UpdateBtnInfo(u"", u"", FALSE); };
}

void CPhoneManagerDlg::ShowDevice(CLayoutBtn& button, DeviceRecord* device)
{
    button.m_pUserData = device;
    button.UpdateBtnInfo(u"", DeviceName(*device).c_str(), FALSE);
}

BOOL CPhoneManagerDlg::OnInitDialog()
{
    CPhoneListScreen::OnInitDialog();
    SetForegroundWindow();
    LayOutList(u"PhoneManager", u"panel.ini", true);
    ShowNow();
    // The search starts as soon as the screen is up.
    PostMessage(WM_PHONE_LOAD);
    return TRUE;
}

void CPhoneManagerDlg::ClearDevices(bool blank)
{
    m_devices.clear();
    if (blank)
        m_list.Blank();
}

void CPhoneManagerDlg::Search()
{
    // The list is blanked and repainted first, so old devices vanish before the progress dialog
    // opens.
    ClearDevices(true);
    Invalidate(FALSE);
    UpdateWindow();
    int result = 1;
    {
        CPhoneProgDlg progress(this);
        progress.SetListMode(CPhoneProgDlg::Search, &m_devices);
        RunChild(progress);
        result = progress.Result();
    }
    CZolManagerAPI::ShowError(result);
    // Without the card's driver there is nothing to recover; the devices found are listed all
    // the same.
    if (result != MANAGER_OK)
        ResetBluetoothCard();
    RestoreCursor();
    // The first page then shows whatever was found, even after a failure.
    m_list.Reset(static_cast<int>(m_devices.size()));
    m_list.FillPage(0);
    m_list.ShowPageCount();
}

LRESULT CPhoneManagerDlg::ShowFoundDevice()
{
    int count = static_cast<int>(m_devices.size());
    // Only a device that lands on the first page is drawn now. With a page of 6, the third device
    // goes on button index 2, while the seventh waits for Search's own refill.
    if (count >= 1 && count <= m_list.PageSize()) {
        CLayoutBtn* button = m_list.Buttons()[static_cast<size_t>(count - 1)];
        ShowDevice(*button, m_devices.back().get());
        CPagedButtonList::SetEnabled(button, true);
    }
    return 1;
}

LRESULT CPhoneManagerDlg::PairWith(CLayoutBtn& button, WPARAM wparam, LPARAM lparam)
{
    // Without a card nothing is asked, and an empty row does nothing.
    if (CardMissing()) {
        CZolManagerAPI::ShowError(MANAGER_NO_CARD);
        return 1;
    }
    auto* device = static_cast<DeviceRecord*>(button.m_pUserData);
    if (!device)
        return 1;
    switch (AskAndPair(device, 0)) {
    case PairingOutcome::Acknowledged:
        // Ends the screen with IDOK and answers 0, since the screen is gone.
        EndDialog(IDOK);
        return 0;
    case PairingOutcome::Retry:
        // A retry goes on without the card's driver too: the same device is offered again.
        ResetBluetoothCard();
        RestoreCursor();
        // Reposts the same click, whose lParam is the button, so the same device is asked again.
        PostMessage(WM_LAYOUTBTN_CLICK, wparam, lparam);
        return 1;
    default:
        return 1;
    }
}

LRESULT CPhoneManagerDlg::OnButtonClick(CLayoutBtn& button, WPARAM wparam, LPARAM lparam)
{
    LRESULT result = 1;
    RunButtonAction(button,
        {
            { u"exit",
                [&] {
                    // Answers 0 because the screen has ended.
                    EndDialog(IDCANCEL);
                    result = 0;
                } },
            { u"pageup", [&] { m_list.PageUp(); } },
            { u"pagedn", [&] { m_list.PageDown(); } },
            { u"search",
                [&] {
                    CSearchPairDlg question(this);
                    question.SetSkinFile(u"Search.ini", 0, nullptr);
                    // A search runs only when the "Search.ini" question answers OK.
                    if (RunChild(question) == IDOK)
                        PostMessage(WM_PHONE_LOAD);
                } },
            { u"data", [&] { result = PairWith(button, wparam, lparam); } },
        });
    return result;
}

LRESULT CPhoneManagerDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LAYOUTBTN_CLICK:
        return OnButtonClick(*reinterpret_cast<CLayoutBtn*>(lparam), wparam, lparam);
    case WM_PHONE_LOAD:
        Search();
        return 0;
    case WM_PHONE_RELOAD:
        return ShowFoundDevice();
    default:
        return CPhoneListScreen::WindowProc(message, wparam, lparam);
    }
}

void CPhoneManagerDlg::OnCloseRequest()
{
    // Ends the screen at once with IDCANCEL, not through the message queue.
    EndDialog(IDCANCEL);
}

void CPhoneManagerDlg::OnDestroy()
{
    // Frees the devices without touching the rows.
    ClearDevices(false);
    CPhoneListScreen::OnDestroy();
}
