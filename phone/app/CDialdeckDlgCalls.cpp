// The call road of the main panel: the manager's call and message reports, turned into the ring,
// the incoming-call screen, the call-out screens, the call status the subscribed programs hear,
// and the stored incoming messages; and the dial-up link's button.

#include "phone/app/CCallOutDlg.h"
#include "phone/app/CDialdeckApp.h"
#include "phone/app/CDialdeckDlg.h"
#include "phone/app/CIncomingCallDlg.h"
#include "phone/app/DialdeckTexts.h"
#include "phone/core/Contacts.h"
#include "phone/core/PhoneMessages.h"
#include "phone/core/SkinControls.h"
#include "phone/core/StoredFiles.h"
#include "phone/core/ZolManagerAPI.h"
#include "phone/screens/IncomingSms.h"

#include <memory>

namespace {

// A message is stored only while the card keeps more than this many bytes free.
constexpr DWORD SMS_SPACE_RESERVE = 0xFFFFF;

void StopSound()
{
    PlaySound(nullptr, nullptr, 0);
}

// The call-out screen's name and number for a number: the stored contact's name, else the
// language's "unknown" texts.
void NameAndNumberOf(const std::u16string& number, std::u16string* name, std::u16string* shownNumber)
{
    if (number.empty()) {
        *name = LanguageText(TEXT_UNKNOWN_NAME);
        *shownNumber = LanguageText(TEXT_UNKNOWN_NUMBER);
        return;
    }
    *shownNumber = number;
    if (!FindNameByNumber(number, name))
        *name = LanguageText(TEXT_UNKNOWN_NAME);
}

// What the user is told of a message the card did not take, by the error that refused it.
int NotStoredResult(DWORD refused)
{
    std::u16string folder;
    if (!GetStorageCardFolder(&folder))
        return MANAGER_NO_CARD;
    // A locked card or a failed write is no full card: the user would free room for nothing.
    return refused == ERROR_DISK_FULL || refused == ERROR_HANDLE_DISK_FULL ? MANAGER_CARD_FULL : MANAGER_COPY_FAILED;
}

// Puts an arrived message at the head of the card's SMS file; the user hears when it is not stored.
void StoreIncomingSms(const SmsRecord& message)
{
    std::u16string folder;
    if (!GetStorageCardFolder(&folder)) {
        CZolManagerAPI::ShowError(MANAGER_NO_CARD);
        return;
    }
    if (GetFreeDiskSpace(folder) <= SMS_SPACE_RESERVE) {
        CZolManagerAPI::ShowError(MANAGER_CARD_FULL);
        return;
    }
    switch (AddSmsToFile(folder + u"SMS", message)) {
    case SmsStoreResult::Stored:
        break;
    case SmsStoreResult::Unreadable:
        // The stored messages are kept rather than replaced by this one.
        OutputDebugString(u"phone link: the stored SMS file cannot be read; the new message is not stored\r\n");
        CZolManagerAPI::ShowError(MANAGER_COPY_FAILED);
        break;
    case SmsStoreResult::OtherPhone:
        // Another phone's messages are kept; this phone keeps the message, and its next download
        // brings it.
        OutputDebugString(u"phone link: the stored SMS file is another phone's; the new message is not stored\r\n");
        CZolManagerAPI::ShowError(MANAGER_COPY_FAILED);
        break;
    case SmsStoreResult::NotWritten:
        CZolManagerAPI::ShowError(NotStoredResult(GetLastError()));
        break;
    }
}

} // namespace

void CDialdeckDlg::OnCallStatus(WPARAM state, PhonebookEntry* report)
{
    CDialdeckApp& app = CDialdeckApp::Get();
    std::unique_ptr<PhonebookEntry> party = app.m_callReports.Take(report);
    std::u16string number;
    if (party)
        GetFirstNumber(party.get(), &number);
    if (state == 0) {
        app.SetCallNumber(u"");
        // An answered call must never show a caller of before.
        app.m_callerNumber.clear();
        StopSound();
    } else if (state == 2) {
        StopSound();
    } else if (state == 1 && !number.empty()) {
        app.SetCallNumber(number);
    }

    if (m_incomingScreen && ::IsWindow(m_incomingScreen->m_hWnd)) {
        HWND screen = m_incomingScreen->m_hWnd;
        if (state == 0)
            ::SendMessage(screen, WM_COMMAND, IDCANCEL, 0);
        else if (state == 2)
            ::SendMessage(screen, WM_PHONE_ANSWERED, 0, 0);
        else if (state == 1)
            // A repeated ring: the texts follow, the ring plays on.
            ::SendMessage(screen, WM_PHONE_CALLERINFO, 0, reinterpret_cast<LPARAM>(party.get()));
        return;
    }
    if (state == 1) {
        RunIncomingCall(party.get());
    } else if (state == 3) {
        OpenCallScreen(3, app.GetLastDialled());
    } else if (state == 2 && app.GetCallNumber().empty()) {
        // An active call this panel never showed (the program started again during a call): its
        // screen lets the user end it here.
        OpenCallScreen(2, number);
    } else if (HWND callScreen = app.WindowOf(WindowRef::CallScreen); state == 0 && callScreen) {
        // A call's screen may have opened after the manager's notice of the end was sent to no
        // window; this report comes after it on the panel's queue.
        ::SendMessage(callScreen, WM_PHONE_CALLUPDATE, 0, 0);
    }
}

void CDialdeckDlg::RunIncomingCall(const PhonebookEntry* party)
{
    CDialdeckApp& app = CDialdeckApp::Get();
    app.m_callerNumber.clear();
    if (party)
        GetFirstNumber(party, &app.m_callerNumber);
    CIncomingCallDlg incoming;
    incoming.SetParty(party);
    m_incomingScreen = &incoming;
    PlaySound(app.m_ringFile.c_str(), nullptr, SND_ASYNC | SND_LOOP | SND_FILENAME);
    INT_PTR result = incoming.DoModal();
    m_incomingScreen = nullptr;
    // The ring ends with its screen, also when the phone's report of the answer is slow to come.
    StopSound();
    if (result == IDOK)
        RunAnsweredCall(incoming.ShownName());
    RestoreCursor();
}

void CDialdeckDlg::RunAnsweredCall(const CString& shownName)
{
    CDialdeckApp& app = CDialdeckApp::Get();
    std::u16string name;
    std::u16string number;
    NameAndNumberOf(app.m_callerNumber, &name, &number);
    // The name the ring showed (the phone's own, or the stored contact's) stays with the call.
    if (!app.m_callerNumber.empty() && !shownName.IsEmpty())
        name = static_cast<LPCWSTR>(shownName);
    // The call may have ended while its ring screen closed.
    if (!app.TakeCallForScreen(2))
        return;
    auto screen = std::make_unique<CCallOutDlg>(this);
    screen->SetNameNumber(name, number);
    screen->SetCallUnderWay(2);
    app.SetWindowRef(WindowRef::CallScreen, screen.get());
    screen->DoModal();
    app.SetWindowRef(WindowRef::CallScreen, nullptr);
}

void CDialdeckDlg::OpenCallScreen(int state, const std::u16string& partyNumber)
{
    CDialdeckApp& app = CDialdeckApp::Get();
    if (app.WindowOf(WindowRef::CallScreen))
        return;
    std::u16string name;
    std::u16string number;
    NameAndNumberOf(partyNumber, &name, &number);
    // The call may have ended before its report was handled.
    if (!app.TakeCallForScreen(state))
        return;
    // The screen frees itself when the call ends or the panel goes.
    auto* screen = new CCallOutDlg(this);
    screen->SetNameNumber(name, number);
    screen->SetCallUnderWay(state);
    app.SetWindowRef(WindowRef::CallScreen, screen);
    if (!screen->CreateModeless()) {
        app.SetWindowRef(WindowRef::CallScreen, nullptr);
        delete screen;
        return;
    }
    screen->ShowWindow(SW_SHOW);
    screen->SetForegroundWindow();
}

void CDialdeckDlg::OnCallState(WPARAM state)
{
    ReportCallStatus(CMessageServer::StatusOfCallState(static_cast<int>(state)));
}

void CDialdeckDlg::ReportCallStatus(int status)
{
    if (status == m_reportedStatus)
        return;
    m_reportedStatus = status;
    SendToSubscribers(LinkMessage::CallStatus, static_cast<WPARAM>(status));
}

void CDialdeckDlg::OnIncomingSMS(SmsRecord* received)
{
    CDialdeckApp& app = CDialdeckApp::Get();
    std::unique_ptr<SmsRecord> message = app.m_smsReports.Take(received);
    PlaySound(app.m_notifyFile.c_str(), nullptr, SND_ASYNC | SND_FILENAME);
    if (!message)
        return;
    // The message is kept before anything waits for the user: a popup left open must not hold it
    // in memory alone, and the messages arriving under an open popup keep their order.
    if (m_smsScreen && ::IsWindow(m_smsScreen->m_hWnd))
        ::SendMessage(m_smsScreen->m_hWnd, WM_PHONE_NEWSMS, 0, reinterpret_cast<LPARAM>(message.get()));
    else
        StoreIncomingSms(*message);
    if (!m_smsPopup) {
        CIncomingSMS popup(nullptr);
        m_smsPopup = &popup;
        popup.SetMessage(*message);
        popup.DoModal();
        RestoreCursor();
        SmsPopupEnded(&popup);
    } else {
        static_cast<CIncomingSMS*>(m_smsPopup)->UpdateMessage(ReadRecordText(message->number), ReadRecordText(message->date), ReadRecordText(message->text));
    }
}

void CDialdeckDlg::OnDialUpButton(CLayoutBtn* button)
{
    if (!button)
        return;
    CDialdeckApp& app = CDialdeckApp::Get();
    bool wasUp = button->m_nValue == 1;
    auto attempt = [&] {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        int result = wasUp ? app.m_manager.GPRSDisconnection() : app.m_manager.GPRSConnection();
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return result;
    };
    int result = attempt();
    std::u16string question = app.m_skinFolder + u"YesNoMsg.ini";
    // The error is asked about again as long as the user wants another try.
    while (result != 1 && CZolManagerAPI::ErrorStringId(result) != 0) {
        WCHAR answer[64] = {};
        ZolMessageBoxEx(answer, 64, question.c_str(), LanguageText(CZolManagerAPI::ErrorStringId(result)).c_str(), m_hWnd);
        if (!wasUp)
            RepaintNow();
        if (_wcsicmp(answer, u"Retry") != 0)
            break;
        result = attempt();
    }
    bool upNow = result == 1 ? !wasUp : wasUp;
    button->SetValue(upNow ? 1 : 0);
}
