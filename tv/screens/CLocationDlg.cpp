/*
 * Lays out one cell per AreaTable entry, five to a row, each showing the area's name in the
 * language of the moment. A choice redraws only the old and the new cell, then relabels with the
 * text CurrentText builds in m_szCurrent. m_nArea starts from the index handed in and holds the
 * choice for the opener to read back.
 */
#include "tv/screens/CLocationDlg.h"

#include "tv/core/DtvGlobals.h"
#include "tv/core/TvTables.h"

#include <algorithm>
#include <string>

namespace {

const TvText LOCATION_TITLE { u"地區設定", u"Location Setup" };
const TvText CURRENT_PREFIX { u"目前設定 : ", u"Current Area : " };

// Rows of five cells; the fourth row holds the last two areas.
std::vector<POINT> MakeCells()
{
    constexpr int lefts[] = { 16, 90, 164, 238, 312 };
    constexpr int tops[] = { 86, 130, 174, 218 };
    std::vector<POINT> cells;
    for (size_t area = 0; area < AreaTable.size(); ++area)
        cells.push_back({ lefts[area % 5], tops[area / 5] });
    return cells;
}
const std::vector<POINT> AREA_CELLS = MakeCells();

bool InTable(int area)
{
    return area >= 0 && static_cast<size_t>(area) < AreaTable.size();
}

} // namespace

CLocationDlg::CLocationDlg(CTelvixDlg* pMainDlg, int area, CWnd* pParent)
    : COptionSetupScreen(IDD, pMainDlg, pParent)
    , m_nArea(area)
{
}

const std::vector<POINT>& CLocationDlg::Cells() const
{
    return AREA_CELLS;
}

const WCHAR* CLocationDlg::CellText(int cell) const
{
    return AreaTable[static_cast<size_t>(cell)].name[DtvLanguageIndex()];
}

int CLocationDlg::Chosen() const
{
    return m_nArea;
}

void CLocationDlg::Choose(int cell)
{
    const int old = m_nArea;
    m_nArea = cell;
    // An index outside the table has no cell to clear.
    if (InTable(old))
        DrawCell(old);
    DrawCell(cell);
    Relabel();
}

const WCHAR* CLocationDlg::TitleText() const
{
    return LOCATION_TITLE.Get();
}

const WCHAR* CLocationDlg::CurrentText()
{
    std::u16string text = CURRENT_PREFIX.Get();
    if (InTable(m_nArea))
        text += AreaTable[static_cast<size_t>(m_nArea)].name[DtvLanguageIndex()];
    // Cut to 63 characters so the terminator still fits in the 64-element buffer.
    text.resize(std::min(text.size(), m_szCurrent.size() - 1));
    std::copy(text.begin(), text.end(), m_szCurrent.begin());
    m_szCurrent[text.size()] = u'\0';
    // The same member buffer is rewritten on each call, and the label keeps pointing at it.
    return m_szCurrent.data();
}
