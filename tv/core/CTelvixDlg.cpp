#include "tv/core/CTelvixDlg.h"

#include "tv/core/CTelvixApp.h"
#include "support/DAPI.h"
#include "tv/core/DtvGlobals.h"
#include "shell/notify/KivoNotify.h"
#include "tv/core/TelvixMessages.h"
#include "tv/core/TelvixResources.h"
#include "tv/core/TvTables.h"
#include "tv/core/WaitCursor.h"
#include "platform/include/program_services.h"

namespace {

// Font table of the dialog: three of Arial 16 (the second and third also serve the TV screens),
// one of 20 and a bold one of 22.
struct FontStyle {
    int height;
    int weight;
};
constexpr std::array<FontStyle, 5> FONT_STYLES = { { { 16, 400 }, { 16, 400 }, { 16, 400 }, { 20, 400 }, { 22, 700 } } };

struct ButtonLayout {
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

constexpr const WCHAR* STARTING_UP[2] = { u"開啟中...", u"Starting Up..." };

} // namespace

CTelvixDlg::CTelvixDlg(CWnd* pParent)
    : CDialog(IDD, pParent)
{
    InitializeCriticalSection(&m_StepCaptionLock);
    m_hIcon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_TELVIX));
    m_pBatteryIcon = std::make_unique<CBatteryIcon>(this, 1, IDB_BATTERY_EMPTY, IDB_BATTERY_LOW, IDB_BATTERY_HALF,
        IDB_BATTERY_FULL, IDB_BATTERY_MAINS, IDB_BATTERY_CROSSED, IDB_BATTERY_BACKGROUND, 420, 15, 420, 15);
    m_PanelTitleBitmap.LoadBitmap(IDB_PANEL_TITLE);
    m_PanelBitmap.LoadBitmap(IDB_PANEL);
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
    if (!m_pCardWarnDlg)
        OutputDebugString(u"[DTV] no card warning overlay\r\n");
    if (!m_pTunerWarnDlg)
        OutputDebugString(u"[DTV] no tuner warning overlay\r\n");
}

CTelvixDlg::~CTelvixDlg()
{
    DeleteCriticalSection(&m_StepCaptionLock);
}

void CTelvixDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_VOLUME_BAR, m_VolumeBar);
    DDX_Control(exchange, IDC_CAPTION, m_CaptionLabel);
    for (size_t i = 0; i < m_Buttons.size(); ++i)
        DDX_Control(exchange, static_cast<int>(BUTTON_LAYOUTS[i].control), m_Buttons[i]);
    DDX_Control(exchange, IDC_MODE_LABEL, m_ModeLabel);
}

BOOL CTelvixDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    WaitCursor wait;
    SetCapture();

    m_nChannelThreadQuit = 0;
    SetWindowText(TELVIX_WINDOW_TITLE);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    DAPI_Init();

    LoadDtvParm();
    g_pDtvParm() = &m_DtvParm;
    DAPI_SetAntenna(m_DtvParm.antenna);
    DAPI_SetBrightLevel(m_DtvParm.brightness);
    if (m_DtvParm.mode == 0)
        m_DtvParm.mode = SERVICE_TV;
    m_Info.m_dwMode = static_cast<DWORD>(m_DtvParm.mode);
    m_nStepMode = m_DtvParm.mode;
    m_Info.SetLocalTimeOffset(TimeZoneTable[static_cast<size_t>(m_DtvParm.timeZone)].offsetMinutes);
    m_ModeLabel.SetMode(m_DtvParm.mode);
    g_nDtvLanguage() = m_DtvParm.language;

    LayOutButtons();
    LayOutVolumeBar();
    SetDShowPriorities(true);
    SetTimer(INIT_TIMER_ID, 500);
    m_dwStartTick = GetTickCount();
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);

    int level = DAPI_GetBatteryLevel();
    m_pBatteryIcon->SetState(level, 0);
    SetBatteryPicture(level);
    m_ModeLabel.Invalidate();

    LayOutCaption();
    m_ModeLabel.MoveWindow(420, 15, 38, 23);
    m_ModeLabel.ShowWindow(SW_SHOW);
    m_ModeLabel.Invalidate();

    // The device's own task bar would show through the full-screen video.
    HWND taskBar = FindWindow(u"HHTaskBar", u"");
    if (taskBar && IsWindow(taskBar))
        ::ShowWindow(taskBar, SW_HIDE);

    m_VolumeBar.SetPos(m_DtvParm.volume);
    m_nDragMode = 0;
    ShowControls(true);

    m_nChannelThreadQuit = 0;
    m_hChannelStepEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hChannelStepThread = CreateThread(nullptr, 0, ChannelStepThread, this, 0, nullptr);

    ReleaseCapture();
    return TRUE;
}

void CTelvixDlg::LayOutButtons()
{
    for (size_t i = 0; i < m_Buttons.size(); ++i) {
        const ButtonLayout& layout = BUTTON_LAYOUTS[i];
        CBitmapButton& button = m_Buttons[i];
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
    m_VolumeBar.SetRange(0, MAX_VOLUME);
    m_VolumeBar.SetPos(15);
    m_VolumeBar.MoveWindow(12, 168, 253, 30);
    m_VolumeBar.ShowWindow(SW_SHOW);
    m_VolumeBar.SetMute(m_DtvParm.mute);
    m_VolumeBar.SetNumberLayout(24, 205, 2, 238, 30);
    m_VolumeBar.SetMuteRect(0, 0, 58, 30);
    m_VolumeBar.SetBarRect(64, 4, 188, 26);
}

void CTelvixDlg::LayOutCaption()
{
    m_CaptionLabel.SetBackground(IDB_CAPTION);
    m_CaptionLabel.MoveWindow(8, 8, 285, 52);
    m_CaptionLabel.ShowWindow(SW_SHOW);
    m_CaptionLabel.SetTextLayout(24, 4, 4, 277, 44);
    wcscpy(m_szCaption, STARTING_UP[DtvLanguageIndex()]);
    m_CaptionLabel.SetText(m_szCaption);
}

BOOL CTelvixDlg::OnEraseBkgnd(CDC*)
{
    return FALSE;
}

BOOL CTelvixDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (OnButtonCommand(LOWORD(wparam)))
        return TRUE;
    return CDialog::OnCommand(wparam, lparam);
}

void CTelvixDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case INIT_TIMER_ID:
        OnInitTimer();
        break;
    case PRECHECK_TIMER_ID:
        OnPrecheckTimer();
        break;
    case SIGNAL_TIMER_ID:
        OnSignalTimer();
        break;
    case OSD_TIMER_ID:
        KillTimer(OSD_TIMER_ID);
        if (bDTVFilterInited)
            ShowControls(false);
        break;
    default:
        break;
    }
    CDialog::OnTimer(id);
}

INT_PTR CTelvixDlg::RunScreen(const ScreenRequest& request, int* selection)
{
    ++m_nOpenScreens;
    ScreenAnswer answer = ScreenRunner().Run(*this, request);
    --m_nOpenScreens;
    if (request.screen == TvScreen::Scan || request.screen == TvScreen::Preview || request.screen == TvScreen::ProgramList)
        m_pPlayService = answer.playService;
    if (selection)
        *selection = answer.selection;
    return answer.result;
}

void CTelvixDlg::ApplyVolume()
{
    DWORD value = std::min<DWORD>(static_cast<DWORD>(m_DtvParm.volume) * WAVE_VOLUME_STEP, 0xFFFF);
    waveOutSetVolume(nullptr, value);
}

void CTelvixDlg::ApplyMute(int mute)
{
    waveOutSetVolume(nullptr, mute ? 0 : static_cast<DWORD>(m_DtvParm.volume) * WAVE_VOLUME_STEP);
}

void CTelvixDlg::SetSignalTimer(bool on, UINT period)
{
    if (on)
        SetTimer(SIGNAL_TIMER_ID, period);
    else
        KillTimer(SIGNAL_TIMER_ID);
}

void CTelvixDlg::ShowControls(bool show, int redrawMode)
{
    if (m_nShowControlsDepth > 0)
        return;
    ++m_nShowControlsDepth;
    int command = show ? SW_SHOWNORMAL : SW_HIDE;
    for (auto& button : m_Buttons)
        button.ShowWindow(command);
    m_VolumeBar.ShowWindow(command);
    m_CaptionLabel.ShowWindow(command);
    if (show) {
        int level = DAPI_GetBatteryLevel();
        m_pBatteryIcon->SetState(level, 0);
        SetBatteryPicture(level);
        if (redrawMode == 0 || redrawMode == 1)
            m_ModeLabel.Invalidate();
    }
    m_ModeLabel.ShowWindow(command);
    m_bControlsShown = show ? 1 : 0;
    if (show)
        ResetOsdTimer();
    --m_nShowControlsDepth;
}

void CTelvixDlg::ResetOsdTimer()
{
    SetTimer(OSD_TIMER_ID, 6000);
}

void CTelvixDlg::SetBatteryPicture(int level)
{
    UINT picture = IDB_BATTERY_CROSSED;
    if (level >= 0 && level <= 2)
        picture = IDB_BATTERY_EMPTY;
    else if (level == 3)
        picture = IDB_BATTERY_LOW;
    else if (level == 4)
        picture = IDB_BATTERY_HALF;
    else if (level == 5)
        picture = IDB_BATTERY_FULL;
    else if (level == 7)
        picture = IDB_BATTERY_MAINS;
    m_ModeLabel.SetBitmap(picture);
    m_bOnBattery = level != 7 ? 1 : 0;
}

bool CTelvixDlg::ComposeChannelCaption(cService* service, int mode, WCHAR* text, size_t capacity)
{
    if (mode != SERVICE_TV && mode != SERVICE_RADIO)
        return false;
    cInformation::Lock lock(m_Info);
    if (!service)
        service = mode == SERVICE_TV ? m_Info.m_pRememberedTvService : m_Info.m_pRememberedRadioService;
    if (service) {
        FormatServiceCaption(*service, text, capacity);
    } else {
        wcsncpy(text, NO_PROGRAM[DtvLanguageIndex()], capacity - 1);
        text[capacity - 1] = 0;
    }
    return true;
}

void CTelvixDlg::UpdateChannelCaption(cService* service, bool repaint)
{
    if (!ComposeChannelCaption(service, m_DtvParm.mode, m_szCaption, std::size(m_szCaption)))
        return;
    if (repaint)
        m_CaptionLabel.Invalidate(FALSE);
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
    Sleep(33);
    VrenderModeFlag readBack {};
    return m_Player.GetVideoRendererFlag(readBack);
}
