/*
 * Shows an arriving message's sender and date in a skinned popup, with a prompt in place of the
 * text. OnInitDialog takes its layout and statics from inSMS.ini and posts WM_PHONE_ANOTHERSMS.
 * The handler of that message puts a contact's name in place of the number once the window runs.
 * UpdateMessage posts it again for each further message. "read" closes the popup, tells the panel
 * the popup ended, and runs the SMS view modally with the texts shown and the full text kept in
 * m_text.
 */
#include "phone/screens/IncomingSms.h"

#include "phone/app/CDialdeckApp.h"
#include "phone/app/CDialdeckDlg.h"
#include "phone/core/PhoneMessages.h"
#include "phone/core/SkinControls.h"
#include "phone/screens/ButtonActions.h"
#include "phone/screens/PhoneScreenResources.h"
#include "phone/screens/SmsViewDlg.h"

namespace {

// The popup's prompt, shown instead of the message's text.
constexpr int TEXT_READ_PROMPT = 30018;

} // namespace

CIncomingSMS::CIncomingSMS(CWnd* parent)
    : CPanelScreen(IDD_INCOMING_SMS, parent)
{
    AddPhoneScreenDialogs();
    TakeMouse({ &m_infoLayout });
}

void CIncomingSMS::SetMessage(const SmsRecord& message)
{
    m_number = ReadRecordText(message.number);
    m_dateText = ReadRecordText(message.date);
    m_text = ReadRecordText(message.text);
}

void CIncomingSMS::DoDataExchange(CDataExchange* exchange)
{
    DDX_Control(exchange, IDC_SMS_TEXT, m_textBox);
}

BOOL CIncomingSMS::OnInitDialog()
{
    CPanelScreen::OnInitDialog();
    SetForegroundWindow();
    m_skinFile = SkinFilePath(u"Mainskin", u"inSMS.ini");
    LPCWSTR ini = m_skinFile.c_str();
    PlaceFromSkin(ini);
    TakeStatics(ini, { { &m_title, u"st_Title" }, { &m_from, u"st_From" }, { &m_date, u"st_Date" }, { &m_smsFrom, u"st_SMSFrom" }, { &m_smsDate, u"st_SMSDate" }, { &m_smsText, u"st_SMSText" } });
    // SetMessage must have run before DoModal, or these statics show empty strings.
    m_smsFrom.text = m_number.c_str();
    m_smsDate.text = m_dateText.c_str();
    m_smsText.text = LanguageText(TEXT_READ_PROMPT).c_str();
    // Posted, not called, so the name lookup runs after the dialog is up and its statics are set.
    PostMessage(WM_PHONE_ANOTHERSMS);
    m_infoLayout.InitLayout(ini, u"Info_layout", m_hWnd);
    m_textBox.ShowWindow(SW_HIDE);
    ShowWindow(SW_SHOW);
    Invalidate(FALSE);
    UpdateWindow();
    return TRUE;
}

void CIncomingSMS::ShowSenderName()
{
    std::u16string name;
    // A number with no contact, or a contact with an empty name, stays shown as the number.
    if (!FindNameByNumber(m_number, &name) || name.empty())
        return;
    m_smsFrom.text = name.c_str();
    RedrawStatics(m_infoLayout, { &m_smsFrom });
}

void CIncomingSMS::UpdateMessage(const std::u16string& number, const std::u16string& date, const std::u16string& text)
{
    // The lookup is posted first but runs later from the message loop, so it sees the m_number set
    // below.
    PostMessage(WM_PHONE_ANOTHERSMS);
    m_number = number;
    m_smsFrom.text = number.c_str();
    m_smsDate.text = date.c_str();
    m_text = text;
    // Drawn at once through a client DC rather than waiting for the next paint.
    CClientDC dc(this);
    DrawInfo(dc);
}

void CIncomingSMS::DrawInfo(CDC& dc)
{
    m_infoLayout.DrawLayout(dc);
    for (const StaticInfo* info : { &m_date, &m_from, &m_smsFrom, &m_smsDate, &m_smsText })
        DrawStaticText(dc, *info, 0);
}

void CIncomingSMS::OnButtonClick(CLayoutBtn& button)
{
    RunButtonAction(button, { { u"exit", [&] { OnOK(); } }, { u"read", [&] { Read(); } } });
}

void CIncomingSMS::Read()
{
    // OnOK ends the popup first, so the view does not open over it.
    OnOK();
    // A message that arrives while the view is open gets a popup of its own.
    if (auto* panel = static_cast<CDialdeckDlg*>(CDialdeckApp::Get().GetWindowRef(WindowRef::Panel)))
        panel->SmsPopupEnded(this);
    CSMSViewDlg view(nullptr);
    // Passes the labels and values as the statics hold them, so a sender already replaced by a
    // name reaches the view as that name.
    view.SetMessage(static_cast<LPCWSTR>(m_from.text), static_cast<LPCWSTR>(m_smsFrom.text),
        static_cast<LPCWSTR>(m_smsDate.text), m_text);
    view.DoModal();
}

LRESULT CIncomingSMS::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LAYOUTBTN_CLICK:
        // The clicked button arrives as a pointer in lparam.
        OnButtonClick(*reinterpret_cast<CLayoutBtn*>(lparam));
        return 1;
    case WM_PHONE_ANOTHERSMS:
        ShowSenderName();
        return 0;
    case WM_PHONE_SHOWHIDE:
        // The popup stays over whatever the panel shows or hides.
        return 1;
    case WM_PHONE_LANGCHANGED:
        // Only the three labels are relabelled; the sender, the date and the prompt keep their
        // text.
        RelabelStatics(m_skinFile.c_str(),
            { { m_title, u"st_Title", m_infoLayout, true }, { m_from, u"st_From", m_infoLayout }, { m_date, u"st_Date", m_infoLayout } });
        return 0;
    default:
        return CPanelScreen::WindowProc(message, wparam, lparam);
    }
}

void CIncomingSMS::OnCloseRequest()
{
    OnOK();
}

void CIncomingSMS::OnPaint()
{
    // Paints through the same DrawInfo that UpdateMessage uses on a client DC.
    PaintOffScreen([&](CDC& dc) { DrawInfo(dc); });
}
