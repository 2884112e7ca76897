#pragma once

#include "CPromptScreen.h"
#include "platform.h"

class CTelvixDlg;

// The exit confirmation over the picture: IDOK when the user confirms, IDCANCEL when they decline,
// MSG_EXIT when the home screen closes the program while it is open.
class CExitDlg : public CPromptScreen {
public:
    static constexpr UINT IDD = 278;

    explicit CExitDlg(CTelvixDlg* pMainDlg, CWnd* pParent = nullptr);

    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnOK() override;
    void OnCancel() override;

    CTelvixDlg* m_pMainDlg = nullptr;
    CBitmapButton m_btnOk;
    CBitmapButton m_btnCancel;
};
