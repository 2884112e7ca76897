#pragma once

// The progress dialog under which the file manager copies one phone file to the card's document
// folder under the file's own name. The manager copies to a temporary name beside it, which
// replaces the target only once the whole copy is there: a cancel, a failure or a card taken out
// leaves what the card held as it was. The bar follows the manager's progress; the cancel button
// stops the copy at the manager's next report.

#include "phone/screens/DownloadProgressDlg.h"
#include "phone/screens/PhoneFiles.h"

class CFileProgDlg : public CDownloadProgressDlg {
public:
    explicit CFileProgDlg(CWnd* parent);

    // Mode 0, the only one: copies `entry`, which the caller keeps until the dialog has ended.
    void SetFile(int mode, const FileEntry* entry);

    // After DoModal: 1 copied (or stopped: see Cancelled()); 2017 a name that cannot be a file of
    // the card's folder (nothing was written) or a copy that could not take its place; 3000 no
    // card, or the card went during the copy; else the manager's code.
    int Result() const { return m_nResult; }

    // Removes what copies stopped by a power cut or a kill left in the card's folder: their
    // temporary files, whole or in part. The file manager calls it when it opens; each copy first.
    static void RemoveLeftovers();

    // The manager's progress callback of the copy, on the thread that runs the copy.
    static int OnFileGetProgress(int kind, int done, int total, int value, int final);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    int m_nMode = 0;
    const FileEntry* m_pEntry = nullptr;
    int m_nResult = 1;
};
