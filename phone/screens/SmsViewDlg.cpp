/*
 * Shows one message at a time: either the message at an index of a list handed in by SetList, or
 * four texts given by SetMessage, which then take precedence. The labels come from the skin's
 * View.ini, and the body goes into an edit box placed over the st_SMSText static. The "last" and
 * "next" buttons page that text, while "pageup" and "pagedn" step through the list. The list is
 * only read through its pointer, so its owner must keep it alive and send WM_PHONE_NEWSMS when a
 * message goes in at its front; StepOn then moves the index along.
 */
#include "phone/screens/SmsViewDlg.h"

#include "phone/core/PhoneMessages.h"
#include "phone/core/SkinControls.h"
#include "phone/screens/ButtonActions.h"
#include "phone/screens/PagedButtonList.h"
#include "phone/screens/PhoneScreenResources.h"

#include <iterator>

namespace {

// The label of the other party: of a received message, of a sent one.
constexpr int TEXT_RECEIVED_FROM = 17001;
constexpr int TEXT_SENT_TO = 17002;

} // namespace

CSMSViewDlg::CSMSViewDlg(CWnd* parent)
    : CPanelScreen(IDD_SMS_VIEW, parent)
{
    AddPhoneScreenDialogs();
    TakeMouse({ &m_titleLayout, &m_infoLayout, &m_statusLayout });
}

void CSMSViewDlg::SetList(const SmsList* messages, int index)
{
    m_pMessages = messages;
    m_nIndex = index;
}

void CSMSViewDlg::SetMessage(const std::u16string& senderLabel, const std::u16string& sender, const std::u16string& date,
    const std::u16string& text)
{
    // The order is the one ShowTexts takes: label, sender, date, text.
    m_single[0] = senderLabel;
    m_single[1] = sender;
    m_single[2] = date;
    m_single[3] = text;
    m_bSingle = true;
}

void CSMSViewDlg::DoDataExchange(CDataExchange* exchange)
{
    DDX_Control(exchange, IDC_SMS_TEXT, m_textBox);
}

void CSMSViewDlg::LayOut()
{
    m_skinFile = SkinFilePath(u"SMS", u"View.ini");
    LPCWSTR ini = m_skinFile.c_str();
    PlaceFromSkin(ini);
    TakeStatics(ini, { { &m_title, u"st_Title" }, { &m_from, u"st_From" }, { &m_date, u"st_Date" }, { &m_smsFrom, u"st_SMSFrom" }, { &m_smsDate, u"st_SMSDate" }, { &m_smsText, u"st_SMSText" } });
    // The box shows text only, in the place, font, colours and margins of its static.
    m_textBox.MoveWindow(&m_smsText.rect, FALSE);
    // The font's height is the static's font size, and its weight follows the static's bold flag.
    m_textFont.CreateFont(m_smsText.fontSize, 0, 0, 0, m_smsText.bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    m_textBox.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_textFont)), FALSE);
    m_textBox.SetSkin(u"st_SMSText", ini);
    // Disabled, the box takes no taps; its text moves only through ScrollText.
    m_textBox.EnableWindow(FALSE);
    WCHAR titleFile[MAX_PATH] = {};
    al_GetSettingString(u"Title_layout", u"file", ini, titleFile, MAX_PATH);
    m_titleLayout.InitLayout((GetSkinFolder() + titleFile).c_str(), u"layout", m_hWnd);
    m_infoLayout.InitLayout(ini, u"Info_layout", m_hWnd);
    m_statusLayout.InitLayout(ini, u"Status_layout", m_hWnd);
    // The list's page buttons are set only when a list was handed in.
    if (m_pMessages)
        UpdatePageButtons();
}

BOOL CSMSViewDlg::OnInitDialog()
{
    CPanelScreen::OnInitDialog();
    SetForegroundWindow();
    LayOut();
    ShowWindow(SW_SHOW);
    // Texts given by SetMessage win over a list set as well.
    if (m_bSingle)
        ShowTexts(m_single[0], m_single[1], m_single[2], m_single[3]);
    else
        ShowListMessage(m_nIndex);
    Invalidate(FALSE);
    UpdateWindow();
    return TRUE;
}

void CSMSViewDlg::ShowListMessage(int index)
{
    // An index outside the list leaves the texts as they are.
    if (!m_pMessages || index < 0 || index >= static_cast<int>(m_pMessages->size()))
        return;
    auto at = m_pMessages->begin();
    std::advance(at, index);
    const SmsRecord& message = **at;
    // The label's text id is kept so that a language change can show it again.
    m_nLabelId = message.received != 0 ? TEXT_RECEIVED_FROM : TEXT_SENT_TO;
    ShowTexts(LanguageText(m_nLabelId), ReadRecordText(message.number), ReadRecordText(message.date), ReadRecordText(message.text));
}

void CSMSViewDlg::ShowTexts(const std::u16string& senderLabel, const std::u16string& sender, const std::u16string& date,
    const std::u16string& text)
{
    m_from.text = senderLabel.c_str();
    m_smsFrom.text = sender.c_str();
    m_smsDate.text = date.c_str();
    m_textBox.SetText(text);
    // Called after the text is set, since whether the text can page depends on the new text.
    UpdateTextButtons();
    RedrawStatics(m_infoLayout, { &m_from, &m_date, &m_smsFrom, &m_smsDate });
}

void CSMSViewDlg::UpdateTextButtons()
{
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"last"), m_textBox.CanPageUp());
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"next"), m_textBox.CanPageDown());
}

void CSMSViewDlg::UpdatePageButtons()
{
    int count = m_pMessages ? static_cast<int>(m_pMessages->size()) : 0;
    // With 3 messages, index 0 leaves "pageup" off and "pagedn" on, and index 2 turns "pagedn"
    // off.
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"pageup"), m_pMessages && m_nIndex > 0 && count > 0);
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"pagedn"), m_pMessages && m_nIndex < count - 1);
}

void CSMSViewDlg::StepOn()
{
    // At the last message the index stays put, but the buttons are still brought up to date.
    if (m_pMessages && m_nIndex < static_cast<int>(m_pMessages->size()) - 1)
        ShowListMessage(++m_nIndex);
    UpdatePageButtons();
}

void CSMSViewDlg::OnButtonClick(CLayoutBtn& button)
{
    RunButtonAction(button,
        {
            { u"exit", [&] { OnOK(); } },
            { u"pagedn", [&] { StepOn(); } },
            { u"pageup", [&] { StepBack(); } },
            { u"last", [&] { ScrollText(CEditEx::PageUp); } },
            { u"next", [&] { ScrollText(CEditEx::PageDown); } },
        });
}

void CSMSViewDlg::StepBack()
{
    if (m_nIndex > 0)
        ShowListMessage(--m_nIndex);
    UpdatePageButtons();
}

void CSMSViewDlg::ScrollText(CEditEx::ScrollKind by)
{
    m_textBox.Scroll(by);
    UpdateTextButtons();
}

void CSMSViewDlg::OnLanguageChanged()
{
    LPCWSTR ini = m_skinFile.c_str();
    RelabelStatics(ini, { { m_title, u"st_Title", m_titleLayout, true }, { m_from, u"st_From", m_infoLayout } });
    // Until a list message has set a label id, only the title and From statics are relabelled; the
    // sender label and date keep their texts.
    if (m_nLabelId <= 0)
        return;
    m_from.text = LanguageText(m_nLabelId).c_str();
    // A label without a text of its own keeps the one it shows.
    int dateId = 0;
    if (al_GetSettingInt(u"st_Date", u"TextId", ini, &dateId) && dateId > 0)
        m_date.text = LanguageText(dateId).c_str();
    RedrawStatics(m_infoLayout, { &m_from, &m_date });
}

LRESULT CSMSViewDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LAYOUTBTN_CLICK:
        OnButtonClick(*reinterpret_cast<CLayoutBtn*>(lparam));
        return 1;
    case WM_PHONE_NEWSMS:
        // The list screen put the new message in front: the same message stays in view.
        StepOn();
        return 0;
    // Call states are answered but change nothing here.
    case WM_PHONE_CALLACTIVE:
        return 1;
    case WM_PHONE_LANGCHANGED:
        OnLanguageChanged();
        return 0;
    default:
        return CPanelScreen::WindowProc(message, wparam, lparam);
    }
}

void CSMSViewDlg::OnCloseRequest()
{
    OnOK();
}

void CSMSViewDlg::OnPaint()
{
    // The body's static is not drawn; the edit box over its place paints itself.
    PaintOffScreen([&](CDC& dc) {
        m_titleLayout.DrawLayout(dc);
        m_infoLayout.DrawLayout(dc);
        m_statusLayout.DrawLayout(dc);
        DrawStaticText2(dc, m_title);
        for (const StaticInfo* info : { &m_from, &m_date, &m_smsFrom, &m_smsDate })
            DrawStaticText(dc, *info, 0);
    });
}
