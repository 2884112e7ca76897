/*
 * Shows a page of on/off switches bound to one registry section. SetPage must give the skin file
 * and section before the dialog opens; LayOut reads the skin, and ShowSwitches sets each named
 * switch from the registry, defaulting to the skin's initVal and then to the table below. A click
 * flips a switch and writes it at once, while the "exit" button posts IDOK. Connection messages
 * and language changes redraw the phone line and captions.
 */
#include "phone/screens/SetInfoDlg.h"

#include "phone/app/CDialdeckApp.h"
#include "phone/app/CDialdeckDlg.h"
#include "phone/app/DialdeckTexts.h"
#include "phone/core/PhoneMessages.h"
#include "phone/core/SkinControls.h"
#include "phone/screens/PhoneScreenResources.h"

namespace {

// The value each reader of an option takes while the option was never written. A switch whose
// skin gives no "initVal" starts from it, so the page never shows "off" for an option in effect.
struct ReaderDefault {
    const char16_t* section;
    const char16_t* key;
    int value;
};
constexpr ReaderDefault READER_DEFAULTS[] = {
    { u"Phonebook", u"SaveMemory", 1 },
    { u"SMS", u"SaveMemory", 1 },
    { u"SMS", u"ImcomingSMS", 1 },
    { u"HF", u"OnWhenLanuch", 1 },
};

// Case-insensitive on both section and key; any pair outside the table gives 0. For section "sms"
// and key "SaveMemory" it answers 1.
int ReaderDefaultOf(const std::u16string& section, LPCWSTR key)
{
    for (const ReaderDefault& entry : READER_DEFAULTS) {
        if (_wcsicmp(entry.section, section.c_str()) == 0 && _wcsicmp(entry.key, key) == 0)
            return entry.value;
    }
    return 0;
}

} // namespace

// A missing panel window counts as not connected.
bool PanelConnected()
{
    auto* panel = static_cast<CDialdeckDlg*>(CDialdeckApp::Get().GetWindowRef(WindowRef::Panel));
    return panel && panel->IsConnected();
}

std::u16string PhoneTextFor(bool connected)
{
    return connected ? CDialdeckApp::Get().SettingsPhoneName() : LanguageText(TEXT_NO_PHONE);
}

CSetInfoDlg::CSetInfoDlg(CWnd* parent)
    : CPanelScreen(IDD_SET_INFO, parent)
{
    // The templates must exist before the dialog is created from IDD_SET_INFO.
    AddPhoneScreenDialogs();
    TakeMouse({ &m_buttonLayout });
}

void CSetInfoDlg::SetPage(LPCWSTR skinFile, LPCWSTR section)
{
    m_skinFile = skinFile;
    m_section = section;
}

BOOL CSetInfoDlg::OnInitDialog()
{
    CPanelScreen::OnInitDialog();
    SetForegroundWindow();
    LayOut();
    ShowWindow(SW_SHOW);
    Invalidate(FALSE);
    UpdateWindow();
    return TRUE;
}

void CSetInfoDlg::LayOut()
{
    // Kept in a member: ShowSwitches and the language change read the same file again.
    m_skinPath = SkinFilePath(u"Mainskin", m_skinFile);
    LPCWSTR ini = m_skinPath.c_str();
    PlaceFromSkin(ini);
    GetStaticCtlInfoFromSetting(m_titleText, u"st_Title", ini);
    GetStaticCtlInfoFromSetting(m_phoneText, u"st_Mobile", ini);
    m_phoneText.text = PhoneTextFor(PanelConnected()).c_str();
    m_buttonLayout.InitLayout(ini, u"btn_layout", m_hWnd);
    ShowSwitches();
}

void CSetInfoDlg::ShowSwitches()
{
    CPtrList* buttons = m_buttonLayout.GetAllbtnList();
    for (POSITION at = buttons->GetHeadPosition(); at;) {
        auto* button = static_cast<CLayoutBtn*>(buttons->GetNext(at));
        // Buttons with no name or with m_nKind 0 are left untouched.
        if (button->m_strName.IsEmpty() || button->m_nKind == 0)
            continue;
        int start = 0;
        // The start value is the skin's initVal first, else the table's: a switch "ImcomingSMS" in
        // section "SMS" without initVal starts at 1.
        if (!al_GetSettingInt(button->GetSection(), u"initVal", m_skinPath.c_str(), &start))
            start = ReaderDefaultOf(m_section, button->m_strName);
        // Preset to start, so a read that writes nothing shows the start value.
        int value = start;
        al_GetRegSettingInt(m_section.c_str(), button->m_strName, start, &value);
        button->SetValue(value);
    }
}

void CSetInfoDlg::OnButtonClick(CLayoutBtn& button)
{
    if (button.m_strName.IsEmpty())
        return;
    // Matched case-insensitively; the page closes through a posted IDOK, not from inside the
    // click.
    if (button.m_strName.CompareNoCase(u"exit") == 0) {
        PostMessage(WM_COMMAND, IDOK);
        return;
    }
    // Written at once: closing the page by any means keeps every flip.
    int value = button.m_nValue == 0 ? 1 : 0;
    // Any nonzero value counts as on and flips to 0; only 0 flips to 1.
    button.SetValue(value);
    al_SetRegSettingInt(m_section.c_str(), button.m_strName, value);
}

void CSetInfoDlg::ShowPhone(bool connected)
{
    m_phoneText.text = PhoneTextFor(connected).c_str();
    RedrawStatics(m_buttonLayout, { &m_phoneText });
}

void CSetInfoDlg::OnLanguageChanged()
{
    int titleId = 0;
    // The title is re-read only when the skin gives a positive TextId; otherwise it keeps its
    // text.
    if (al_GetSettingInt(u"st_Title", u"TextId", m_skinPath.c_str(), &titleId) && titleId > 0)
        m_titleText.text = LanguageText(titleId).c_str();
    // A connected phone's name is no language text, so it stays.
    if (!PanelConnected())
        m_phoneText.text = LanguageText(TEXT_NO_PHONE).c_str();
    m_buttonLayout.UpdateLanguage();
    // The layout takes its new captions without painting them: the whole page is drawn again.
    Invalidate(FALSE);
    UpdateWindow();
}

LRESULT CSetInfoDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LAYOUTBTN_CLICK:
        OnButtonClick(*reinterpret_cast<CLayoutBtn*>(lparam));
        return 1;
    case WM_PHONE_CONNECTSTATUS:
        // Only 1 means connected; any other value shows the no-phone text.
        ShowPhone(wparam == 1);
        return 0;
    case WM_PHONE_LANGCHANGED:
        OnLanguageChanged();
        return 0;
    default:
        return CPanelScreen::WindowProc(message, wparam, lparam);
    }
}

void CSetInfoDlg::OnCloseRequest()
{
    EndDialog(IDOK);
}

void CSetInfoDlg::OnPaint()
{
    // Straight onto the window: the layout's picture covers all of it before the texts go on.
    CPaintDC dc(this);
    m_buttonLayout.DrawLayout(dc);
    DrawStaticText2(dc, m_titleText);
    DrawStaticText(dc, m_phoneText, 0);
}
