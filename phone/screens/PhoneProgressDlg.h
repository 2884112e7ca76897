#pragma once

// The base of the phone link's progress dialogs: a small skinned box with a status line, a
// skinned bar and, when the dialog wants one, a cancel button, under which one worker thread runs
// a manager operation that takes seconds. The worker shares a job record with the dialog
// (ProgressJob.h) and ends the dialog by posting IDOK; the dialog may also give the worker up and
// end at once.

#include "libraries/skinkit/Skinkit.h"
#include "phone/core/ProgressCtrlEx.h"
#include "phone/screens/ProgressJob.h"

#include <memory>
#include <string>

class CPhoneProgressDlg : public CDialog {
protected:
    // `skinFileName` lies in the skin folder itself ("ProgDlg.ini").
    CPhoneProgressDlg(UINT templateId, LPCWSTR skinFileName, CWnd* parent);

    void DoDataExchange(CDataExchange*) override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

    // Lays the box out from its skin file: the cancel button's look ("cancel"), the status line
    // ("st_text"), the bar ("progress": place and pictures, range 0 to 100 at 0), the box ("panel":
    // "rect", centred on the owner; "brush", "BkImage").
    void LayOutFromSkin();
    // Starts `work` on a worker thread at normal priority with the job; false when no thread could
    // be made.
    bool StartWorker(std::shared_ptr<CProgressJob> job, void (*work)(CProgressJob&));
    // Waits at most `milliseconds` for the worker to end, still serving the messages other threads
    // send to this thread meanwhile (a manager callback may be waiting in one). True when it ended.
    bool WaitForWorker(DWORD milliseconds);
    // The status line shows a language text; a language change shows it again in the new language.
    void SetStatusTextId(int textId);
    void ShowCancel(bool show);
    void EnableCancel(bool enable);

    std::u16string m_iniPath;
    CProgressCtrlEx m_bar;
    CBtnWnd m_cancelButton;
    StaticInfo m_statusText;
    std::shared_ptr<CProgressJob> m_job;

private:
    void OnLanguageChanged();
    void DrawStatusLine(CDC& dc);

    CBitmap m_background;
    bool m_bHasBackground = false;
    COLORREF m_brushColour = RGB(0, 0, 0);
};
