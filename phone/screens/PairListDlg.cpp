/*
 * Runs the pair list on a paged button list whose fill shows each device's name and marks the
 * selected one. "delete" and "connect" in the status layout are enabled only once a selection
 * allows them. The device file is loaded on a posted WM_PHONE_LOAD, so the screen shows first.
 * m_pSelected points into m_devices and is cleared whenever that list changes. Deleting asks the
 * manager to forget the phone, and OnDestroy then writes the file back. Connecting disconnects,
 * tells the panel and pairs again through AskAndPair until that is acknowledged or given up.
 */
#include "phone/screens/PairListDlg.h"

#include "phone/app/CDialdeckApp.h"
#include "phone/app/CDialdeckDlg.h"
#include "phone/core/PhoneMessages.h"
#include "phone/screens/ButtonActions.h"
#include "phone/screens/DeviceText.h"
#include "phone/screens/PhoneScreenResources.h"

#include <algorithm>
#include <iterator>

namespace {

void SetValueIfChanged(CLayoutBtn& button, int value)
{
    if (button.m_nValue != value)
        button.SetValue(value);
}

// The address the settings keep for the phone the panel connects, NO_STORED_ADDRESS when none was
// paired here.
constexpr const WCHAR* NO_STORED_ADDRESS = u"0xffffff";

std::u16string StoredPhoneAddress()
{
    WCHAR stored[64] = {};
    al_GetRegSettingString(u"mobile", u"Address", NO_STORED_ADDRESS, stored, static_cast<int>(std::size(stored)));
    return stored;
}

} // namespace

CPairListDlg::CPairListDlg(CWnd* parent)
    : CPhoneListScreen(IDD_PHONE_LIST, parent, CPagedButtonList::Counter::Tight)
{
    m_list.m_fill = [this](CLayoutBtn& button, int index) {
        // The index must lie below m_devices' size; FillPage only passes indexes under the item
        // count, which Load and DeleteSelected set from that size.
        auto at = m_devices.begin();
        std::advance(at, index);
        // The button keeps the device's pointer, which Select, ShowSelection and DeleteSelected
        // compare with m_pSelected.
        button.m_pUserData = at->get();
        button.UpdateBtnInfo(u"", DeviceName(**at).c_str(), FALSE);
        SetValueIfChanged(button, at->get() == m_pSelected ? 1 : 0);
    };
    m_list.m_empty = [](CLayoutBtn& button) {
        button.UpdateBtnInfo(u"", u"", FALSE);
        SetValueIfChanged(button, 0);
    };
}

BOOL CPairListDlg::OnInitDialog()
{
    CPhoneListScreen::OnInitDialog();
    SetForegroundWindow();
    LayOutList(u"PhoneManager", u"Pairlist.ini", false);
    // The data buttons start disabled until Load fills them.
    for (CLayoutBtn* button : m_list.Buttons())
        CPagedButtonList::SetEnabled(button, false);
    // Read once here; WM_PHONE_CALLACTIVE keeps it current after that.
    m_bCallBusy = CDialdeckApp::Get().IsCallBusy();
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"delete"), false);
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"connect"), false);
    ShowNow();
    // Posted, so the screen is drawn before the device file is read.
    PostMessage(WM_PHONE_LOAD);
    return TRUE;
}

void CPairListDlg::ClearDevices(bool blank)
{
    // Cleared first, since it points into m_devices.
    m_pSelected = nullptr;
    m_devices.clear();
    if (blank)
        m_list.Blank();
}

void CPairListDlg::Load()
{
    ClearDevices(true);
    // OnDestroy writes the file back only if this read succeeded.
    m_bLoaded = LoadDeviceFile(CDialdeckApp::Get().m_deviceFile, m_devices);
    m_bDeleted = false;
    m_list.Reset(static_cast<int>(m_devices.size()));
    m_list.FillPage(0);
    m_list.ShowPageCount();
}

bool CPairListDlg::ConnectAllowed()
{
    if (!m_pSelected || m_bCallBusy)
        return false;
    // The phone whose link was lost cannot be chosen again here: the manager links it again
    // itself when it comes back.
    return !CDialdeckApp::Get().m_linkLost || !IsStoredAddress(*m_pSelected, StoredPhoneAddress());
}

void CPairListDlg::ShowSelection()
{
    for (CLayoutBtn* button : m_list.Buttons()) {
        // Empty buttons carry no pointer and keep the look m_empty gave them.
        if (button->m_pUserData)
            SetValueIfChanged(*button, button->m_pUserData == m_pSelected ? 1 : 0);
    }
}

void CPairListDlg::Select(CLayoutBtn& button)
{
    // An empty button gives a null pointer, which disables both "delete" and "connect".
    m_pSelected = static_cast<DeviceRecord*>(button.m_pUserData);
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"delete"), m_pSelected != nullptr);
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"connect"), ConnectAllowed());
    ShowSelection();
}

void CPairListDlg::DeleteSelected()
{
    if (!m_pSelected)
        return;
    auto found = std::find_if(m_devices.begin(), m_devices.end(), [&](const auto& device) { return device.get() == m_pSelected; });
    bool deleted = found != m_devices.end();
    if (deleted) {
        // When it is the phone the panel connects (or may be: none was paired here), the panel's
        // next connection finds none; forgetting another device leaves that phone to connect.
        std::u16string stored = StoredPhoneAddress();
        if (stored == NO_STORED_ADDRESS || IsStoredAddress(*m_pSelected, stored))
            CDialdeckApp::Get().m_phoneForgotten = true;
        // The manager gets the device's address as its low and high parts, each cast to int.
        CDialdeckApp::Get().m_manager.DeleteDefaultPhone(static_cast<int>(m_pSelected->addressLow),
            static_cast<int>(m_pSelected->addressHigh));
        // Erased only after its address was used above; m_pSelected dangles until it is cleared
        // below.
        m_devices.erase(found);
        m_bDeleted = true;
    }
    m_pSelected = nullptr;
    // Nothing is selected now, so every data button is unmarked.
    for (CLayoutBtn* button : m_list.Buttons())
        SetValueIfChanged(*button, 0);
    int count = static_cast<int>(m_devices.size());
    // With 6 devices on 5 buttons, deleting the only one on page 2 gives 1 page, page 1 current
    // and a start of min(0, 4) = 0. With none left, the start is negative and the page is blank.
    if (deleted && m_list.PageSize() >= 1) {
        m_list.Recount(count);
        m_list.FillPage(std::min(m_list.PageStart(), count - 1));
        m_list.ShowPageCount();
    }
    // Both stay disabled until another device is selected.
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"delete"), false);
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"connect"), false);
}

LRESULT CPairListDlg::ConnectSelected()
{
    CDialdeckApp& app = CDialdeckApp::Get();
    // Loops only on Retry, disconnecting again on each turn before asking.
    while (m_pSelected) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        app.m_manager.DisconnectMobile();
        app.m_connectWanted = false;
        // The main panel and the settings screen learn of the disconnection.
        OnConnectStatusCallback(0);
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        switch (AskAndPair(m_pSelected, 1)) {
        case PairingOutcome::Acknowledged:
            // The screen ends with IDCANCEL, not IDOK, so the opener does not take it as a request
            // to search.
            al_SetRegSettingInt(u"Phone", u"bConnect", 1);
            EndDialog(IDCANCEL);
            return 0;
        case PairingOutcome::Retry:
            // The same device, from the disconnection on.
            continue;
        default:
            // Any other outcome leaves the screen open and answers 1.
            return 1;
        }
    }
    return 1;
}

void CPairListDlg::OnCallActive(bool busy)
{
    // Only a change in the call state recomputes "connect".
    if (busy == m_bCallBusy)
        return;
    m_bCallBusy = busy;
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"connect"), ConnectAllowed());
}

LRESULT CPairListDlg::OnButtonClick(CLayoutBtn& button)
{
    LRESULT result = 1;
    RunButtonAction(button,
        {
            { u"exit", [&] { PostMessage(WM_COMMAND, IDCANCEL); } },
            { u"pageup", [&] { m_list.PageUp(); } },
            { u"pagedn", [&] { m_list.PageDown(); } },
            { u"delete", [&] { DeleteSelected(); } },
            { u"connect", [&] { result = ConnectSelected(); } },
            { u"Search",
                [&] {
                    int state = CDialdeckApp::Get().m_cardState;
                    // A card state of 0 or 2 shows the no-card error and keeps the screen open.
                    // Any other ends it with IDOK, for the opener to search.
                    if (state == 0 || state == 2) {
                        CZolManagerAPI::ShowError(MANAGER_NO_CARD);
                    } else {
                        EndDialog(IDOK);
                        // Tells the caller that the screen has ended.
                        result = 0;
                    }
                } },
            { u"data", [&] { Select(button); } },
        });
    return result;
}

LRESULT CPairListDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LAYOUTBTN_CLICK:
        return OnButtonClick(*reinterpret_cast<CLayoutBtn*>(lparam));
    case WM_PHONE_LOAD:
        Load();
        return 0;
    case WM_PHONE_CALLACTIVE:
        // The call state is noted here, and the message still goes on to the base screen.
        OnCallActive(wparam != 0);
        [[fallthrough]];
    default:
        return CPhoneListScreen::WindowProc(message, wparam, lparam);
    }
}

void CPairListDlg::OnCloseRequest()
{
    PostMessage(WM_COMMAND, IDCANCEL);
}

void CPairListDlg::OnDestroy()
{
    // The file lies on the flash disk: a deletion is kept whether or not a card is in, and a file
    // that could not be read is never replaced by an empty list.
    if (m_bLoaded && m_bDeleted)
        SaveDeviceFile(CDialdeckApp::Get().m_deviceFile, m_devices);
    // false: the buttons are not blanked while the window goes.
    ClearDevices(false);
    CPhoneListScreen::OnDestroy();
}
