/*
 * Drives the message list screen: OnInitDialog lays out the rows disabled, shows the window and
 * posts WM_PHONE_RELOAD, so the loading starts only after the screen is up. Reload either
 * downloads from the phone, when "SMS" "LoadWhenLanuch" is 1, or reads the card's stored SMS file.
 * Download runs CSMSProgDlg over m_messages and stores the list again only when the download was
 * neither failed nor cancelled. Each row keeps a raw pointer into m_messages, which the "data"
 * click reads back and OpenMessage looks up again, so the rows are blanked whenever the list is
 * emptied while it is shown.
 */
#include "phone/screens/SmsDlg.h"

#include "phone/app/CDialdeckApp.h"
#include "phone/app/DialdeckAccess.h"
#include "phone/core/PhoneMessages.h"
#include "phone/core/SmsOrder.h"
#include "phone/screens/ButtonActions.h"
#include "phone/screens/PhoneScreenResources.h"
#include "phone/screens/SmsProgDlg.h"
#include "phone/screens/SmsViewDlg.h"
#include "platform/include/program_services.h"

#include <algorithm>
#include <iterator>
#include <vector>

CSMSDlg::CSMSDlg(CWnd* parent)
    : CPhoneListScreen(IDD_SMS, parent, CPagedButtonList::Counter::Spaced)
{
    // Walks index steps from the front of m_messages, so the index must be below its size; the
    // button keeps the message's address for the "data" click and shows its number.
    m_list.m_fill = [this](CLayoutBtn& button, int index) {
        auto at = m_messages.begin();
        std::advance(at, index);
        button.m_pUserData = at->get();
        button.UpdateBtnInfo(u"", ReadRecordText((*at)->number).c_str(), TRUE);
    };
    // Rows past the last message show no text.
    m_list.m_empty = [](CLayoutBtn& button) { button.UpdateBtnInfo(u"", u"", FALSE); };
}

BOOL CSMSDlg::OnInitDialog()
{
    CPhoneListScreen::OnInitDialog();
    SetForegroundWindow();
    LayOutList(u"SMS", u"panel.ini", true);
    // None of the rows can be tapped before a page has been filled.
    for (CLayoutBtn* button : m_list.Buttons())
        CPagedButtonList::SetEnabled(button, false);
    ShowNow();
    // Posted rather than called, so the screen is drawn before a download or file read holds up
    // the thread.
    PostMessage(WM_PHONE_RELOAD);
    return TRUE;
}

void CSMSDlg::ShowFirstPage()
{
    // Runs after every change of m_messages, so the list goes back to page 0 with the new count.
    m_list.Reset(static_cast<int>(m_messages.size()));
    m_list.FillPage(0);
    m_list.ShowPageCount();
}

void CSMSDlg::Reload()
{
    CDialdeckApp& app = CDialdeckApp::Get();
    // In card states 0 and 2 nothing is loaded, from the phone or the card; the screen only
    // reports MANAGER_NO_CARD.
    if (app.m_cardState == 0 || app.m_cardState == 2) {
        CZolManagerAPI::ShowError(MANAGER_NO_CARD);
        return;
    }
    // A call already going on disables refresh before anything is loaded.
    if (int state = app.GetCallState(); state != 0)
        OnCallActive(static_cast<WPARAM>(state));
    int loadAtOpening = 0;
    al_GetRegSettingInt(u"SMS", u"LoadWhenLanuch", 0, &loadAtOpening);
    // Loading at opening skips the card file; during a call nothing is loaded at all and the page
    // is not refilled.
    if (loadAtOpening == 1) {
        if (app.GetCallState() == 0)
            Download();
        return;
    }
    std::u16string folder;
    // Without a storage folder the file is not read, but the first page is still shown with
    // whatever m_messages holds.
    if (GetStorageCardFolder(&folder))
        LoadSMSFile(folder + u"SMS", m_messages);
    ShowFirstPage();
}

void CSMSDlg::Download()
{
    int result = MANAGER_OK;
    bool cancelled = false;
    {
        CSMSProgDlg progress(this);
        progress.SetJob(0, &m_messages);
        RunChild(progress);
        result = progress.Result();
        cancelled = progress.Cancelled();
    }
    CZolManagerAPI::ShowError(result);
    // A download that was stopped is shown but never replaces the whole stored file.
    if (result == MANAGER_OK && !cancelled)
        StoreDownload(u"SMS", [&](const std::u16string& folder) { return SaveSMSFile(folder + u"SMS", m_messages); });
    ShowFirstPage();
}

void CSMSDlg::ClearSms(bool resetButtons)
{
    m_messages.clear();
    if (resetButtons)
        m_list.Blank();
}

void CSMSDlg::OpenMessage(const SmsRecord& message)
{
    // A message not found leaves first at the end, so the index equals the size; with 5 messages
    // the view gets index 5, which ShowListMessage rejects and shows nothing.
    auto first = std::find_if(m_messages.begin(), m_messages.end(), [&](const auto& held) { return IsSameSms(*held, message); });
    CSMSViewDlg view(nullptr);
    view.SetList(&m_messages, static_cast<int>(std::distance(m_messages.begin(), first)));
    RunChild(view);
}

void CSMSDlg::OnButtonClick(CLayoutBtn& button)
{
    RunButtonAction(button,
        {
            { u"exit", [&] { PostMessage(WM_COMMAND, IDOK); } },
            { u"pageup", [&] { m_list.PageUp(); } },
            { u"pagedn", [&] { m_list.PageDown(); } },
            { u"refresh", [&] { Refresh(); } },
            { u"data",
                [&] {
                    if (button.m_pUserData)
                        OpenMessage(*static_cast<const SmsRecord*>(button.m_pUserData));
                } },
        });
}

void CSMSDlg::Refresh()
{
    int cardState = CDialdeckApp::Get().m_cardState;
    std::u16string folder;
    // The card is checked before anything is cleared, so a refresh that cannot store keeps the
    // list on screen.
    if (cardState == 0 || cardState == 2 || !GetStorageCardFolder(&folder)) {
        CZolManagerAPI::ShowError(MANAGER_NO_CARD);
        return;
    }
    // The rows hold pointers into the list, so they are blanked along with it; the download then
    // runs from the posted WM_PHONE_LOAD.
    ClearSms(true);
    PostMessage(WM_PHONE_LOAD);
}

void CSMSDlg::OnNewSms(const SmsRecord& message, WPARAM wparam, LPARAM lparam)
{
    // The copy goes in front and the list returns to page 0; an open view is told so it can move
    // its index along.
    m_messages.push_front(std::make_unique<SmsRecord>(message));
    ShowFirstPage();
    SendToChild(WM_PHONE_NEWSMS, wparam, lparam);
}

void CSMSDlg::OnCallActive(WPARAM state)
{
    bool active = state != 0;
    // Only a change of call state touches the refresh button, which stays off for the whole call.
    if (active != m_bCallActive) {
        CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"refresh"), !active);
        m_bCallActive = active;
    }
}

LRESULT CSMSDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LAYOUTBTN_CLICK:
        OnButtonClick(*reinterpret_cast<CLayoutBtn*>(lparam));
        return 1;
    case WM_PHONE_RELOAD:
        Reload();
        return 0;
    case WM_PHONE_LOAD:
        Download();
        return 0;
    case WM_PHONE_NEWSMS:
        // A message without a record is ignored.
        if (lparam)
            OnNewSms(*reinterpret_cast<const SmsRecord*>(lparam), wparam, lparam);
        return 0;
    case WM_PHONE_CALLACTIVE:
        OnCallActive(wparam);
        // The base screen gets the call state too.
        return CPhoneListScreen::WindowProc(message, wparam, lparam);
    default:
        return CPhoneListScreen::WindowProc(message, wparam, lparam);
    }
}

void CSMSDlg::OnCloseRequest()
{
    PostMessage(WM_COMMAND, IDOK);
}

void CSMSDlg::OnDestroy()
{
    // The window is being destroyed, so only the messages are freed and the rows are left as they
    // are.
    ClearSms(false);
    CPhoneListScreen::OnDestroy();
}
