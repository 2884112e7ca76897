#pragma once

// The phonebook: the phone's contacts a page at a time, filled from the stored contacts file on
// the card or by downloading them from the phone (then stored again), sorted first name first or
// last name first. Beside the list: refresh (download again), the call log and the dial pad. A
// contact opens the number chooser, which dials the number tapped.

#include "phone/core/StoredFiles.h"
#include "phone/screens/ListIcons.h"
#include "phone/screens/PhoneListScreen.h"

#include <memory>
#include <vector>

class CPhoneBookDlg : public CPhoneListScreen {
public:
    explicit CPhoneBookDlg(CWnd* parent);

    BOOL OnInitDialog() override;

    // Empties both lists and releases the buffer they point into; with `resetButtons` the rows are
    // emptied and disabled too.
    void ClearContacts(bool resetButtons);

    // 1 first name first, 0 last name first.
    enum Order {
        LastFirst = 0,
        FirstLast = 1,
    };

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnDestroy() override;
    void OnCloseRequest() override;

private:
    void Reload();
    void Download();
    void SortContacts(int order);
    void ShowFirstPage();
    void OnButtonClick(CLayoutBtn& button);
    void OnCallActive();
    void Refresh();
    void OpenDialPad();
    void ShowNumbers(const BYTE* contact);
    bool PhoneSupports(int function) const { return m_support.functions[function] == 1; }

    // The manager's buffer after a download, or the stored file's after a load.
    BYTE* m_pDownloaded = nullptr;
    SharedBuffer m_stored;
    bool m_bFromFile = false;
    // In load order, and in the order shown; both point into the buffer.
    ContactList m_master;
    ContactList m_display;
    CListIcons m_icons;
    PhoneSupportFun m_support {};
    int m_nOrder = LastFirst;
};

// The numbers of one contact on the buttons "mobile", "office", "fax", "home" and "normal"; a tap
// dials the number, or only beeps while a call is up. The chooser stays open.
class CPhoneNumberDlg : public CPanelScreen {
public:
    explicit CPhoneNumberDlg(CWnd* parent);

    // Before DoModal; the numbers stay the caller's.
    void SetContact(const std::u16string& name, const std::vector<std::unique_ptr<PhonebookField>>* numbers);
    BOOL OnInitDialog() override;

    // The button a number of that field type goes on.
    static LPCWSTR ButtonForType(int fieldType);
    const CString& Title() const { return m_title.text; }

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnCloseRequest() override;
    void OnPaint() override;

private:
    void LayOut();
    void OnButtonClick(CLayoutBtn& button);
    // Dials the number on the button, or only beeps while a call is up.
    void Dial(const CLayoutBtn& button);

    std::u16string m_name;
    const std::vector<std::unique_ptr<PhonebookField>>* m_pNumbers = nullptr;
    StaticInfo m_title;
    CLayout m_titleLayout;
    CLayout m_buttonLayout;
    bool m_bCallActive = false;
};
