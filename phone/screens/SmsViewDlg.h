#pragma once

// One short message on the screen: the SMS view (a label by the message's box, the other party's
// number, the date and the text in a skinned box paged with "last" and "next"; from the list it
// walks the list with "pageup" and "pagedn", from the popup it shows the one message given).

#include "phone/core/StoredFiles.h"
#include "phone/screens/EditEx.h"
#include "phone/screens/PanelScreen.h"

#include <string>

class CSMSViewDlg : public CPanelScreen {
public:
    explicit CSMSViewDlg(CWnd* parent);

    // List mode: the list screen's messages (which the view never changes) and the one shown.
    void SetList(const SmsList* messages, int index);
    // Single-message mode: the four texts shown.
    void SetMessage(const std::u16string& senderLabel, const std::u16string& sender, const std::u16string& date,
        const std::u16string& text);

    BOOL OnInitDialog() override;

    int Index() const { return m_nIndex; }
    const CString& SenderLabel() const { return m_from.text; }
    const CString& Sender() const { return m_smsFrom.text; }
    const CString& Date() const { return m_smsDate.text; }
    const CString& DateLabel() const { return m_date.text; }
    CEditEx& TextBox() { return m_textBox; }

protected:
    void DoDataExchange(CDataExchange*) override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnCloseRequest() override;
    void OnPaint() override;

private:
    void LayOut();
    void ShowListMessage(int index);
    void ShowTexts(const std::u16string& senderLabel, const std::u16string& sender, const std::u16string& date,
        const std::u16string& text);
    void UpdateTextButtons();
    void UpdatePageButtons();
    void OnButtonClick(CLayoutBtn& button);
    void StepOn();
    void StepBack();
    void ScrollText(CEditEx::ScrollKind by);
    void OnLanguageChanged();

    std::u16string m_skinFile;
    StaticInfo m_title;
    StaticInfo m_from;
    StaticInfo m_date;
    StaticInfo m_smsFrom;
    StaticInfo m_smsDate;
    StaticInfo m_smsText;
    const SmsList* m_pMessages = nullptr;
    int m_nIndex = 0;
    CLayout m_titleLayout;
    CLayout m_infoLayout;
    CLayout m_statusLayout;
    int m_nLabelId = 0;
    std::u16string m_single[4];
    bool m_bSingle = false;
    CFont m_textFont;
    CEditEx m_textBox;
};
