#pragma once

#include "platform/include/platform.h"
#include "tv/core/CBitmapLabel.h"
#include "tv/screens/CTvScreen.h"

#include <vector>

class CTelvixDlg;
class cInformation;
class cService;

// What the preview and the programme list share: the current mode's available services, taken
// once when the screen opens and shown a page at a time with one place of the page selected; the
// page buttons, the exit button and the title over the background and panel pictures; and the
// main dialog, which takes the selected service when the screen closes. Every paint covers the
// whole window, and a screen that goes to the back draws its whole page again when it comes back.
class CServicePageScreen : public CTvScreen {
public:
    BOOL OnEraseBkgnd(CDC*) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimised) override;

    cInformation* m_pInfo = nullptr;
    CTelvixDlg* m_pMainDlg = nullptr;
    // The mode shown (1 TV, 2 radio) and its available services in the available list's order.
    int m_nMode = 1;
    std::vector<cService*> m_Services;
    int m_nPage = 0;
    int m_nPageCount = 0;
    // The page last drawn whole; -1 has the next drawing draw the whole page.
    int m_nDrawnPage = -1;
    // The selected place of the page, -1 for none, and the one before it.
    int m_nSel = -1;
    int m_nPrevSel = -1;

protected:
    CServicePageScreen(UINT templateId, cInformation* pInfo, CTelvixDlg* pMainDlg, CWnd* pParent);

    CBitmapButton m_PageUp;
    CBitmapButton m_PageDown;
    CBitmapButton m_Exit;
    CBitmapLabel m_Title;
    CBitmap m_Background;
    CBitmap m_Panel;
};
