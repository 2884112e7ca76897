#pragma once

#include "platform.h"

// The storage-card warning overlay "dtv.sd": made modeless by the main dialog and kept hidden at
// the bottom until WM_DTV_SHOW_CARD_WARNING brings it up full screen.
class CCardWarnDlg : public CDialog {
public:
    static constexpr UINT IDD = 292;

    explicit CCardWarnDlg(CWnd* pParent = nullptr);
    LPARAM m_nWarning = 0;
};
