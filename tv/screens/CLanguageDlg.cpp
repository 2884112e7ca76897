/*
 * Fills the option setup screen with two language cells. Choosing one writes g_nDtvLanguage at
 * once, repaints the whole screen so every text switches, and relabels the current setting.
 */
#include "tv/screens/CLanguageDlg.h"

#include "tv/core/DtvGlobals.h"

namespace {

const TvText LANGUAGE_TITLE { u"語言設定", u"Display Language Setup" };
// A fixed pair: in each language the label names that language itself.
const TvText CURRENT { u"目前設定 : 中文", u"Current Language : English" };
// Each language names itself, whatever the language of the moment.
const WCHAR* const CELL_TEXTS[] = { u"中  文", u"English" };
const std::vector<POINT> LANGUAGE_CELLS = { { 20, 86 }, { 94, 86 } };

} // namespace

CLanguageDlg::CLanguageDlg(CTelvixDlg* pMainDlg, CWnd* pParent)
    : COptionSetupScreen(IDD, pMainDlg, pParent)
{
}

const std::vector<POINT>& CLanguageDlg::Cells() const
{
    return LANGUAGE_CELLS;
}

const WCHAR* CLanguageDlg::CellText(int cell) const
{
    // Any cell other than 1 shows the first text.
    return CELL_TEXTS[cell == 1 ? 1 : 0];
}

int CLanguageDlg::Chosen() const
{
    return g_nDtvLanguage();
}

void CLanguageDlg::Choose(int cell)
{
    // The whole screen is invalidated, since every text on it changes language, not just the two
    // cells.
    g_nDtvLanguage() = cell;
    Invalidate();
    Relabel();
}

const WCHAR* CLanguageDlg::TitleText() const
{
    return LANGUAGE_TITLE.Get();
}

const WCHAR* CLanguageDlg::CurrentText()
{
    return CURRENT.Get();
}
