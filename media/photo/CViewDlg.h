#pragma once

#include "media/photo/CPhotoImage.h"
#include "platform/include/platform.h"
#include "player/Cplayerc.h"
#include "support/CSettingHolder.h"

#include <atomic>

class CThumbList;

// The photo view: one picture of the folder at a time in the 454 x 190 picture area, or full
// screen after a double tap, with previous and next, nine zoom levels, quarter turns, dragging
// when zoomed in and a return to the actual size. Its thread opens and decodes the pictures; the
// view's state (zoom, turn, drag, sizes, rectangles) is shared with it under one critical
// section, taken before the picture's own.
class CViewDlg : public CDialog {
public:
    static constexpr UINT_PTR draw_timer = 2;
    static constexpr int zoom_levels = 9;
    static constexpr int zoom_percents[zoom_levels] = { 20, 40, 60, 80, 100, 200, 400, 600, 800 };
    enum PicState {
        pic_shown = 0,
        pic_cannot_open = 1,
        pic_too_large = 2,
    };
    enum Button {
        btn_previous,
        btn_next,
        btn_rotate,
        btn_actual_size,
        btn_zoom_in,
        btn_zoom_out,
        btn_exit,
        button_count,
    };

    // The browser's player (for the pictures' information), list, key clicks and picture; the
    // picture to show first, and the first picture and the last entry of the list.
    CViewDlg(Cplayerc* player, CThumbList* list, CSettingHolder* setting, int start, int first, int last, CPhotoImage* image,
        CWnd* parent = nullptr);
    ~CViewDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC*) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    HBRUSH OnCtlColor(CDC*, CWnd* control, UINT kind) override;

    void OnPrevious();
    void OnNext();
    void OnRotate();
    void OnActualSize();
    void OnZoomIn();
    void OnZoomOut();
    void OnExit();

    // On the view's thread: opens and decodes picture m_nCurIndex.
    void ImageOpen();
    // The picture's size as shown, turned by m_nRotate; turns the picture when a turn is pending.
    void CalcRectRotateImg();
    // Where the picture is drawn, in the picture area's coordinates, with the drag applied.
    CRect rendRect();

    // The picture shown; the browser selects it when the view ends.
    int m_nCurIndex;
    int m_nFirst;
    int m_nLast;
    _tag_PHOTO_INFO m_PhotoInfo {};

    int m_ZoomLevel = 4;
    int m_nOrgZoomLevel = 4;
    int m_nRotate = 0;
    float m_fAngle = 0;
    BOOL m_bRotatePending = FALSE;
    int m_Width = 0;
    int m_Height = 0;
    int m_nPicState = pic_shown;

    CPoint MouseDistance { 0, 0 };
    CPoint MouseEndPoint { 0, 0 };
    CPoint m_ptDragStart { 0, 0 };
    BOOL m_bDragging = FALSE;

    // The picture area's rectangle twice (one for centring, one for the clamps) and its place on
    // the screen.
    CRect m_rcArea;
    CRect m_rcClamp;
    CRect m_rcScreen;
    BOOL m_bFullScreen = FALSE;

    std::atomic<BOOL> m_bBusy = FALSE;
    BOOL m_bReady = FALSE;
    BOOL m_bFirstPaint = TRUE;

    HANDLE m_EvOpen = nullptr;
    HANDLE m_EvRepaint = nullptr;
    HANDLE m_EvQuit = nullptr;
    HANDLE m_hThread = nullptr;
    std::atomic<BOOL> m_bQuit = FALSE;

    CStatic m_Picture;
    CBitmap m_Background;
    CBitmapButton m_Buttons[button_count];

    // Guards the view's state above against the view's thread.
    CRITICAL_SECTION m_csView {};

protected:
    BOOL OnCommand(WPARAM, LPARAM) override;

private:
    static DWORD WINAPI ViewThreadProc(LPVOID dialog);
    int zoom_percent() const { return zoom_percents[m_ZoomLevel]; }
    // Zoom, turn and drag back to the picture as opened.
    void reset_view();
    // After a turn or the actual size: the sizes anew, the drag turned with the picture, all
    // painted again.
    void refresh();
    void set_normal_rects();
    void toggle_full_screen();
    void show_buttons(int command);
    // Writes black into the frame buffer where the picture goes.
    void clear_picture_area();
    // The cannot-open or too-large bitmap in the middle of a cleared picture area.
    void draw_message();

    Cplayerc* m_pPlayer;
    CThumbList* m_pList;
    CSettingHolder* m_pSetting;
    CPhotoImage* m_pImage;
};
