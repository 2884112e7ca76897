#pragma once

// One page of on/off options, laid out from its skin file in "Mainskin": the settings screen runs
// it for the phonebook ("PhonebookSet.ini", section "Phonebook"), the messages ("SMSSet.ini",
// "SMS") and hands-free ("HFSet.ini", "HF"). Each switch of the skin is a toggle button named after
// the setting it stands for in the page's section; a tap flips it and writes the setting at once.
// The page also shows the connected phone's name.

#include "phone/screens/PanelScreen.h"

#include <string>

class CSetInfoDlg : public CPanelScreen {
public:
    explicit CSetInfoDlg(CWnd* parent = nullptr);

    // The page's skin file (in "Mainskin") and the settings section of its switches; before
    // DoModal.
    void SetPage(LPCWSTR skinFile, LPCWSTR section);

    BOOL OnInitDialog() override;

    const CString& PhoneText() const { return m_phoneText.text; }

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnCloseRequest() override;
    void OnPaint() override;

private:
    void LayOut();
    // Each named switch shows its setting; a setting never written shows the skin's "initVal",
    // else the value its reader takes then.
    void ShowSwitches();
    void OnButtonClick(CLayoutBtn& button);
    void ShowPhone(bool connected);
    void OnLanguageChanged();

    StaticInfo m_phoneText;
    StaticInfo m_titleText;
    std::u16string m_skinFile = u"PhonebookSet.ini";
    std::u16string m_section = u"Phonebook";
    std::u16string m_skinPath;
    CLayout m_buttonLayout;
};

// Whether the main panel is connected to the phone now.
bool PanelConnected();
// What the settings screens show for the phone: its name while connected, else text 10005.
std::u16string PhoneTextFor(bool connected);
