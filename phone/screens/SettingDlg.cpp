#include "phone/screens/SettingDlg.h"

#include "phone/app/CDialdeckApp.h"
#include "phone/app/CDialdeckDlg.h"
#include "phone/app/DialdeckAccess.h"
#include "phone/app/DialdeckTexts.h"
#include "phone/core/PhoneMessages.h"
#include "phone/core/SearchPairDlg.h"
#include "phone/core/SkinControls.h"
#include "phone/screens/ButtonActions.h"
#include "phone/screens/PairListDlg.h"
#include "phone/screens/PhoneManagerDlg.h"
#include "phone/screens/PhoneScreenResources.h"
#include "phone/screens/SetInfoDlg.h"

namespace {

// The Bluetooth software's version, as the screen always shows it.
constexpr const WCHAR* BT_VERSION = u"V01.09.01.10";

void PostToPanel(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (HWND panel = App().WindowOf(WindowRef::Panel))
        ::PostMessage(panel, message, wparam, lparam);
}

// A phone was ever connected: the settings file names it.
bool KnowsPhoneName()
{
    WCHAR name[260] = {};
    al_GetSettingString(u"mobile", u"name", App().m_settingsFile.c_str(), name, 260);
    return name[0] != 0;
}

int ConnectSetting(int defaultValue)
{
    int wanted = defaultValue;
    al_GetRegSettingInt(u"Phone", u"bConnect", defaultValue, &wanted);
    return wanted;
}

// The connection toggle with the caption of a value and that value, whatever it showed before.
void ShowToggle(CLayoutBtn& toggle, int value, int textId)
{
    toggle.UpdateBtnInfo(u"", LanguageText(textId).c_str(), FALSE);
    toggle.SetValue(value);
}

} // namespace

CSettingDlg::CSettingDlg(CWnd* parent)
    : CPanelScreen(IDD_SETTING, parent)
{
    AddPhoneScreenDialogs();
    TakeMouse({ &m_titleLayout, &m_buttonLayout, &m_statusLayout });
}

BOOL CSettingDlg::OnInitDialog()
{
    CPanelScreen::OnInitDialog();
    SetForegroundWindow();
    LayOut();
    ShowWindow(SW_SHOW);
    Invalidate(FALSE);
    UpdateWindow();
    // Opened during a call: the buttons that would drop the call are off at once.
    if (int state = App().GetCallState(); state != 0)
        OnCallActive(static_cast<WPARAM>(state));
    return TRUE;
}

void CSettingDlg::LayOut()
{
    m_skinFile = SkinFilePath(u"Mainskin", u"setting.ini");
    LPCWSTR ini = m_skinFile.c_str();
    PlaceFromSkin(ini);
    GetStaticCtlInfoFromSetting(m_titleText, u"st_Title", ini);
    GetStaticCtlInfoFromSetting(m_phoneText, u"st_Mobile", ini);
    GetStaticCtlInfoFromSetting(m_versionText, u"st_BTVersion", ini);
    m_versionText.text = BT_VERSION;
    // The title and status bands are layouts of files of their own, named relative to the skin
    // folder; a skin without them has none.
    auto layoutFrom = [&](LPCWSTR section, CLayout& layout) {
        WCHAR name[MAX_PATH] = {};
        if (al_GetSettingString(section, u"file", ini, name, MAX_PATH))
            layout.InitLayout((GetSkinFolder() + name).c_str(), u"layout", m_hWnd);
    };
    layoutFrom(u"Title_layout", m_titleLayout);
    m_buttonLayout.InitLayout(ini, u"btn_layout", m_hWnd);
    layoutFrom(u"Status_layout", m_statusLayout);
    m_phoneText.text = PhoneTextFor(PanelConnected()).c_str();

    CLayoutBtn* toggle = FindScreenButton(u"disconnect");
    if (!toggle)
        return;
    int wanted = ConnectSetting(0);
    if (wanted == 1) {
        ShowToggle(*toggle, wanted, TEXT_CONNECT_ON);
        toggle->EnableWindow(TRUE);
        return;
    }
    ShowToggle(*toggle, wanted, TEXT_CONNECT_OFF);
    // Nothing to connect to before a phone was ever connected.
    if (!KnowsPhoneName())
        toggle->EnableWindow(FALSE);
}

void CSettingDlg::ShowPhoneText(const std::u16string& text)
{
    m_phoneText.text = text.c_str();
    InvalidateRect(&m_phoneText.rect, FALSE);
    UpdateWindow();
}

LRESULT CSettingDlg::OnButtonClick(CLayoutBtn& button)
{
    LRESULT result = 1;
    RunButtonAction(button,
        {
            { u"PhoneManager", [&] { SearchForPhones(); } },
            { u"Pairlist", [&] { OpenPairList(); } },
            { u"PhonebookSet", [&] { OpenOptionPage(u"PhonebookSet.ini", u"Phonebook"); } },
            { u"SMSSet", [&] { OpenOptionPage(u"SMSSet.ini", u"SMS"); } },
            { u"HFSet", [&] { OpenOptionPage(u"HFSet.ini", u"HF"); } },
            { u"connect", [&] { OnConnectToggle(button); } },
            { u"disconnect", [&] { OnDisconnectButton(button); } },
            { u"closeap",
                [&] {
                    EndDialog(IDOK);
                    // The panel then hides or ends the program, as its own OK does.
                    PostToPanel(WM_COMMAND, IDOK, 0);
                    result = 0;
                } },
            { u"exit",
                [&] {
                    EndDialog(IDOK);
                    result = 0;
                } },
        });
    return result;
}

// The children are owned by this screen, so that it takes no tap while one runs over it.

void CSettingDlg::OpenOptionPage(LPCWSTR skinFile, LPCWSTR section)
{
    CSetInfoDlg page(this);
    page.SetPage(skinFile, section);
    RunChild(page);
}

void CSettingDlg::SearchForPhones()
{
    INT_PTR result = IDCANCEL;
    {
        CSearchPairDlg question(this);
        question.SetSkinFile(u"Search.ini", 0, nullptr);
        result = RunChild(question);
    }
    if (result == IDOK) {
        CPhoneManagerDlg manager(this);
        result = RunChild(manager);
    }
    if (result == IDOK) {
        m_bPhoneChanged = true;
        al_SetRegSettingInt(u"Phone", u"bConnect", 1);
        EndDialog(IDOK);
        return;
    }
    BackFromSearch();
}

void CSettingDlg::BackFromSearch()
{
    // A screen asked to close (the program ending, Bluetooth going off) asks for no connection.
    if (m_bClosing)
        return;
    Invalidate(FALSE);
    ShowWindow(SW_SHOW);
    UpdateWindow();
    // A search that ran has dropped the phone.
    if (ConnectSetting(1) == 1)
        PostToPanel(WM_PHONE_CONNECT, 0, 0);
}

void CSettingDlg::OpenPairList()
{
    CPairListDlg pairList(this);
    // The pair list's "Search" asks for the search.
    if (RunChild(pairList) == IDOK)
        SearchForPhones();
    else
        BackFromSearch();
}

void CSettingDlg::OnConnectToggle(CLayoutBtn& toggle)
{
    CDialdeckApp& app = App();
    if (toggle.m_nValue == 0) {
        al_SetRegSettingInt(u"Phone", u"bConnect", 1);
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        auto* panel = static_cast<CDialdeckDlg*>(app.GetWindowRef(WindowRef::Panel));
        app.m_manager.HFAudioConnect(panel && panel->HandsFreeOn() ? 1 : 0);
        app.m_manager.SetConnectStatusCallBack(OnConnectStatusCallback);
        int result = app.m_manager.ConnectMobile();
        CZolManagerAPI::ShowError(result);
        app.m_manager.SetIncomingframeCallBack(OnCallStatusCallback, OnIncomingSMSCallback);
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        if (result != MANAGER_OK)
            return;
        SetToggleButton(&toggle, 1, TEXT_CONNECT_OFF, TEXT_CONNECT_ON);
        if (KnowsPhoneName()) {
            app.m_connectWanted = true;
            // The connection report puts the name here.
            ShowPhoneText(LanguageText(TEXT_NO_PHONE));
        }
        return;
    }
    if (app.m_manager.DisconnectMobile() != MANAGER_OK)
        return;
    al_SetRegSettingInt(u"Phone", u"bConnect", 0);
    app.m_connectWanted = false;
    ShowPhoneText(LanguageText(TEXT_NO_PHONE));
    SetToggleButton(&toggle, 0, TEXT_CONNECT_OFF, TEXT_CONNECT_ON);
    // The panel learns of the disconnection, and the call ends with it.
    OnConnectStatusCallback(0);
}

void CSettingDlg::OnDisconnectButton(CLayoutBtn& button)
{
    CDialdeckApp& app = App();
    if (ConnectSetting(0) == 0) {
        // Nothing was to be connected: the screen closes and the panel connects.
        PostToPanel(WM_PHONE_CONNECT, 0, 0);
        SetToggleButton(&button, 1, TEXT_CONNECT_OFF, TEXT_CONNECT_ON);
        PostMessage(WM_COMMAND, IDOK);
        return;
    }
    if (app.m_manager.DisconnectMobile() != MANAGER_OK)
        return;
    al_SetRegSettingInt(u"Phone", u"bConnect", 0);
    // As the connection toggle disconnects: the panel clears the call, and a later resume does
    // not bring back the phone the user dropped.
    app.m_connectWanted = false;
    OnConnectStatusCallback(0);
    {
        CSearchPairDlg notice(this);
        notice.SetSkinFile(u"connectinfo.ini", 0, nullptr);
        RunChild(notice);
    }
    ShowPhoneText(LanguageText(TEXT_NO_PHONE));
    SetToggleButton(&button, 0, TEXT_CONNECT_OFF, TEXT_CONNECT_ON);
}

void CSettingDlg::OnConnectStatus(WPARAM connected)
{
    CLayoutBtn* toggle = FindScreenButton(u"disconnect");
    // A phone that was wanted may be switched off again; not during a call, which keeps it off.
    if (toggle && toggle->m_bDisabled && KnowsPhoneName() && App().m_connectWanted && !m_bCallBusy)
        toggle->EnableWindow(TRUE);
    bool up = connected == 1;
    m_phoneText.text = PhoneTextFor(up).c_str();
    InvalidateRect(&m_phoneText.rect, FALSE);
    if (toggle)
        ShowToggle(*toggle, up ? 1 : 0, up ? TEXT_CONNECT_ON : TEXT_CONNECT_OFF);
    // An option page shows the phone's name too.
    SendToChild(WM_PHONE_CONNECTSTATUS, connected, 0);
}

void CSettingDlg::OnLanguageChanged()
{
    int titleId = 0;
    if (al_GetSettingInt(u"st_Title", u"TextId", m_skinFile.c_str(), &titleId) && titleId > 0)
        m_titleText.text = LanguageText(titleId).c_str();
    if (!PanelConnected())
        m_phoneText.text = LanguageText(TEXT_NO_PHONE).c_str();
    m_buttonLayout.UpdateLanguage();
    // The toggle's caption is its value's, which the layout's texts do not cover.
    if (CLayoutBtn* toggle = FindScreenButton(u"Connect"))
        toggle->UpdateBtnInfo(u"", LanguageText(toggle->m_nValue == 0 ? TEXT_CONNECT_OFF : TEXT_CONNECT_ON).c_str(), FALSE);
    // The layouts take their new captions without painting them: the whole screen is drawn again.
    Invalidate(FALSE);
    UpdateWindow();
    PostToChild(WM_PHONE_LANGCHANGED, 0, 0);
}

void CSettingDlg::OnCallActive(WPARAM state)
{
    bool busy = state != 0;
    if (busy != m_bCallBusy) {
        for (auto name : { u"PhoneManager", u"PairList", u"BT", u"Connect" }) {
            if (CLayoutBtn* button = FindScreenButton(name))
                button->EnableWindow(!busy);
        }
        m_bCallBusy = busy;
    }
    SendToChild(WM_PHONE_CALLACTIVE, state, 0);
}

LRESULT CSettingDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LAYOUTBTN_CLICK:
        return OnButtonClick(*reinterpret_cast<CLayoutBtn*>(lparam));
    case WM_PHONE_CONNECTSTATUS:
        OnConnectStatus(wparam);
        return 0;
    case WM_PHONE_LANGCHANGED:
        OnLanguageChanged();
        return 0;
    case WM_PHONE_CALLACTIVE:
        OnCallActive(wparam);
        return 0;
    case WM_PHONE_RESUMECLOSE:
        SendToChild(message, wparam, lparam);
        return 0;
    default:
        return CPanelScreen::WindowProc(message, wparam, lparam);
    }
}

void CSettingDlg::OnCloseRequest()
{
    EndDialog(IDOK);
}

void CSettingDlg::OnPaint()
{
    // Straight onto the window: the layouts' pictures cover all of it before the texts go on.
    CPaintDC dc(this);
    m_titleLayout.DrawLayout(dc);
    m_buttonLayout.DrawLayout(dc);
    m_statusLayout.DrawLayout(dc);
    DrawStaticText2(dc, m_phoneText);
    DrawStaticText2(dc, m_titleText);
    DrawStaticText2(dc, m_versionText);
}
