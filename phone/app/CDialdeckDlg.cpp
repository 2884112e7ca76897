/*
 * Runs the phone link's main panel. At start it loads the manager, reads the skin and show mode,
 * and writes the registry values the watchdog restarts the panel by. It then powers Bluetooth and
 * posts itself a connect request. The manager's callbacks at the end run on the manager's threads
 * and only post messages to windows registered with the app. WindowProc turns those messages into
 * handlers that keep the buttons in step with the connection and the call. Each screen runs
 * modally through RunScreen with a reference field set, so that closing, call changes and
 * APP_CLOSE can reach the screen that is open. OnClose and OnDestroy tear everything down in a
 * fixed order.
 */
#include "phone/app/CDialdeckDlg.h"

#include "phone/app/CDialdeckApp.h"
#include "phone/app/DialdeckAccess.h"
#include "phone/app/DialdeckResources.h"
#include "phone/app/DialdeckTexts.h"
#include "phone/core/Contacts.h"
#include "phone/core/PhoneMessages.h"
#include "phone/core/SearchPairDlg.h"
#include "phone/core/SkinControls.h"
#include "phone/core/StoredFiles.h"
#include "phone/screens/FileManagerDlg.h"
#include "phone/screens/PairListDlg.h"
#include "phone/screens/PhoneBookDlg.h"
#include "phone/screens/PhoneManagerDlg.h"
#include "phone/screens/SettingDlg.h"
#include "phone/screens/SmsDlg.h"
#include "shell/notify/KivoNotify.h"

#include <algorithm>
#include <utility>

namespace {

// The language texts of the toggle buttons: value 0 shows the first, 1 the second.

constexpr DWORD BATTERY_PICTURE_CODE = 0x223610;
// The title StartWatchdog checks for, so that only one watchdog runs, and that OnDestroy looks up
// to close it.
constexpr const WCHAR* WATCHDOG_TITLE = u"ZOLWATCHDOG";
constexpr UINT_PTR HIDE_TIMER = 1;

// Passed to ManagerInitial; it does nothing and reports 0.
int StartCallback()
{
    return 0;
}

// The one skin file that the panel's position, both layouts, the title text and the power strip
// come from.
std::u16string PanelSkinFile()
{
    return SkinFilePath(u"Mainskin", u"panel.ini");
}

// The functions array is indexed by the PHONE_SUPPORT_* constants; only an exact 1 counts as
// supported, so 0 or 2 both read as unsupported.
bool Supports(const PhoneSupportFun& support, int function)
{
    return support.functions[function] == 1;
}

// The callbacks post to windows that may not be registered; a null handle is skipped, since
// PostMessage with a null window would queue the message on the calling thread instead.
void PostIfWindow(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (window)
        ::PostMessage(window, message, wparam, lparam);
}

} // namespace

CDialdeckDlg::CDialdeckDlg()
    : CPhoneScreen(IDD_DIALDECK, nullptr)
{
    TakeMouse({ &m_titleLayout, &m_buttonLayout });
}

// The button layout is searched first, so a name present in both layouts resolves to the button
// layout's button.
CLayoutBtn* CDialdeckDlg::FindButton(LPCWSTR name)
{
    if (CLayoutBtn* button = m_buttonLayout.FindButtonByName(name))
        return button;
    return m_titleLayout.FindButtonByName(name);
}

BOOL CDialdeckDlg::OnInitDialog()
{
    CPhoneScreen::OnInitDialog();
    CDialdeckApp& app = App();
    // Registered before anything else, so callbacks on the manager's threads can find this window
    // through WindowOf(Panel).
    app.SetWindowRef(WindowRef::Panel, this);
    m_hIcon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_DIALDECK));
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // Without the library the panel still opens; every manager call then answers as missing.
    app.m_manager.Load(false);
    app.m_manager.ManagerInitial(StartCallback);

    std::u16string file = PanelSkinFile();
    PlaceFromSkin(file.c_str());
    al_GetSettingRect(u"panel", u"rect", file.c_str(), &m_panelRect);
    GetStaticCtlInfoFromSetting(m_titleText, u"st_Title", file.c_str());
    m_titleLayout.InitLayout(file.c_str(), u"title_layout", m_hWnd);
    m_buttonLayout.InitLayout(file.c_str(), u"btn_layout", m_hWnd);
    CLayoutBtn* dialpad = FindButton(u"dialpad");
    // Taken before any button is disabled below; ApplyPhoneSupport turns the dial pad back on only
    // if the skin had it enabled here.
    m_dialpadOffered = dialpad && !dialpad->m_bDisabled;
    // These three stay off until a connection report of 1 runs ApplyPhoneSupport.
    for (auto name : { u"Phonebook", u"SMS", u"File" })
        EnableButton(FindButton(name), false);
    LoadPictureList(m_powerPictures, u"PowerStatusPic", file.c_str(), &m_powerBitmap);

    // A start mode of -1 means none was given, so the settings file's "ShowUI" decides, or 0 if
    // that is missing. Modes 1 and 2 show the panel; modes 1 and 3 make OK end the dialog instead
    // of hiding it.
    m_showMode = app.m_startMode;
    if (m_showMode == -1) {
        m_showMode = 0;
        al_GetSettingInt(u"mobile", u"ShowUI", app.m_settingsFile.c_str(), &m_showMode);
    }
    // The watchdog reads a missing value as shown: a hidden phone link that ends must come back
    // hidden, not over the user's screen. Written before the title makes this panel findable, so
    // that a copy started shown later, which shows it and writes "1", comes after; and not while a
    // copy started shown at the same moment (at the boot) already stands visible under that title.
    if (m_showMode != 1 && m_showMode != 2) {
        HWND shown = ::FindWindow(nullptr, DIALDECK_WINDOW_TITLE);
        if (!shown || !::IsWindowVisible(shown))
            WriteRegString(VOXLANE_KEY, u"Show", u"0");
    }
    // The title is set only after the check above, so FindWindow there could only find another
    // copy, never this one.
    SetWindowText(DIALDECK_WINDOW_TITLE);
    InitBTPower();
    // Read with 0 as its default, where the power-up reads 1: a fresh device connects while
    // "btstatus" stays disabled.
    int connectAtStart = 0;
    al_GetRegSettingInt(u"Phone", u"bConnect", 0, &connectAtStart);
    EnableButton(FindButton(u"btstatus"), connectAtStart != 0);

    if (m_showMode == 1 || m_showMode == 2) {
        ShowWindow(SW_SHOW);
        WriteRegString(VOXLANE_KEY, u"Show", u"1");
        UpdateWindow();
    } else {
        m_bStartHidden = TRUE;
    }
    // Matches OnOK. For example, mode 3 starts hidden but writes "1", because an OK in that mode
    // ends the program rather than hiding it.
    WriteRegString(VOXLANE_KEY, u"CloseWindow", m_showMode == 1 || m_showMode == 3 ? u"1" : u"0");
    StartWatchdog();
    // When the value is missing, the volume keeps 5.
    al_GetRegSettingInt(u"Volume", u"CurrentVolume", 5, &m_volume);
    ReadPowerFromBattery();
    return TRUE;
}

void CDialdeckDlg::InitBTPower()
{
    CDialdeckApp& app = App();
    int on = 1;
    // on starts at 1, so a missing "bON" both counts as powered and is written back as 1 for later
    // reads.
    if (!al_GetRegSettingInt(u"BT", u"bON", 1, &on))
        al_SetRegSettingInt(u"BT", u"bON", 1);
    CLayoutBtn* connect = FindButton(u"Connect");
    // Powered off: the toggle shows 0, the device is never initialised, m_btReady stays false, and
    // the three Bluetooth buttons are disabled.
    if (on != 1) {
        SetToggleButton(FindButton(u"BT"), 0, TEXT_BT_OFF, TEXT_BT_ON);
        for (auto name : { u"Connect", u"PhoneManager", u"PairList" })
            EnableButton(FindButton(name), false);
        return;
    }
    m_btReady = true;
    app.m_manager.DeviceInitial();
    EnableButton(FindButton(u"PhoneManager"), true);
    EnableButton(FindButton(u"PairList"), true);
    SetToggleButton(FindButton(u"BT"), 1, TEXT_BT_OFF, TEXT_BT_ON);
    int connectAtStart = 1;
    al_GetRegSettingInt(u"Phone", u"bConnect", 1, &connectAtStart);
    // Needs all three of "name", "phone" and "company" to be non-empty.
    bool known = KnowsPhone();
    if (connectAtStart) {
        if (known)
            app.m_connectWanted = true;
        ::PostMessage(m_hWnd, WM_PHONE_CONNECT, 1, known ? 0 : 1);
        SetToggleButton(connect, 1, TEXT_CONNECT_OFF, TEXT_CONNECT_ON);
    } else {
        SetToggleButton(connect, 0, TEXT_CONNECT_OFF, TEXT_CONNECT_ON);
    }
    // Connect is usable only with a known phone, whatever the toggle shows.
    EnableButton(connect, known);
}

std::u16string CDialdeckDlg::PhoneName()
{
    // The buffer is zeroed, so a failed read yields an empty name, which the callers take as no
    // known phone.
    WCHAR name[260] = {};
    al_GetSettingString(u"mobile", u"name", App().m_settingsFile.c_str(), name, 260);
    return name;
}

bool CDialdeckDlg::KnowsPhone()
{
    const WCHAR* file = App().m_settingsFile.c_str();
    for (auto key : { u"name", u"phone", u"company" }) {
        WCHAR text[260] = {};
        // The first missing or empty value ends the check with false.
        if (!al_GetSettingString(u"mobile", key, file, text, 260) || !text[0])
            return false;
    }
    return true;
}

void CDialdeckDlg::StartWatchdog()
{
    // An existing window with the watchdog's title means one is already running, so no second one
    // is started.
    if (FindWindow(nullptr, WATCHDOG_TITLE))
        return;
    std::u16string program = App().m_moduleFolder + u"ZolDog.exe";
    WCHAR commandLine[MAX_PATH];
    // CreateProcess with a wide command line may write into that argument, hence the local
    // writable buffer rather than a literal.
    wsprintf(commandLine, u"-t\"%s\" -f\"%s\"", DIALDECK_WINDOW_TITLE, u"Voxlane.exe");
    PROCESS_INFORMATION process {};
    // The panel runs without a watchdog that cannot be started.
    if (CreateProcess(program.c_str(), commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process)) {
        // Both handles are closed at once; the watchdog keeps running and is later found only by
        // its title.
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
}

void CDialdeckDlg::ReadPowerFromBattery()
{
    // The driver is opened with no sharing and closed again after a single query.
    HANDLE driver = CreateFile(u"BAT2:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (driver == INVALID_HANDLE_VALUE)
        return;
    // The answer minus 2 becomes the frame index, as in OnNotify: an answer of 5 gives frame 3,
    // and DrawPowerFrame clamps any value outside the strip.
    DWORD in = 0;
    DWORD answer = 0;
    DWORD returned = 0;
    // A driver that does not answer leaves the frame shown at start.
    if (DeviceIoControl(driver, BATTERY_PICTURE_CODE, &in, sizeof(in), &answer, sizeof(answer), &returned, nullptr)
        && returned == sizeof(answer))
        m_powerPicture = static_cast<int>(answer) - 2;
    CloseHandle(driver);
    // The panel may have been painted with the first frame already.
    InvalidatePowerFrame();
}

LRESULT CDialdeckDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // The registered requests have numbers only at run time.
    if (auto request = LinkMessageOf(message))
        return m_server.OnRequest(*request, wparam, lparam);
    switch (message) {
    case WM_LAYOUTBTN_CLICK:
        // The layout's click message carries the clicked button in lparam.
        return OnButtonClick(*reinterpret_cast<CLayoutBtn*>(lparam));
    case WM_SETCURSOR:
        // Answered without default handling, so the cursor last set, such as the wait cursor while
        // connecting, is not reset as the mouse moves.
        return 0;
    case WM_KIVO_NOTIFY:
        return OnNotify(wparam, lparam);
    case WM_SD_INSERTED:
        // Card state 1 is inserted and 0 is removed; CardReadyForPhoneData refuses both 0 and 2.
        App().m_cardState = 1;
        return 0;
    case WM_SD_REMOVED:
        App().m_cardState = 0;
        return 0;
    case WM_PHONE_CONNECT:
        OnConnectPhone(wparam, lparam);
        return 0;
    case WM_PHONE_CONNECTSTATUS:
        OnConnectStatus(wparam);
        return 0;
    case WM_PHONE_CALLACTIVE:
        OnCallActive(wparam);
        return 0;
    case WM_PHONE_REPOWERBT:
        return m_server.OnRepowerBT();
    case WM_PHONE_CALLSTATUS:
        OnCallStatus(wparam, reinterpret_cast<PhonebookEntry*>(lparam));
        return 0;
    case WM_PHONE_CALLSTATE:
        OnCallState(wparam);
        return 0;
    case WM_PHONE_INCOMINGSMS:
        OnIncomingSMS(reinterpret_cast<SmsRecord*>(lparam));
        return 0;
    case WM_PHONE_GPRSBUTTON:
        OnDialUpButton(reinterpret_cast<CLayoutBtn*>(lparam));
        // Unlike the other phone messages, this one answers 1.
        return 1;
    default:
        return CPhoneScreen::WindowProc(message, wparam, lparam);
    }
}

// Names are compared without regard to case; unknown names do nothing, and every click answers 1.
LRESULT CDialdeckDlg::OnButtonClick(const CLayoutBtn& button)
{
    LPCWSTR name = button.m_strName;
    if (_wcsicmp(name, u"Phonebook") == 0)
        OpenPhoneBook();
    else if (_wcsicmp(name, u"SMS") == 0)
        OpenSMS();
    else if (_wcsicmp(name, u"File") == 0)
        OpenFileManager();
    else if (_wcsicmp(name, u"Pairlist") == 0)
        OpenPairList();
    else if (_wcsicmp(name, u"Setting") == 0)
        OpenSetting();
    else if (_wcsicmp(name, u"exit") == 0)
        ::PostMessage(m_hWnd, WM_COMMAND, IDOK, 0);
    return 1;
}

void CDialdeckDlg::OnOK()
{
    // Modes 1 and 3 end the dialog. The others hide it and store "Show" as 0, so a restarted panel
    // also comes up hidden.
    if (m_showMode == 1 || m_showMode == 3) {
        EndDialog(IDOK);
        return;
    }
    ShowWindow(SW_HIDE);
    WriteRegString(VOXLANE_KEY, u"Show", u"0");
    // The foreground window is repainted at once, so the area the panel covered does not stay
    // stale.
    if (HWND front = GetForegroundWindow()) {
        ::InvalidateRect(front, nullptr, TRUE);
        ::UpdateWindow(front);
    }
}

LRESULT CDialdeckDlg::OnNotify(WPARAM code, LPARAM argument)
{
    switch (code) {
    case DRV_AC_CHANGE:
        // A mains change always shows frame 5, whereas a battery change uses the argument minus 2;
        // for example, argument 4 shows frame 2.
        m_powerPicture = 5;
        InvalidatePowerFrame();
        break;
    case DRV_BATT_CHANGE:
        m_powerPicture = static_cast<int>(argument) - 2;
        InvalidatePowerFrame();
        break;
    case APP_KEYSOUND:
        al_EnablePlayTouchSound(argument == 1);
        break;
    case APP_CLOSE:
        // The phone is disconnected, the home screen is told the app closed, and any open modal
        // screen is cancelled by a posted message, so it ends from its own loop.
        App().m_manager.DisconnectMobile();
        if (HWND home = FindWindow(nullptr, HOME_WINDOW_TITLE))
            ::PostMessage(home, WM_KIVO_NOTIFY, APP_CLOSED, APPID_PHONELINK);
        if (m_openScreen && ::IsWindow(m_openScreen->m_hWnd))
            ::PostMessage(m_openScreen->m_hWnd, WM_COMMAND, IDCANCEL, 0);
        break;
    default:
        break;
    }
    return 1;
}

// Only the first frame's width of the strip is invalidated: a strip 120 wide with 6 frames
// invalidates its left 20.
void CDialdeckDlg::InvalidatePowerFrame()
{
    if (m_powerPictures.empty() || m_powerPictures[0].picCount < 1)
        return;
    const SkinPicture& strip = m_powerPictures[0];
    RECT frame = strip.rect;
    frame.right = frame.left + (strip.rect.right - strip.rect.left) / strip.picCount;
    InvalidateRect(&frame, TRUE);
}

void CDialdeckDlg::DrawPowerFrame(CDC& dc)
{
    // A skin without frames draws nothing, and a reported state beyond the strip shows its nearest
    // frame.
    if (m_powerPictures.empty() || m_powerPictures[0].picCount < 1 || !m_powerPictures[0].bitmap.token)
        return;
    const SkinPicture& strip = m_powerPictures[0];
    int width = (strip.rect.right - strip.rect.left) / strip.picCount;
    int height = strip.rect.bottom - strip.rect.top;
    // With a width of 20 and 6 frames, a state of 7 clamps to 5 and copies from source x 100.
    int frame = std::clamp(m_powerPicture, 0, strip.picCount - 1);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    // The old bitmap is selected back before the memory DC goes away.
    CBitmap* old = memory.SelectObject(&m_powerBitmap);
    dc.BitBlt(strip.rect.left, strip.rect.top, width, height, &memory, frame * width, 0, SRCCOPY);
    memory.SelectObject(old);
}

void CDialdeckDlg::OnPaint()
{
    CPaintDC dc(this);
    // The title text and power frame are drawn after both layouts, so they end up on top.
    m_titleLayout.DrawLayout(dc);
    m_buttonLayout.DrawLayout(dc);
    DrawStaticText2(dc, m_titleText);
    DrawPowerFrame(dc);
}

void CDialdeckDlg::OnShowWindow(BOOL show, UINT status)
{
    CPhoneScreen::OnShowWindow(show, status);
    // The watchdog restarts the program as visible or hidden as it was.
    WCHAR text[16];
    // Stored as "1" or "0", the same values OnInitDialog and OnOK write.
    wsprintf(text, u"%d", static_cast<int>(show));
    WriteRegString(VOXLANE_KEY, u"Show", text);
}

void CDialdeckDlg::OnTimer(UINT_PTR)
{
    // Hides the panel, restores its skin position and kills the timer, so each start of HIDE_TIMER
    // acts only once.
    ShowWindow(SW_HIDE);
    WriteRegString(VOXLANE_KEY, u"Show", u"0");
    MoveWindow(&m_panelRect);
    KillTimer(HIDE_TIMER);
}

void CDialdeckDlg::OnClose()
{
    CDialdeckApp& app = App();
    // SendMessage waits for each screen to handle its close before the next one, and all of them
    // before EndDialog.
    for (CWnd* screen : { m_openScreen, m_incomingScreen, m_smsPopup, app.GetWindowRef(WindowRef::SettingsScreen),
             app.GetWindowRef(WindowRef::DialPad) }) {
        if (screen && ::IsWindow(screen->m_hWnd))
            ::SendMessage(screen->m_hWnd, WM_PHONE_CLOSE, 0, 0);
    }
    // The mini call window hangs up and destroys itself on WM_PHONE_CLOSE.
    if (HWND mini = app.WindowOf(WindowRef::MiniCallWindow))
        ::SendMessage(mini, WM_PHONE_CLOSE, 0, 0);
    // Cleared so that callbacks arriving after this find no mini call window to post to.
    app.SetWindowRef(WindowRef::MiniCallWindow, nullptr);
    EndDialog(IDCANCEL);
}

void CDialdeckDlg::OnDestroy()
{
    // The watchdog is told to close first, so it does not restart the panel as it goes down.
    if (HWND watchdog = FindWindow(nullptr, WATCHDOG_TITLE))
        ::PostMessage(watchdog, WM_CLOSE, 0, 0);
    CDialdeckApp& app = App();
    // The callback is cleared before the device and manager close, and the library is unloaded
    // last. The panel reference is cleared only after that, just before the base handler.
    app.m_manager.SetConnectStatusCallBack(nullptr);
    app.m_manager.DeviceClose();
    app.m_manager.ManagerClose();
    app.m_manager.Unload();
    app.SetWindowRef(WindowRef::Panel, nullptr);
    CPhoneScreen::OnDestroy();
}

BOOL CDialdeckDlg::OnCopyData(CWnd* sender, COPYDATASTRUCT* block)
{
    // The message server sees every block, and the base class then still handles it.
    m_server.OnCopyData(block);
    return CPhoneScreen::OnCopyData(sender, block);
}

// The connection.

void CDialdeckDlg::OnConnectPhone(WPARAM fromStartUp, LPARAM noKnownPhone)
{
    CDialdeckApp& app = App();
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // The status callback is installed before ConnectMobile, so a report from this attempt reaches
    // the panel.
    app.m_manager.SetConnectStatusCallBack(OnConnectStatusCallback);
    // m_hfOn starts true and is turned off only when a connected phone lacks hands-free.
    app.m_manager.HFAudioConnect(m_hfOn ? 1 : 0);
    int result = app.m_manager.ConnectMobile();
    bool known = !PhoneName().empty();
    // std::exchange clears the forgotten flag whatever the result; only the flag together with
    // MANAGER_NO_PHONE_CHOSEN counts.
    bool forgotten = std::exchange(app.m_phoneForgotten, false) && result == MANAGER_NO_PHONE_CHOSEN;
    if (forgotten) {
        // The user forgot the phone this panel connected: nothing is left to connect, now or at
        // the next start, and that is no error to tell.
        app.m_connectWanted = false;
        al_SetRegSettingInt(u"Phone", u"bConnect", 0);
        result = MANAGER_OK;
    } else if (noKnownPhone == 0 && known) {
        app.m_connectWanted = true;
        al_SetRegSettingInt(u"Phone", u"bConnect", 1);
    }
    CLayoutBtn* connect = FindButton(u"Connect");
    SetToggleButton(connect, app.m_connectWanted ? 1 : 0, TEXT_CONNECT_OFF, TEXT_CONNECT_ON);
    if (known)
        EnableButton(connect, true);
    // While not yet connected, the settings screen gets status 0 straight away rather than waiting
    // for the callback.
    if (!m_connected)
        PostIfWindow(app.WindowOf(WindowRef::SettingsScreen), WM_PHONE_CONNECTSTATUS, 0, 0);
    // In the forgotten case this receives MANAGER_OK in place of the manager's result.
    CZolManagerAPI::ShowError(result);
    // The call and SMS callbacks are installed after every attempt, whatever the result.
    app.m_manager.SetIncomingframeCallBack(OnCallStatusCallback, OnIncomingSMSCallback);
    // After the start-up connection of a known phone the wait cursor stays until its state arrives.
    if (noKnownPhone != 0 || fromStartUp != 1)
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void CDialdeckDlg::OnConnectStatus(WPARAM connected)
{
    CDialdeckApp& app = App();
    // The IMEI is refreshed on every report, connected or not.
    app.m_imei = app.SettingsImei();
    SetCurrentIMEI(app.m_imei);
    bool known = !PhoneName().empty();
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    // Connected: subscribers are told 1 (idle) and the buttons follow what the phone supports.
    if (connected == 1) {
        m_connected = true;
        ReportCallStatus(1);
        PhoneSupportFun support {};
        app.m_manager.GetPhoneSupportFun(&support);
        ApplyPhoneSupport(support);
        // The first connection after start or after a loss arms m_wasConnected, so the next
        // disconnection disables the phone buttons.
        if (m_firstConnect) {
            m_firstConnect = false;
            m_wasConnected = true;
        }
        return;
    }
    // m_wasConnected starts true, so a failed first attempt also disables the phone buttons; an
    // unknown phone also loses Connect and connectWanted.
    if (m_wasConnected) {
        if (!known) {
            app.m_connectWanted = false;
            EnableButton(FindButton(u"Connect"), false);
        }
        m_firstConnect = true;
        m_wasConnected = false;
        EnablePhoneButtons(false);
    }
    m_connected = false;
    // Subscribers are told 0, meaning no phone.
    ReportCallStatus(0);
}

void CDialdeckDlg::EnablePhoneButtons(bool enable)
{
    for (auto name : { u"Phonebook", u"SMS", u"File", u"gprs", u"HF", u"dialpad", u"callLog", u"btstatus" })
        EnableButton(FindButton(name), enable);
}

void CDialdeckDlg::ApplyPhoneSupport(const PhoneSupportFun& support)
{
    bool idle = !App().IsCallBusy();
    CLayoutBtn* phonebook = FindButton(u"Phonebook");
    CLayoutBtn* dialpad = FindButton(u"dialpad");
    // A disconnection disables the dial pad with the other phone buttons; a connection gives it
    // back as the skin offered it, or the phonebook, which needs it, would stay off for good.
    if (dialpad && m_dialpadOffered)
        EnableButton(dialpad, true);
    if (phonebook)
        EnableButton(phonebook, !dialpad || (Supports(support, PHONE_SUPPORT_PHONEBOOK) && !dialpad->m_bDisabled));
    // SMS does not depend on a call being up.
    EnableButton(FindButton(u"SMS"), Supports(support, PHONE_SUPPORT_SMS_LIST));
    EnableButton(FindButton(u"File"), Supports(support, PHONE_SUPPORT_FILE_TRANSFER) && idle);
    EnableButton(FindButton(u"callLog"), Supports(support, PHONE_SUPPORT_CALL_LOG) && idle);
    EnableButton(FindButton(u"gprs"), idle);
    CLayoutBtn* handsFree = FindButton(u"HF");
    if (Supports(support, PHONE_SUPPORT_HANDS_FREE)) {
        EnableButton(handsFree, idle);
    } else {
        // A phone without hands-free keeps the call's sound on the handset.
        if (handsFree && handsFree->m_nValue == 1) {
            App().m_manager.HFInitial();
            App().m_manager.HFAudioConnect(0);
            SetToggleButton(handsFree, 0, TEXT_HF_OFF, TEXT_HF_ON);
            m_hfOn = false;
        }
        EnableButton(handsFree, false);
    }
    // "btstatus" comes on with any connection, whatever the phone supports.
    EnableButton(FindButton(u"btstatus"), true);
}

void CDialdeckDlg::ApplyCallBusy(bool busy, const PhoneSupportFun& support)
{
    bool idle = !busy;
    // The phone buttons also need m_connected, so the end of a call while disconnected leaves them
    // off; the buttons in the loop follow only idle.
    EnableButton(FindButton(u"HF"), m_connected && Supports(support, PHONE_SUPPORT_HANDS_FREE) && idle);
    EnableButton(FindButton(u"File"), m_connected && Supports(support, PHONE_SUPPORT_FILE_TRANSFER) && idle);
    EnableButton(FindButton(u"gprs"), m_connected && idle);
    EnableButton(FindButton(u"callLog"), m_connected && Supports(support, PHONE_SUPPORT_CALL_LOG) && idle);
    for (auto name : { u"Setting", u"PhoneManager", u"Pairlist", u"BT", u"Connect" })
        EnableButton(FindButton(name), idle);
}

void CDialdeckDlg::OnCallActive(WPARAM state)
{
    CDialdeckApp& app = App();
    // A notice that a call is up may come after the call ended (the answer and the end reported
    // at once, or a screen's own notice behind the manager's): the call as it now stands decides.
    if (state != 0 && app.GetCallState() == 0)
        state = 0;
    bool busy = state != 0;
    // The buttons and the app's flag change only on a real change, while the screens below are
    // told every time.
    if (app.IsCallBusy() != busy) {
        PhoneSupportFun support {};
        app.m_manager.GetPhoneSupportFun(&support);
        ApplyCallBusy(busy, support);
        app.SetCallBusy(busy);
    }
    // SendMessage lets each screen update before the next one is told.
    for (CWnd* screen : { m_openScreen, app.GetWindowRef(WindowRef::SettingsScreen), app.GetWindowRef(WindowRef::DialPad) }) {
        if (screen && ::IsWindow(screen->m_hWnd))
            ::SendMessage(screen->m_hWnd, WM_PHONE_CALLACTIVE, state, 0);
    }
}

// The screens.

INT_PTR CDialdeckDlg::RunScreen(CDialog& screen, CWnd** reference)
{
    *reference = &screen;
    // DoModal blocks here, and while it does the reference lets OnClose, APP_CLOSE and
    // OnCallActive reach the screen.
    INT_PTR result = screen.DoModal();
    *reference = nullptr;
    RestoreCursor();
    return result;
}

void CDialdeckDlg::RepaintNow()
{
    Invalidate(FALSE);
    UpdateWindow();
}

void CDialdeckDlg::ReconnectAfterScreen()
{
    RepaintNow();
    // The screens' downloads leave the phone connected again.
    OnConnectPhone(0, 0);
}

bool CDialdeckDlg::CardReadyForPhoneData()
{
    CDialdeckApp& app = App();
    // States 0 and 2 show MANAGER_NO_CARD and open nothing; only 1 passes.
    if (app.m_cardState == 0 || app.m_cardState == 2) {
        CZolManagerAPI::ShowError(MANAGER_NO_CARD);
        return false;
    }
    app.m_imei = app.SettingsImei();
    SetCurrentIMEI(app.m_imei);
    return true;
}

void CDialdeckDlg::OpenPhoneBook()
{
    if (!CardReadyForPhoneData())
        return;
    CPhoneBookDlg phoneBook(this);
    RunScreen(phoneBook, &m_openScreen);
    ReconnectAfterScreen();
}

void CDialdeckDlg::OpenSMS()
{
    if (!CardReadyForPhoneData())
        return;
    CSMSDlg messages(this);
    RunScreen(messages, &m_smsScreen);
    m_openScreen = nullptr;
    ReconnectAfterScreen();
}

void CDialdeckDlg::OpenFileManager()
{
    // The file manager opens without the card check.
    CFileManagerDlg files;
    RunScreen(files, &m_openScreen);
    ReconnectAfterScreen();
}

void CDialdeckDlg::OpenSetting()
{
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    CDialdeckApp& app = App();
    CSettingDlg settings;
    // The connection reports reach it from the manager's thread through this reference.
    app.SetWindowRef(WindowRef::SettingsScreen, &settings);
    INT_PTR result = settings.DoModal();
    app.SetWindowRef(WindowRef::SettingsScreen, nullptr);
    RestoreCursor();
    // Only a settings screen that paired a new phone asks for a connection to it.
    if (result == IDOK && settings.PhoneChanged()) {
        RepaintNow();
        ::PostMessage(m_hWnd, WM_PHONE_CONNECT, 0, 0);
    }
}

void CDialdeckDlg::OpenPairList()
{
    int connectAtStart = 1;
    CPairListDlg pairList(this);
    // Pair list, then the search question, then the manager: only the manager's OK stores bConnect
    // 1 and connects. Any other way out falls to the stored bConnect, which counts as 1 when
    // missing.
    if (RunScreen(pairList, &m_openScreen) == IDOK) {
        INT_PTR managed = IDCANCEL;
        CSearchPairDlg question(this);
        question.SetSkinFile(u"Search.ini", 0, nullptr);
        if (RunScreen(question, &m_openScreen) == IDOK) {
            CPhoneManagerDlg manager;
            managed = RunScreen(manager, &m_openScreen);
        }
        RepaintNow();
        if (managed == IDOK) {
            al_SetRegSettingInt(u"Phone", u"bConnect", 1);
            ::PostMessage(m_hWnd, WM_PHONE_CONNECT, 0, 0);
            return;
        }
    } else {
        RepaintNow();
    }
    al_GetRegSettingInt(u"Phone", u"bConnect", 1, &connectAtStart);
    if (connectAtStart == 1)
        ::PostMessage(m_hWnd, WM_PHONE_CONNECT, 0, 0);
}

// The manager's callbacks, on its threads.

int OnConnectStatusCallback(int status)
{
    CDialdeckApp& app = CDialdeckApp::Get();
    // Only status 1 counts as connected; MANAGER_NOT_CONNECTED also marks the link lost, and any
    // other status ends the call through an empty entry with state 0.
    if (status == 1) {
        app.m_linkLost = false;
    } else {
        if (status == MANAGER_NOT_CONNECTED)
            app.m_linkLost = true;
        // The call ends with the link.
        OnCallStatusCallback(PhonebookEntry {}, 0);
    }
    WPARAM connected = status == 1 ? 1 : 0;
    PostIfWindow(app.WindowOf(WindowRef::Panel), WM_PHONE_CONNECTSTATUS, connected, 0);
    PostIfWindow(app.WindowOf(WindowRef::SettingsScreen), WM_PHONE_CONNECTSTATUS, connected, 0);
    return 0;
}

int OnCallStatusCallback(PhonebookEntry party, int state)
{
    CDialdeckApp& app = CDialdeckApp::Get();
    std::u16string number;
    GetFirstNumber(&party, &number);
    bool announce = false;
    // TakeCallReport decides whether this report goes on; a refused one answers 1 and posts
    // nothing.
    if (!app.TakeCallReport(state, number, &announce))
        return 1;
    HWND panel = app.WindowOf(WindowRef::Panel);
    if (announce)
        PostIfWindow(panel, WM_PHONE_CALLACTIVE, state, 0);
    // The order is: the active notice first, then the status, then the call windows, and last the
    // panel gets the call state as the app holds it now.
    app.m_callReports.Post(panel, WM_PHONE_CALLSTATUS, state, party);
    for (WindowRef window : { WindowRef::DialPad, WindowRef::CallScreen, WindowRef::MiniCallWindow })
        PostIfWindow(app.WindowOf(window), WM_PHONE_CALLUPDATE, state, 0);
    PostIfWindow(panel, WM_PHONE_CALLSTATE, app.GetCallState(), 0);
    return 0;
}

int OnIncomingSMSCallback(SmsRecord message)
{
    int wanted = 1;
    // The key is read as spelled; when it is missing the value is 1, and only 1 lets a message
    // through to the panel.
    al_GetRegSettingInt(u"SMS", u"ImcomingSMS", 1, &wanted);
    if (wanted == 1) {
        CDialdeckApp& app = CDialdeckApp::Get();
        app.m_smsReports.Post(app.WindowOf(WindowRef::Panel), WM_PHONE_INCOMINGSMS, 0, message);
    }
    return 0;
}
