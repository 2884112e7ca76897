/*
 * Carries out the phone link's requests for the main panel: OnRequest passes each registered
 * request to its handler, which acts on the panel, the app's manager and the open screens and
 * answers with the message's result, a notification posted to every subscriber, or both.
 * Subscriptions and dial requests arrive through OnCopyData, so a program must register its window
 * before it gets any notification. Screens are reached through WindowOf, which drops closed ones,
 * and by sent messages, so each screen acts before the handler goes on. Bluetooth power, the
 * watchdog's suspend and resume, and the repower step share the manager's state and the registry's
 * "BT" "bON" value.
 */
#include "phone/app/MessageServer.h"

#include "kitbase/Kitbase.h"
#include "phone/app/CDailPadDlg.h"
#include "phone/app/CDialdeckApp.h"
#include "phone/app/CDialdeckDlg.h"
#include "phone/app/DialdeckAccess.h"
#include "phone/app/DialdeckTexts.h"
#include "phone/core/PhoneMessages.h"
#include "phone/core/SkinControls.h"
#include "phone/core/StoredFiles.h"
#include "shell/notify/KivoNotify.h"

#include <cstring>

namespace {

// The manager needs a moment between dropping the link and switching the radio off.
constexpr DWORD POWER_OFF_WAIT_MS = 1000;
// After a resume the radio is asked to go off this many times, this long apart, then left alone
// for a while before it is switched on again.
constexpr int REPOWER_TRIES = 10;
constexpr DWORD REPOWER_TRY_WAIT_MS = 500;
constexpr DWORD REPOWER_SETTLE_MS = 2000;

// Compared without regard to case against the device file's first ten characters.
constexpr const WCHAR* DEVICE_FILE_MAGIC = u"ZOLDEVICE";

// Null for a screen pointer that is null or whose window is already destroyed, so callers skip
// closed screens.
HWND WindowOf(CWnd* screen)
{
    return screen && ::IsWindow(screen->m_hWnd) ? screen->m_hWnd : nullptr;
}

// Does nothing for a null button; otherwise the caption becomes the language text of textId.
void Relabel(CLayoutBtn* button, int textId)
{
    if (!button)
        return;
    button->UpdateBtnInfo(u"", LanguageText(textId).c_str(), FALSE);
}

} // namespace

// Maps the app's call state to the subscriber's status: 0 gives 1, 1 gives 2, 2 gives 4, 3 gives 3
// and anything else 0, so an outgoing call (state 3, as Dial sets it) is reported as 3.
int CMessageServer::StatusOfCallState(int callState)
{
    switch (callState) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 3;
    default:
        return 0;
    }
}

void CMessageServer::SendToSubscribers(LinkMessage notification, WPARAM wparam, LPARAM lparam)
{
    m_subscribers.PostToAll(LinkMessageId(notification), wparam, lparam);
}

// SendMessage returns only after the screen has handled the message, so each screen acts before
// the next one and before the caller goes on; null or closed screens are skipped.
void CMessageServer::SendToScreens(std::initializer_list<CWnd*> screens, UINT message, WPARAM wparam)
{
    for (CWnd* screen : screens) {
        if (HWND window = WindowOf(screen))
            ::SendMessage(window, message, wparam, 0);
    }
}

LRESULT CMessageServer::OnRequest(LinkMessage request, WPARAM wparam, LPARAM)
{
    CDialdeckApp& app = App();
    switch (request) {
    case LinkMessage::ShowHidePhoneLine:
        return OnShowHidePhoneLine(wparam);
    case LinkMessage::ShowHideDialer:
        return OnShowHideDialer(wparam);
    case LinkMessage::ShowHideSetting:
        return OnShowHideSetting(wparam);
    case LinkMessage::ShowHideFloatingWnd:
        return OnShowHideFloatingWnd(wparam);
    case LinkMessage::BTPower:
        return OnBTPower(wparam);
    case LinkMessage::GetBTPower:
        // The power state goes out as a BTPowerStatus notification, 1 or 0; the result only says
        // the request was taken.
        SendToSubscribers(LinkMessage::BTPowerStatus, app.m_manager.GetBTPower() ? 1 : 0);
        return 1;
    case LinkMessage::GetCallStatus:
        return OnGetCallStatus();
    case LinkMessage::HangUp:
        return OnHangUp();
    case LinkMessage::GetMissCall:
        return OnGetMissCall();
    case LinkMessage::QueryFunction:
        return OnQueryFunction(wparam);
    case LinkMessage::GprsConnection:
        return OnGprsConnection(wparam);
    case LinkMessage::ChangeLang:
        return OnChangeLang(wparam);
    case LinkMessage::DogResume:
        return OnDogResume(wparam);
    default:
        // The notifications are the link's own; another program posting one gets nothing.
        return 0;
    }
}

// Showing and hiding.

LRESULT CMessageServer::OnShowHidePhoneLine(WPARAM show)
{
    CDialdeckApp& app = App();
    // The home screen answers with its key-click setting.
    if (HWND home = FindWindow(nullptr, HOME_WINDOW_TITLE))
        ::PostMessage(home, WM_KIVO_NOTIFY, APP_GET_KEYSOUND, 0);
    // Collected before any change, so the same screens are told whether the panel is being shown
    // or hidden.
    CWnd* screens[] = { m_panel.m_openScreen, app.GetWindowRef(WindowRef::SettingsScreen),
        app.GetWindowRef(WindowRef::DialPad) };
    // Only a hidden panel is shown and recorded as shown, so a second show request just brings it
    // to the front and may open the pair list again.
    if (show) {
        if (!m_panel.IsWindowVisible()) {
            m_panel.ShowWindow(SW_SHOW);
            WriteRegString(VOXLANE_KEY, u"Show", u"1");
            SendToScreens({ screens[0], screens[1], screens[2] }, WM_PHONE_SHOWHIDE, SW_SHOW);
        }
        m_panel.SetForegroundWindow();
        if (HasPairedDevices())
            m_panel.OpenPairList();
    } else if (m_panel.IsWindowVisible()) {
        // On hiding, the screens hear it before the panel disappears.
        SendToScreens({ screens[0], screens[1], screens[2] }, WM_PHONE_SHOWHIDE, SW_HIDE);
        m_panel.ShowWindow(SW_HIDE);
        WriteRegString(VOXLANE_KEY, u"Show", u"0");
    }
    return 1;
}

bool CMessageServer::HasPairedDevices()
{
    CDialdeckApp& app = App();
    // False when a phone IMEI is already set or no device file is known; the file is then not
    // opened.
    if (!app.SettingsImei().empty() || app.m_deviceFile.empty())
        return false;
    HANDLE file = CreateFile(app.m_deviceFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    struct {
        WCHAR magic[10];
        DWORD version;
        DWORD count;
    } header {};
    DWORD read = 0;
    // A short read, as from a file shorter than the header, counts as no paired devices.
    bool complete = ReadFile(file, &header, sizeof(header), &read, nullptr) && read == sizeof(header);
    CloseHandle(file);
    if (!complete)
        return false;
    // The magic is copied into one more character than the header holds, so the comparison finds a
    // NUL even when all ten are filled; the version must be exactly 1 and the count nonzero.
    WCHAR magic[11] = {};
    std::memcpy(magic, header.magic, sizeof(header.magic));
    return _wcsicmp(magic, DEVICE_FILE_MAGIC) == 0 && header.version == 1 && header.count != 0;
}

LRESULT CMessageServer::OnShowHideDialer(WPARAM show)
{
    CDialdeckApp& app = App();
    HWND pad = app.WindowOf(WindowRef::DialPad);
    if (show) {
        if (pad) {
            ::SetForegroundWindow(pad);
            ::ShowWindow(pad, SW_SHOW);
            return 1;
        }
        // The screen open before the pad is given back afterwards, so that closing the program
        // still reaches it.
        CWnd* outer = m_panel.m_openScreen;
        // DoModal runs until the pad closes; the pad lives on this stack, so its reference is set
        // only for that time and cleared before the object goes.
        CDailPadDlg dialPad(&m_panel);
        m_panel.m_openScreen = &dialPad;
        app.SetWindowRef(WindowRef::DialPad, &dialPad);
        dialPad.DoModal();
        app.SetWindowRef(WindowRef::DialPad, nullptr);
        m_panel.m_openScreen = outer;
        m_panel.RestoreCursor();
        // When CallHere is nonzero, the panel gets WM_PHONE_CALLACTIVE with the call state the app
        // holds now.
        if (dialPad.CallHere() != 0)
            ::PostMessage(m_panel.m_hWnd, WM_PHONE_CALLACTIVE, static_cast<WPARAM>(app.GetCallState()), 0);
        return 1;
    }
    if (pad) {
        // The pad's "exit": during a call the call-out screen comes to the front.
        ::SendMessage(pad, WM_PHONE_CLOSE, 0, 0);
        // Only a nonzero call state is passed on; hiding with no call just closes the pad.
        if (int state = app.GetCallState(); state != 0)
            ::PostMessage(m_panel.m_hWnd, WM_PHONE_CALLACTIVE, static_cast<WPARAM>(state), 0);
    }
    return 1;
}

LRESULT CMessageServer::OnShowHideSetting(WPARAM show)
{
    HWND settings = App().WindowOf(WindowRef::SettingsScreen);
    if (show) {
        if (settings) {
            ::SetForegroundWindow(settings);
            ::ShowWindow(settings, SW_SHOW);
        } else {
            // With no settings screen open, the panel opens one; hiding when none is open does
            // nothing.
            m_panel.OpenSetting();
        }
    } else if (settings) {
        ::SendMessage(settings, WM_PHONE_CLOSE, 0, 0);
    }
    return 1;
}

LRESULT CMessageServer::OnShowHideFloatingWnd(WPARAM show)
{
    HWND mini = App().WindowOf(WindowRef::MiniCallWindow);
    if (!mini)
        return 1;
    if (show) {
        ::ShowWindow(mini, SW_SHOW);
        ::SetForegroundWindow(mini);
    } else {
        ::ShowWindow(mini, SW_HIDE);
    }
    return 1;
}

// Bluetooth.

LRESULT CMessageServer::OnBTPower(WPARAM on)
{
    // Acts only when the asked state differs from the radio's and otherwise answers 1; a switch-on
    // then answers PowerOn's 0, a switch-off PowerOff's 1 or 0.
    bool isOn = App().m_manager.GetBTPower() != 0;
    if (on)
        return isOn ? 1 : PowerOn();
    return isOn ? PowerOff() : 1;
}

LRESULT CMessageServer::PowerOn()
{
    CDialdeckApp& app = App();
    // The first switch-on initialises the device once and connects hands-free audio as "HF"
    // "OnWhenLanuch" says, 1 when unset.
    if (!m_panel.m_btReady) {
        m_panel.m_btReady = true;
        app.m_manager.DeviceInitial();
        int handsFree = 1;
        al_GetRegSettingInt(u"HF", u"OnWhenLanuch", 1, &handsFree);
        app.m_manager.HFAudioConnect(handsFree != 0 ? 1 : 0);
    }
    // A refused switch returns before the registry, the buttons or the subscribers change.
    if (app.m_manager.SetBTPower(1) == 0)
        return 0;
    al_SetRegSettingInt(u"BT", u"bON", 1);
    // A phone counts as known when the panel has a name for it; only then may the connect button
    // be used or connecting be wanted.
    bool known = !m_panel.PhoneName().empty();
    EnableButton(m_panel.FindButton(u"PhoneManager"), true);
    EnableButton(m_panel.FindButton(u"PairList"), true);
    SetToggleButton(m_panel.FindButton(u"BT"), 1, TEXT_BT_OFF, TEXT_BT_ON);
    CLayoutBtn* connect = m_panel.FindButton(u"Connect");
    int connectWanted = 1;
    al_GetRegSettingInt(u"Phone", u"bConnect", 1, &connectWanted);
    if (connectWanted) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        // The status callback is set before ConnectMobile, which blocks under the wait cursor, and
        // the call and SMS callbacks after it; an error from connecting is shown, but the power
        // still counts as on.
        app.m_manager.SetConnectStatusCallBack(OnConnectStatusCallback);
        int result = app.m_manager.ConnectMobile();
        CZolManagerAPI::ShowError(result);
        app.m_manager.SetIncomingframeCallBack(OnCallStatusCallback, OnIncomingSMSCallback);
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        if (result == 1) {
            if (known)
                app.m_connectWanted = true;
            EnableButton(connect, known);
            SetToggleButton(connect, app.m_connectWanted ? 1 : 0, TEXT_CONNECT_OFF, TEXT_CONNECT_ON);
            if (HWND settings = app.WindowOf(WindowRef::SettingsScreen))
                ::PostMessage(settings, WM_PHONE_CONNECTSTATUS, 0, 0);
        }
    } else {
        EnableButton(connect, known);
        SetToggleButton(connect, 0, TEXT_CONNECT_OFF, TEXT_CONNECT_ON);
    }
    // Sent to subscribers after every successful switch, whether or not the phone connected.
    SendToSubscribers(LinkMessage::BTPowerStatus, 1);
    // Switching on answers 0 as a refused switch does: the clients read BTPOWERSTATUS.
    return 0;
}

LRESULT CMessageServer::PowerOff()
{
    CDialdeckApp& app = App();
    // Every screen is closed before the link is dropped, and stays closed even when disconnecting
    // fails.
    SendToScreens({ m_panel.m_openScreen, m_panel.m_incomingScreen, m_panel.m_smsPopup,
                      app.GetWindowRef(WindowRef::SettingsScreen), app.GetWindowRef(WindowRef::DialPad) },
        WM_PHONE_CLOSE, 0);
    // The mini call window hangs up and destroys itself.
    if (HWND mini = app.WindowOf(WindowRef::MiniCallWindow))
        ::SendMessage(mini, WM_PHONE_CLOSE, 0, 0);
    // The reference is cleared here whether or not a mini window existed.
    app.SetWindowRef(WindowRef::MiniCallWindow, nullptr);
    int result = app.m_manager.DisconnectMobile();
    // A failed disconnect is reported with the manager's code and leaves the radio, "bON" and the
    // buttons as they were.
    if (result != 1) {
        SendToSubscribers(LinkMessage::ErrorCode, static_cast<WPARAM>(result));
        return 0;
    }
    app.m_connectWanted = false;
    if (HWND settings = app.WindowOf(WindowRef::SettingsScreen))
        ::PostMessage(settings, WM_PHONE_CONNECTSTATUS, 0, 0);
    m_panel.OnConnectStatus(0);
    // The radio is switched off only after the wait, and its answer is not checked.
    Sleep(POWER_OFF_WAIT_MS);
    app.m_manager.SetBTPower(0);
    al_SetRegSettingInt(u"BT", u"bON", 0);
    SendToSubscribers(LinkMessage::BTPowerStatus, 0);
    for (auto name : { u"PhoneManager", u"PairList", u"Connect" })
        EnableButton(m_panel.FindButton(name), false);
    SetToggleButton(m_panel.FindButton(u"BT"), 0, TEXT_BT_OFF, TEXT_BT_ON);
    return 1;
}

LRESULT CMessageServer::OnRepowerBT()
{
    CDialdeckApp& app = App();
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // Up to ten tries, 500 ms apart, ending at the first nonzero answer; with the settle time the
    // panel's thread waits between 2.5 and 7 seconds.
    for (int i = 0; i < REPOWER_TRIES; ++i) {
        int answer = app.m_manager.SetBTPower(0);
        Sleep(REPOWER_TRY_WAIT_MS);
        if (answer != 0)
            break;
    }
    Sleep(REPOWER_SETTLE_MS);
    int wanted = 1;
    // Bluetooth comes back only when "BT" "bON" is 1 or unset; OnBTPower then powers on only if
    // the radio is off.
    al_GetRegSettingInt(u"BT", u"bON", 1, &wanted);
    if (wanted == 1)
        OnBTPower(1);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return 1;
}

LRESULT CMessageServer::OnDogResume(WPARAM resumed)
{
    CDialdeckApp& app = App();
    // On resume the panel is repainted at once, and the repower is posted so it runs after this
    // handler returns rather than inside the notice.
    if (resumed) {
        m_panel.Invalidate(TRUE);
        m_panel.UpdateWindow();
        ::PostMessage(m_panel.m_hWnd, WM_PHONE_REPOWERBT, 0, 0);
        return 1;
    }
    // On suspend, the settings screen, any sound and the incoming-call screen are stopped before
    // the link is dropped.
    if (HWND settings = app.WindowOf(WindowRef::SettingsScreen))
        ::SendMessage(settings, WM_PHONE_RESUMECLOSE, 0, 0);
    PlaySound(nullptr, nullptr, 0);
    if (HWND incoming = WindowOf(m_panel.m_incomingScreen))
        ::SendMessage(incoming, WM_COMMAND, IDCANCEL, 0);
    // "BT" "bON" stays as it is, so the resume switches Bluetooth on again.
    if (app.m_manager.DisconnectMobile() == 1) {
        app.m_connectWanted = false;
        Sleep(POWER_OFF_WAIT_MS);
        app.m_manager.SetBTPower(0);
        for (auto name : { u"PhoneManager", u"PairList", u"Connect" })
            EnableButton(m_panel.FindButton(name), false);
        SetToggleButton(m_panel.FindButton(u"BT"), 0, TEXT_BT_OFF, TEXT_BT_ON);
    }
    OnConnectStatusCallback(0);
    return 1;
}

// The call and the phone.

LRESULT CMessageServer::OnGetCallStatus()
{
    CDialdeckApp& app = App();
    int status = 0;
    // Reports 0 while the radio is off or no phone is connected, whatever the call state.
    if (app.m_manager.GetBTPower() != 0 && m_panel.m_connected)
        status = StatusOfCallState(app.GetCallState());
    SendToSubscribers(LinkMessage::CallStatus, static_cast<WPARAM>(status));
    return 1;
}

LRESULT CMessageServer::OnHangUp()
{
    // Without a connected phone the manager is not asked; subscribers get MANAGER_NOT_CONNECTED.
    if (!m_panel.m_connected) {
        SendToSubscribers(LinkMessage::ErrorCode, MANAGER_NOT_CONNECTED);
        return 0;
    }
    int result = App().m_manager.HangupCall();
    if (result == 1)
        return 1;
    // A hang-up that failed is not reported as done.
    SendToSubscribers(LinkMessage::ErrorCode, static_cast<WPARAM>(result));
    return 0;
}

LRESULT CMessageServer::OnGetMissCall()
{
    // Both the result and the MissCall notification are 1 when any call was missed, else 0.
    int missed = App().m_missedCalls != 0 ? 1 : 0;
    SendToSubscribers(LinkMessage::MissCall, static_cast<WPARAM>(missed));
    return missed;
}

PhoneSupportFun CMessageServer::ReadSupport()
{
    // Cleared first: a failed call reads as nothing supported.
    PhoneSupportFun support {};
    App().m_manager.GetPhoneSupportFun(&support);
    WCHAR port[260] = {};
    // An empty "COM" "DUNCOM" entry in the settings file means no dial-up port, so dial-up reads
    // as unsupported even when the phone offers it.
    GetRegProfileString(u"COM", u"DUNCOM", u"", port, 260, App().m_settingsFile.c_str());
    if (!port[0])
        support.functions[PHONE_SUPPORT_DIAL_UP] = 0;
    return support;
}

LRESULT CMessageServer::OnQueryFunction(WPARAM function)
{
    if (!m_panel.m_connected)
        return 0;
    // The request's wParam indexes this table: 0 asks for the phonebook, through 5 for dial-up.
    static constexpr int bytes[] = { PHONE_SUPPORT_PHONEBOOK, PHONE_SUPPORT_CALL_LOG, PHONE_SUPPORT_SMS_LIST,
        PHONE_SUPPORT_SEND_SMS, PHONE_SUPPORT_FILE_TRANSFER, PHONE_SUPPORT_DIAL_UP };
    // Out of range counts as unsupported (2), and a byte must be exactly 1 to answer 1; for
    // example, wParam 5 with no dial-up port answers 2.
    if (function >= std::size(bytes))
        return 2;
    return ReadSupport().functions[bytes[function]] == 1 ? 1 : 2;
}

LRESULT CMessageServer::OnGprsConnection(WPARAM connect)
{
    int code = MANAGER_NOT_CONNECTED;
    if (m_panel.m_connected) {
        // Without dial-up support the manager is not asked and subscribers get
        // MANAGER_ENTRY_MISSING; a failing connect or disconnect sends the manager's own code.
        if (ReadSupport().functions[PHONE_SUPPORT_DIAL_UP] != 1) {
            code = MANAGER_ENTRY_MISSING;
        } else {
            code = connect ? App().m_manager.GPRSConnection() : App().m_manager.GPRSDisconnection();
            if (code == 1)
                return 1;
        }
    }
    SendToSubscribers(LinkMessage::ErrorCode, static_cast<WPARAM>(code));
    return 0;
}

void CMessageServer::Dial(const WCHAR* number)
{
    CDialdeckApp& app = App();
    if (!m_panel.m_connected) {
        SendToSubscribers(LinkMessage::ErrorCode, MANAGER_NOT_CONNECTED);
        return;
    }
    // On failure the app's number and call state stay as they were.
    int result = app.m_manager.Dial(number);
    if (result != 1) {
        SendToSubscribers(LinkMessage::ErrorCode, static_cast<WPARAM>(result));
        return;
    }
    // The phone's outgoing report then opens the call-out screen; it finds the number here.
    app.SetCallNumber(number);
    app.SetLastDialled(number);
    // State 3 is the outgoing one, which StatusOfCallState reports as 3.
    app.SetCallState(3);
    ::PostMessage(m_panel.m_hWnd, WM_PHONE_CALLACTIVE, 3, 0);
}

void CMessageServer::OnCopyData(const COPYDATASTRUCT* block)
{
    // Nothing happens for a block ReadCopyData refuses, and the sender gets no answer either way:
    // the results of Add and Remove are dropped.
    auto request = ReadCopyData(block);
    if (!request)
        return;
    switch (request->code) {
    case COPYDATA_REGISTERWND:
        m_subscribers.Add(request->window);
        break;
    case COPYDATA_UNREGISTERWND:
        m_subscribers.Remove(request->window);
        break;
    case COPYDATA_DIALOUT:
        Dial(request->dial.number);
        break;
    default:
        break;
    }
}

// The language.

LRESULT CMessageServer::OnChangeLang(WPARAM lcid)
{
    CDialdeckApp& app = App();
    // An lcid of 0 loads the system's language instead.
    if (lcid)
        app.LoadLanguage(static_cast<DWORD>(lcid));
    else
        app.LoadSystemLanguage();
    std::u16string file = SkinFilePath(u"Mainskin", u"panel.ini");
    int titleId = 0;
    al_GetSettingInt(u"st_Title", u"TextId", file.c_str(), &titleId);
    // Only a positive "st_Title" "TextId" in the main skin's panel.ini replaces the title.
    if (titleId > 0)
        m_panel.m_titleText.text = LanguageText(titleId).c_str();
    m_panel.m_buttonLayout.UpdateLanguage();
    // The toggles carry the caption of their value, which the layout's texts do not cover; the
    // Bluetooth toggle too, or it would stay in the old language.
    struct Toggle {
        const char16_t* name;
        int textOff, textOn;
    };
    for (auto toggle : { Toggle { u"HF", TEXT_HF_OFF, TEXT_HF_ON }, Toggle { u"Connect", TEXT_CONNECT_OFF, TEXT_CONNECT_ON },
             Toggle { u"BT", TEXT_BT_OFF, TEXT_BT_ON } }) {
        CLayoutBtn* button = m_panel.FindButton(toggle.name);
        // A value of 1 takes the on caption; a null button is skipped inside Relabel.
        Relabel(button, button && button->m_nValue == 1 ? toggle.textOn : toggle.textOff);
    }
    // The layout takes its new texts without painting them: the whole panel is drawn again now.
    m_panel.Invalidate(FALSE);
    m_panel.UpdateWindow();
    // Posted, so each screen reloads its texts after this handler returns.
    for (CWnd* screen : { m_panel.m_openScreen, m_panel.m_incomingScreen, m_panel.m_smsPopup,
             app.GetWindowRef(WindowRef::SettingsScreen), app.GetWindowRef(WindowRef::DialPad) }) {
        if (HWND window = WindowOf(screen))
            ::PostMessage(window, WM_PHONE_LANGCHANGED, 0, 0);
    }
    return 1;
}
