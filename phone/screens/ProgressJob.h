#pragma once

// What a progress dialog and its worker thread share. The dialog lives on its caller's stack and
// may end before its worker does (a pairing given up, a search cancelled): the worker is then
// abandoned, not killed, and this record, which both hold, outlives the dialog. An abandoned
// worker makes no further change that anyone would see: its steps that touch lists, files or
// settings run only through Commit or Finish, which refuse once the job is abandoned, and the
// dialog's window is reached only by its handle.

#include "platform/include/platform.h"

#include <functional>
#include <string>

class CProgressJob {
public:
    CProgressJob();
    virtual ~CProgressJob();
    CProgressJob(const CProgressJob&) = delete;
    CProgressJob& operator=(const CProgressJob&) = delete;

    // The dialog's window and the rectangle of its status line, once it has them.
    void SetDialog(HWND dialog, const RECT& statusLine);

    // The status line's text and the language text it shows (0: none, a language change keeps the
    // text). Any thread may set it; the line is invalidated and the dialog's thread paints it.
    void SetStatus(std::u16string text, int textId);
    std::u16string Status(int* textId = nullptr) const;

    // The worker: runs `step` unless the job was abandoned; false when it was.
    bool Commit(const std::function<void()>& step);
    // The worker's end: unless the job was abandoned, runs `step`, keeps the result and posts
    // WM_COMMAND IDOK to the dialog.
    bool Finish(int result, const std::function<void()>& step = {});
    // The dialog: gives the worker up. False when the worker had already finished (its IDOK is on
    // its way).
    bool Abandon();

    bool Abandoned() const;
    bool Finished() const;
    // The result Finish kept; `fallback` while the worker has not finished.
    int Result(int fallback) const;

    // Signalled once the worker's function has returned (or its thread was ended).
    HANDLE WorkerEnded() const { return m_workerEnded; }
    void MarkWorkerEnded() { SetEvent(m_workerEnded); }

private:
    mutable CRITICAL_SECTION m_lock;
    HWND m_dialog = nullptr;
    RECT m_statusLine {};
    std::u16string m_status;
    int m_statusId = 0;
    bool m_abandoned = false;
    bool m_finished = false;
    int m_result = 0;
    HANDLE m_workerEnded = nullptr;
};
