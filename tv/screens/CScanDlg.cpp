#include "tv/screens/CScanDlg.h"

#include "dvbt/cInformation.h"
#include "dvbt/cTransportStream.h"
#include "support/CAppUtil.h"
#include "tv/core/CTelvixDlg.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/TvTables.h"
#include "tv/screens/CSearchAreaDlg.h"
#include "tv/screens/ScanResources.h"
#include "tv/screens/ScreenPictures.h"

#include <algorithm>
#include <vector>

namespace {

const TvText SCAN_TITLE { u"自動搜尋頻道", u"Auto Channel Search" };
const TvText PROGRESS_CAPTION { u"進度", u"Process" };
const TvText TV_KIND { u"電視頻道", u"TV Channel" };
const TvText RADIO_KIND { u"廣播頻道", u"Music Channel" };

constexpr BYTE CLEAR_ALL_TABLES = 255;

// Taiwan's fast search covers the channels its broadcasters use, 24 to 36.
constexpr size_t TAIWAN = 0;
constexpr DWORD TAIWAN_FAST_BEFORE_FIRST = 23;
constexpr DWORD TAIWAN_FAST_LAST = 36;

// The name panels: TV at the left, radio at the right, each with its kind's title strip.
constexpr int NAME_PANEL_TOP = 125;
constexpr int TV_PANEL_LEFT = 11;
constexpr int RADIO_PANEL_LEFT = 201;
constexpr RECT TV_KIND_BOX { 16, 131, 206, 168 };
constexpr RECT RADIO_KIND_BOX { 206, 131, 396, 168 };
constexpr int NAME_TOP = 161;
constexpr int NAME_STEP = 30;
constexpr int NAME_WIDTH = 188;
constexpr int NAME_HEIGHT = 35;
constexpr int NAME_TEXT_HEIGHT = 23;

// The progress bar: its frame, and the fill stretched inside it.
constexpr int PROGRESS_LEFT = 135;
constexpr int PROGRESS_TOP = 87;
constexpr int PROGRESS_WIDTH = 172;
constexpr int FILL_LEFT = 137;
constexpr int FILL_TOP = 89;
constexpr int FILL_HEIGHT = 31;

// The kind titles and totals are bold, 20 high in English and 24 in Chinese.
int KindTextHeight()
{
    return g_nDtvLanguage() == 1 ? 20 : 24;
}

// A name into a field of the panels, cut to the field and always terminated.
void CopyName(WCHAR (&field)[CScanDlg::NAME_CHARS], const WCHAR* name)
{
    wcsncpy(field, name, CScanDlg::NAME_CHARS - 1);
    field[CScanDlg::NAME_CHARS - 1] = 0;
}

void DrawBoxText(CWnd* window, const RECT& box, const WCHAR* text, int height, int weight)
{
    CAppUtil().DrawTextWeight(window, box.left, box.top, box.right - box.left, box.bottom - box.top, text, 0,
        CTvScreen::WHITE, 0, height, weight);
}

} // namespace

CScanDlg::CScanDlg(cInformation* pInfo, CWnd* pParent)
    : CTvScreen(IDD, pParent)
    , m_pInfo(pInfo)
    , m_nScanType(static_cast<int>(CSearchAreaDlg::SCAN_FULL))
{
}

void CScanDlg::FormatFrequency(DWORD kilohertz, WCHAR* text, size_t capacity)
{
    _snwprintf(text, capacity - 1, u"%d.%d", static_cast<int>(kilohertz / 1000), static_cast<int>(kilohertz / 100 % 10));
    text[capacity - 1] = 0;
}

void CScanDlg::DoDataExchange(CDataExchange* exchange)
{
    CTvScreen::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_TITLE, m_lblTitle);
    DDX_Control(exchange, IDC_CHANNEL_CAPTION, m_lblChannelCaption);
    DDX_Control(exchange, IDC_FREQUENCY_CAPTION, m_lblFrequencyCaption);
    DDX_Control(exchange, IDC_PROGRESS_CAPTION, m_lblProgressCaption);
    DDX_Control(exchange, IDC_TV_TOTAL, m_lblTvTotal);
    DDX_Control(exchange, IDC_RADIO_TOTAL, m_lblRadioTotal);
    DDX_Control(exchange, IDC_FREQUENCY, m_lblFrequency);
    DDX_Control(exchange, IDC_CHANNEL, m_lblChannel);
    DDX_Control(exchange, IDC_PERCENT, m_lblPercent);
    DDX_Control(exchange, IDC_EXIT, m_btnExit);
}

void CScanDlg::PlaceLabel(CBitmapLabel& label, UINT id, int x, int y, int width, int height, UINT background)
{
    PlaceControl(id, x, y, width, height);
    label.SetBackground(background);
    label.SetTextLayout(LABEL_TEXT_HEIGHT, LABEL_TEXT_INSET, LABEL_TEXT_INSET, width, height);
}

BOOL CScanDlg::OnInitDialog()
{
    CTvScreen::OnInitDialog();
    m_bScanning = 0;
    m_nMode = g_pDtvParm() ? g_pDtvParm()->mode : CTelvixDlg::SERVICE_TV;

    m_bmpPanel.LoadBitmap(IDB_LARGE_PANEL);
    m_bmpNamePanel.LoadBitmap(IDB_NAME_PANEL);
    m_bmpProgressFrame.LoadBitmap(IDB_PROGRESS_FRAME);
    m_bmpProgressFill.LoadBitmap(IDB_PROGRESS_FILL);
    for (auto& title : m_bmpNameTitle)
        title.LoadBitmap(IDB_NAME_PANEL_TITLE);
    SetUpCloseButton(m_btnExit, IDC_EXIT);

    PlaceLabel(m_lblTitle, IDC_TITLE, 8, 8, 384, 35, IDB_TITLE_STRIP);
    PlaceLabel(m_lblChannelCaption, IDC_CHANNEL_CAPTION, 11, 49, 108, 35, IDB_SCAN_FIELD);
    PlaceLabel(m_lblChannel, IDC_CHANNEL, 126, 49, 60, 35, IDB_SCAN_VALUE);
    PlaceLabel(m_lblFrequencyCaption, IDC_FREQUENCY_CAPTION, 199, 49, 108, 35, IDB_SCAN_FIELD);
    PlaceLabel(m_lblFrequency, IDC_FREQUENCY, 308, 49, 60, 35, IDB_SCAN_VALUE);
    PlaceLabel(m_lblProgressCaption, IDC_PROGRESS_CAPTION, 11, 87, 108, 35, IDB_SCAN_FIELD);
    PlaceLabel(m_lblPercent, IDC_PERCENT, 308, 87, 60, 35, IDB_SCAN_VALUE);
    m_lblTitle.SetText(SCAN_TITLE.Get());
    m_lblChannelCaption.SetText(PROGRAM_NUMBER_CAPTION.Get());
    m_lblFrequencyCaption.SetText(FREQUENCY_CAPTION.Get());
    m_lblProgressCaption.SetText(PROGRESS_CAPTION.Get());
    m_lblChannel.SetText(m_szChannel);
    m_lblFrequency.SetText(m_szFrequency);
    m_lblPercent.SetText(m_szPercent);
    // The totals are drawn on the panel; these two only keep their texts.
    m_lblTvTotal.SetText(m_szTvTotal);
    m_lblRadioTotal.SetText(m_szRadioTotal);
    m_lblTvTotal.ShowWindow(SW_HIDE);
    m_lblRadioTotal.ShowWindow(SW_HIDE);

    m_nTvTotal = 0;
    m_nRadioTotal = 0;
    PlaceFullScreen();

    m_pInfo->m_Player.ConnectFilterForScan();
    StartScan();
    m_nTimer = SetTimer(SCAN_TIMER_ID, NEXT_TICK_MS);
    return TRUE;
}

void CScanDlg::StartScan()
{
    m_bScanning = 1;
    m_bTuned = 0;
    size_t area = static_cast<size_t>(std::clamp(m_nArea, 0, static_cast<int>(AreaTable.size()) - 1));
    m_pInfo->Country(AreaTable[area].countryCode);
    if (area == TAIWAN && m_nScanType == CSearchAreaDlg::SCAN_FAST) {
        m_nMinChannel = TAIWAN_FAST_BEFORE_FIRST;
        m_nCurChannel = TAIWAN_FAST_BEFORE_FIRST;
        m_nMaxChannel = TAIWAN_FAST_LAST;
    } else {
        m_pInfo->m_Player.GetMinChannel(&m_nMinChannel);
        m_pInfo->m_Player.GetMaxChannel(&m_nMaxChannel);
        m_nCurChannel = m_nMinChannel - 1;
    }
    m_nTvOnChannel = 0;
    m_nRadioOnChannel = 0;
    _snwprintf(m_szChannel, std::size(m_szChannel) - 1, u"%3d", static_cast<int>(m_nCurChannel));
    m_lblChannel.Invalidate();
    m_pInfo->Clear();
    m_pInfo->m_Player.Run();
}

void CScanDlg::OnTimer(UINT_PTR id)
{
    // Until the first timer is known any tick counts.
    if (id != SCAN_TIMER_ID && m_nTimer != 0) {
        CTvScreen::OnTimer(id);
        return;
    }
    if (!m_bScanning)
        return;
    if (m_bTuned) {
        ++m_nTries;
        if (!m_pInfo->IsScanned() && m_nTries < MOST_TRIES)
            return;
        // The last channel's collect is followed by the finish, which counts the kinds again: the
        // graph stops first, so that no description arriving in between makes the two differ.
        if (m_nCurChannel >= m_nMaxChannel)
            m_pInfo->m_Player.Stop();
        CollectServices();
    }
    NextChannel();
}

void CScanDlg::NextChannel()
{
    ++m_nCurChannel;
    if (m_nCurChannel > m_nMaxChannel) {
        FinishScan();
        PostMessage(WM_COMMAND, IDOK, 0);
        return;
    }
    _snwprintf(m_szChannel, std::size(m_szChannel) - 1, u"%3d", static_cast<int>(m_nCurChannel));
    m_lblChannel.Invalidate();
    DrawProgress();

    m_nTries = 0;
    m_pInfo->m_Player.ClearPSIParser(CLEAR_ALL_TABLES);
    m_bTuned = m_pInfo->ChannelSelect(static_cast<int>(m_nCurChannel));
    DWORD frequency = 0;
    m_pInfo->m_Player.GetRFFreq(&frequency);
    FormatFrequency(frequency, m_szFrequency, std::size(m_szFrequency));
    m_lblFrequency.Invalidate();

    KillTimer(SCAN_TIMER_ID);
    m_nTimer = SetTimer(SCAN_TIMER_ID, m_bTuned ? WAIT_TICK_MS : NEXT_TICK_MS);
}

void CScanDlg::CollectServices()
{
    // The parser's thread grows the tree meanwhile: the services are listed under the lock, offered
    // to the available list without it, and read again under it.
    std::vector<cService*> services;
    {
        cInformation::Lock lock(*m_pInfo);
        if (!m_pInfo->m_pCurTransportStream)
            return;
        for (auto const& service : m_pInfo->m_pCurTransportStream->m_Services)
            services.push_back(service.get());
    }
    std::vector<cService*> accepted;
    for (cService* service : services) {
        if (m_pInfo->IsAvailableService(service))
            accepted.push_back(service);
    }

    m_nTvOnChannel = 0;
    m_nRadioOnChannel = 0;
    int tvFound = 0;
    int radioFound = 0;
    {
        cInformation::Lock lock(*m_pInfo);
        for (cService* service : accepted) {
            if (!service->m_szName[0]) {
                _snwprintf(service->m_szName, std::size(service->m_szName) - 1, u"Program %d", static_cast<int>(service->m_wServiceId));
                service->m_szName[std::size(service->m_szName) - 1] = 0;
            }
            // A service taken before any description came (the channel given up) announces no
            // kind: what it carries tells, so that the totals, the panels, the counters and the
            // saved list all hold it alike.
            if (service->m_byType != CTelvixDlg::SERVICE_TV && service->m_byType != CTelvixDlg::SERVICE_RADIO)
                service->m_byType = service->VideoPID() != 0 ? CTelvixDlg::SERVICE_TV : CTelvixDlg::SERVICE_RADIO;
            if (service->m_byType == CTelvixDlg::SERVICE_TV) {
                ++tvFound;
                if (m_nTvOnChannel < NAMES_SHOWN)
                    CopyName(m_szTvNames[m_nTvOnChannel++], service->m_szName);
            } else if (service->m_byType == CTelvixDlg::SERVICE_RADIO) {
                ++radioFound;
                if (m_nRadioOnChannel < NAMES_SHOWN)
                    CopyName(m_szRadioNames[m_nRadioOnChannel++], service->m_szName);
            }
        }
    }
    if (m_nTvOnChannel > 0)
        DrawNamePanel(false);
    if (m_nRadioOnChannel > 0)
        DrawNamePanel(true);
    // Every service accepted counts, though only three names of a kind are shown.
    m_nTvTotal += tvFound;
    m_nRadioTotal += radioFound;
    m_bCollected = true;
    DrawTotals();
}

void CScanDlg::DrawKindTitles()
{
    DrawBoxText(this, TV_KIND_BOX, TV_KIND.Get(), KindTextHeight(), FW_BOLD);
    DrawBoxText(this, RADIO_KIND_BOX, RADIO_KIND.Get(), KindTextHeight(), FW_BOLD);
}

void CScanDlg::DrawNamePanel(bool radio)
{
    CAppUtil util;
    int left = radio ? RADIO_PANEL_LEFT : TV_PANEL_LEFT;
    util.DrawBitmap(this, left, NAME_PANEL_TOP, 0, 0, 0, 0, &m_bmpNamePanel);
    util.DrawBitmap(this, TV_PANEL_LEFT + 1, NAME_PANEL_TOP + 2, 0, 0, 0, 0, &m_bmpNameTitle[0]);
    util.DrawBitmap(this, RADIO_PANEL_LEFT + 1, NAME_PANEL_TOP + 2, 0, 0, 0, 0, &m_bmpNameTitle[1]);
    DrawKindTitles();
    int count = radio ? m_nRadioOnChannel : m_nTvOnChannel;
    auto& names = radio ? m_szRadioNames : m_szTvNames;
    for (int i = 0; i < count; ++i)
        util.DrawText(this, left + 4, NAME_TOP + NAME_STEP * i, NAME_WIDTH, NAME_HEIGHT, names[i], 0, WHITE, 0, NAME_TEXT_HEIGHT);
}

void CScanDlg::DrawTotals()
{
    _snwprintf(m_szTvTotal, std::size(m_szTvTotal) - 1, u"%s    %d", TV_KIND.Get(), m_nTvTotal);
    _snwprintf(m_szRadioTotal, std::size(m_szRadioTotal) - 1, u"%s   %d", RADIO_KIND.Get(), m_nRadioTotal);
    DrawBoxText(this, TV_KIND_BOX, m_szTvTotal, KindTextHeight(), FW_BOLD);
    DrawBoxText(this, RADIO_KIND_BOX, m_szRadioTotal, KindTextHeight(), FW_BOLD);
}

void CScanDlg::DrawProgress()
{
    DWORD span = m_nMaxChannel - m_nMinChannel + 1;
    float ratio = static_cast<float>(m_nCurChannel - m_nMinChannel + 1) / static_cast<float>(span);
    ratio = std::min(ratio, 1.0f);
    CAppUtil util;
    util.DrawBitmap(this, PROGRESS_LEFT, PROGRESS_TOP, 0, 0, 0, 0, &m_bmpProgressFrame);
    if (m_nMaxChannel == m_nMinChannel || m_nCurChannel == 0)
        return;
    int width = static_cast<int>(PROGRESS_WIDTH * ratio - 4);
    if (width > 0)
        util.DrawBitmapStretched(this, FILL_LEFT, FILL_TOP, width, FILL_HEIGHT, 0, 0, &m_bmpProgressFill);
    _snwprintf(m_szPercent, std::size(m_szPercent) - 1, u"%d%%", static_cast<int>(ratio * 100));
    m_lblPercent.Invalidate();
}

void CScanDlg::StopScanning()
{
    KillTimer(SCAN_TIMER_ID);
    m_pInfo->m_Player.Stop();
    m_pInfo->m_Player.DisconnectFilterForScan();
    m_bScanning = 0;
    m_nCurChannel = 0;
}

void CScanDlg::FinishScan()
{
    if (!m_bScanning)
        return;
    StopScanning();
    m_pInfo->SortAvailableServices();
    int tv = 0;
    int radio = 0;
    {
        cInformation::Lock lock(*m_pInfo);
        // Nothing found: the remembered services and the saved list stay as they were.
        if (m_pInfo->m_AvailableServices.empty())
            return;
        cService* firstTv = nullptr;
        cService* firstRadio = nullptr;
        for (cService* service : m_pInfo->m_AvailableServices) {
            if (service->m_byType == CTelvixDlg::SERVICE_TV) {
                ++tv;
                firstTv = firstTv ? firstTv : service;
            } else if (service->m_byType == CTelvixDlg::SERVICE_RADIO) {
                ++radio;
                firstRadio = firstRadio ? firstRadio : service;
            }
        }
        m_pInfo->m_pRememberedTvService = firstTv;
        m_pInfo->m_pRememberedRadioService = firstRadio;
    }
    m_pInfo->Write();
    if (m_pMainDlg) {
        m_pMainDlg->m_nRadioCount = radio;
        m_pMainDlg->m_nTvCount = tv;
        m_pMainDlg->m_bHasServices = tv > 0 || radio > 0 ? 1 : 0;
    }
}

BOOL CScanDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The exit button, and a close of the window, stop the scan after the same finishing steps as
    // its end.
    if (LOWORD(wParam) == IDC_EXIT || LOWORD(wParam) == IDCANCEL) {
        m_Setting.Click();
        FinishScan();
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CTvScreen::OnCommand(wParam, lParam);
}

void CScanDlg::OnCloseRequest(WPARAM code, LPARAM argument)
{
    if (m_bScanning) {
        StopScanning();
        // The saved list stays as it is: the closing main dialog writes no list, and the engine,
        // which writes any list it still holds when it goes, is left without the partial one.
        g_bWriteChannelList() = false;
        m_pInfo->Clear();
    }
    CTvScreen::OnCloseRequest(code, argument);
}

// Around the panels the screen shows the video plane, which nothing plays into while scanning.
BOOL CScanDlg::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, KEY_COLOUR);
    return TRUE;
}

void CScanDlg::OnPaint()
{
    CPaintDC dc(this);
    // The labels paint after the dialog: their captions follow the language of this paint.
    m_lblTitle.SetText(SCAN_TITLE.Get());
    m_lblChannelCaption.SetText(PROGRAM_NUMBER_CAPTION.Get());
    m_lblFrequencyCaption.SetText(FREQUENCY_CAPTION.Get());
    m_lblProgressCaption.SetText(PROGRESS_CAPTION.Get());
    CAppUtil().DrawBitmap(this, 8, 44, 0, 0, 0, 0, &m_bmpPanel);
    DrawNamePanel(false);
    DrawNamePanel(true);
    // A repaint keeps the totals, which only the collection of a channel draws otherwise.
    if (m_bCollected)
        DrawTotals();
    DrawProgress();
}

void CScanDlg::OnDestroy()
{
    CTvScreen::OnDestroy();
    m_bmpPanel.DeleteObject();
    m_bmpNamePanel.DeleteObject();
    m_bmpProgressFrame.DeleteObject();
    m_bmpProgressFill.DeleteObject();
    for (auto& title : m_bmpNameTitle)
        title.DeleteObject();
    if (!m_pMainDlg)
        return;

    cService* play = nullptr;
    int firstTv = -1;
    int firstRadio = -1;
    {
        cInformation::Lock lock(*m_pInfo);
        int position = 0;
        for (cService* service : m_pInfo->m_AvailableServices) {
            if (!play && service->m_byType == m_nMode)
                play = service;
            if (firstTv < 0 && service->m_byType == CTelvixDlg::SERVICE_TV)
                firstTv = position;
            if (firstRadio < 0 && service->m_byType == CTelvixDlg::SERVICE_RADIO)
                firstRadio = position;
            ++position;
        }
    }
    m_pMainDlg->m_pPlayService = play;
    if (play) {
        if (DtvParm* parm = g_pDtvParm()) {
            parm->firstTvPosition = firstTv;
            parm->firstRadioPosition = firstRadio;
        }
    } else {
        wcscpy(m_pMainDlg->m_szCaption, CTelvixDlg::NO_PROGRAM[DtvLanguageIndex()]);
        m_pMainDlg->m_CaptionLabel.Invalidate(FALSE);
    }
    m_pMainDlg->SaveDtvParm();
}
