#pragma once

#include "media/photo/CPhotoImage.h"
#include "platform/include/platform.h"
#include "player/Cplayerc.h"

#include <atomic>
#include <memory>

class CThumbList;

// The slide show: the folder's pictures one after another, full screen, each for 5 seconds from
// the browser's selection on, wiped to black by one of fifteen effects in turn between two. Its
// thread loads the next picture while the current one shows, and runs the effects straight into
// the frame buffer. It pauses for the home screen's prompts and goes on where it stood.
class CSshowDlg : public CDialog {
public:
    static constexpr UINT_PTR next_timer = 4;
    static constexpr UINT show_ms = 5000;
    static constexpr int first_effect = 10;

    // The show's own player (for the pictures' information) and the browser's list; the selected
    // entry, and the first picture and the last entry of the list.
    CSshowDlg(Cplayerc* player, CThumbList* list, int start, int first, int last, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;

    // On the show's thread: the next picture whose information reads, and loading it.
    void ChooseNext();
    void LoadPicture();
    // Where the picture fills the screen, keeping its shape, centred.
    CRect FittedRect();

    // The picture shown or loaded last; the browser selects it when the show ends.
    int m_nCurIndex;
    int m_nFirst;
    int m_nLast;
    // The size of the picture to load next.
    int m_nLoadWidth = 0;
    int m_nLoadHeight = 0;
    int m_nEffect = first_effect;
    CRect m_rcBox { 0, 0, 480, 272 };
    CRect m_rcScreen { 0, 0, 480, 272 };
    BOOL m_bClearFirst = TRUE;
    BOOL m_bRestart = FALSE;
    std::unique_ptr<CPhotoImage> m_pImage;

    HANDLE m_EvNext = nullptr;
    HANDLE m_EvEffect = nullptr;
    HANDLE m_EvRepaint = nullptr;
    HANDLE m_hThread = nullptr;
    std::atomic<BOOL> m_bQuit = FALSE;

private:
    static DWORD WINAPI SlideShowThreadProc(LPVOID dialog);
    void StartThread();
    void StopThread();
    // Effects stop after their step and the thread ends; the next paint starts it again.
    void Pause();
    void ClearScreen();
    BYTE* Screen();
    // The picture's path and size from its information; false when the information does not read.
    bool ReadInfo(int index);

    Cplayerc* m_pPlayer;
    CThumbList* m_pList;
};
