#pragma once

#include "platform/include/platform.h"
#include "tv/core/CBitmapLabel.h"
#include "tv/screens/CTvScreen.h"

#include <vector>

class CTelvixDlg;

// What language and location share: a full screen with a title label, a label of the current
// setting, the option panel with a row of the main dialog's option cells, and the OK button. A
// touch strictly inside a cell other than the chosen one clicks and chooses it; a touch on the
// chosen cell, or beside every cell, does nothing at all. DoModal answers IDOK, or MSG_EXIT when
// the program is to close.
class COptionSetupScreen : public CTvScreen {
public:
    static constexpr UINT IDC_TITLE = 1032;
    static constexpr UINT IDC_CURRENT = 1041;

    COptionSetupScreen(UINT templateId, CTelvixDlg* pMainDlg, CWnd* pParent);

    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC*) override;
    void OnPaint() override;
    void OnDestroy() override;
    void OnOK() override;
    void OnLButtonDown(UINT flags, CPoint point) override;

    // The cell under the point, strictly inside, or -1.
    int CellAt(CPoint point) const;

    CTelvixDlg* m_pMainDlg = nullptr;

protected:
    // The cells' top-left corners, in the order of their options.
    virtual const std::vector<POINT>& Cells() const = 0;
    virtual const WCHAR* CellText(int cell) const = 0;
    // The option chosen now.
    virtual int Chosen() const = 0;
    // Makes the cell the chosen option and shows it.
    virtual void Choose(int cell) = 0;
    virtual const WCHAR* TitleText() const = 0;
    virtual const WCHAR* CurrentText() = 0;

    void DrawCell(int cell);
    // Gives both labels the texts of the moment and repaints them.
    void Relabel();

    CBitmapLabel m_lblTitle;
    CBitmapLabel m_lblCurrent;

private:
    CBitmapButton m_btnOk;
    CBitmap m_bmpBackground;
    CBitmap m_bmpPanel;
};
