#pragma once

#include "platform/include/platform.h"
#include "tv/core/CBitmapLabel.h"
#include "tv/screens/CTvScreen.h"
#include "tv/screens/EpgDays.h"

#include <vector>

class cInformation;

// One guide event in full: the playing service's caption with the event's name, its date and
// time, and its description broken into lines, five lines to a page. It copies the event from the
// guide's day when it opens. Ends with IDOK (exit) or MSG_EXIT.
class CEventDetailDlg : public CTvScreen {
public:
    static constexpr UINT IDD = 272;
    static constexpr UINT IDC_TITLE = 1063;
    static constexpr UINT IDC_DATE = 1064;
    // The description's font.
    static constexpr int FONT_HEIGHT = 20;

    // `position` is 1-based in `dayEvents`; a position outside it shows an empty description.
    CEventDetailDlg(int position, const std::vector<EpgEvent>& dayEvents, cInformation* pInfo, CWnd* pParent);

    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    void OnDestroy() override;

    cInformation* m_pInfo = nullptr;
    int m_nPosition = 0;
    const std::vector<EpgEvent>& m_DayEvents;
    bool m_bHasEvent = false;
    EpgEvent m_Event;
    std::u16string m_strDescription;
    std::vector<EpgLine> m_Lines;
    int m_nLineCount = 0;
    int m_nPage = 0;
    int m_nPageCount = 0;

private:
    // The description's panel, its heading and the lines of the page.
    void DrawDescription();
    void UpdateTitle();

    CBitmapButton m_PageUp;
    CBitmapButton m_PageDown;
    CBitmapButton m_Exit;
    CBitmapLabel m_TitleLabel;
    CBitmapLabel m_DateLabel;
    // The labels' texts, which the labels show without copying.
    std::u16string m_strTitle;
    std::u16string m_strDate;
    CBitmap m_Background;
    CBitmap m_Panel;
    CFont m_Font;
};
