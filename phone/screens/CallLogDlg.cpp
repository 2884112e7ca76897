/*
 * Shows the phone's call log as a paged list of skin buttons, one call per button, and opens a
 * detail screen for a tapped call. Loading runs a progress dialog that fills m_calls and the
 * received, missed and dialled buffers. Each filled button keeps its call record as user data, so
 * a tap on the data button can unpack it into the detail screen. The detail screen lays out its
 * labels from the skin, titles the call by its kind and can dial the number back through a modal
 * call-out screen. If a call is still active when that screen closes, the detail hands it on to
 * the panel.
 */
#include "phone/screens/CallLogDlg.h"

#include "phone/app/CCallOutDlg.h"
#include "phone/app/CDialdeckApp.h"
#include "phone/app/CDialdeckDlg.h"
#include "phone/app/CminCallWnd.h"
#include "phone/app/DialdeckAccess.h"
#include "phone/core/Contacts.h"
#include "phone/core/PackedRecords.h"
#include "phone/core/PhoneMessages.h"
#include "phone/core/SkinControls.h"
#include "phone/screens/ButtonActions.h"
#include "phone/screens/PBKProgDlg.h"
#include "phone/screens/PhoneScreenResources.h"

#include <iterator>
#include <memory>

namespace {

// Texts of the detail's title by the call's kind.
constexpr int TEXT_RECEIVED_CALL = 27001;
constexpr int TEXT_DIALLED_CALL = 27002;
constexpr int TEXT_MISSED_CALL = 27003;
// What the detail's date puts after the year, the month and the day.
constexpr int TEXT_YEAR = 30100;
constexpr int TEXT_MONTH = 30101;
constexpr int TEXT_DAY = 30102;

// The panel may not exist, so every caller checks for null.
CDialdeckDlg* Panel()
{
    return static_cast<CDialdeckDlg*>(CDialdeckApp::Get().GetWindowRef(WindowRef::Panel));
}

} // namespace

CCallLogDlg::CCallLogDlg(CWnd* parent)
    : CPhoneListScreen(IDD_CALL_LOG, parent, CPagedButtonList::Counter::Tight)
{
    // Steps index places from the start of m_calls, so index must stay below the count given to
    // Reset; the stored record is what ShowDetail unpacks on a tap.
    m_list.m_fill = [this](CLayoutBtn& button, int index) {
        auto at = m_calls.begin();
        std::advance(at, index);
        auto call = UnpackedContact(*at);
        std::u16string number;
        GetFirstNumber(call.get(), &number);
        button.m_pUserData = *at;
        m_icons.Show(button, IconFor(call->memoryType), number.c_str(), FALSE);
    };
    // Buttons past the last call on a page get empty text.
    m_list.m_empty = [](CLayoutBtn& button) { button.UpdateBtnInfo(u"", u"", FALSE); };
}

// Any kind other than received or dialled gets the missed-call icon, missed calls included.
LPCWSTR CCallLogDlg::IconFor(int memoryType)
{
    switch (memoryType) {
    case PHONEBOOK_MEMORY_RECEIVED:
        return u"RCimage";
    case PHONEBOOK_MEMORY_DIALLED:
        return u"DCimage";
    default:
        return u"MCimage";
    }
}

BOOL CCallLogDlg::OnInitDialog()
{
    CPhoneListScreen::OnInitDialog();
    SetForegroundWindow();
    LayOutList(u"PhoneBook", u"CallLog.ini", true);
    m_icons.Load(m_skinFile.c_str(), { u"RCimage", u"MCimage", u"DCimage" });
    // Every button starts disabled.
    for (CLayoutBtn* button : m_list.Buttons())
        CPagedButtonList::SetEnabled(button, false);
    ShowNow();
    CDialdeckApp& app = CDialdeckApp::Get();
    // Opening the log counts as seeing the missed calls: subscribers are told only when there were
    // some, and the counter is cleared even when no panel exists.
    if (app.m_missedCalls != 0) {
        // The subscribed programs learn that the missed calls were seen.
        if (CDialdeckDlg* panel = Panel())
            panel->SendToSubscribers(LinkMessage::MissCall, 0);
        app.m_missedCalls = 0;
    }
    // Posting the load defers it until the dialog has returned from init and been shown, so the
    // progress dialog appears over a visible screen.
    PostMessage(WM_PHONE_LOAD);
    return TRUE;
}

void CCallLogDlg::Load()
{
    int result = MANAGER_OK;
    {
        // The scope ends the progress dialog before the list is filled; the job writes the call
        // list and all three buffers.
        CPBKProgDlg progress(this);
        progress.SetJob(CPBKProgDlg::CallLists, &m_calls, &m_pReceived, &m_pMissed, &m_pDialled);
        RunChild(progress);
        result = progress.Result();
    }
    // The result goes to ShowError whatever it is, success included.
    CZolManagerAPI::ShowError(result);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // The list is sized to the loaded calls and shows the first page; with no calls it is sized to
    // zero.
    m_list.Reset(static_cast<int>(m_calls.size()));
    m_list.FillPage(0);
    m_list.ShowPageCount();
    Manager().ConnectMobile();
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

// Each buffer is nulled after release, so a refresh followed by destruction never releases one
// twice.
void CCallLogDlg::ClearCallLog(bool resetButtons)
{
    m_calls.clear();
    for (BYTE** buffer : { &m_pReceived, &m_pMissed, &m_pDialled }) {
        if (*buffer)
            Manager().ReleaseMemory(*buffer);
        *buffer = nullptr;
    }
    // On destroy the buttons are left alone and only the data is dropped.
    if (resetButtons)
        m_list.Blank();
}

void CCallLogDlg::ShowDetail(const BYTE* call)
{
    // The unpacked entry must outlive the detail, which keeps only its pointer, so the child runs
    // within this scope.
    auto entry = UnpackedContact(call);
    CCallLogInfoDlg detail(nullptr);
    detail.SetEntry(entry.get());
    RunChild(detail);
}

void CCallLogDlg::OnButtonClick(CLayoutBtn& button)
{
    // A name matching none of these does nothing.
    RunButtonAction(button,
        {
            { u"exit", [&] { OnOK(); } },
            { u"pageup", [&] { m_list.PageUp(); } },
            { u"pagedn", [&] { m_list.PageDown(); } },
            { u"refresh",
                [&] {
                    // Blanks the buttons along with the data, then reloads through the same posted
                    // message as the first load.
                    ClearCallLog(true);
                    PostMessage(WM_PHONE_LOAD);
                } },
            { u"data",
                [&] {
                    // A button holding no record is ignored.
                    if (button.m_pUserData)
                        ShowDetail(static_cast<const BYTE*>(button.m_pUserData));
                } },
        });
}

LRESULT CCallLogDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LAYOUTBTN_CLICK:
        // lparam carries the clicked button.
        OnButtonClick(*reinterpret_cast<CLayoutBtn*>(lparam));
        return 1;
    case WM_PHONE_LOAD:
        Load();
        return 0;
    default:
        return CPhoneListScreen::WindowProc(message, wparam, lparam);
    }
}

void CCallLogDlg::OnCloseRequest()
{
    OnOK();
}

void CCallLogDlg::OnDestroy()
{
    ClearCallLog(false);
    CPhoneListScreen::OnDestroy();
}

CCallLogInfoDlg::CCallLogInfoDlg(CWnd* parent)
    : CPanelScreen(IDD_CALL_LOG_INFO, parent)
{
    AddPhoneScreenDialogs();
    TakeMouse({ &m_titleLayout, &m_infoLayout });
}

// Without an entry only the skin's labels and layouts are set up, and the info texts stay as the
// skin gives them.
void CCallLogInfoDlg::LayOut()
{
    m_skinFile = SkinFilePath(u"PhoneBook", u"Callloginfo.ini");
    LPCWSTR ini = m_skinFile.c_str();
    PlaceFromSkin(ini);
    struct Named {
        StaticInfo& info;
        LPCWSTR section;
    };
    for (Named named : { Named { m_title, u"st_Title" }, { m_nameLabel, u"st_Name" }, { m_numberLabel, u"st_Number" },
             { m_dateLabel, u"st_Date" }, { m_timeLabel, u"st_Time" }, { m_nameInfo, u"st_NameInfo" },
             { m_numberInfo, u"st_NumberInfo" }, { m_dateInfo, u"st_DateInfo" }, { m_timeInfo, u"st_TimeInfo" } })
        GetStaticCtlInfoFromSetting(named.info, named.section, ini);
    // The title layout's file name is read from the skin and taken relative to the skin folder;
    // the info layout lives in the same file as the labels.
    WCHAR titleFile[MAX_PATH] = {};
    al_GetSettingString(u"Title_layout", u"file", ini, titleFile, MAX_PATH);
    m_titleLayout.InitLayout((GetSkinFolder() + titleFile).c_str(), u"layout", m_hWnd);
    m_infoLayout.InitLayout(ini, u"Info_layout", m_hWnd);
    if (!m_pEntry)
        return;
    // A kind not listed here keeps the title text from the skin.
    switch (m_pEntry->memoryType) {
    case PHONEBOOK_MEMORY_DIALLED:
        m_title.text = LanguageText(TEXT_DIALLED_CALL).c_str();
        break;
    case PHONEBOOK_MEMORY_RECEIVED:
        m_title.text = LanguageText(TEXT_RECEIVED_CALL).c_str();
        break;
    case PHONEBOOK_MEMORY_MISSED:
        m_title.text = LanguageText(TEXT_MISSED_CALL).c_str();
        break;
    default:
        break;
    }
    std::u16string name;
    std::u16string number;
    GetContactDisplayName(m_pEntry, &name);
    GetFirstNumber(m_pEntry, &number);
    m_nameInfo.text = name.c_str();
    m_numberInfo.text = number.c_str();
    PhoneDateTime when {};
    // With no timestamp in the record, the date and time texts stay as the skin gives them.
    if (GetContactDateTime(m_pEntry, &when)) {
        // The year, month and day texts are the suffixes put after each part of the date.
        m_dateInfo.text = FormatCallDate(when, LanguageText(TEXT_YEAR), LanguageText(TEXT_MONTH), LanguageText(TEXT_DAY)).c_str();
        m_timeInfo.text = FormatCallTime(when).c_str();
    }
}

BOOL CCallLogInfoDlg::OnInitDialog()
{
    CPanelScreen::OnInitDialog();
    SetForegroundWindow();
    LayOut();
    ShowWindow(SW_SHOW);
    Invalidate(FALSE);
    UpdateWindow();
    // A call already active when the detail opens disables Dial at once.
    if (int state = CDialdeckApp::Get().GetCallState(); state != 0)
        OnCallActive(static_cast<WPARAM>(state));
    return TRUE;
}

void CCallLogInfoDlg::DialBack()
{
    // The detail ends first; the call-out screen takes its place.
    OnOK();
    CDialdeckApp& app = CDialdeckApp::Get();
    {
        // While the call-out screen is modal, it is registered as the call screen and as the open
        // child, so forwarded call-state messages reach it; both are cleared once it closes.
        CCallOutDlg callOut(nullptr);
        callOut.SetNameNumber(static_cast<LPCWSTR>(m_nameInfo.text), static_cast<LPCWSTR>(m_numberInfo.text));
        app.SetWindowRef(WindowRef::CallScreen, &callOut);
        m_pOpenChild = &callOut;
        callOut.DoModal();
        m_pOpenChild = nullptr;
        app.SetWindowRef(WindowRef::CallScreen, nullptr);
    }
    RestoreCursor();
    // Once the call-out screen closes, a call still in progress gets a mini call window, unless
    // one exists, and the panel is told its state.
    int state = app.GetCallState();
    if (state == 0)
        return;
    CDialdeckDlg* panel = Panel();
    if (!app.WindowOf(WindowRef::MiniCallWindow) && panel)
        OpenMiniCallWindow(u"minDialpad.ini", panel);
    if (panel)
        ::PostMessage(panel->m_hWnd, WM_PHONE_CALLACTIVE, static_cast<WPARAM>(state), 0);
}

void CCallLogInfoDlg::OnButtonClick(CLayoutBtn& button)
{
    RunButtonAction(button, { { u"exit", [&] { OnOK(); } }, { u"Dial", [&] { DialBack(); } } });
}

void CCallLogInfoDlg::OnCallActive(WPARAM state)
{
    // Dial is toggled only when the active state changes, but the state is forwarded to any open
    // child every time.
    bool active = state != 0;
    if (active != m_bCallActive) {
        CPagedButtonList::SetEnabled(m_infoLayout.FindButtonByName(u"Dial"), !active);
        m_bCallActive = active;
    }
    SendToChild(WM_PHONE_CALLACTIVE, state, 0);
}

LRESULT CCallLogInfoDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LAYOUTBTN_CLICK:
        OnButtonClick(*reinterpret_cast<CLayoutBtn*>(lparam));
        return 1;
    case WM_PHONE_CALLACTIVE:
        OnCallActive(wparam);
        return 0;
    case WM_PHONE_LANGCHANGED:
        // A language change relabels the title within the title layout and the four field labels
        // within the info layout; the filled values are not relabeled.
        RelabelStatics(m_skinFile.c_str(),
            { { m_title, u"st_Title", m_titleLayout, true }, { m_nameLabel, u"st_Name", m_infoLayout },
                { m_numberLabel, u"st_Number", m_infoLayout }, { m_dateLabel, u"st_Date", m_infoLayout },
                { m_timeLabel, u"st_Time", m_infoLayout } });
        // The message is posted on to any open child.
        PostToChild(message, wparam, lparam);
        return 0;
    default:
        return CPanelScreen::WindowProc(message, wparam, lparam);
    }
}

void CCallLogInfoDlg::OnCloseRequest()
{
    OnOK();
}

void CCallLogInfoDlg::OnPaint()
{
    // Draws off screen: both layouts first, then the title and every label and value on top.
    PaintOffScreen([&](CDC& dc) {
        m_titleLayout.DrawLayout(dc);
        m_infoLayout.DrawLayout(dc);
        DrawStaticText2(dc, m_title);
        for (const StaticInfo* info : { &m_nameLabel, &m_numberLabel, &m_dateLabel, &m_timeLabel, &m_nameInfo, &m_numberInfo,
                 &m_dateInfo, &m_timeInfo })
            DrawStaticText(dc, *info, 0);
    });
}
