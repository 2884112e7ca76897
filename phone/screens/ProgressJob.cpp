/*
 * One lock guards every field, so Abandon and Finish decide in turn and only one of them wins:
 * once finished, Abandon refuses; once abandoned, Commit and Finish skip their step. The
 * worker-ended event is manual-reset, so every later wait sees it signalled.
 */
#include "phone/screens/ProgressJob.h"

#include "platform/include/SectionLock.h"

CProgressJob::CProgressJob()
{
    InitializeCriticalSection(&m_lock);
    m_workerEnded = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

CProgressJob::~CProgressJob()
{
    if (m_workerEnded)
        CloseHandle(m_workerEnded);
    DeleteCriticalSection(&m_lock);
}

void CProgressJob::SetDialog(HWND dialog, const RECT& statusLine)
{
    SectionLock lock(m_lock);
    m_dialog = dialog;
    m_statusLine = statusLine;
}

void CProgressJob::SetStatus(std::u16string text, int textId)
{
    SectionLock lock(m_lock);
    if (m_abandoned)
        return;
    m_status = std::move(text);
    m_statusId = textId;
    // Only the status rectangle, unerased; the dialog's thread repaints it.
    if (m_dialog)
        InvalidateRect(m_dialog, &m_statusLine, FALSE);
}

std::u16string CProgressJob::Status(int* textId) const
{
    SectionLock lock(m_lock);
    if (textId)
        *textId = m_statusId;
    return m_status;
}

bool CProgressJob::Commit(const std::function<void()>& step)
{
    SectionLock lock(m_lock);
    if (m_abandoned)
        return false;
    // The step runs under the lock, so an Abandon on the dialog's thread waits for it: a step
    // takes full effect or none.
    step();
    return true;
}

bool CProgressJob::Finish(int result, const std::function<void()>& step)
{
    SectionLock lock(m_lock);
    if (m_abandoned)
        return false;
    if (step)
        step();
    m_result = result;
    m_finished = true;
    // Posted under the lock together with m_finished, so once Abandon answers false the dialog's
    // IDOK is already queued.
    if (m_dialog)
        PostMessage(m_dialog, WM_COMMAND, IDOK, 0);
    return true;
}

bool CProgressJob::Abandon()
{
    SectionLock lock(m_lock);
    if (m_finished)
        return false;
    m_abandoned = true;
    return true;
}

bool CProgressJob::Abandoned() const
{
    SectionLock lock(m_lock);
    return m_abandoned;
}

bool CProgressJob::Finished() const
{
    SectionLock lock(m_lock);
    return m_finished;
}

int CProgressJob::Result(int fallback) const
{
    SectionLock lock(m_lock);
    return m_finished ? m_result : fallback;
}
