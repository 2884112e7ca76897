#pragma once

// The base of the phone link's list screens: a page laid out from its skin file with a title
// band, a paged list of "data" buttons and a column of command and page buttons; it runs one child
// dialog at a time and passes the main panel's messages on to it.

#include "libraries/phonedriver/PhoneRecords.h"
#include "phone/screens/PagedButtonList.h"
#include "phone/screens/PanelScreen.h"

#include <string>

class CPhoneListScreen : public CPanelScreen {
protected:
    CPhoneListScreen(UINT templateId, CWnd* parent, CPagedButtonList::Counter counter);

    // Lays the screen out from "<folder>\<file>" of the skin folder: section "panel", the statics
    // "st_PageCount" and "st_Title", the title layout (section "layout" of the file named by
    // "Title_layout" "file"), the buttons (section "layout" of the file named by "Button_layout"
    // "file", the screen's own section "Btn_layout" when that file is missing, or, with
    // `buttonsInFile` false, the section "Button_layout" itself) and the section "Status_layout".
    // Every mouse message goes to the three layouts.
    void LayOutList(LPCWSTR folder, LPCWSTR file, bool buttonsInFile);
    // Shows the window and paints it at once.
    void ShowNow();
    // What came of asking "Pair.ini" about a device and pairing with it under the progress dialog.
    enum class PairingOutcome {
        Declined,     // the question was not answered OK
        Acknowledged, // paired, and "info.ini" answered OK
        Paired,       // paired, the notice closed otherwise
        Retry,        // failed, and "PAIR_Failed.INI" answered OK
        Failed,       // failed, the notice closed otherwise
    };
    PairingOutcome AskAndPair(const DeviceRecord* device, int questionMode);

    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnPaint() override;

    std::u16string m_skinFile;
    StaticInfo m_pageText;
    StaticInfo m_titleText;
    CLayout m_titleLayout;
    CLayout m_statusLayout;
    CLayout m_buttonLayout;
    CPagedButtonList m_list;

private:
    CPagedButtonList::Counter m_counter;
};
