#pragma once

#include "tv/screens/COptionSetupScreen.h"

#include <array>

// The reception area, an index into AreaTable: it decides the country code and the channel range
// of the next scan. The menu keeps the index the screen leaves in the settings.
class CLocationDlg : public COptionSetupScreen {
public:
    static constexpr UINT IDD = 249;

    CLocationDlg(CTelvixDlg* pMainDlg, int area, CWnd* pParent = nullptr);

    // The area chosen; an index handed in outside the table shows no cell chosen and no name.
    int m_nArea;

protected:
    const std::vector<POINT>& Cells() const override;
    const WCHAR* CellText(int cell) const override;
    int Chosen() const override;
    void Choose(int cell) override;
    const WCHAR* TitleText() const override;
    const WCHAR* CurrentText() override;

private:
    // The current-setting label's text: the prefix and the area's name, in the language of the
    // moment. The label keeps a pointer to it.
    std::array<WCHAR, 64> m_szCurrent {};
};
