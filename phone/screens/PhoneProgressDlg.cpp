/*
 * Runs one manager operation on a worker thread under a skinned box. LayOutFromSkin must place the
 * status line before StartWorker hands its rectangle to the job and starts the thread, which
 * receives the job and its function in a heap record. Workers only set status text and invalidate;
 * the dialog's thread paints the line from the job, and WaitForWorker blocks on the job's end
 * event while still serving sent messages.
 */
#include "phone/screens/PhoneProgressDlg.h"

#include "phone/core/PhoneMessages.h"
#include "phone/core/SkinControls.h"
#include "phone/screens/PhoneScreenResources.h"

namespace {

// What a worker thread starts with; the thread owns it.
struct WorkerStart {
    std::shared_ptr<CProgressJob> job;
    void (*work)(CProgressJob&);
};

// The job's worker-ended event is set however the thread leaves its function, also when the
// process ends it there.
struct EndMark {
    CProgressJob& job;
    ~EndMark() { job.MarkWorkerEnded(); }
};

UINT RunWorker(LPVOID parameter)
{
    // Takes ownership of the record StartWorker allocated; freeing it at return drops this
    // thread's share of the job.
    std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(parameter));
    // Declared after `start`, so it is destroyed first and the event is set while this thread
    // still holds the job.
    EndMark mark { *start->job };
    start->work(*start->job);
    return 0;
}

} // namespace

CPhoneProgressDlg::CPhoneProgressDlg(UINT templateId, LPCWSTR skinFileName, CWnd* parent)
    : CDialog(templateId, parent)
{
    AddPhoneScreenDialogs();
    WCHAR folder[MAX_PATH] = {};
    al_GetSkinPath(nullptr, folder, MAX_PATH);
    m_iniPath = folder;
    m_iniPath += skinFileName;
}

void CPhoneProgressDlg::DoDataExchange(CDataExchange* exchange)
{
    DDX_Control(exchange, IDC_PROGRESS_BAR, m_bar);
    // Not every box has a cancel button.
    if (::GetDlgItem(m_hWnd, IDCANCEL))
        DDX_Control(exchange, IDCANCEL, m_cancelButton);
}

void CPhoneProgressDlg::LayOutFromSkin()
{
    LPCWSTR ini = m_iniPath.c_str();
    // Skinned only when DoDataExchange attached the button; a box without one skips it.
    if (m_cancelButton.GetSafeHwnd())
        GetBtnFromSetting(m_cancelButton, u"cancel", ini);
    GetStaticCtlInfoFromSetting(m_statusText, u"st_text", ini);
    RECT rect {};
    if (al_GetSettingRect(u"progress", u"rect", ini, &rect))
        m_bar.MoveWindow(&rect);
    if (al_GetSettingRect(u"panel", u"rect", ini, &rect)) {
        MoveWindow(&rect);
        // Only the skin rect's size survives: centring replaces its position.
        CenterWindow();
    }
    al_GetSettingColor(u"panel", u"brush", ini, &m_brushColour);
    WCHAR picture[MAX_PATH] = {};
    if (al_GetSettingString(u"panel", u"BkImage", ini, picture, MAX_PATH)) {
        AL_BITMAP description {};
        m_bHasBackground = al_LoadBitmapEx(&m_background, picture, &description);
    }
    m_bar.LoadImages(u"progress", ini);
    m_bar.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    m_bar.SendMessage(PBM_SETPOS, 0, 0);
}

bool CPhoneProgressDlg::StartWorker(std::shared_ptr<CProgressJob> job, void (*work)(CProgressJob&))
{
    m_job = job;
    // Set before the thread exists, so the worker's first SetStatus can invalidate the line and
    // its Finish can post IDOK.
    m_job->SetDialog(m_hWnd, m_statusText.rect);
    auto* start = new WorkerStart { std::move(job), work };
    // The thread object deletes itself at the thread's end; the dialog waits on the job instead,
    // which outlives both.
    if (!AfxBeginThread(RunWorker, start, THREAD_PRIORITY_NORMAL)) {
        delete start;
        OutputDebugString(u"phone link: a progress dialog's worker could not start\r\n");
        return false;
    }
    return true;
}

bool CPhoneProgressDlg::WaitForWorker(DWORD milliseconds)
{
    if (!m_job)
        return true;
    HANDLE ended = m_job->WorkerEnded();
    DWORD started = GetTickCount();
    for (;;) {
        DWORD spent = GetTickCount() - started;
        // Recomputed on each wake; unsigned tick arithmetic survives the counter's wrap. For 1000
        // ms with 1200 spent, left is 0 and the next wait only polls.
        DWORD left = spent >= milliseconds ? 0 : milliseconds - spent;
        DWORD woken = MsgWaitForMultipleObjects(1, &ended, FALSE, left, QS_SENDMESSAGE);
        if (woken == WAIT_OBJECT_0)
            return true;
        if (woken != WAIT_OBJECT_0 + 1)
            return false;
        // Serves the messages sent to this thread; nothing posted is taken.
        MSG message;
        // PeekMessage delivers pending sent messages as it looks; PM_NOREMOVE leaves the worker's
        // posted IDOK queued for the dialog's own loop.
        PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
    }
}

void CPhoneProgressDlg::SetStatusTextId(int textId)
{
    if (m_job)
        m_job->SetStatus(LanguageText(textId), textId);
}

void CPhoneProgressDlg::ShowCancel(bool show)
{
    m_cancelButton.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CPhoneProgressDlg::EnableCancel(bool enable)
{
    m_cancelButton.EnableWindow(enable);
}

void CPhoneProgressDlg::OnLanguageChanged()
{
    if (!m_job)
        return;
    int textId = 0;
    m_job->Status(&textId);
    // 0 marks a text that is no language text, such as a found device's name, which then stays as
    // it is.
    if (textId != 0)
        SetStatusTextId(textId);
}

LRESULT CPhoneProgressDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PHONE_SHOWHIDE:
        ShowWindow(static_cast<int>(wparam));
        return 0;
    case WM_PHONE_LANGCHANGED:
        OnLanguageChanged();
        return 0;
    default:
        return CDialog::WindowProc(message, wparam, lparam);
    }
}

void CPhoneProgressDlg::DrawStatusLine(CDC& dc)
{
    StaticInfo line = m_statusText;
    if (m_job)
        line.text = m_job->Status().c_str();
    CBrush brush(m_brushColour);
    // Filling the line's rectangle first keeps a shorter new text from leaving the old one's tail.
    dc.FillRect(&line.rect, &brush);
    DrawStaticText2(dc, line);
}

void CPhoneProgressDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The bitmap is copied unscaled from its top left; without one the panel brush fills the
    // client.
    if (m_bHasBackground) {
        CDC picture;
        picture.CreateCompatibleDC(&dc);
        CBitmap* old = picture.SelectObject(&m_background);
        dc.BitBlt(0, 0, client.Width(), client.Height(), &picture, 0, 0, SRCCOPY);
        picture.SelectObject(old);
    } else {
        CBrush brush(m_brushColour);
        dc.FillRect(&client, &brush);
    }
    DrawStatusLine(dc);
}
