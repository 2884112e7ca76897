#pragma once

#include "platform/include/platform.h"
#include "shell/setting/CSettingPage.h"
#include "support/CSettingHolder.h"

#include <atomic>
#include <memory>

// The format itself: a second question ("are you sure", YES/NO, then OK); on YES and OK the
// buttons go, the busy picture blinks and FormatThread formats the memory card. The home
// screen's notify codes are ignored from then on, so nothing cuts a format short. When the thread
// is done the page shows for 2 seconds that the format is complete (or that it failed) and ends
// as Cancel, as every way out of it does.
class CFormatProgressDlg : public CSettingPage {
public:
    explicit CFormatProgressDlg(CWnd* parent);

    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC*) override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    void OnCancel() override;
    void OnTimer(UINT_PTR) override;
    void OnDestroy() override;

    CBitmap m_Question;
    CBitmap m_Busy;
    CBitmap m_Done;
    CBitmap m_Failed;
    CBitmapButton m_Go;
    CBitmapButton m_Cancel;
    CBitmapButton m_Yes;
    CBitmapButton m_No;
    // 1 yes, 0 no.
    int m_nChoice = 0;
    BOOL m_bQuestionShown = TRUE;
    BOOL m_bNotifyAllowed = TRUE;
    CSettingHolder m_Setting;

protected:
    CSettingHolder* Holder() override { return &m_Setting; }
    // Once the format has started the page hears nothing: it ends only when the format is over.
    bool AcceptsNotify() const override { return m_bNotifyAllowed; }

private:
    // What the page and its thread share: the event that starts the format (and wakes the thread
    // to quit), the quit flag, and the done and failed flags the thread sets after the format.
    // Shared by both, so that a thread outliving its page (its process killed) still finds it.
    struct FormatWork {
        HANDLE event = nullptr;
        std::atomic<bool> quit = false;
        std::atomic<bool> done = false;
        std::atomic<bool> failed = false;
    };
    static DWORD FormatThread(LPVOID work);

    void Choose(int choice);
    void StartFormat();

    std::shared_ptr<FormatWork> m_work = std::make_shared<FormatWork>();
    HANDLE m_hThread = nullptr;
};
