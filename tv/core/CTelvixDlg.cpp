/*
 * The television player's main dialog. It loads the stored settings, lays out its picture buttons,
 * volume bar, caption and battery label, starts playback and channel stepping, then hands each
 * button, timer and driver message to its member helpers. Its window procedure routes the
 * program's request messages and the platform's notifications. It passes close codes to any TV
 * screens it has open, so they end first. The caption lives in one buffer that the caption label
 * reads at each paint, so a new name appears by rewriting that buffer and invalidating the label.
 */
#include "tv/core/CTelvixDlg.h"

#include "platform/include/program_services.h"
#include "shell/notify/KivoNotify.h"
#include "support/DAPI.h"
#include "tv/core/CDtvParmFile.h"
#include "tv/core/CTelvixApp.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/TelvixMessages.h"
#include "tv/core/TelvixResources.h"
#include "tv/core/TvTables.h"
#include "tv/core/WaitCursor.h"

#include <vector>

namespace {

// Font table of the dialog: three of Arial 16 (the second and third also serve the TV screens),
// one of 20 and a bold one of 22.
struct FontStyle {
    int height;
    int weight;
};
constexpr std::array<FontStyle, 5> FONT_STYLES = { { { 16, 400 }, { 16, 400 }, { 16, 400 }, { 20, 400 }, { 22, 700 } } };

struct ButtonLayout {
    // The control's id, its normal and pressed pictures, and its place in dialog coordinates.
    UINT control;
    UINT normal;
    UINT pressed;
    RECT place;
};
// In the order of CTelvixDlg::Button. The mute button's pictures follow the stored mute.
constexpr std::array<ButtonLayout, CTelvixDlg::button_count> BUTTON_LAYOUTS = { {
    { CTelvixDlg::IDC_RECALL, IDB_RECALL, IDB_RECALL_PRESSED, { 402, 132, 467, 184 } },
    { CTelvixDlg::IDC_VOLUME_UP, IDB_VOLUME_UP, IDB_VOLUME_UP_PRESSED, { 337, 208, 402, 260 } },
    { CTelvixDlg::IDC_VOLUME_DOWN, IDB_VOLUME_DOWN, IDB_VOLUME_DOWN_PRESSED, { 272, 208, 337, 260 } },
    { CTelvixDlg::IDC_MUTE, IDB_UNMUTED, IDB_UNMUTED, { 402, 208, 467, 260 } },
    { CTelvixDlg::IDC_MENU, IDB_MENU, IDB_MENU_PRESSED, { 77, 208, 142, 260 } },
    { CTelvixDlg::IDC_EXIT, IDB_EXIT, IDB_EXIT_PRESSED, { 12, 208, 77, 260 } },
    { CTelvixDlg::IDC_CHANNEL_UP, IDB_CHANNEL_UP, IDB_CHANNEL_UP_PRESSED, { 142, 208, 207, 260 } },
    { CTelvixDlg::IDC_CHANNEL_DOWN, IDB_CHANNEL_DOWN, IDB_CHANNEL_DOWN_PRESSED, { 207, 208, 272, 260 } },
} };

// Indexed by the language index, so there must be one entry for each value that index can take.
constexpr const WCHAR* STARTING_UP[2] = { u"開啟中...", u"Starting Up..." };

} // namespace

CTelvixDlg::CTelvixDlg(CWnd* pParent)
    : CDialog(IDD, pParent)
{
    m_hIcon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_TELVIX));
    // The icon gets the same seven pictures the dialog loads below, at 420, 15, the place where
    // the mode label is later moved.
    m_pBatteryIcon = std::make_unique<CBatteryIcon>(this, 1, IDB_BATTERY_EMPTY, IDB_BATTERY_LOW, IDB_BATTERY_HALF,
        IDB_BATTERY_FULL, IDB_BATTERY_MAINS, IDB_BATTERY_CROSSED, IDB_BATTERY_BACKGROUND, 420, 15, 420, 15);
    m_PanelTitleBitmap.LoadBitmap(IDB_PANEL_TITLE);
    m_PanelBitmap.LoadBitmap(IDB_PANEL);
    // The loop runs over m_Fonts but reads FONT_STYLES, so m_Fonts must not hold more than five
    // fonts.
    for (size_t i = 0; i < m_Fonts.size(); ++i)
        m_Fonts[i].CreateFont(FONT_STYLES[i].height, 0, 0, 0, FONT_STYLES[i].weight, 0, 0, 0, 1, 0, 0, 1, 32, u"Arial");
    m_RadioBackground.LoadBitmap(IDB_RADIO_BACKGROUND);
    constexpr std::array<UINT, 7> batteryPictures = { IDB_BATTERY_EMPTY, IDB_BATTERY_LOW, IDB_BATTERY_HALF,
        IDB_BATTERY_FULL, IDB_BATTERY_MAINS, IDB_BATTERY_CROSSED, IDB_BATTERY_BACKGROUND };
    for (size_t i = 0; i < batteryPictures.size(); ++i)
        m_BatteryBitmaps[i].LoadBitmap(batteryPictures[i]);

    // The warning overlays wait hidden at the bottom from the start; the dialog owns them.
    m_pCardWarnDlg = ScreenRunner().MakeOverlay(*this, TvOverlay::CardWarning);
    m_pTunerWarnDlg = ScreenRunner().MakeOverlay(*this, TvOverlay::TunerWarning);
    // A missing overlay is only traced, and the dialog runs on without it.
    if (!m_pCardWarnDlg)
        OutputDebugString(u"[DTV] no card warning overlay\r\n");
    if (!m_pTunerWarnDlg)
        OutputDebugString(u"[DTV] no tuner warning overlay\r\n");
}

CTelvixDlg::~CTelvixDlg() = default;

void CTelvixDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_VOLUME_BAR, m_VolumeBar);
    DDX_Control(exchange, IDC_CAPTION, m_CaptionLabel);
    // Buttons are bound in BUTTON_LAYOUTS order, so m_Buttons must follow the same order and must
    // not be longer than that table.
    for (size_t i = 0; i < m_Buttons.size(); ++i)
        DDX_Control(exchange, static_cast<int>(BUTTON_LAYOUTS[i].control), m_Buttons[i]);
    DDX_Control(exchange, IDC_MODE_LABEL, m_ModeLabel);
}

BOOL CTelvixDlg::OnInitDialog()
{
    // The order below matters. The settings load before anything reads them, and mode 0 becomes TV
    // before the mode is given to the information, stepper and label. The buttons and the volume
    // bar read the stored mute, and stepping starts last, once the caption buffer holds text.
    CDialog::OnInitDialog();
    WaitCursor wait;
    // Mouse input stays with the dialog during setup and is released just before returning.
    SetCapture();

    SetWindowText(TELVIX_WINDOW_TITLE);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    DAPI_Init();

    LoadDtvParm();
    // The global points into this dialog, so it is valid only while the dialog exists.
    g_pDtvParm() = &m_DtvParm;
    DAPI_SetAntenna(m_DtvParm.antenna);
    DAPI_SetBrightLevel(m_DtvParm.brightness);
    if (m_DtvParm.mode == 0)
        m_DtvParm.mode = SERVICE_TV;
    m_Info.m_dwMode = static_cast<DWORD>(m_DtvParm.mode);
    m_Stepper.SetMode(m_DtvParm.mode);
    // The time zone was range-checked on load, so this table index is in bounds.
    m_Info.SetLocalTimeOffset(TimeZoneTable[static_cast<size_t>(m_DtvParm.timeZone)].offsetMinutes);
    m_ModeLabel.SetMode(m_DtvParm.mode);
    g_nDtvLanguage() = m_DtvParm.language;

    LayOutButtons();
    LayOutVolumeBar();
    CTelvixShutdown::SetDShowPriorities(true);
    m_Playback.Begin();
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);

    int level = DAPI_GetBatteryLevel();
    m_pBatteryIcon->SetState(level, 0);
    m_Presentation.SetBatteryPicture(level);
    m_ModeLabel.Invalidate();

    LayOutCaption();
    m_ModeLabel.MoveWindow(420, 15, 38, 23);
    m_ModeLabel.ShowWindow(SW_SHOW);
    m_ModeLabel.Invalidate();

    // The device's own task bar would show through the full-screen video.
    HWND taskBar = FindWindow(u"HHTaskBar", u"");
    if (taskBar && IsWindow(taskBar))
        ::ShowWindow(taskBar, SW_HIDE);

    // The stored volume replaces the 15 that LayOutVolumeBar set.
    m_VolumeBar.SetPos(m_DtvParm.volume);
    m_Presentation.ShowControls(true);

    m_Stepper.Start(m_hWnd);

    ReleaseCapture();
    // Returning TRUE lets the dialog give focus to its first control.
    return TRUE;
}

void CTelvixDlg::LayOutButtons()
{
    for (size_t i = 0; i < m_Buttons.size(); ++i) {
        const ButtonLayout& layout = BUTTON_LAYOUTS[i];
        CBitmapButton& button = m_Buttons[i];
        // When the stored mute is set, the mute button takes its muted pictures in place of the
        // table's.
        if (i == btn_mute && m_DtvParm.mute)
            button.LoadBitmaps(IDB_MUTED, IDB_MUTED_PRESSED);
        else
            button.LoadBitmaps(layout.normal, layout.pressed);
        button.MoveWindow(&layout.place);
        button.ShowWindow(SW_SHOW);
    }
}

void CTelvixDlg::LayOutVolumeBar()
{
    m_VolumeBar.SetBitmaps(IDB_VOLUME_BACKGROUND, IDB_VOLUME_BAR, IDB_VOLUME_MUTE_SIGN);
    // This is the control's range; the bar's drawn length still counts out of 25.
    m_VolumeBar.SetRange(0, MAX_VOLUME);
    m_VolumeBar.SetPos(15);
    m_VolumeBar.MoveWindow(12, 168, 253, 30);
    m_VolumeBar.ShowWindow(SW_SHOW);
    m_VolumeBar.SetMute(m_DtvParm.mute);
    m_VolumeBar.SetNumberLayout(24, 205, 2, 238, 30);
    m_VolumeBar.SetMuteRect(0, 0, 58, 30);
    // The bar's place is 124 by 22 inside the 253 by 30 control, and the number sits to its right
    // from x 205.
    m_VolumeBar.SetBarRect(64, 4, 188, 26);
}

void CTelvixDlg::LayOutCaption()
{
    m_CaptionLabel.SetBackground(IDB_CAPTION);
    m_CaptionLabel.MoveWindow(8, 8, 285, 52);
    m_CaptionLabel.ShowWindow(SW_SHOW);
    m_CaptionLabel.SetTextLayout(24, 4, 4, 277, 44);
    // The label is given the buffer rather than the table string, because it keeps the pointer and
    // later captions are written into that same buffer.
    wcscpy(m_szCaption, STARTING_UP[DtvLanguageIndex()]);
    m_CaptionLabel.SetText(m_szCaption);
}

BOOL CTelvixDlg::OnEraseBkgnd(CDC*)
{
    // FALSE skips the default erase; OnPaint's presentation draws the whole client area.
    return FALSE;
}

void CTelvixDlg::OnPaint()
{
    m_Presentation.Paint();
}

BOOL CTelvixDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    switch (LOWORD(wparam)) {
    case IDC_EXIT:
        m_Commands.OnBtnExit();
        return TRUE;
    case IDC_MENU:
        m_Commands.OnMenu();
        return TRUE;
    case IDC_CHANNEL_UP:
        // Channel up passes 0 and channel down passes 1.
        m_Commands.OnChannelStep(0);
        return TRUE;
    case IDC_CHANNEL_DOWN:
        m_Commands.OnChannelStep(1);
        return TRUE;
    case IDC_VOLUME_DOWN:
        m_Commands.OnVolumeDown();
        return TRUE;
    case IDC_VOLUME_UP:
        m_Commands.OnVolumeUp();
        return TRUE;
    case IDC_MUTE:
        m_Commands.OnMute();
        return TRUE;
    case IDC_RECALL:
        m_Commands.OnBtnRecall();
        return TRUE;
    case IDC_HIDDEN_BUTTON:
        // Consumed with no action, so the base handler never sees it.
        return TRUE;
    default:
        return CDialog::OnCommand(wparam, lparam);
    }
}

void CTelvixDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case INIT_TIMER_ID:
        m_Playback.OnInitTimer();
        break;
    case PRECHECK_TIMER_ID:
        m_Playback.OnPrecheckTimer();
        break;
    case SIGNAL_TIMER_ID:
        m_Signal.OnSignalTimer();
        break;
    case OSD_TIMER_ID:
        // The timer is killed first so it fires once. The controls hide only after the filter is
        // set up; before that the timer simply ends.
        KillTimer(OSD_TIMER_ID);
        if (bDTVFilterInited)
            m_Presentation.ShowControls(false);
        break;
    default:
        break;
    }
    CDialog::OnTimer(id);
}

LRESULT CTelvixDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // Nothing is started before the first state is set: a close then takes the default way.
    if (g_DtvState().Get() == 0)
        return CDialog::WindowProc(message, wparam, lparam);

    // The program's request messages lie within three of MSG_EXIT, and only those carrying
    // DTV_REQUEST_WPARAM are acted on. Every branch still reaches the base procedure at the end.
    if (message >= MSG_EXIT - 3 && message <= MSG_EXIT + 3) {
        if (wparam == DTV_REQUEST_WPARAM)
            OnDtvRequest(message);
    } else if (message == WM_CLOSE) {
        // The player is closed before the dialog ends, and wparam becomes the dialog's result.
        m_Shutdown.CloseDtv();
        EndDialog(static_cast<int>(wparam));
    } else if (message == WM_KIVO_NOTIFY) {
        // An open TV screen ends on the close codes and climbs back with MSG_EXIT, whose opener
        // closes the program; the graph is not torn down under the screen.
        bool closing = wparam == APP_USB_CONNECTED || wparam == APP_CLOSE;
        // m_nOpenScreens is raised by RunScreen for as long as a screen runs modally.
        if (closing && m_nOpenScreens > 0)
            PassCloseToScreens(wparam, lparam);
        else
            OnKivoNotify(wparam, lparam);
    } else if (message == WM_DSHOW_GRAPH_NOTIFY) {
        m_Signal.OnGraphNotify();
    } else if (message == CChannelStepper::WM_CHANNEL_STEPPED) {
        // Only a pending channel change (state 2) arms the signal check, 3000 ms later.
        if (g_DtvState().Get() == 2)
            SetSignalTimer(true, 3000);
    } else if (message == CChannelStepper::WM_CHANNEL_CAPTION) {
        // The stepper writes into the dialog's caption buffer, which both repainted names then
        // show.
        m_Stepper.TakeCaption(m_szCaption);
        RepaintCaption();
    } else if (message == WM_DTV_TIME_RECEIVED) {
        SYSTEMTIME broadcast {};
        {
            // The time is copied under the information lock, and the clock is set after the lock
            // is released.
            cInformation::Lock lock(m_Info);
            broadcast = m_Info.m_stBroadcastTime;
        }
        SetSystemTime(&broadcast);
    } else if (message == WM_DTV_SIGNAL_STATE) {
        // Passes true when wparam is 0 and false for any other value.
        m_Signal.ShowWeakNotice(wparam == 0);
    }
    return CDialog::WindowProc(message, wparam, lparam);
}

void CTelvixDlg::OnDtvRequest(UINT message)
{
    // The close carries MSG_EXIT as its wparam, which the WM_CLOSE branch passes on as the dialog
    // result.
    if (message == MSG_EXIT) {
        // An open TV screen answers the request itself.
        if (GetActiveWindow() == m_hWnd)
            PostMessage(WM_CLOSE, MSG_EXIT, 0);
    } else if (message == MSG_PAUSE) {
        m_Player.Pause();
        // Each request sets the state after the player call: 1 once paused, 4 once running.
        g_DtvState().Set(1, 0, u"MSG_PAUSE");
    } else if (message == MSG_RESUME) {
        m_Player.Run();
        g_DtvState().Set(4, 0, u"MSG_RESUME");
    }
}

void CTelvixDlg::OnKivoNotify(WPARAM code, LPARAM argument)
{
    switch (code) {
    case DRV_BATT_AC_CHANGE: {
        // On mains, level 7 is shown in place of the measured level. The flag is true only when
        // m_bOnBattery is set and the argument is 1.
        bool mains = argument == 1;
        m_Presentation.RefreshBattery(mains ? 7 : DAPI_GetBatteryLevel(), m_bOnBattery && mains);
        break;
    }
    case DRV_BATT_LEVEL:
        // A level change reads the level afresh and passes the negation of m_bOnBattery.
        m_Presentation.RefreshBattery(DAPI_GetBatteryLevel(), !m_bOnBattery);
        break;
    case APP_MEDIA_RUN:
        OutputDebugString(u"[DTV] APP_MEDIA_RUN\r\n");
        break;
    case APP_MEDIA_MUTE:
        OutputDebugString(u"[DTV] APP_MEDIA_MUTE\r\n");
        break;
    case APP_SWITCH_TV:
        SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        m_Presentation.SetPipMode(0, false);
        break;
    case APP_USB_CONNECTED:
        // A USB connection ends the dialog with MSG_EXIT and the home screen's close ends it with
        // APP_CLOSE; both close the player first.
        m_Shutdown.CloseDtv();
        EndDialog(MSG_EXIT);
        break;
    case APP_CLOSE:
        m_Presentation.ShowControls(false);
        m_Shutdown.CloseDtv();
        EndDialog(static_cast<int>(APP_CLOSE));
        break;
    default:
        break;
    }
}

void CTelvixDlg::PassCloseToScreens(WPARAM code, LPARAM argument)
{
    // A broadcast reaches the screens by itself, but the home screen's close of this program alone
    // comes to this window only and would leave them open, the program never ending. Each window
    // owned by this one, directly or through its openers, gets the code as a broadcast gives it; a
    // screen that has its own copy as well ends all the same.
    std::vector<HWND> screens;
    // All top-level windows are walked in z-order, and each one's owner chain is followed upward.
    // This way a screen opened by another screen, and not directly by this dialog, is found too.
    for (HWND window = ::GetWindow(m_hWnd, GW_HWNDFIRST); window; window = ::GetWindow(window, GW_HWNDNEXT)) {
        for (HWND owner = ::GetWindow(window, GW_OWNER); owner; owner = ::GetWindow(owner, GW_OWNER)) {
            if (owner == m_hWnd) {
                screens.push_back(window);
                break;
            }
        }
    }
    for (HWND screen : screens)
        ::PostMessage(screen, WM_KIVO_NOTIFY, code, argument);
}

void CTelvixDlg::OnLButtonDown(UINT flags, CPoint point)
{
    m_Presentation.OnLButtonDown(point);
    CDialog::OnLButtonDown(flags, point);
}

void CTelvixDlg::OnLButtonUp(UINT flags, CPoint point)
{
    m_Presentation.OnLButtonUp();
    CDialog::OnLButtonUp(flags, point);
}

void CTelvixDlg::OnMouseMove(UINT flags, CPoint point)
{
    m_Presentation.OnMouseMove(point);
    CDialog::OnMouseMove(flags, point);
}

void CTelvixDlg::OnActivate(UINT state, CWnd* other, BOOL minimised)
{
    m_Presentation.OnActivate(state, minimised);
    CDialog::OnActivate(state, other, minimised);
}

void CTelvixDlg::OnDestroy()
{
    // The base OnDestroy runs first. Then the player's run is finished before the pictures, fonts
    // and the stepper's event are released.
    CDialog::OnDestroy();
    WaitCursor wait;
    m_Shutdown.FinishRun();
    m_pBatteryIcon.reset();
    for (auto& bitmap : m_BatteryBitmaps)
        bitmap.DeleteObject();
    for (auto& font : m_Fonts)
        font.DeleteObject();
    m_RadioBackground.DeleteObject();
    m_PanelTitleBitmap.DeleteObject();
    m_PanelBitmap.DeleteObject();
    m_Stepper.CloseEvent();
}

void CTelvixDlg::LoadDtvParm()
{
    LoadDtvParmFile(m_DtvParm);
}

void CTelvixDlg::SaveDtvParm()
{
    SaveDtvParmFile(m_DtvParm);
}

INT_PTR CTelvixDlg::RunScreen(const ScreenRequest& request, int* selection)
{
    // The counter stays raised for the whole modal run, so a close notification arriving meanwhile
    // is passed to the screen.
    ++m_nOpenScreens;
    ScreenAnswer answer = ScreenRunner().Run(*this, request);
    --m_nOpenScreens;
    // Only these three screens set m_pPlayService, and they take the answer's value even when it
    // is null; other screens leave it unchanged.
    if (request.screen == TvScreen::Scan || request.screen == TvScreen::Preview || request.screen == TvScreen::ProgramList)
        m_pPlayService = answer.playService;
    // selection is optional, and a null pointer skips it.
    if (selection)
        *selection = answer.selection;
    return answer.result;
}

void CTelvixDlg::CountServices()
{
    int tv = 0;
    int radio = 0;
    {
        cInformation::Lock lock(m_Info);
        // Counted under the information lock; services of other types count in neither total.
        for (cService* service : m_Info.m_AvailableServices) {
            if (service->m_byType == SERVICE_TV)
                ++tv;
            else if (service->m_byType == SERVICE_RADIO)
                ++radio;
        }
    }
    m_nTvCount = tv;
    m_nRadioCount = radio;
    // 1 when either count is above zero, else 0.
    m_bHasServices = tv > 0 || radio > 0 ? 1 : 0;
}

// n counts from 0 among services of the given type only. With services TV, radio, TV, n = 1 for TV
// returns the third service, and n = 2 returns null. The pointer is used after the lock has been
// released.
cService* CTelvixDlg::GetNthServiceOfType(int n, int type)
{
    cInformation::Lock lock(m_Info);
    int count = 0;
    for (cService* service : m_Info.m_AvailableServices) {
        if (service->m_byType != type)
            continue;
        if (count == n)
            return service;
        ++count;
    }
    return nullptr;
}

void CTelvixDlg::ApplyVolume()
{
    // The product of volume and step is capped at 0xFFFF before it is set.
    DWORD value = std::min<DWORD>(static_cast<DWORD>(m_DtvParm.volume) * WAVE_VOLUME_STEP, 0xFFFF);
    waveOutSetVolume(nullptr, value);
}

void CTelvixDlg::ApplyMute(int mute)
{
    // Mute sets 0; otherwise the stored volume times the step is set.
    waveOutSetVolume(nullptr, mute ? 0 : static_cast<DWORD>(m_DtvParm.volume) * WAVE_VOLUME_STEP);
}

void CTelvixDlg::SetSignalTimer(bool on, UINT period)
{
    if (on)
        SetTimer(SIGNAL_TIMER_ID, period);
    else
        KillTimer(SIGNAL_TIMER_ID);
}

bool CTelvixDlg::ComposeChannelCaption(cService* service, int mode, WCHAR* text, size_t capacity)
{
    // Any mode other than TV or radio leaves the text untouched and returns false.
    if (mode != SERVICE_TV && mode != SERVICE_RADIO)
        return false;
    cInformation::Lock lock(m_Info);
    // With no service given, the mode's remembered service is used. With none remembered either,
    // the no-programme text of the current language is used.
    if (!service)
        service = mode == SERVICE_TV ? m_Info.m_pRememberedTvService : m_Info.m_pRememberedRadioService;
    if (service) {
        FormatServiceCaption(*service, text, capacity);
    } else {
        wcsncpy(text, NO_PROGRAM[DtvLanguageIndex()], capacity - 1);
        // wcsncpy leaves no terminator when the text fills capacity - 1 characters, so the last
        // element is set; capacity must be at least 1.
        text[capacity - 1] = 0;
    }
    return true;
}

void CTelvixDlg::UpdateChannelCaption(cService* service, bool repaint)
{
    // A false return keeps the old caption and skips the repaint.
    if (!ComposeChannelCaption(service, m_DtvParm.mode, m_szCaption, std::size(m_szCaption)))
        return;
    if (repaint)
        RepaintCaption();
}

void CTelvixDlg::RepaintCaption()
{
    // FALSE invalidates without erasing; the label paints its own background.
    m_CaptionLabel.Invalidate(FALSE);
    // Over the radio background the station is named as well: both names change together.
    m_Presentation.InvalidateRadioName();
}

void CTelvixDlg::FormatServiceCaption(const cService& service, WCHAR* text, size_t capacity)
{
    // A service with no transport stream shows channel 0.
    DWORD channel = service.m_pTransportStream ? service.m_pTransportStream->m_dwChannel : 0;
    // Channel and index each take at least two digits, so channel 5, index 3 and name N give "0503
    // N".
    _snwprintf(text, capacity - 1, u"%02d%02d %s", static_cast<int>(channel), static_cast<int>(service.m_wIndex),
        service.m_szName);
    // _snwprintf leaves no terminator when the output fills the count, so the last element is set.
    text[capacity - 1] = 0;
}

int CTelvixDlg::SetRendererRect(DWORD mode, int x, int y, int width, int height)
{
    VrenderModeFlag flag {};
    flag.mode = mode;
    flag.left = static_cast<DWORD>(x);
    flag.top = static_cast<DWORD>(y);
    flag.width = static_cast<DWORD>(width);
    flag.height = static_cast<DWORD>(height);
    m_Player.SetVideoRendererFlag(&flag);
    // A 33 ms pause separates setting the flag from reading it back. The result is the read's
    // return; the values read back are not used.
    Sleep(33);
    VrenderModeFlag readBack {};
    return m_Player.GetVideoRendererFlag(readBack);
}
