#pragma once

// The call log: the phone's received, dialled and missed calls as one list, newest first, a page
// at a time, each row the call's first number with an icon for its kind. The lists are downloaded
// every time the screen opens and on "refresh"; nothing is kept on the card. Opening it clears the
// missed-call count and tells the subscribed programs so. A row opens the call's detail, from
// which the number can be called back.

#include "phone/core/StoredFiles.h"
#include "phone/screens/ListIcons.h"
#include "phone/screens/PhoneListScreen.h"

class CCallLogDlg : public CPhoneListScreen {
public:
    explicit CCallLogDlg(CWnd* parent);

    BOOL OnInitDialog() override;

    // Empties the list and gives the manager its buffers back; with `resetButtons` the rows are
    // emptied and disabled too.
    void ClearCallLog(bool resetButtons);
    const ContactList& Calls() const { return m_calls; }
    // The skin's icon key of a call of that memory type.
    static LPCWSTR IconFor(int memoryType);

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnDestroy() override;
    void OnCloseRequest() override;

private:
    void Load();
    void OnButtonClick(CLayoutBtn& button);
    void ShowDetail(const BYTE* call);

    // Received ("RC"), missed ("MC") and dialled ("DC") calls as the manager handed them out.
    BYTE* m_pReceived = nullptr;
    BYTE* m_pMissed = nullptr;
    BYTE* m_pDialled = nullptr;
    // Points into the three buffers, newest first.
    ContactList m_calls;
    CListIcons m_icons;
};

// One call: its kind, the party's name and number, the date and time, and "Dial", which calls the
// number back through the call-out screen and then keeps the mini call window up while the call
// lasts.
class CCallLogInfoDlg : public CPanelScreen {
public:
    explicit CCallLogInfoDlg(CWnd* parent);

    // Before DoModal; the entry stays the caller's.
    void SetEntry(const PhonebookEntry* entry) { m_pEntry = entry; }
    BOOL OnInitDialog() override;

    const CString& Title() const { return m_title.text; }
    const CString& DateShown() const { return m_dateInfo.text; }
    const CString& TimeShown() const { return m_timeInfo.text; }

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnCloseRequest() override;
    void OnPaint() override;

private:
    void LayOut();
    void OnButtonClick(CLayoutBtn& button);
    void DialBack();
    void OnCallActive(WPARAM state);

    std::u16string m_skinFile;
    StaticInfo m_title;
    StaticInfo m_nameLabel;
    StaticInfo m_numberLabel;
    StaticInfo m_dateLabel;
    StaticInfo m_timeLabel;
    StaticInfo m_nameInfo;
    StaticInfo m_numberInfo;
    StaticInfo m_dateInfo;
    StaticInfo m_timeInfo;
    CLayout m_titleLayout;
    CLayout m_infoLayout;
    bool m_bCallActive = false;
    const PhonebookEntry* m_pEntry = nullptr;
};
