#pragma once

// The popup that the main panel runs when a message arrives: it names the sender, takes further
// messages while it is open and opens the message in the SMS view with "read".

#include "phone/core/StoredFiles.h"
#include "phone/screens/EditEx.h"
#include "phone/screens/PanelScreen.h"

#include <string>

class CIncomingSMS : public CPanelScreen {
public:
    explicit CIncomingSMS(CWnd* parent);

    // Before DoModal.
    void SetMessage(const SmsRecord& message);
    // A further message while the popup is open.
    void UpdateMessage(const std::u16string& number, const std::u16string& date, const std::u16string& text);

    BOOL OnInitDialog() override;

    const CString& Sender() const { return m_smsFrom.text; }
    const CString& Date() const { return m_smsDate.text; }

protected:
    void DoDataExchange(CDataExchange*) override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnCloseRequest() override;
    void OnPaint() override;

private:
    void OnButtonClick(CLayoutBtn& button);
    // Closes the popup and opens the message in the view.
    void Read();
    void ShowSenderName();
    void DrawInfo(CDC& dc);

    std::u16string m_skinFile;
    StaticInfo m_title;
    StaticInfo m_from;
    StaticInfo m_date;
    StaticInfo m_smsFrom;
    StaticInfo m_smsDate;
    StaticInfo m_smsText;
    std::u16string m_number;
    std::u16string m_dateText;
    std::u16string m_text;
    CLayout m_infoLayout;
    CEditEx m_textBox;
};
