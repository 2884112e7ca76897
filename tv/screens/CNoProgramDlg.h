#pragma once

#include "platform/include/platform.h"
#include "tv/screens/CPromptScreen.h"

class CTelvixDlg;

// The no-program prompt "Do you want to start auto search?": IDOK to start a search, IDCANCEL when
// declined, MSG_EXIT when the home screen closes the program while it is open.
class CNoProgramDlg : public CQuestionPrompt {
public:
    static constexpr UINT IDD = 279;

    explicit CNoProgramDlg(CTelvixDlg* pMainDlg, CWnd* pParent = nullptr);

    void OnPaint() override;

    CTelvixDlg* m_pMainDlg = nullptr;

private:
    void DrawQuestion();
};
