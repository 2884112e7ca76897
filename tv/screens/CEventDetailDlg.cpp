/*
 * Shows one guide event full screen. On init it copies the event at the 1-based position from the
 * guide's day, breaks its description into lines measured in the description font, and counts the
 * pages of EPG_LINES_PER_PAGE lines. Each paint redraws the background, rebuilds the title and
 * date labels from the playing service (read under the library's lock) and the event, then draws
 * the current page. The page buttons move m_nPage within the page count and redraw only the
 * description panel; exit ends with IDOK, and OnDestroy frees the bitmaps and font loaded at init.
 */
#include "tv/screens/CEventDetailDlg.h"

#include "dvbt/cInformation.h"
#include "dvbt/cService.h"
#include "support/CAppUtil.h"
#include "tv/core/CTelvixDlg.h"
#include "tv/screens/ScreenPictures.h"

#include <iterator>

namespace {

const TvText DESCRIPTION { u"描述:", u"Description:" };

// Pixel widths to which EllipsizeText cuts the title line and the date line inside their 384-wide
// labels.
constexpr int TITLE_WIDTH = 380;
constexpr int DATE_WIDTH = 384;

} // namespace

// m_DayEvents is a reference, so the guide's vector must stay alive at least until OnInitDialog
// has copied the event out of it.
CEventDetailDlg::CEventDetailDlg(int position, const std::vector<EpgEvent>& dayEvents, cInformation* pInfo, CWnd* pParent)
    : CTvScreen(IDD, pParent)
    , m_pInfo(pInfo)
    , m_nPosition(position)
    , m_DayEvents(dayEvents)
{
}

void CEventDetailDlg::DoDataExchange(CDataExchange* exchange)
{
    CTvScreen::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_PAGE_UP, m_PageUp);
    DDX_Control(exchange, IDC_PAGE_DOWN, m_PageDown);
    DDX_Control(exchange, IDC_EXIT, m_Exit);
    DDX_Control(exchange, IDC_TITLE, m_TitleLabel);
    DDX_Control(exchange, IDC_DATE, m_DateLabel);
}

BOOL CEventDetailDlg::OnInitDialog()
{
    CTvScreen::OnInitDialog();
    PlaceFullScreen();
    SetUpPageButtons(m_PageUp, m_PageDown, m_Exit);
    // Both labels share the title strip and the same text inset, so they differ only in the place
    // given below.
    for (CBitmapLabel* label : { &m_TitleLabel, &m_DateLabel }) {
        label->SetBackground(IDB_TITLE_STRIP);
        label->SetTextLayout(FONT_HEIGHT, 4, 4, 376, 27);
    }
    PlaceControl(IDC_TITLE, 8, 8, 384, 35);
    PlaceControl(IDC_DATE, 8, 42, 384, 35);
    m_Background.LoadBitmap(IDB_SCREEN_BACKGROUND);
    m_Panel.LoadBitmap(IDB_OPTION_PANEL);
    // The font must exist before BreakDescription measures with it below.
    m_Font.CreateFont(FONT_HEIGHT, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"Arial");

    // The guide's day is a set of copies; this screen keeps its own copy of the one event.
    m_bHasEvent = m_nPosition >= 1 && m_nPosition <= static_cast<int>(m_DayEvents.size());
    // A position outside the day leaves everything empty: with 2 events, position 3 gives no
    // event, an empty description and zero lines.
    if (m_bHasEvent)
        m_Event = m_DayEvents[static_cast<size_t>(m_nPosition - 1)];
    m_strDescription = m_bHasEvent ? EpgDescription(m_Event) : std::u16string();

    // Character widths come from the window DC with the description font selected; the old font
    // goes back before the DC is released, and the lambda uses dc only during this call.
    CDC* dc = GetDC();
    CFont* previous = dc->SelectObject(&m_Font);
    m_Lines = BreakDescription(m_strDescription, [dc](WCHAR c) { return dc->GetTextExtent(&c, 1).cx; });
    dc->SelectObject(previous);
    ReleaseDC(dc);
    m_nLineCount = static_cast<int>(m_Lines.size());
    m_nPage = 0;
    m_nPageCount = EpgPageCount(m_nLineCount, EPG_LINES_PER_PAGE);

    UpdateTitle();
    return TRUE;
}

void CEventDetailDlg::UpdateTitle()
{
    WCHAR caption[300] {};
    {
        // The lock is held only while the caption is formatted into the local buffer; with no
        // playing service the caption stays empty.
        cInformation::Lock lock(*m_pInfo);
        if (m_pInfo->m_pCurService)
            CTelvixDlg::FormatServiceCaption(*m_pInfo->m_pCurService, caption, std::size(caption));
    }
    std::u16string title = caption;
    if (m_bHasEvent)
        title += (title.empty() ? u"" : u" ") + m_Event.name;
    CString text(title.c_str());
    CAppUtil util;
    util.EllipsizeText(this, TITLE_WIDTH, text);
    // Stored in members because the labels keep pointers to these texts rather than copies.
    m_strTitle = static_cast<LPCWSTR>(text);
    CString date(m_bHasEvent ? EpgDateLine(m_Event).c_str() : u"");
    util.EllipsizeText(this, DATE_WIDTH, date);
    m_strDate = static_cast<LPCWSTR>(date);
    m_TitleLabel.SetText(m_strTitle.c_str());
    m_DateLabel.SetText(m_strDate.c_str());
    m_TitleLabel.Invalidate(FALSE);
    m_DateLabel.Invalidate(FALSE);
}

BOOL CEventDetailDlg::OnEraseBkgnd(CDC*)
{
    // The paint covers the whole screen.
    return TRUE;
}

void CEventDetailDlg::OnPaint()
{
    CPaintDC dc(this);
    CAppUtil().DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_Background);
    // Rebuilt on every paint, so the title follows whichever service is playing now.
    UpdateTitle();
    DrawDescription();
}

void CEventDetailDlg::DrawDescription()
{
    CAppUtil util;
    util.DrawBitmapStretched(this, 8, 78, 384, 186, 0, 0, &m_Panel);
    util.DrawText(this, 12, 82, 384, 25, DESCRIPTION.Get(), 0, WHITE, 0, FONT_HEIGHT);
    for (int i = 0; i < EPG_LINES_PER_PAGE; ++i) {
        int index = EPG_LINES_PER_PAGE * m_nPage + i;
        if (index >= m_nLineCount)
            break;
        const EpgLine& line = m_Lines[static_cast<size_t>(index)];
        // first and last are inclusive offsets into m_strDescription: first 10 and last 14 give a
        // 5-character line.
        CString text(m_strDescription.c_str() + line.first, line.last - line.first + 1);
        // Rows are 24 pixels apart, the first one row below the heading (y 102, 126, and so on).
        util.DrawText(this, 12, 78 + 24 * (i + 1), 360, 130, text, 0, WHITE, 0, FONT_HEIGHT);
    }
}

BOOL CEventDetailDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) != BN_CLICKED)
        return CTvScreen::OnCommand(wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_PAGE_UP:
        m_Setting.Click();
        // On the first page, or with a single page, the button only clicks.
        if (m_nPageCount > 1 && m_nPage > 0) {
            --m_nPage;
            DrawDescription();
        }
        return TRUE;
    case IDC_PAGE_DOWN:
        m_Setting.Click();
        // With 3 pages, repeated presses move from page 0 to 1 to 2 and then stop.
        if (m_nPageCount >= 2 && m_nPage < m_nPageCount - 1) {
            ++m_nPage;
            DrawDescription();
        }
        return TRUE;
    case IDC_EXIT:
        m_Setting.Click();
        OnOK();
        return TRUE;
    default:
        return CTvScreen::OnCommand(wParam, lParam);
    }
}

void CEventDetailDlg::OnDestroy()
{
    CTvScreen::OnDestroy();
    m_Background.DeleteObject();
    m_Panel.DeleteObject();
    m_Font.DeleteObject();
}
