#pragma once

#include "platform/include/platform.h"
#include "tv/core/CImageButton.h"
#include "tv/screens/CPromptScreen.h"

class CTelvixDlg;

// The search-area choice "Please choose search area?": SCAN_FAST or SCAN_FULL by its two buttons,
// IDOK from its close button, MSG_EXIT when the home screen closes the program while it is open.
class CSearchAreaDlg : public CPromptScreen {
public:
    static constexpr UINT IDD = 273;

    explicit CSearchAreaDlg(CTelvixDlg* pMainDlg, CWnd* pParent = nullptr);
    static constexpr UINT IDC_FAST_SEARCH = 1066;
    static constexpr UINT IDC_FULL_SEARCH = 1067;
    static constexpr UINT IDC_CLOSE = 1024;
    // Its answers for the two searches, which the scan screen takes as its search kind.
    static constexpr INT_PTR SCAN_FAST = 62599;
    static constexpr INT_PTR SCAN_FULL = 62481;

    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnCommand(WPARAM, LPARAM) override;

    CTelvixDlg* m_pMainDlg = nullptr;
    CImageButton m_btnFullSearch;
    CImageButton m_btnFastSearch;
    CBitmapButton m_btnClose;
};
