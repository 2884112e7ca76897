#pragma once

#include "support/CBatteryIcon.h"
#include "tv/core/CBitmapLabel.h"
#include "tv/core/CLevelBar.h"
#include "tv/core/CModeLabel.h"
#include "tv/core/COptionCell.h"
#include "support/CSettingHolder.h"
#include "tv/core/DtvParm.h"
#include "tv/core/ScreenRunner.h"
#include "dvbt/TsPlayer.h"
#include "dvbt/cInformation.h"
#include "platform/include/platform.h"

#include <array>
#include <atomic>
#include <memory>

// The television program's one lasting window: a full-screen dialog on the video colour key, so
// the renderer's picture shows through it, with eight picture buttons, the volume bar, the channel
// caption and the battery picture over the video. It owns the player, the service information
// over it and the settings record; the TV screens are opened from it through the screen runner and
// work on its player, its service information and its settings.
class CTelvixDlg : public CDialog {
public:
    static constexpr UINT IDD = 102;

    // Controls of the template.
    static constexpr UINT IDC_EXIT = 1004;
    static constexpr UINT IDC_MENU = 1005;
    static constexpr UINT IDC_CHANNEL_UP = 1006;
    static constexpr UINT IDC_CHANNEL_DOWN = 1007;
    static constexpr UINT IDC_VOLUME_DOWN = 1008;
    static constexpr UINT IDC_VOLUME_UP = 1009;
    static constexpr UINT IDC_MUTE = 1010;
    static constexpr UINT IDC_RECALL = 1011;
    static constexpr UINT IDC_VOLUME_BAR = 1014;
    static constexpr UINT IDC_CAPTION = 1015;
    static constexpr UINT IDC_HIDDEN_BUTTON = 1020;
    static constexpr UINT IDC_MODE_LABEL = 1036;

    // Timers: playback start-up, the one-shot check for a missing channel list, the signal
    // monitor and the hiding of the on-screen controls.
    static constexpr UINT_PTR INIT_TIMER_ID = 3757;
    static constexpr UINT_PTR PRECHECK_TIMER_ID = 2748;
    static constexpr UINT_PTR SIGNAL_TIMER_ID = 3754;
    static constexpr UINT_PTR OSD_TIMER_ID = 3755;
    // The channel thread's request to restart the signal timer after a step.
    static constexpr UINT WM_CHANNEL_STEPPED = WM_APP + 50;
    // The channel thread's caption for the service it tuned, waiting in m_szStepCaption.
    static constexpr UINT WM_CHANNEL_CAPTION = WM_APP + 51;
    static constexpr DWORD START_TIMEOUT_MS = 20000;

    static constexpr int MAX_VOLUME = 25;
    static constexpr DWORD WAVE_VOLUME_STEP = 2600;
    static constexpr int SERVICE_TV = 1;
    static constexpr int SERVICE_RADIO = 2;
    // The channel caption when the mode has no service, {Chinese, English}.
    static constexpr const WCHAR* NO_PROGRAM[2] = { u"0000 無節目", u"0000 No Program" };
    // The radio caption when there is no radio service, {Chinese, English}.
    static constexpr const WCHAR* RADIO_NO_PROGRAM[2] = { u"無頻道", u"No program" };
    // The navigation program on the card, which the background mode hands the screen over to.
    static constexpr const WCHAR* NAVIGATION_IMAGE = u"\\SDMMC\\KivoNavi\\Corvane-RXM.exe";

    // The buttons in the order of m_Buttons.
    enum Button {
        btn_recall,
        btn_volume_up,
        btn_volume_down,
        btn_mute,
        btn_menu,
        btn_exit,
        btn_channel_up,
        btn_channel_down,
        button_count,
    };

    explicit CTelvixDlg(CWnd* pParent = nullptr);
    ~CTelvixDlg() override;

    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;

    // Settings record (DTV.PAR).
    void LoadDtvParm();
    void SaveDtvParm();

    // Start-up and shutdown of the running television.
    void SetDShowPriorities(bool on);
    void CloseDtv();

    // Playback start and service selection.
    int CreateGraph();
    cService* InitChannel();
    void StartChannel(cService* service);
    void ConnectForPlay();
    void CountServices();
    cService* GetNthServiceOfType(int n, int type);
    void SendReady();
    bool IsStartTimedOut();
    static int PlayerAppCallback(DWORD code, void* parameter, void* context);

    // The channel change thread: steps to the next or previous service of the mode each time the
    // channel step event is set, until the quit flag.
    static DWORD WINAPI ChannelStepThread(LPVOID dialog);

    // Volume on the wave device.
    void ApplyVolume();
    void ApplyMute(int mute);

    // Presentation.
    void SetSignalTimer(bool on, UINT period = 3000);
    void ShowControls(bool show, int redrawMode = 0);
    void ResetOsdTimer();
    // The caption of the service (or, without one, of the mode's remembered service) written by
    // the interface thread, the only one that writes the caption and paints it.
    void UpdateChannelCaption(cService* service, bool repaint);
    // The caption of the service in the mode, or of the mode's remembered service without one;
    // false, and nothing written, when the mode is neither TV nor radio.
    bool ComposeChannelCaption(cService* service, int mode, WCHAR* text, size_t capacity);
    void SetBatteryPicture(int level);
    int SetRendererRect(DWORD mode, int x, int y, int width, int height);

    // Signal monitor and window messages.
    void OnSignalTimer();
    // Whether the last sample, taken at `lastTick`, is more than a second old; right across the
    // wrap of the tick count.
    static bool IsSampleLate(DWORD now, DWORD lastTick);
    void OnGraphNotify();
    // MSG_EXIT, MSG_PAUSE and MSG_RESUME from other programs.
    void OnDtvRequest(UINT message);
    // The notify protocol of the home screen and the drivers.
    void OnKivoNotify(WPARAM code, LPARAM argument);
    // A close code while TV screens are open: each open screen gets it, and their close climbs.
    void PassCloseToScreens(WPARAM code, LPARAM argument);
    void RefreshBattery(int level, bool redrawControls);
    // Shows (weak) or clears the weak-signal notice; the paint draws it while m_bWeakShown.
    void ShowWeakNotice(bool weak);
    // Writes the last signal values and sample ticks into the diagnostics box.
    void DrawDiagnostics(int videoResult, DWORD videoTick, int audioResult, DWORD audioTick);
    // The service whose too large pictures were switched off: judged by its sound meanwhile.
    cService* m_pVideoOffService = nullptr;

    // Opens a modal TV screen through the process's runner: the menu's selection goes to
    // `selection` when given, the chosen service of the scan, the preview and the programme list
    // into m_pPlayService.
    INT_PTR RunScreen(const ScreenRequest& request, int* selection = nullptr);

    // Button commands: exit, menu, channel steps, volume, mute and the hand-over to the navigation.
    // All but exit act only once playback is set up; channel steps are tuned on the channel thread.
    // Answers whether the command was one of the buttons'.
    bool OnButtonCommand(UINT id);
    void OnBtnExit();
    void OnMenu();
    void OnChannelStep(int direction);
    void OnVolumeDown();
    void OnVolumeUp();
    void OnMute();
    void OnBtnRecall();
    void OnBtnStop();
    // Flips the stored mute with the mute button's pictures, the wave volume and the bar's sign.
    void ToggleMute();
    // What the menu chose at its last run: 1 channel list, 2 preview, 11 channel scan.
    int m_nMenuChoice = 0;
    // The menu's follow-ups, each ending with playback (or the program) as the screen left it.
    void RunMenuScan();
    void RunMenuPreview();
    void RunMenuProgramList();
    cService* CurrentService();
    // The current service when it is of the mode's type, else none.
    cService* CurrentServiceOfMode();

    // Presentation: the painted panels, background mode and touch input.
    static constexpr COLORREF KEY_COLOUR = RGB(16, 0, 16);
    static constexpr COLORREF TEXT_COLOUR = RGB(255, 255, 255);
    // Where the signal timer writes the diagnostics while they are switched on.
    static constexpr RECT DIAGNOSTICS_BOX = { 8, 65, 110, 120 };
    // Two taps closer than this are a double tap, which shows or hides the controls.
    static constexpr DWORD DOUBLE_TAP_MS = 400;
    // Moves at the left edge closer than this count toward the diagnostics gesture.
    static constexpr DWORD EDGE_MOVE_MS = 999;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimised) override;
    // Background (1) hands the screen to the navigation program and shrinks the window to one
    // top-most pixel; foreground (0) brings it back full screen and resumes a service of the mode.
    // With notify the home screen is told to show the navigation (synchronously).
    void SetPipMode(int background, bool notify);
    void DrawRadioPanel();
    void DrawWeakSignalPanel();
    void DrawNoProgramPanel();
    // "CCNN name": the tuner channel of the service's transport stream, its index in it, its name.
    static void FormatServiceCaption(const cService& service, WCHAR* text, size_t capacity);
    DWORD m_dwLastTapTick = static_cast<DWORD>(-1000);
    DWORD m_dwLastEdgeMoveTick = 0;
    int m_nEdgeMoveCount = 0;

    // Members the TV screens and the parts of the program share.
    std::unique_ptr<CWnd> m_pTunerWarnDlg;
    DWORD m_dwLastStartCheckTick = 0;
    DWORD m_dwStartTick = 0;
    COptionCell m_OptionCell;
    std::array<CBitmap, 7> m_BatteryBitmaps;
    std::array<CFont, 5> m_Fonts;
    cService* m_pPlayService = nullptr;
    int m_nDragMode = 0;
    HANDLE m_hChannelStepEvent = nullptr;
    HANDLE m_hChannelStepThread = nullptr;
    std::atomic<int> m_nChannelThreadQuit { 0 };
    std::atomic<int> m_nStepDirection { 0 };
    // The mode the channel thread steps in, a copy of DtvParm.mode kept by the interface thread.
    std::atomic<int> m_nStepMode { SERVICE_TV };
    CTsPlayer m_Player;
    cInformation m_Info { m_Player };
    CTsPlayer* const m_pPlayer = &m_Player;
    cInformation* const m_pInfo = &m_Info;
    DtvParm m_DtvParm = DtvParm::defaults();
    std::unique_ptr<CBatteryIcon> m_pBatteryIcon;
    CModeLabel m_ModeLabel;
    static constexpr size_t CAPTION_CHARS = 512;
    WCHAR m_szCaption[CAPTION_CHARS] {};
    // The caption the channel thread composed after a step, for the interface thread to take when
    // WM_CHANNEL_CAPTION comes; a later step's replaces one not taken yet.
    CRITICAL_SECTION m_StepCaptionLock {};
    WCHAR m_szStepCaption[CAPTION_CHARS] {};
    BYTE m_bWeak = 0;
    CLevelBar m_VolumeBar;
    CBitmapLabel m_CaptionLabel;
    int m_bExitPromptOpen = 0;
    CSettingHolder m_Setting;
    int m_bDiagnosticsShown = 0;
    HICON m_hIcon = nullptr;
    DWORD m_dwDestination = 1;
    std::array<CBitmapButton, button_count> m_Buttons;
    CBitmap m_RadioBackground;
    std::unique_ptr<CWnd> m_pCardWarnDlg;
    CBitmap m_PanelTitleBitmap;
    CBitmap m_PanelBitmap;
    int m_bFirstSignalCheck = 1;
    int m_bWeakShown = 0;
    int m_nBackgroundState = 0;
    int m_bFirstPaint = 1;
    int m_bOnBattery = 0;
    int m_bControlsShown = 0;
    int m_bDragging = 0;
    std::atomic<int> m_bTimeReceived { 0 };
    DWORD m_dwSignal[4] {};
    int bDTVFilterInited = 0;
    int m_nRadioCount = 0;
    int m_nTvCount = 0;
    int m_bHasServices = 1;

private:
    void LayOutButtons();
    void LayOutVolumeBar();
    void LayOutCaption();
    void OnInitTimer();
    void OnPrecheckTimer();
    // The watchdog of the start: once START_TIMEOUT_MS passed, no more attempts and the tuner
    // warning comes up; before that, the next attempt in a second.
    void RetryOrGiveUp();
    void StopChannelThread();
    int m_nShowControlsDepth = 0;
    // TV screens open now: while one is, the home screen's close codes are the screen's to answer.
    int m_nOpenScreens = 0;
    // CloseDtv acts once per run; OnDestroy finishes what a run ended without it left.
    bool m_bClosed = false;
};
