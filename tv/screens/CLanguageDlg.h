#pragma once

#include "tv/screens/COptionSetupScreen.h"

// The language of every TV text: Chinese or English, switched at once for this screen and every
// screen painted afterwards (g_nDtvLanguage); the menu keeps it in the settings.
class CLanguageDlg : public COptionSetupScreen {
public:
    static constexpr UINT IDD = 243;

    explicit CLanguageDlg(CTelvixDlg* pMainDlg, CWnd* pParent = nullptr);

protected:
    const std::vector<POINT>& Cells() const override;
    const WCHAR* CellText(int cell) const override;
    int Chosen() const override;
    void Choose(int cell) override;
    const WCHAR* TitleText() const override;
    const WCHAR* CurrentText() override;
};
