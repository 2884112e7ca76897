#pragma once

#include "platform/include/platform.h"
#include "tv/core/CBitmapLabel.h"
#include "tv/screens/CTvScreen.h"

#include <array>

class cInformation;
class CTsPlayer;

// The programme information: the playing service's name, programme number and frequency, and three
// bars (two signal strengths and the signal quality) read from the tuner every 500 ms. IDOK from
// its button, MSG_EXIT when the program is to close.
class CProgramInfoDlg : public CTvScreen {
public:
    static constexpr UINT IDD = 261;
    static constexpr UINT_PTR INFO_TIMER_ID = 2;
    static constexpr UINT INFO_PERIOD_MS = 500;

    static constexpr UINT IDC_TITLE = 1032;
    static constexpr UINT IDC_NAME_CAPTION = 1052;
    static constexpr UINT IDC_NAME = 1053;
    static constexpr UINT IDC_NUMBER_CAPTION = 1054;
    static constexpr UINT IDC_NUMBER = 1055;
    static constexpr UINT IDC_FREQUENCY_CAPTION = 1043;
    static constexpr UINT IDC_FREQUENCY = 1047;
    static constexpr UINT IDC_STRENGTH1_CAPTION = 1056;
    static constexpr UINT IDC_STRENGTH1 = 1057;
    static constexpr UINT IDC_STRENGTH2_CAPTION = 1058;
    static constexpr UINT IDC_STRENGTH2 = 1059;
    static constexpr UINT IDC_QUALITY_CAPTION = 1060;
    static constexpr UINT IDC_QUALITY = 1061;

    // The bars, each BAR_WIDTH by BAR_HEIGHT: strength 1, strength 2, quality.
    static constexpr int BAR_LEFT = 122;
    static constexpr std::array<int, 3> BAR_TOPS { 137, 179, 221 };
    static constexpr int BAR_WIDTH = 188;
    static constexpr int BAR_HEIGHT = 35;
    static constexpr int FILL_HEIGHT = 31;

    // Service names are kept in this many characters, the terminating zero included.
    static constexpr size_t NAME_CHARS = 64;
    static constexpr size_t VALUE_CHARS = 12;

    explicit CProgramInfoDlg(CWnd* pParent = nullptr);

    // The tuner's readings as percentages, each within 0 to 100: the quality from the larger of the
    // two carrier-to-noise values (to 18 up to 11, then from 20 at 12 to 100 at 30 and above), a
    // strength from its attenuation word (0 is full, 65535 and above nothing).
    static int QualityPercent(DWORD carrierToNoise);
    static int StrengthPercent(DWORD attenuation);
    // The width of a bar's fill at `percent`, 0 when none is drawn.
    static int FillWidth(int percent);

    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    void OnDestroy() override;

    cInformation* m_pInfo = nullptr;
    CTsPlayer* m_pPlayer = nullptr;

    WCHAR m_szName[NAME_CHARS] {};
    WCHAR m_szNumber[VALUE_CHARS] {};
    WCHAR m_szFrequency[VALUE_CHARS] {};
    WCHAR m_szStrength1[VALUE_CHARS] {};
    WCHAR m_szStrength2[VALUE_CHARS] {};
    WCHAR m_szQuality[VALUE_CHARS] {};
    int m_nStrength1 = 0;
    int m_nStrength2 = 0;
    int m_nQuality = 0;
    UINT_PTR m_nTimer = 0;

    CBitmapLabel m_lblTitle;
    CBitmapLabel m_lblNameCaption;
    CBitmapLabel m_lblName;
    CBitmapLabel m_lblNumberCaption;
    CBitmapLabel m_lblNumber;
    CBitmapLabel m_lblFrequencyCaption;
    CBitmapLabel m_lblFrequency;
    CBitmapLabel m_lblStrength1Caption;
    CBitmapLabel m_lblStrength1;
    CBitmapLabel m_lblStrength2Caption;
    CBitmapLabel m_lblStrength2;
    CBitmapLabel m_lblQualityCaption;
    CBitmapLabel m_lblQuality;
    CBitmapButton m_btnOk;

    CBitmap m_bmpPanel;
    CBitmap m_bmpBarFrame;
    CBitmap m_bmpBarFill;

private:
    void PlaceLabel(CBitmapLabel& label, UINT id, int x, int y, int width, int height, UINT background);
    void SetCaptions();
    // A caption wider than its label is written smaller, down to 12 pixels, so it is read whole.
    void FitCaption(CBitmapLabel& label, const WCHAR* text, int labelWidth);
    void ReadService();
    void DrawBars();
};
