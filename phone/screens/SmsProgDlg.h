#pragma once

#include "phone/core/StoredFiles.h"
#include "phone/screens/DownloadProgressDlg.h"

// The download of the phone's messages: heap copies, newest first, appended to the caller's list.
class CSMSProgDlg : public CDownloadProgressDlg {
public:
    explicit CSMSProgDlg(CWnd* parent);

    // Mode 0 is the only job.
    void SetJob(int mode, SmsList* list);
    int Result() const { return m_nResult; }

    static int SMSLoadProgress(int kind, int done, int total, int value, int final);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    int m_nMode = 0;
    SmsList* m_pList = nullptr;
    int m_nResult = 1;
};
