#pragma once

#include "media/photo/CPhotoImage.h"
#include "media/photo/CThumbGrid.h"
#include "media/photo/CThumbList.h"
#include "platform/include/platform.h"
#include "player/Cplayerc.h"
#include "support/CBatteryIcon.h"
#include "support/CSettingHolder.h"

#include <atomic>
#include <memory>
#include <vector>

// The photo viewer's browser: the current folder of the card in pages of eight cells, folders as
// icons and pictures as thumbnails, which the thumbnail thread makes one cell at a time. A tap
// selects a cell, a double tap enters a folder or opens the picture in the photo view; the buttons
// go up a folder, start a slide show, turn the page, show a picture's information and exit.
//
// The interface thread and the thumbnail thread share the folder list (locked inside it), the
// path and the table of test opens (under m_csShared), and the page state and flags (atomic).
class CGlimmoDlg : public CDialog {
public:
    static constexpr int cells_per_page = 8;
    static constexpr UINT_PTR battery_timer = 1;
    // What m_ItemState holds for each list index.
    enum ItemState {
        item_untried = 0,
        item_opens = 1,
        item_no_picture = 2, // does not open, or a folder
    };
    enum Button {
        btn_folder_up,
        btn_slide_show,
        btn_prev_page,
        btn_next_page,
        btn_info,
        btn_exit,
        button_count,
    };

    CGlimmoDlg();
    ~CGlimmoDlg() override;

    BOOL OnInitDialog() override;
    void OnPaint() override;
    // The background is never erased by the system: the paint covers what it must.
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;

    void OnFolderUp();
    void OnSlideShow();
    void OnPrevPage();
    void OnNextPage();
    void OnInfo();
    void OnExit();
    void OnCancel() override { CloseProgram(); }

    // Lets the thumbnail thread end and ends the browser. A second call (a close code reaching
    // the browser again after a screen above it ended with 34) only ends it.
    void CloseProgram();
    // "<name>" enters the folder, "<..>" goes up one; other texts change nothing.
    void EnterFolder(const CString& text);
    // The first picture's index and the last index; false without any picture.
    bool FindPictures(int& first, int& last) const;
    CString GetPath() const;

    // The thread that lists folders and makes the thumbnails of the current page.
    static DWORD WINAPI ThumbDecThreads(LPVOID dialog);

    // Shared with the thumbnail thread.
    HANDLE m_EvThumbDecNew = nullptr;
    HANDLE m_EvThumbDecPage = nullptr;
    HANDLE m_hThumbThread = nullptr;
    std::atomic<bool> m_bInterrupt = false;
    std::atomic<bool> m_bQuit = false;
    std::atomic<bool> m_bIdle = false;
    std::atomic<int> m_nDecodeIndex = -1;
    std::atomic<int> m_nCount = 0;
    std::atomic<int> m_nPages = 0;
    std::atomic<int> m_CurPage = 0;
    std::atomic<int> m_nSel = 0;
    std::atomic<int> m_nPendingSel = -1;
    // Guards m_strPath, m_ItemState and m_nStateGeneration.
    mutable CRITICAL_SECTION m_csShared {};
    CString m_strPath = u"\\SDMMC\\";
    // One entry a list index; it grows with the list.
    std::vector<int> m_ItemState;
    // Counts the clearings of m_ItemState, so a test open finished after one is not kept.
    unsigned m_nStateGeneration = 0;

    std::unique_ptr<CThumbList> m_pThumbList;
    std::unique_ptr<CPhotoImage> m_pPhotoImage;
    Cplayerc m_Player;
    CThumbGrid m_Grid;
    CSettingHolder m_Setting;
    std::unique_ptr<CBatteryIcon> m_pBattery;
    CBitmapButton m_Buttons[button_count];
    CBitmap m_Background;
    CBitmap m_FolderIcon;
    CBitmap m_NotShown;
    CBitmap m_PlainFrame;
    CBitmap m_HighlightFrame;
    RECT m_rcCells[cells_per_page] {};
    RECT m_rcInner[cells_per_page] {};

    BYTE m_bFirstPaint = 1;
    BYTE m_bInfoOpen = 0;
    // Set while the photo view or the slide show runs above the browser.
    BYTE m_bScreenOpen = 0;
    BYTE m_bPainted = 0;
    BYTE m_bHidden = 0;
    BYTE m_bClosing = 0;

protected:
    BOOL OnCommand(WPARAM, LPARAM) override;

private:
    void paint_grid(CPaintDC&);
    void draw_header();
    void draw_entry(int index, int cell);
    // The entry's test open, done once per listing: whether the picture opens.
    int item_state(int index, const ThumbEntry&);
    void draw_frame(int cell, CBitmap&);
    void show_buttons(bool show);
    void on_kivo_notify(WPARAM code, LPARAM value);
    void open_picture(int index);
    // Runs the photo view or the slide show above the browser.
    INT_PTR run_screen(CDialog&);
    // After the view or the slide show: the page of the last picture shown, that picture selected.
    void return_to(int index);
    // Stops the thumbnail thread, then closes its events.
    void stop_thread();
    // Tells the thread to list the folder now in m_strPath; it is busy from here on.
    void signal_new_folder();
};
