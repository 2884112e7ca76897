#pragma once

#include "platform/include/platform.h"
#include "tv/screens/CPromptScreen.h"

class CTelvixDlg;

// The exit confirmation over the picture: IDOK when the user confirms, IDCANCEL when they decline,
// MSG_EXIT when the home screen closes the program while it is open.
class CExitDlg : public CQuestionPrompt {
public:
    static constexpr UINT IDD = 278;

    explicit CExitDlg(CTelvixDlg* pMainDlg, CWnd* pParent = nullptr);

    void OnPaint() override;

    CTelvixDlg* m_pMainDlg = nullptr;
};
