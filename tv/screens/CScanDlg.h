#pragma once

#include "platform/include/platform.h"
#include "tv/core/CBitmapLabel.h"
#include "tv/screens/CTvScreen.h"

#include <array>

class CTelvixDlg;
class cInformation;
class cService;

// The channel scan over the main dialog's service information: IDOK when it finished, IDCANCEL when
// stopped, MSG_EXIT when the program is to close. Each tick of its timer moves to the next channel
// of the range, or waits for the service information of a channel that tuned; the services found
// go into the engine's available list. Finished, it sorts them, remembers the first TV and radio
// services and writes the channel list. Closing, it hands the first service of the mode to the
// main dialog's m_pPlayService, writes the first TV and radio positions into DtvParm and saves it
// through the main dialog.
class CScanDlg : public CTvScreen {
public:
    static constexpr UINT IDD = 202;
    static constexpr UINT_PTR SCAN_TIMER_ID = 2989;

    static constexpr UINT IDC_EXIT = 1017;
    static constexpr UINT IDC_TITLE = 1032;
    static constexpr UINT IDC_CHANNEL_CAPTION = 1042;
    static constexpr UINT IDC_FREQUENCY_CAPTION = 1043;
    static constexpr UINT IDC_PROGRESS_CAPTION = 1044;
    static constexpr UINT IDC_TV_TOTAL = 1045;
    static constexpr UINT IDC_RADIO_TOTAL = 1046;
    static constexpr UINT IDC_FREQUENCY = 1047;
    static constexpr UINT IDC_CHANNEL = 1048;
    static constexpr UINT IDC_PERCENT = 1049;

    // A tuned channel is tested once a tick of this length, at most this many times.
    static constexpr UINT WAIT_TICK_MS = 1000;
    static constexpr UINT MOST_TRIES = 11;
    // The tick after a channel that did not tune.
    static constexpr UINT NEXT_TICK_MS = 10;
    // Names are kept in fields of this many characters, the terminating zero included; the panels
    // show the first three of each kind on a channel.
    static constexpr size_t NAME_CHARS = 32;
    static constexpr int NAMES_SHOWN = 3;

    explicit CScanDlg(cInformation* pInfo, CWnd* pParent = nullptr);

    // The frequency in MHz with one decimal cut from the hundreds of kHz ("533.0", never rounded).
    static void FormatFrequency(DWORD kilohertz, WCHAR* text, size_t capacity);

    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    void OnDestroy() override;

    cInformation* m_pInfo = nullptr;
    // Set by the opener before the scan runs: the main dialog, the AreaTable entry and SCAN_FULL or
    // SCAN_FAST.
    CTelvixDlg* m_pMainDlg = nullptr;
    int m_nArea = 0;
    int m_nScanType = 0;
    // DtvParm.mode when the scan opened: the kind of service handed back to play.
    int m_nMode = 1;

    DWORD m_nMinChannel = 1;
    DWORD m_nMaxChannel = 69;
    DWORD m_nCurChannel = 0;
    int m_bScanning = 0;
    int m_bTuned = 0;
    UINT m_nTries = 0;
    UINT_PTR m_nTimer = 0;

    // What the last channel examined carried (names shown, at most three of each kind) and the
    // running totals of every service accepted.
    int m_nTvOnChannel = 0;
    int m_nRadioOnChannel = 0;
    int m_nTvTotal = 0;
    int m_nRadioTotal = 0;
    WCHAR m_szTvNames[NAMES_SHOWN][NAME_CHARS] {};
    WCHAR m_szRadioNames[NAMES_SHOWN][NAME_CHARS] {};
    // The totals are shown once a channel's services were collected.
    bool m_bCollected = false;

    WCHAR m_szChannel[32] {};
    WCHAR m_szFrequency[32] {};
    WCHAR m_szPercent[32] {};
    WCHAR m_szTvTotal[32] {};
    WCHAR m_szRadioTotal[32] {};

    CBitmapLabel m_lblTitle;
    CBitmapLabel m_lblChannelCaption;
    CBitmapLabel m_lblFrequencyCaption;
    CBitmapLabel m_lblProgressCaption;
    CBitmapLabel m_lblTvTotal;
    CBitmapLabel m_lblRadioTotal;
    CBitmapLabel m_lblFrequency;
    CBitmapLabel m_lblChannel;
    CBitmapLabel m_lblPercent;
    CBitmapButton m_btnExit;

    CBitmap m_bmpPanel;
    CBitmap m_bmpNamePanel;
    CBitmap m_bmpProgressFrame;
    CBitmap m_bmpProgressFill;
    std::array<CBitmap, 2> m_bmpNameTitle;

protected:
    // A close code during the scan: the scan stops, and the partial list found so far is dropped
    // and nothing writes a list while the program closes, so the saved one stays byte for byte.
    void OnCloseRequest(WPARAM code, LPARAM argument) override;

private:
    void StartScan();
    void NextChannel();
    // Stops the scan: timer, graph and scan wiring.
    void StopScanning();
    void FinishScan();
    void CollectServices();
    void DrawNamePanel(bool radio);
    void DrawKindTitles();
    void DrawTotals();
    void DrawProgress();
    void PlaceLabel(CBitmapLabel& label, UINT id, int x, int y, int width, int height, UINT background);
};
