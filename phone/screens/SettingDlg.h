#pragma once

// The phone link's settings screen, opened from the main panel: the connected phone's name and
// the Bluetooth software's version; the connection to the known phone switched off and on; the
// pair list, the search and device manager, the option pages of the phonebook, the messages and
// hands-free; and the end of the program. A phone paired here ends the screen with IDOK and
// PhoneChanged set, on which the panel connects to it. While it is open it is the application's
// settings screen, which the connection reports reach.

#include "phone/screens/PanelScreen.h"

#include <string>

class CSettingDlg : public CPanelScreen {
public:
    explicit CSettingDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    // A phone was paired and acknowledged here: the opener is to connect to it.
    bool PhoneChanged() const { return m_bPhoneChanged; }
    const CString& PhoneText() const { return m_phoneText.text; }
    const CString& VersionText() const { return m_versionText.text; }

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnCloseRequest() override;
    void OnPaint() override;

private:
    void LayOut();
    // Answers 0 when the click ended the screen.
    LRESULT OnButtonClick(CLayoutBtn& button);
    void OpenOptionPage(LPCWSTR skinFile, LPCWSTR section);
    // The question "Search.ini", then the device manager; a pairing acknowledged there ends the
    // screen, anything else comes back to it.
    void SearchForPhones();
    // Back from the search or the pair list without a new phone: the panel reconnects the known
    // phone when "Phone" "bConnect" (default 1) asks for it.
    void BackFromSearch();
    void OpenPairList();
    void OnConnectToggle(CLayoutBtn& toggle);
    void OnDisconnectButton(CLayoutBtn& button);
    void OnConnectStatus(WPARAM connected);
    void OnLanguageChanged();
    void OnCallActive(WPARAM state);
    // Gives phoneText a new text and draws it at once.
    void ShowPhoneText(const std::u16string& text);

    bool m_bPhoneChanged = false;
    StaticInfo m_phoneText;
    StaticInfo m_titleText;
    StaticInfo m_versionText;
    CLayout m_titleLayout;
    CLayout m_buttonLayout;
    CLayout m_statusLayout;
    bool m_bCallBusy = false;
    std::u16string m_skinFile;
};
