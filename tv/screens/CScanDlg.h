#pragma once

#include "platform.h"

class cInformation;

// The channel scan over the main dialog's service information: IDOK when it finished, IDCANCEL when
// stopped, MSG_EXIT when the program is to close. Closing, it hands the first service of the mode
// to the main dialog's m_pPlayService, writes the first TV and radio positions into DtvParm and saves
// it through the main dialog.
class CScanDlg : public CDialog {
public:
    static constexpr UINT IDD = 202;

    explicit CScanDlg(cInformation* pInfo);
    cInformation* m_pInfo = nullptr;
    // Set by the caller before the scan runs: the AreaTable entry and SCAN_FULL or SCAN_FAST.
    int m_nArea = 0;
    int m_nSearchKind = 0;
};
