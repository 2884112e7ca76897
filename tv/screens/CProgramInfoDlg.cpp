/*
 * Shows the playing service's name, number and frequency, and keeps three bars (two signal
 * strengths and a quality) current from the player's readings. OnInitDialog places and captions
 * the labels, loads the bar pictures and then calls ReadService. ReadService fills the texts under
 * the information lock and starts the 500 ms timer only when the playing service belongs to the
 * current mode. Each tick turns the raw readings into the m_n percentages and calls DrawBars,
 * which paints the bars and rewrites the percentage texts. OnPaint repaints from the same fields,
 * and OnDestroy kills the timer before the bitmaps are let go.
 */
#include "tv/screens/CProgramInfoDlg.h"

#include "dvbt/cInformation.h"
#include "dvbt/cService.h"
#include "support/CAppUtil.h"
#include "support/DAPI.h"
#include "tv/core/DtvGlobals.h"
#include "tv/screens/CScanDlg.h"
#include "tv/screens/ProgramInfoResources.h"
#include "tv/screens/ScanResources.h"
#include "tv/screens/ScreenPictures.h"

#include <algorithm>

namespace {

const TvText PROGRAM_INFO_TITLE { u"頻道資訊", u"Program Info" };
const TvText NAME_CAPTION { u"頻道名稱", u"Prog Name" };
const TvText STRENGTH1_CAPTION { u"信號強度1", u"Strength1" };
const TvText STRENGTH2_CAPTION { u"信號強度2", u"Strength2" };
const TvText QUALITY_CAPTION { u"信號品質", u"Quality" };

// FitCaption never shrinks a caption below this height, even if the text still overflows its
// label.
constexpr int MIN_LABEL_TEXT_HEIGHT = 12;
constexpr int CAPTION_LABEL_WIDTH = 108;
constexpr int LABEL_TEXT_WIDTH = 196;
constexpr int LABEL_TEXT_BOX_HEIGHT = 25;

// Under the panel the frame buffer takes the panel's dark green first.
constexpr RECT INFO_PANEL_FILL { 8, 44, 390, 262 };
constexpr BYTE PANEL_FILL_RED = 0;
constexpr BYTE PANEL_FILL_GREEN = 37;
constexpr BYTE PANEL_FILL_BLUE = 2;

// The strength words count the attenuation from 0 (full signal) to this (none).
constexpr DWORD STRENGTH_FULL_SCALE = 65535;

// Writes 75 as "75%". The count leaves the last character free for the zero written after the
// call, so the text ends inside the array even when the formatting fills the whole count.
void FormatPercent(WCHAR (&text)[CProgramInfoDlg::VALUE_CHARS], int percent)
{
    _snwprintf(text, CProgramInfoDlg::VALUE_CHARS - 1, u"%d%%", percent);
    text[CProgramInfoDlg::VALUE_CHARS - 1] = 0;
}

} // namespace

CProgramInfoDlg::CProgramInfoDlg(CWnd* pParent)
    : CTvScreen(IDD, pParent)
{
}

// Worked values: 6 gives 6 × 20 / 12 = 10; 12 gives 0 / 18 + 20 = 20; 21 gives (1680 - 960) / 18 +
// 20 = 60; 30 gives 100. Anything above 30 keeps the starting 100. The two pieces meet unevenly,
// at 18 for 11 and 20 for 12.
int CProgramInfoDlg::QualityPercent(DWORD carrierToNoise)
{
    const DWORD q = carrierToNoise;
    DWORD percent = 100;
    if (q <= 11)
        percent = q * 20 / 12;
    else if (q <= 30)
        percent = (q * 80 - 960) / 18 + 20;
    return static_cast<int>(std::min<DWORD>(percent, 100));
}

// The integer division rounds the lost share down, so the percentage rounds up. For example, 16384
// gives 1638400 / 65535 = 25, shown as 75; 0 gives 100.
int CProgramInfoDlg::StrengthPercent(DWORD attenuation)
{
    // A word beyond the scale counts as the scale's end, so the product never wraps and the
    // percentage never goes below 0.
    const DWORD word = std::min(attenuation, STRENGTH_FULL_SCALE);
    return std::clamp(100 - static_cast<int>(word * 100 / STRENGTH_FULL_SCALE), 0, 100);
}

// Worked: 50 gives 188 × 50 / 100 = 94 pixels; 1 gives 1, which is not more than 2, so 0; 2 gives
// 3.
int CProgramInfoDlg::FillWidth(int percent)
{
    // The fill starts 2 pixels in and is as wide as the share of the whole bar, so at 100 % it
    // runs 2 pixels past the frame; a share of 2 pixels or less draws nothing.
    const int width = percent * BAR_WIDTH / 100;
    return width - 2 > 0 ? width : 0;
}

void CProgramInfoDlg::DoDataExchange(CDataExchange* exchange)
{
    CTvScreen::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_TITLE, m_lblTitle);
    DDX_Control(exchange, IDC_NAME_CAPTION, m_lblNameCaption);
    DDX_Control(exchange, IDC_NAME, m_lblName);
    DDX_Control(exchange, IDC_NUMBER_CAPTION, m_lblNumberCaption);
    DDX_Control(exchange, IDC_NUMBER, m_lblNumber);
    DDX_Control(exchange, IDC_FREQUENCY_CAPTION, m_lblFrequencyCaption);
    DDX_Control(exchange, IDC_FREQUENCY, m_lblFrequency);
    DDX_Control(exchange, IDC_STRENGTH1_CAPTION, m_lblStrength1Caption);
    DDX_Control(exchange, IDC_STRENGTH1, m_lblStrength1);
    DDX_Control(exchange, IDC_STRENGTH2_CAPTION, m_lblStrength2Caption);
    DDX_Control(exchange, IDC_STRENGTH2, m_lblStrength2);
    DDX_Control(exchange, IDC_QUALITY_CAPTION, m_lblQualityCaption);
    DDX_Control(exchange, IDC_QUALITY, m_lblQuality);
    DDX_Control(exchange, IDOK, m_btnOk);
}

void CProgramInfoDlg::PlaceLabel(CBitmapLabel& label, UINT id, int x, int y, int width, int height, UINT background)
{
    PlaceControl(id, x, y, width, height);
    label.SetBackground(background);
    label.SetTextLayout(LABEL_TEXT_HEIGHT, LABEL_TEXT_INSET, LABEL_TEXT_INSET, LABEL_TEXT_WIDTH, LABEL_TEXT_BOX_HEIGHT);
}

// Starts at LABEL_TEXT_HEIGHT and drops one pixel at a time while the bold text is wider than the
// label less an inset on each side. It stops at 12 whether or not the text fits, and the chosen
// height is set on the label before its text.
void CProgramInfoDlg::FitCaption(CBitmapLabel& label, const WCHAR* text, int labelWidth)
{
    int height = LABEL_TEXT_HEIGHT;
    while (height > MIN_LABEL_TEXT_HEIGHT && TextWidth(text, height, FW_BOLD) > labelWidth - 2 * LABEL_TEXT_INSET)
        --height;
    label.m_nFontHeight = height;
    label.SetText(text);
}

// Called from OnInitDialog and again from every OnPaint, so each caption is fitted anew to
// whatever text Get returns at that moment.
void CProgramInfoDlg::SetCaptions()
{
    m_lblTitle.SetText(PROGRAM_INFO_TITLE.Get());
    FitCaption(m_lblNameCaption, NAME_CAPTION.Get(), CAPTION_LABEL_WIDTH);
    FitCaption(m_lblNumberCaption, PROGRAM_NUMBER_CAPTION.Get(), CAPTION_LABEL_WIDTH);
    FitCaption(m_lblFrequencyCaption, FREQUENCY_CAPTION.Get(), CAPTION_LABEL_WIDTH);
    FitCaption(m_lblStrength1Caption, STRENGTH1_CAPTION.Get(), CAPTION_LABEL_WIDTH);
    FitCaption(m_lblStrength2Caption, STRENGTH2_CAPTION.Get(), CAPTION_LABEL_WIDTH);
    FitCaption(m_lblQualityCaption, QUALITY_CAPTION.Get(), CAPTION_LABEL_WIDTH);
}

// The value labels of the three bars sit at x 310, right where a bar ends: BAR_LEFT 122 plus
// BAR_WIDTH 188. ReadService comes last, after the pictures are loaded and the screen placed, and
// it alone starts the timer.
BOOL CProgramInfoDlg::OnInitDialog()
{
    CTvScreen::OnInitDialog();
    PlaceLabel(m_lblTitle, IDC_TITLE, 8, 8, 384, 35, IDB_TITLE_STRIP);
    PlaceLabel(m_lblNameCaption, IDC_NAME_CAPTION, 11, 53, CAPTION_LABEL_WIDTH, 35, IDB_SCAN_FIELD);
    PlaceLabel(m_lblName, IDC_NAME, 122, 53, 266, 35, IDB_INFO_NAME_FIELD);
    PlaceLabel(m_lblNumberCaption, IDC_NUMBER_CAPTION, 11, 95, 108, 35, IDB_SCAN_FIELD);
    PlaceLabel(m_lblNumber, IDC_NUMBER, 122, 95, 60, 35, IDB_SCAN_VALUE);
    PlaceLabel(m_lblFrequencyCaption, IDC_FREQUENCY_CAPTION, 200, 95, 108, 35, IDB_SCAN_FIELD);
    PlaceLabel(m_lblFrequency, IDC_FREQUENCY, 310, 95, 60, 35, IDB_SCAN_VALUE);
    PlaceLabel(m_lblStrength1Caption, IDC_STRENGTH1_CAPTION, 11, 137, 108, 35, IDB_SCAN_FIELD);
    PlaceLabel(m_lblStrength1, IDC_STRENGTH1, 310, 137, 60, 35, IDB_SCAN_VALUE);
    PlaceLabel(m_lblStrength2Caption, IDC_STRENGTH2_CAPTION, 11, 179, 108, 35, IDB_SCAN_FIELD);
    PlaceLabel(m_lblStrength2, IDC_STRENGTH2, 310, 179, 60, 35, IDB_SCAN_VALUE);
    PlaceLabel(m_lblQualityCaption, IDC_QUALITY_CAPTION, 11, 221, 108, 35, IDB_SCAN_FIELD);
    PlaceLabel(m_lblQuality, IDC_QUALITY, 310, 221, 60, 35, IDB_SCAN_VALUE);
    SetCaptions();
    m_lblName.SetText(m_szName);
    m_lblNumber.SetText(m_szNumber);
    m_lblFrequency.SetText(m_szFrequency);
    m_lblStrength1.SetText(m_szStrength1);
    m_lblStrength2.SetText(m_szStrength2);
    m_lblQuality.SetText(m_szQuality);
    FormatPercent(m_szStrength1, m_nStrength1);
    FormatPercent(m_szStrength2, m_nStrength2);
    FormatPercent(m_szQuality, m_nQuality);
    SetUpCloseButton(m_btnOk, IDOK);

    m_bmpPanel.LoadBitmap(IDB_LARGE_PANEL);
    m_bmpBarFrame.LoadBitmap(IDB_PROGRESS_FRAME);
    m_bmpBarFill.LoadBitmap(IDB_PROGRESS_FILL);
    PlaceFullScreen();

    ReadService();
    return TRUE;
}

// The texts of the playing service when it is of the mode; otherwise the texts stay empty and the
// bars at 0, since no timer reads the tuner.
void CProgramInfoDlg::ReadService()
{
    // Without the information or the player nothing is read and no timer starts, so OnTimer only
    // ever runs once a player was present here.
    if (!m_pInfo || !m_pPlayer)
        return;
    const int mode = g_pDtvParm() ? g_pDtvParm()->mode : 1;
    bool shown = false;
    {
        // The service's fields are read and copied only while the lock is held; the frequency is
        // asked of the player after the lock is released.
        cInformation::Lock lock(*m_pInfo);
        const cService* service = m_pInfo->m_pCurService;
        if (service && service->m_byType == mode) {
            // The name comes from the air: it is cut to the screen's field.
            wcsncpy(m_szName, service->m_szName, NAME_CHARS - 1);
            m_szName[NAME_CHARS - 1] = 0;
            // The tuner channel and the service index, each padded to two digits: channel 5 with
            // index 3 gives "0503". Larger values take more digits and are cut at VALUE_CHARS - 1.
            _snwprintf(m_szNumber, VALUE_CHARS - 1, u"%02d%02d", static_cast<int>(m_pInfo->m_dwTunerChannel), static_cast<int>(service->m_wIndex));
            m_szNumber[VALUE_CHARS - 1] = 0;
            shown = true;
        }
    }
    if (!shown)
        return;
    DWORD frequency = 0;
    m_pPlayer->GetRFFreq(&frequency);
    CScanDlg::FormatFrequency(frequency, m_szFrequency, VALUE_CHARS);
    m_nTimer = SetTimer(INFO_TIMER_ID, INFO_PERIOD_MS);
}

void CProgramInfoDlg::OnTimer(UINT_PTR)
{
    // A tuner that answers nothing leaves the values as they were asked for: zero.
    DWORD values[4] = { 0, 0, 0, 0 };
    m_pPlayer->GetSignalStrength(values);
    // Slots 1 and 3 hold the two carrier-to-noise values, and the larger of them gives the
    // quality. Slots 0 and 2 are the attenuation words of the two strengths.
    m_nQuality = QualityPercent(std::max(values[1], values[3]));
    m_nStrength1 = StrengthPercent(values[0]);
    m_nStrength2 = StrengthPercent(values[2]);
    DrawBars();
}

// The frame is drawn at full size first, covering the previous fill, so a bar that shrank shows no
// remains. The fill is then drawn 2 pixels in on both axes, 31 of the 35 rows high. After the
// bars, the percentage texts are rewritten from the same values and the three value labels
// invalidated so they repaint.
void CProgramInfoDlg::DrawBars()
{
    CAppUtil util;
    const int values[3] = { m_nStrength1, m_nStrength2, m_nQuality };
    for (size_t bar = 0; bar < BAR_TOPS.size(); ++bar) {
        const int top = BAR_TOPS[bar];
        util.DrawBitmapStretched(this, BAR_LEFT, top, BAR_WIDTH, BAR_HEIGHT, 0, 0, &m_bmpBarFrame);
        if (int width = FillWidth(values[bar]); width > 0)
            util.DrawBitmapStretched(this, BAR_LEFT + 2, top + 2, width, FILL_HEIGHT, 0, 0, &m_bmpBarFill);
    }
    FormatPercent(m_szStrength1, m_nStrength1);
    FormatPercent(m_szStrength2, m_nStrength2);
    FormatPercent(m_szQuality, m_nQuality);
    m_lblStrength1.Invalidate();
    m_lblStrength2.Invalidate();
    m_lblQuality.Invalidate();
}

// Around the panel the picture plays on.
BOOL CProgramInfoDlg::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, KEY_COLOUR);
    return TRUE;
}

// The panel's colour goes into the frame buffer under the panel before the panel's bitmap is drawn
// at the same corner, 8, 44. The bars come last so they lie on top of the panel.
void CProgramInfoDlg::OnPaint()
{
    CPaintDC dc(this);
    // The labels paint after the dialog: their captions follow the language of this paint.
    SetCaptions();
    DAPI_FillRect(&INFO_PANEL_FILL, PANEL_FILL_RED, PANEL_FILL_GREEN, PANEL_FILL_BLUE);
    CAppUtil().DrawBitmap(this, 8, 44, 0, 0, 0, 0, &m_bmpPanel);
    DrawBars();
}

BOOL CProgramInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDOK) {
        m_Setting.Click();
        OnOK();
        return TRUE;
    }
    return CTvScreen::OnCommand(wParam, lParam);
}

// The timer is killed first so no tick reaches DrawBars while the screen goes away. The bitmaps
// are deleted only after the base screen's OnDestroy.
void CProgramInfoDlg::OnDestroy()
{
    if (m_nTimer) {
        KillTimer(INFO_TIMER_ID);
        m_nTimer = 0;
    }
    CTvScreen::OnDestroy();
    m_bmpPanel.DeleteObject();
    m_bmpBarFrame.DeleteObject();
    m_bmpBarFill.DeleteObject();
}
