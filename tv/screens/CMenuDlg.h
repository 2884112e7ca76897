#pragma once

#include "platform.h"

class CTelvixDlg;
class CTsPlayer;
class cInformation;
struct DtvParm;

// The TV menu, one object per process made at the first menu command. Before each run the caller
// sets the service information, the player, the settings record and the selection (0). It answers
// MSG_EXIT when the program is to close; otherwise m_nSelection tells the caller what to open.
class CMenuDlg : public CDialog {
public:
    static constexpr UINT IDD = 185;
    static constexpr int MENU_CHANNEL_LIST = 1;
    static constexpr int MENU_PREVIEW = 2;
    static constexpr int MENU_SCAN = 11;

    explicit CMenuDlg(CWnd* pParent = nullptr);

    cInformation* m_pInfo = nullptr;
    CTsPlayer* m_pPlayer = nullptr;
    DtvParm* m_pDtvParm = nullptr;
    int m_nSelection = 0;
};
