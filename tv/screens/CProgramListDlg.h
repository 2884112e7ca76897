#pragma once

#include "platform.h"

class CTelvixDlg;
class cInformation;

// The programme list: 34 when notify code 34 comes with lParam 1, MSG_EXIT when the program is to
// close, another value when the user closes it; closing, it hands the selected row's service (or
// none) to the main dialog's m_pPlayService.
class CProgramListDlg : public CDialog {
public:
    static constexpr UINT IDD = 227;

    CProgramListDlg(cInformation* pInfo, CTelvixDlg* pMainDlg);
    cInformation* m_pInfo = nullptr;
    CTelvixDlg* m_pMainDlg = nullptr;
};
