#pragma once

#include "platform/include/platform.h"
#include "tv/screens/CServicePageScreen.h"

#include <atomic>
#include <cstdint>

// The six-picture preview: the services of the current mode six to a page, each cell with a small
// live picture and its caption. There is one tuner, so the cells are visited one after the other:
// the interface thread tunes a cell's service, the renderer captures one frame of it into a small
// buffer and converts it on its own thread, and the screen's thread copies the picture straight
// into the display memory inside the cell; then the next cell is tuned. A cell whose service gives
// no frame within 3000 ms is skipped.
//
// The caller stops the player and disconnects the play graph first. DoModal answers IDCANCEL (exit
// button, double tap) or MSG_EXIT when the program is to close; closing, the screen ends its thread,
// disarms the capture and hands the selected cell's service (or none) to the main dialog's
// m_pPlayService.
class CPreviewDlg : public CServicePageScreen {
public:
    static constexpr UINT IDD = 215;

    static constexpr UINT IDC_PREVIEW_UP = 1026;
    static constexpr UINT IDC_PREVIEW_DOWN = 3;
    static constexpr UINT IDC_PREVIEW_EXIT = 2;
    static constexpr UINT IDC_PREVIEW_TITLE = 1028;

    // The visit timer: a cell's service gave no frame within its period.
    static constexpr UINT_PTR PREVIEW_TIMER_ID = 3530;
    static constexpr UINT PREVIEW_TIMER_MS = 3000;
    // Posted by the screen's thread after each frame it handled: the next cell is visited.
    static constexpr UINT ID_PREVIEW_NEXT = 40011;
    // Two releases less than this apart are a double tap.
    static constexpr DWORD DOUBLE_TAP_MS = 400;
    // How long closing waits for the screen's thread to end.
    static constexpr DWORD THREAD_END_WAIT_MS = 5000;

    static constexpr int CELLS = 6;
    static constexpr BYTE NO_CELL = 255;
    // Left, top, right, bottom: the frame is drawn at left, top; the picture at left + 5, top + 9;
    // the caption in a box 113 by 25 at left + 5, top + 80.
    static constexpr RECT CELL_RECTS[CELLS] = {
        { 11, 48, 134, 152 },
        { 138, 48, 261, 152 },
        { 265, 48, 399, 152 },
        { 11, 156, 134, 260 },
        { 138, 156, 261, 260 },
        { 265, 156, 399, 260 },
    };
    static constexpr int PICTURE_X = 5;
    static constexpr int PICTURE_Y = 9;

    // The captured picture: planar YUV 4:2:0 (luma, then the 56 by 32 Cb and Cr planes) in a
    // buffer of width × height × 2 bytes, converted to RGB565 of the same size.
    static constexpr int PICTURE_WIDTH = 112;
    static constexpr int PICTURE_HEIGHT = 64;
    static constexpr size_t PICTURE_BYTES = size_t(PICTURE_WIDTH) * PICTURE_HEIGHT * 2;

    // The display memory: RGB565, 480 pixels a row.
    static constexpr DWORD FRAME_BUFFER_ADDRESS = 0xA0000000;
    static constexpr int FRAME_BUFFER_WIDTH = 480;

    CPreviewDlg(cInformation* pInfo, CTelvixDlg* pMainDlg, CWnd* pParent = nullptr);
    ~CPreviewDlg() override;

    // The captured frame (I420, PICTURE_WIDTH by PICTURE_HEIGHT) as RGB565, ITU-R BT.601 limited
    // range in integer arithmetic.
    static void ConvertPicture(const BYTE* i420, uint16_t* rgb565);

    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The page's places are its cells; drawing the whole page draws the frames (and so clears the
    // pictures).

    // The cell being visited, and whether the last step of the visits wrapped back to cell 0.
    signed char m_nCell = 0;
    int m_bWrapped = 0;
    cService* m_pVisit = nullptr;
    cService* m_pFirst = nullptr;

    // Shared by the interface thread, the screen's thread and the renderer's callback.
    std::atomic<uint8_t> m_bCycleTimer { 0 };
    std::atomic<int> m_bFrameReady { 0 };
    std::atomic<uint8_t> m_bPaused { 0 };

    // The capture buffer handed to the renderer and the converted picture, each PICTURE_BYTES.
    BYTE* m_pCapture = nullptr;
    uint16_t* m_pPicture = nullptr;

    // Whether the screen's thread ended before the screen let its objects go.
    bool m_bThreadEnded = false;

protected:
    void OnCloseRequest(WPARAM code, LPARAM argument) override;

private:
    enum EventIndex { EV_EXIT,
        EV_DRAW,
        EV_MORE,
        EV_UP,
        EV_DOWN,
        EV_COUNT };

    static DWORD ThreadMain(LPVOID self);
    static int OnCapture(DWORD value, unsigned char* buffer, void* context);
    void RunThread();
    // Copies the converted picture into its cell when it belongs to the visit in progress; answers
    // whether the visits are to move on.
    bool CopyPicture();

    void OnPageUp();
    void OnPageDown();
    void ChangePage(int page, EventIndex event);
    void OnPreviewNext();
    void OnVisitTimer();
    // Ends the screen: the visit timer killed and the thread told to end.
    void Leave(INT_PTR result);
    // Ends the thread, disarms the capture, takes the preview wiring down and lets everything go;
    // once only.
    void Shutdown();

    void StopVisit();
    void StartVisit(EventIndex event);
    // Moves to the next cell of the page; answers 1 when it wrapped back to cell 0.
    int NextCell();
    void TuneVisit();
    void DrawPage();
    int CellsOnPage(int page) const;
    bool CellHoldsService(int cell) const;
    BYTE CellAt(CPoint point) const;
    cService* ServiceAt(int page, int cell) const;
    void Lock();
    void Unlock();

    CBitmap m_Frame;
    CBitmap m_FrameSelected;
    CBitmap m_Overlay;
    CBitmap m_OverlaySelected;

    HANDLE m_hEvents[EV_COUNT] {};
    HANDLE m_hPageMutex = nullptr;
    HANDLE m_hThread = nullptr;
    HWND m_hTarget = nullptr;
    bool m_bShutDown = false;

    bool m_bReleased = false;
    DWORD m_dwLastRelease = 0;
};
