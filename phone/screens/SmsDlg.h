#pragma once

// The message list: the phone's messages a page at a time, each row the other party's number,
// newest first. It shows the stored SMS file of the card or downloads the messages from the phone
// (then stores them again); while it is open the main panel puts every arriving message at its
// front. A row opens the message in the SMS view.

#include "phone/core/StoredFiles.h"
#include "phone/screens/PhoneListScreen.h"

class CSMSDlg : public CPhoneListScreen {
public:
    explicit CSMSDlg(CWnd* parent);

    BOOL OnInitDialog() override;

    // Frees every message; with `resetButtons` the rows are emptied and disabled too.
    void ClearSms(bool resetButtons);
    const SmsList& Messages() const { return m_messages; }

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnDestroy() override;
    void OnCloseRequest() override;

private:
    void Reload();
    void Download();
    void ShowFirstPage();
    // Empties the list and downloads it again; with no card to store it on, only says so.
    void Refresh();
    void OnButtonClick(CLayoutBtn& button);
    void OnNewSms(const SmsRecord& message, WPARAM wparam, LPARAM lparam);
    void OnCallActive(WPARAM state);
    void OpenMessage(const SmsRecord& message);

    SmsList m_messages;
    bool m_bCallActive = false;
};
