/*
 * Implements the phonebook and its number chooser. WM_PHONE_RELOAD runs Reload, which either
 * downloads at once or loads the card's contacts file, and WM_PHONE_LOAD runs Download. Either one
 * fills m_master with pointers into one buffer, and SortContacts copies them into m_display in the
 * chosen order before refilling the first page. A tapped row's packed contact goes to ShowNumbers
 * and on to CPhoneNumberDlg.
 */
#include "phone/screens/PhoneBookDlg.h"

#include "phone/app/CDailPadDlg.h"
#include "phone/app/CDialdeckApp.h"
#include "phone/app/DialdeckAccess.h"
#include "phone/core/Contacts.h"
#include "phone/core/PackedRecords.h"
#include "phone/core/PhoneMessages.h"
#include "phone/screens/ButtonActions.h"
#include "phone/screens/CallLogDlg.h"
#include "phone/screens/PBKProgDlg.h"
#include "phone/screens/PhoneScreenResources.h"

#include <iterator>

namespace {

constexpr int MEMORY_TYPE_PHONE = 1;

// A contact without a name shows under its first number, in the rows and the chooser's title.
std::u16string NameInOrder(const PhonebookEntry& contact, int order)
{
    return PhonebookListName(contact, order == CPhoneBookDlg::FirstLast ? ContactOrder::FirstLast : ContactOrder::LastFirst);
}

} // namespace

CPhoneBookDlg::CPhoneBookDlg(CWnd* parent)
    : CPhoneListScreen(IDD_PHONE_LIST, parent, CPagedButtonList::Counter::Tight)
{
    // The index counts over the whole list, so this walks m_display from its start. The packed
    // pointer becomes the row's user data for a "data" tap. MEimage is picked for memory type
    // MEMORY_TYPE_PHONE and SMimage for any other.
    m_list.m_fill = [this](CLayoutBtn& button, int index) {
        auto at = m_display.begin();
        std::advance(at, index);
        auto contact = UnpackedContact(*at);
        button.m_pUserData = *at;
        m_icons.Show(button, contact->memoryType == MEMORY_TYPE_PHONE ? u"MEimage" : u"SMimage",
            NameInOrder(*contact, m_nOrder).c_str(), FALSE);
    };
    m_list.m_empty = [this](CLayoutBtn& button) { m_icons.Show(button, u"Norimage", u"", TRUE); };
}

BOOL CPhoneBookDlg::OnInitDialog()
{
    CPhoneListScreen::OnInitDialog();
    SetForegroundWindow();
    LayOutList(u"PhoneBook", u"panel.ini", true);
    m_icons.Load(m_skinFile.c_str(), { u"MEimage", u"SMimage", u"Norimage" });
    for (CLayoutBtn* button : m_list.Buttons())
        CPagedButtonList::SetEnabled(button, false);
    // Read before any PhoneSupports check, since every check reads m_support.
    Manager().GetPhoneSupportFun(&m_support);
    if (!PhoneSupports(PHONE_SUPPORT_PHONEBOOK))
        CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"refresh"), false);
    if (!PhoneSupports(PHONE_SUPPORT_CALL_LOG))
        CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"calllog"), false);
    ShowNow();
    // Posted, so the contacts load only after the screen has shown itself.
    PostMessage(WM_PHONE_RELOAD);
    return TRUE;
}

void CPhoneBookDlg::Reload()
{
    CDialdeckApp& app = CDialdeckApp::Get();
    if (app.GetCallState() != 0)
        OnCallActive();
    int loadAtOpening = 0;
    // With the setting at 1 the screen downloads instead of reading the card, does so only while
    // no call is up, and skips the sort below.
    al_GetRegSettingInt(u"PhoneBook", u"LoadWhenLanuch", 0, &loadAtOpening);
    if (loadAtOpening == 1) {
        if (app.GetCallState() == 0)
            Download();
        return;
    }
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    std::u16string folder;
    // Set before the load so that ClearContacts frees m_stored rather than asking the manager to
    // release memory.
    m_bFromFile = true;
    if (GetStorageCardFolder(&folder))
        LoadContactsFile(folder + u"Contacts", m_master, m_stored);
    // SortContacts returns early when asked for the order it already holds, so the order is first
    // set to the other one. This way the sort, the first page and the switch are always redone.
    m_nOrder = LastFirst;
    SortContacts(FirstLast);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void CPhoneBookDlg::Download()
{
    if (!PhoneSupports(PHONE_SUPPORT_PHONEBOOK))
        return;
    int result = MANAGER_OK;
    bool cancelled = false;
    {
        // Scoped so that the progress dialog, which fills m_master and m_pDownloaded, is gone
        // before the error shows.
        CPBKProgDlg progress(this);
        progress.SetJob(CPBKProgDlg::Contacts, &m_master, &m_pDownloaded, nullptr, nullptr);
        RunChild(progress);
        result = progress.Result();
        cancelled = progress.Cancelled();
    }
    CZolManagerAPI::ShowError(result);
    // A download that was stopped is shown but never replaces the whole stored file.
    if (result == MANAGER_OK && !cancelled)
        StoreDownload(u"PhoneBook", [&](const std::u16string& folder) { return SaveContactsFile(folder + u"Contacts", m_master); });
    m_nOrder = LastFirst;
    SortContacts(FirstLast);
}

void CPhoneBookDlg::SortContacts(int order)
{
    if (order == m_nOrder)
        return;
    // A copy is sorted, so m_master keeps load order: contacts loaded as B, A, C are shown as A,
    // B, C.
    std::vector<BYTE*> contacts(m_master.begin(), m_master.end());
    SortPackedContacts(contacts, order == FirstLast ? ContactOrder::FirstLast : ContactOrder::LastFirst);
    m_display.assign(contacts.begin(), contacts.end());
    m_nOrder = order;
    ShowFirstPage();
    // The switch shows the order a tap turns to.
    CLayoutBtn* sortType = m_statusLayout.FindButtonByName(u"sortType");
    // The switch takes 0 for FirstLast and 1 for LastFirst, and is set only when its value
    // differs.
    int value = order == FirstLast ? 0 : 1;
    if (sortType && sortType->m_nValue != value)
        sortType->SetValue(value);
}

void CPhoneBookDlg::ShowFirstPage()
{
    m_list.Reset(static_cast<int>(m_display.size()));
    m_list.FillPage(0);
    m_list.ShowPageCount();
}

void CPhoneBookDlg::ClearContacts(bool resetButtons)
{
    // The lists are cleared first, since both point into the buffer released below.
    m_master.clear();
    m_display.clear();
    // Whichever source filled the lists is released. Because the pointer and the flag are reset
    // afterwards, a second call releases nothing.
    if (m_bFromFile)
        m_stored.Free();
    else if (m_pDownloaded)
        Manager().ReleaseMemory(m_pDownloaded);
    m_pDownloaded = nullptr;
    m_bFromFile = false;
    if (resetButtons)
        m_list.Blank();
}

void CPhoneBookDlg::Refresh()
{
    int cardState = CDialdeckApp::Get().m_cardState;
    std::u16string folder;
    // Card states 0 and 2, or a missing card folder, show the no-card error and keep the current
    // list.
    if (cardState == 0 || cardState == 2 || !GetStorageCardFolder(&folder)) {
        CZolManagerAPI::ShowError(MANAGER_NO_CARD);
        return;
    }
    ClearContacts(true);
    // Posted, so the blanked rows can paint before the download's progress dialog runs.
    PostMessage(WM_PHONE_LOAD);
}

void CPhoneBookDlg::OpenDialPad()
{
    CDialdeckApp& app = CDialdeckApp::Get();
    CDailPadDlg dialPad(this);
    // The app can reach the dial pad only while it runs. The dial pad lives on this stack, so the
    // reference is cleared on return.
    app.SetWindowRef(WindowRef::DialPad, &dialPad);
    RunChild(dialPad);
    app.SetWindowRef(WindowRef::DialPad, nullptr);
    // A call begun from the dial pad is reported to the main panel, with the state as wParam.
    if (int state = app.GetCallState(); state != 0) {
        if (HWND panel = app.WindowOf(WindowRef::Panel))
            ::PostMessage(panel, WM_PHONE_CALLACTIVE, static_cast<WPARAM>(state), 0);
    }
}

void CPhoneBookDlg::ShowNumbers(const BYTE* contact)
{
    auto entry = UnpackedContact(contact);
    std::vector<std::unique_ptr<PhonebookField>> numbers;
    CollectNumbers(entry.get(), numbers);
    if (numbers.empty())
        return;
    // `numbers` stays alive in this scope for as long as the chooser runs, which matters because
    // the chooser keeps only a pointer to it.
    CPhoneNumberDlg chooser(nullptr);
    chooser.SetContact(NameInOrder(*entry, m_nOrder), &numbers);
    RunChild(chooser);
}

void CPhoneBookDlg::OnButtonClick(CLayoutBtn& button)
{
    // For "sortType", a nonzero switch value means first name first. A "data" row with no contact
    // does nothing.
    RunButtonAction(button,
        {
            { u"exit", [&] { PostMessage(WM_COMMAND, IDOK); } },
            { u"pageup", [&] { m_list.PageUp(); } },
            { u"pagedn", [&] { m_list.PageDown(); } },
            { u"refresh", [&] { Refresh(); } },
            { u"calllog",
                [&] {
                    CCallLogDlg callLog(nullptr);
                    RunChild(callLog);
                } },
            { u"dial", [&] { OpenDialPad(); } },
            { u"sortType", [&] { SortContacts(button.m_nValue != 0 ? FirstLast : LastFirst); } },
            { u"data",
                [&] {
                    if (button.m_pUserData)
                        ShowNumbers(static_cast<const BYTE*>(button.m_pUserData));
                } },
        });
}

void CPhoneBookDlg::OnCallActive()
{
    // Neither download runs during an active call, nor for a phone that lacks it.
    bool active = CDialdeckApp::Get().GetCallState() == 2;
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"refresh"), PhoneSupports(PHONE_SUPPORT_PHONEBOOK) && !active);
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"calllog"), PhoneSupports(PHONE_SUPPORT_CALL_LOG) && !active);
}

LRESULT CPhoneBookDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LAYOUTBTN_CLICK:
        // lParam carries the clicked button, and a click answers 1.
        OnButtonClick(*reinterpret_cast<CLayoutBtn*>(lparam));
        return 1;
    case WM_PHONE_RELOAD:
        Reload();
        return 0;
    case WM_PHONE_LOAD:
        Download();
        return 0;
    case WM_PHONE_CALLACTIVE:
        // Updates this screen's buttons first, then the base passes the message to an open child.
        OnCallActive();
        return CPhoneListScreen::WindowProc(message, wparam, lparam);
    default:
        return CPhoneListScreen::WindowProc(message, wparam, lparam);
    }
}

void CPhoneBookDlg::OnCloseRequest()
{
    // Posted, so the close runs after the current message.
    PostMessage(WM_COMMAND, IDOK);
}

void CPhoneBookDlg::OnDestroy()
{
    // The rows are left alone, since they go with the window.
    ClearContacts(false);
    CPhoneListScreen::OnDestroy();
}

CPhoneNumberDlg::CPhoneNumberDlg(CWnd* parent)
    : CPanelScreen(IDD_PHONE_NUMBER, parent)
{
    AddPhoneScreenDialogs();
    TakeMouse({ &m_titleLayout, &m_buttonLayout });
}

void CPhoneNumberDlg::SetContact(const std::u16string& name, const std::vector<std::unique_ptr<PhonebookField>>* numbers)
{
    // Both are read by LayOut, so this call must come before the dialog starts.
    m_name = name;
    m_pNumbers = numbers;
}

// Types in one group share a button. Type 5 alone goes to "home", and any type not listed goes to
// "normal".
LPCWSTR CPhoneNumberDlg::ButtonForType(int fieldType)
{
    switch (fieldType) {
    case 2:
    case 44:
    case 45:
        return u"mobile";
    case 3:
    case 65:
        return u"office";
    case 4:
    case 6:
    case 46:
    case 47:
    case 54:
    case 55:
        return u"fax";
    case 5:
        return u"home";
    default:
        return u"normal";
    }
}

void CPhoneNumberDlg::LayOut()
{
    std::u16string file = SkinFilePath(u"PhoneBook", u"Number.ini");
    LPCWSTR ini = file.c_str();
    PlaceFromSkin(ini);
    GetStaticCtlInfoFromSetting(m_title, u"st_Title", ini);
    m_title.text = m_name.c_str();
    WCHAR titleFile[MAX_PATH] = {};
    al_GetSettingString(u"Title_layout", u"file", ini, titleFile, MAX_PATH);
    m_titleLayout.InitLayout((GetSkinFolder() + titleFile).c_str(), u"layout", m_hWnd);
    m_buttonLayout.InitLayout(ini, u"Button_layout", m_hWnd);
    if (!m_pNumbers)
        return;
    // A later number of a group takes the button from an earlier one.
    for (const auto& number : *m_pNumbers) {
        // A type whose button this skin lacks is skipped. The caption written here is what Dial
        // later reads.
        if (CLayoutBtn* button = m_buttonLayout.FindButtonByName(ButtonForType(number->type)))
            button->UpdateBtnInfo(u"", ReadRecordText(number->text).c_str(), TRUE);
    }
}

BOOL CPhoneNumberDlg::OnInitDialog()
{
    CPanelScreen::OnInitDialog();
    SetForegroundWindow();
    LayOut();
    ShowWindow(SW_SHOW);
    Invalidate(FALSE);
    UpdateWindow();
    // A call already up blocks dialling until WM_PHONE_CALLACTIVE says otherwise.
    if (CDialdeckApp::Get().GetCallState() != 0)
        m_bCallActive = true;
    return TRUE;
}

void CPhoneNumberDlg::OnButtonClick(CLayoutBtn& button)
{
    auto dial = [&] { Dial(button); };
    RunButtonAction(button,
        {
            { u"exit", [&] { OnOK(); } },
            { u"data", dial },
            { u"mobile", dial },
            { u"home", dial },
            { u"office", dial },
            { u"fax", dial },
            { u"normal", dial },
        });
}

void CPhoneNumberDlg::Dial(const CLayoutBtn& button)
{
    if (m_bCallActive) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // An empty caption means no number landed on that button.
    std::u16string number = button.GetCaption();
    if (number.empty())
        return;
    CDialdeckApp& app = CDialdeckApp::Get();
    app.SetLastDialled(number);
    Manager().Dial(number.c_str());
}

LRESULT CPhoneNumberDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LAYOUTBTN_CLICK:
        OnButtonClick(*reinterpret_cast<CLayoutBtn*>(lparam));
        return 1;
    case WM_PHONE_CALLACTIVE:
        // wParam is the call state, and the message goes no further.
        m_bCallActive = wparam != 0;
        return 0;
    case WM_PHONE_LANGCHANGED:
        // The chooser shows a name and numbers, no language text.
        return 0;
    default:
        return CPanelScreen::WindowProc(message, wparam, lparam);
    }
}

void CPhoneNumberDlg::OnCloseRequest()
{
    OnOK();
}

void CPhoneNumberDlg::OnPaint()
{
    PaintOffScreen([&](CDC& dc) {
        // The layouts are drawn first, then the title text over them.
        m_titleLayout.DrawLayout(dc);
        m_buttonLayout.DrawLayout(dc);
        DrawStaticText2(dc, m_title);
    });
}
