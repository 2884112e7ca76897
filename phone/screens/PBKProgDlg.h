#pragma once

// The progress dialog that downloads the phone's contacts (mode 0) or its three call lists (mode
// 3) for the phonebook and the call log. The caller hands it the list to fill and the variables
// that receive the manager's buffers, runs it modally and reads the result; the list's elements
// point into those buffers, which the caller keeps while it uses the list and then releases
// (`CZolManagerAPI::ReleaseMemory`). The dialog shows no error itself.

#include "phone/core/StoredFiles.h"
#include "phone/screens/DownloadProgressDlg.h"

class CPBKProgDlg : public CDownloadProgressDlg {
public:
    enum Mode {
        Contacts = 0,
        CallLists = 3,
    };

    explicit CPBKProgDlg(CWnd* parent);

    // Mode 0: `first` receives the contacts buffer ("MT"); the contacts are appended to `list`
    // sorted by display name. Mode 3: `first`, `second` and `third` receive the received ("RC"),
    // missed ("MC") and dialled ("DC") calls, merged into `list` newest first. A buffer comes back
    // whenever the manager gave one, also with a failure.
    void SetJob(int mode, ContactList* list, BYTE** first, BYTE** second, BYTE** third);

    // After DoModal: 1 done (also when stopped), 2999 a call-list job without a list, else the
    // code of the first fetch that failed.
    int Result() const { return m_nResult; }

    // The manager's progress callback of every fetch.
    static int PBKLoadProgress(int kind, int done, int total, int value, int final);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    int m_nMode = Contacts;
    ContactList* m_pList = nullptr;
    BYTE** m_ppBuffers[3] = {};
    int m_nResult = 1;
};
