#pragma once

#include "platform.h"

// The tuner warning overlay "dtv.tuner": made modeless by the main dialog and kept hidden at the
// bottom until WM_DTV_SHOW_TUNER_WARNING brings it up full screen; its button closes the program.
class CTunerWarnDlg : public CDialog {
public:
    static constexpr UINT IDD = 306;

    explicit CTunerWarnDlg(CWnd* pParent = nullptr);
};
