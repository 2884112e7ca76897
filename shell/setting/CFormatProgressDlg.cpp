/*
 * Asks once more, then formats the card on a worker thread. OnInitDialog creates a manual-reset
 * event and starts FormatThread, which waits on it. StartFormat hides the buttons, sets the event
 * and starts a one-second timer that blinks the busy picture. When the thread marks the work done,
 * the page shows the done or failed picture for two seconds and ends. Page and thread share
 * FormatWork through a shared_ptr, the thread holding its own heap copy, so the work outlives
 * whichever ends first. OnDestroy sets quit, wakes the thread and waits for it.
 */
#include "shell/setting/CFormatProgressDlg.h"

#include "shell/setting/ChoicePictures.h"
#include "shell/setting/FormatResources.h"
#include "support/CAppUtil.h"

#include "platform/include/program_services.h"

namespace {

constexpr UINT_PTR format_timer = 10;
constexpr UINT format_timer_ms = 1000;
// On each tick, the blinking part of the busy picture is drawn this long before the whole picture
// is drawn again.
constexpr DWORD busy_blink_ms = 300;
constexpr DWORD result_shown_ms = 2000;
// OnDestroy waits for the thread in steps of this length.
constexpr DWORD thread_poll_ms = 200;

} // namespace

CFormatProgressDlg::CFormatProgressDlg(CWnd* parent)
    : CSettingPage(IDD_FORMAT_PROGRESS, parent)
{
}

BOOL CFormatProgressDlg::OnInitDialog()
{
    CSettingPage::OnInitDialog();
    m_Question.LoadBitmap(IDB_FORMAT_SURE);
    m_Busy.LoadBitmap(IDB_FORMAT_BUSY);
    m_Done.LoadBitmap(IDB_FORMAT_DONE);
    m_Failed.LoadBitmap(IDB_FORMAT_FAILED);
    SetUpConfirmButton(m_Go, IDC_FORMAT_GO);
    SetUpBackButton(m_Cancel, IDCANCEL);
    SetUpButton(m_Yes, IDC_FORMAT_YES, IDB_YES_NOT_CHOSEN, IDB_YES_DOWN, format_yes_x, format_answer_y, answer_button_width,
        answer_button_height);
    SetUpButton(m_No, IDC_FORMAT_NO, IDB_NO_CHOSEN, IDB_NO_DOWN, format_no_x, format_answer_y, answer_button_width, answer_button_height);
    PlacePage();
    m_nChoice = 0;
    // The event is manual-reset and starts unsignalled. A set made before the thread reaches its
    // wait is therefore not lost; it stays set until the thread's ResetEvent.
    m_work->event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The thread takes ownership of this heap copy. If CreateThread fails, nothing else would free
    // it, so it is deleted here; m_hThread then stays null, and OnDestroy treats the thread as
    // ended.
    auto* thread_work = new std::shared_ptr<FormatWork>(m_work);
    m_hThread = CreateThread(nullptr, 0, FormatThread, thread_work, 0, nullptr);
    if (!m_hThread)
        delete thread_work;
    CreateBattery(battery_timer_format_progress, IDB_FORMAT_SURE);
    return TRUE;
}

// Returning TRUE always, and drawing nothing once the format starts, keeps an erase from wiping
// the busy or result picture.
BOOL CFormatProgressDlg::OnEraseBkgnd(CDC*)
{
    // Once the format has started the page draws its pictures itself, at each step.
    if (m_bQuestionShown) {
        CAppUtil().DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_Question);
        DrawBattery();
    }
    return TRUE;
}

BOOL CFormatProgressDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (HIWORD(wparam) == BN_CLICKED) {
        switch (LOWORD(wparam)) {
        case IDC_FORMAT_YES:
            Choose(1);
            return TRUE;
        case IDC_FORMAT_NO:
            Choose(0);
            return TRUE;
        case IDC_FORMAT_GO:
            Click();
            // GO with NO chosen ends the page as Cancel.
            if (m_nChoice == 1)
                StartFormat();
            else
                EndDialog(IDCANCEL);
            return TRUE;
        default:
            break;
        }
    }
    return CSettingPage::OnCommand(wparam, lparam);
}

void CFormatProgressDlg::Choose(int choice)
{
    Click();
    if (m_nChoice == choice)
        return;
    m_nChoice = choice;
    show_format_choice(m_Yes, m_No, choice);
}

void CFormatProgressDlg::StartFormat()
{
    // Clearing the flag stops OnEraseBkgnd from drawing the question over the busy picture.
    m_bQuestionShown = FALSE;
    for (CBitmapButton* button : { &m_Go, &m_Cancel, &m_Yes, &m_No })
        button->ShowWindow(SW_HIDE);
    CAppUtil().DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_Busy);
    SetEvent(m_work->event);
    m_bNotifyAllowed = FALSE;
    // The timer checks once a second whether the thread has finished.
    SetTimer(format_timer, format_timer_ms);
}

void CFormatProgressDlg::OnCancel()
{
    Click();
    EndDialog(IDCANCEL);
}

void CFormatProgressDlg::OnTimer(UINT_PTR id)
{
    if (id != format_timer) {
        CSettingPage::OnTimer(id);
        return;
    }
    CAppUtil util;
    // The worker writes failed before done, so the outcome is set when done is seen.
    if (m_work->done) {
        // A format that failed says so: the card may hold nothing usable now. A card taken out
        // meanwhile brought the home screen's warning over the page, so the page comes to the
        // top first, without the focus: the result is seen.
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        util.DrawBitmap(this, 0, 0, 0, 0, 0, 0, m_work->failed ? &m_Failed : &m_Done);
        // The sleep blocks this thread for two seconds, so the result picture stays up until the
        // page ends.
        Sleep(result_shown_ms);
        KillTimer(format_timer);
        EndDialog(IDCANCEL);
        return;
    }
    util.DrawBitmap(this, busy_blink_x, busy_blink_y, busy_blank_width, busy_blank_height, 0, 0, &m_Busy);
    Sleep(busy_blink_ms);
    util.DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_Busy);
}

void CFormatProgressDlg::OnDestroy()
{
    KillTimer(format_timer);
    // Quit is set before the event, so a woken thread leaves its loop instead of formatting. A
    // format already under way is finished first, and the wait below lasts until then.
    m_work->quit = true;
    bool thread_ended = m_hThread == nullptr;
    if (m_hThread) {
        // A kill arriving meanwhile ends the wait; the thread then ends with the process.
        kivo::DeferredTermination deferred;
        SetEvent(m_work->event);
        DWORD waited = WAIT_TIMEOUT;
        // Only a timeout keeps waiting. Any other result ends the loop, but only WAIT_OBJECT_0
        // counts as the thread ended.
        while (waited == WAIT_TIMEOUT)
            waited = WaitForSingleObject(m_hThread, thread_poll_ms);
        thread_ended = waited == WAIT_OBJECT_0;
    }
    CSettingPage::OnDestroy();
    if (m_hThread) {
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    // The event goes once no thread can signal or wait on it any more.
    if (thread_ended && m_work->event) {
        CloseHandle(m_work->event);
        m_work->event = nullptr;
    }
    for (CBitmap* picture : { &m_Question, &m_Busy, &m_Done, &m_Failed })
        picture->DeleteObject();
}

DWORD CFormatProgressDlg::FormatThread(LPVOID parameter)
{
    // The heap copy is freed on every return, which keeps FormatWork alive until the thread ends.
    std::unique_ptr<std::shared_ptr<FormatWork>> owned(static_cast<std::shared_ptr<FormatWork>*>(parameter));
    FormatWork& work = **owned;
    while (!work.quit) {
        // A failed wait ends the thread.
        if (WaitForSingleObject(work.event, INFINITE) != WAIT_OBJECT_0)
            break;
        // OnDestroy sets the event only to wake the thread, so quit is checked again before any
        // format.
        if (work.quit)
            break;
        // The format writes the store's device name over the name it is given.
        WCHAR store[STORENAMESIZE] = {};
        // At most STORENAMESIZE - 1 characters are copied, so the zero-filled buffer stays
        // terminated. A longer name is cut short.
        std::u16string_view(format_store_name).copy(store, STORENAMESIZE - 1);
        // Only a return of 0 counts as success.
        bool formatted = CAppUtil().StoreDeviceFormat(store, STORENAMESIZE) == 0;
        OutputDebugString(formatted ? u"Success StoreDeviceFormat\r\n" : u"Error StoreDeviceFormat\r\n");
        work.failed = !formatted;
        work.done = true;
        // The reset makes the loop wait again instead of formatting a second time.
        ResetEvent(work.event);
    }
    OutputDebugString(u" thread exit!!\r\n");
    return 0;
}
