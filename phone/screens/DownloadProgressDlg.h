#pragma once

// The base of the progress dialogs of downloads that can be stopped: the contacts and call lists,
// the messages, the file copies. The manager reports a download's progress through a plain
// function on its own thread, which finds its dialog here: one record per kind of download and
// process, so one download of a kind runs at a time (the dialogs are modal).
//
// Stopping is cooperative: the cancel flag makes the next progress report answer 0, the manager
// stops there, and the worker finishes its steps and ends the dialog with its IDOK. A report tests
// the flag before it touches the bar and posts the bar's position rather than sending it, so a
// dialog that waits for its worker is never waited for in turn.

#include "phone/screens/PhoneProgressDlg.h"

#include <atomic>
#include <functional>
#include <string>

struct DownloadProgress {
    std::atomic<bool> cancelled { false };
    // The open dialog's bar; none between downloads.
    std::atomic<HWND> bar { nullptr };

    // Answers 0 once cancelled. Otherwise moves the bar to done × 100 / total, unless the report
    // is the final one or has no total, and answers 1.
    int Report(int done, int total, int final);
};

// Stores a whole download on the card when the setting section's "SaveMemory" (default 1) is 1:
// `save` writes it into the storage-card folder while the card keeps more than 0xFFFFF bytes free,
// and answers whether the file was written. When it was not (the card holds less than the whole
// file, or the write failed), or the card is short of that room from the start, the message for
// 3002 shows (3000 when the card went meanwhile) and the stored file stays as it was.
void StoreDownload(LPCWSTR settingSection, const std::function<bool(const std::u16string& folder)>& save);

class CDownloadProgressDlg : public CPhoneProgressDlg {
public:
    // Whether the download was stopped before it ended; its result is then 1 and its data what
    // had arrived.
    bool Cancelled() const { return m_bCancelled; }

protected:
    CDownloadProgressDlg(UINT templateId, LPCWSTR skinFileName, CWnd* parent, DownloadProgress& progress);

    // Lays the box out from its skin, clears the cancel flag, gives the reports this dialog's bar,
    // shows the skin's status text and starts the worker; false when no worker could start.
    bool BeginDownload(std::shared_ptr<CProgressJob> job, void (*work)(CProgressJob&));
    // Whether the worker has finished: the IDOK that ends the dialog is its own.
    bool WorkerFinished() const { return m_job && m_job->Finished(); }
    void SetCancelled(bool cancelled) { m_bCancelled = cancelled; }

    // Without a worker an ordinary cancel; with one, the download is told to stop and the dialog
    // ends with the worker's IDOK.
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnDestroy() override;

private:
    DownloadProgress& m_progress;
    bool m_bCancelled = false;
};
