#pragma once

#include "dvbt/TsPlayer.h"
#include "dvbt/cInformation.h"
#include "platform/include/platform.h"
#include "support/CBatteryIcon.h"
#include "support/CSettingHolder.h"
#include "tv/core/CBitmapLabel.h"
#include "tv/core/CLevelBar.h"
#include "tv/core/CModeLabel.h"
#include "tv/core/COptionCell.h"
#include "tv/core/ChannelStepper.h"
#include "tv/core/DtvParm.h"
#include "tv/core/ScreenRunner.h"
#include "tv/core/TelvixCommands.h"
#include "tv/core/TelvixPlayback.h"
#include "tv/core/TelvixPresentation.h"
#include "tv/core/TelvixShutdown.h"
#include "tv/core/TelvixSignal.h"

#include <array>
#include <atomic>
#include <memory>

// The television program's one lasting window: a full-screen dialog on the video colour key, so
// the renderer's picture shows through it, with eight picture buttons, the volume bar, the channel
// caption and the battery picture over the video. It owns the player, the service information
// over it and the settings record; the TV screens are opened from it through the screen runner and
// work on its player, its service information and its settings.
//
// The dialog keeps the message map and the state the TV screens share; each concern is a piece of
// its own that the dialog owns and its messages reach: playback start (m_Playback), the command
// buttons (m_Commands), what shows (m_Presentation), the signal monitor (m_Signal), the end of a
// run (m_Shutdown) and the channel change thread (m_Stepper).
class CTelvixDlg : public CDialog
    , private CChannelStepper::Owner {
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

    // The message map: each message goes to the piece it concerns.
    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimised) override;

    // Settings record (DTV.PAR).
    void LoadDtvParm();
    void SaveDtvParm();

    // Opens a modal TV screen through the process's runner: the menu's selection goes to
    // `selection` when given, the chosen service of the scan, the preview and the programme list
    // into m_pPlayService.
    INT_PTR RunScreen(const ScreenRequest& request, int* selection = nullptr);

    // The services of the channel list by type.
    void CountServices();
    cService* GetNthServiceOfType(int n, int type);

    // Volume on the wave device.
    void ApplyVolume();
    void ApplyMute(int mute);

    void SetSignalTimer(bool on, UINT period = 3000);
    int SetRendererRect(DWORD mode, int x, int y, int width, int height);

    // The caption of the service (or, without one, of the mode's remembered service) written by
    // the interface thread, the only one that writes the caption and paints it.
    void UpdateChannelCaption(cService* service, bool repaint);
    // The caption of the service in the mode, or of the mode's remembered service without one;
    // false, and nothing written, when the mode is neither TV nor radio.
    bool ComposeChannelCaption(cService* service, int mode, WCHAR* text, size_t capacity) override;
    // "CCNN name": the tuner channel of the service's transport stream, its index in it, its name.
    static void FormatServiceCaption(const cService& service, WCHAR* text, size_t capacity);

    static constexpr COLORREF KEY_COLOUR = RGB(16, 0, 16);
    static constexpr COLORREF TEXT_COLOUR = RGB(255, 255, 255);
    // Where the signal timer writes the diagnostics while they are switched on.
    static constexpr RECT DIAGNOSTICS_BOX = { 8, 65, 110, 120 };

    // Members the TV screens and the pieces share.
    std::unique_ptr<CWnd> m_pTunerWarnDlg;
    COptionCell m_OptionCell;
    std::array<CBitmap, 7> m_BatteryBitmaps;
    std::array<CFont, 5> m_Fonts;
    cService* m_pPlayService = nullptr;
    CTsPlayer m_Player;
    cInformation m_Info { m_Player };
    CTsPlayer* const m_pPlayer = &m_Player;
    cInformation* const m_pInfo = &m_Info;
    DtvParm m_DtvParm = DtvParm::defaults();
    std::unique_ptr<CBatteryIcon> m_pBatteryIcon;
    CModeLabel m_ModeLabel;
    static constexpr size_t CAPTION_CHARS = CChannelStepper::CAPTION_CHARS;
    WCHAR m_szCaption[CAPTION_CHARS] {};
    BYTE m_bWeak = 0;
    CLevelBar m_VolumeBar;
    CBitmapLabel m_CaptionLabel;
    int m_bExitPromptOpen = 0;
    CSettingHolder m_Setting;
    int m_bDiagnosticsShown = 0;
    HICON m_hIcon = nullptr;
    std::array<CBitmapButton, button_count> m_Buttons;
    CBitmap m_RadioBackground;
    std::unique_ptr<CWnd> m_pCardWarnDlg;
    CBitmap m_PanelTitleBitmap;
    CBitmap m_PanelBitmap;
    int m_bWeakShown = 0;
    int m_nBackgroundState = 0;
    int m_bOnBattery = 0;
    int m_bControlsShown = 0;
    std::atomic<int> m_bTimeReceived { 0 };
    int bDTVFilterInited = 0;
    int m_nRadioCount = 0;
    int m_nTvCount = 0;
    int m_bHasServices = 1;

    // The pieces, each over the members above.
    CTelvixPlayback m_Playback { *this };
    CTelvixCommands m_Commands { *this };
    CTelvixPresentation m_Presentation { *this };
    CTelvixSignal m_Signal { *this };
    CTelvixShutdown m_Shutdown { *this };
    CChannelStepper m_Stepper { m_Info, *this };

private:
    bool IsPlaybackReady() const override { return bDTVFilterInited != 0; }
    void LayOutButtons();
    void LayOutVolumeBar();
    void LayOutCaption();
    // Paints the caption, and whatever else names the current service, again.
    void RepaintCaption();
    // MSG_EXIT, MSG_PAUSE and MSG_RESUME from other programs.
    void OnDtvRequest(UINT message);
    // The notify protocol of the home screen and the drivers.
    void OnKivoNotify(WPARAM code, LPARAM argument);
    // A close code while TV screens are open: each open screen gets it, and their close climbs.
    void PassCloseToScreens(WPARAM code, LPARAM argument);
    // TV screens open now: while one is, the home screen's close codes are the screen's to answer.
    int m_nOpenScreens = 0;
};
