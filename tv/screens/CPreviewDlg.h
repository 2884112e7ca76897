#pragma once

#include "platform.h"

class CTelvixDlg;
class cInformation;

// The six-picture preview. The caller stops the player and disconnects the play graph first. It
// answers MSG_EXIT when the program is to close; closing, it hands the selected cell's service (or
// none) to the main dialog's m_pPlayService.
class CPreviewDlg : public CDialog {
public:
    static constexpr UINT IDD = 215;

    CPreviewDlg(cInformation* pInfo, CTelvixDlg* pMainDlg);
    cInformation* m_pInfo = nullptr;
    CTelvixDlg* m_pMainDlg = nullptr;
};
