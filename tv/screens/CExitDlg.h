#pragma once

#include "platform.h"

class CTelvixDlg;

// The exit confirmation: IDOK when the user confirms, IDCANCEL when they decline, MSG_EXIT when
// the home screen closes the program while it is open. Its texts use the main dialog's second and
// third 16-point fonts.
class CExitDlg : public CDialog {
public:
    static constexpr UINT IDD = 278;

    explicit CExitDlg(CTelvixDlg* pMainDlg);
    CTelvixDlg* m_pMainDlg = nullptr;
};
