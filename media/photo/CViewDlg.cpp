/*
 * Shows the folder's pictures one at a time and lets the user step through them, zoom, make
 * quarter turns, drag and switch to full screen. The interface thread handles taps, buttons and
 * painting, while a worker thread started in OnInitDialog waits on three auto-reset events: open
 * (ImageOpen on m_nCurIndex), repaint (invalidate the dialog) and quit. Input handlers change the
 * shared view state under m_csView and then signal or invalidate. CalcRectRotateImg turns the
 * picture and sets the shown size, and rendRect turns size, zoom and drag into the drawing
 * rectangle. In the normal layout drawing is deferred to a one-shot timer; OnDestroy stops the
 * thread before closing its events.
 */
#include "media/photo/CViewDlg.h"

#include "media/photo/CThumbList.h"
#include "media/photo/GlimmoClose.h"
#include "media/photo/LastTap.h"
#include "media/photo/ViewResources.h"
#include "platform/include/SectionLock.h"
#include "support/BitmapSource.h"
#include "support/DAPI.h"

#include <algorithm>
#include <cstdlib>

namespace {

// normal_area is the picture area in its own coordinates, normal_screen is the same 454 x 190 area
// placed 13 pixels in from the screen's corner, and full_screen is the whole 480 x 272 screen.
constexpr RECT normal_area { 0, 0, 454, 190 };
constexpr RECT normal_screen { 13, 13, 467, 203 };
constexpr RECT full_screen { 0, 0, 480, 272 };
// Where the message of a picture that is not shown goes in the picture area.
constexpr POINT message_place { 140, 0 };
// Pictures this large are not opened even after the reduction.
constexpr uint64_t too_large_pixels = 10'000'000;

// Ordered as the Button enum: OnCommand looks up this table and its own action table by the same
// index, so both tables and the faces below must keep this order.
constexpr UINT view_button_ids[CViewDlg::button_count] = { IDC_VIEW_PREVIOUS, IDC_VIEW_NEXT, IDC_VIEW_ROTATE, IDC_VIEW_ACTUAL_SIZE,
    IDC_VIEW_ZOOM_IN, IDC_VIEW_ZOOM_OUT, IDC_VIEW_EXIT };
// The normal and pressed bitmaps of each button, in the same order as view_button_ids.
constexpr UINT view_button_faces[CViewDlg::button_count][2] = {
    { IDB_VIEW_PREVIOUS, IDB_VIEW_PREVIOUS_PRESSED },
    { IDB_VIEW_NEXT, IDB_VIEW_NEXT_PRESSED },
    { IDB_VIEW_ROTATE, IDB_VIEW_ROTATE_PRESSED },
    { IDB_VIEW_ACTUAL_SIZE, IDB_VIEW_ACTUAL_SIZE_PRESSED },
    { IDB_VIEW_ZOOM_IN, IDB_VIEW_ZOOM_IN_PRESSED },
    { IDB_VIEW_ZOOM_OUT, IDB_VIEW_ZOOM_OUT_PRESSED },
    { IDB_VIEW_EXIT, IDB_VIEW_EXIT_PRESSED },
};

} // namespace

CViewDlg::CViewDlg(Cplayerc* player, CThumbList* list, CSettingHolder* setting, int start, int first, int last, CPhotoImage* image,
    CWnd* parent)
    : CDialog(IDD_VIEW, parent)
    , m_nCurIndex(start)
    , m_nFirst(first)
    , m_nLast(last)
    , m_pPlayer(player)
    , m_pList(list)
    , m_pSetting(setting)
    , m_pImage(image)
{
    // Made here rather than in OnInitDialog, so it exists before the thread that uses it is
    // started, and it is deleted only in the destructor, after OnDestroy has waited for that
    // thread to end.
    InitializeCriticalSection(&m_csView);
}

CViewDlg::~CViewDlg()
{
    DeleteCriticalSection(&m_csView);
}

BOOL CViewDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_Background.LoadBitmap(IDB_VIEW_BACKGROUND);
    m_Picture.SubclassDlgItem(IDC_VIEW_PICTURE, this);
    for (int button = 0; button < button_count; ++button) {
        m_Buttons[button].SubclassDlgItem(view_button_ids[button], this);
        m_Buttons[button].LoadBitmaps(view_button_faces[button][0], view_button_faces[button][1]);
    }
    set_normal_rects();
    // Level 4 is 100 % in zoom_percents, the size that OnActualSize and reset_view return to.
    m_ZoomLevel = m_nOrgZoomLevel = 4;
    MouseEndPoint = MouseDistance = CPoint(0, 0);
    m_bFullScreen = FALSE;
    m_bBusy = FALSE;
    m_bRotatePending = FALSE;
    // The first paint comes before the thread has opened anything.
    m_bFirstPaint = TRUE;
    // The control starts at 0,0 in normal_area, so that rectangle's right and bottom are its width
    // and height.
    m_Picture.MoveWindow(normal_screen.left, normal_screen.top, normal_area.right, normal_area.bottom);

    // The open event starts signalled: the thread opens the first picture at once.
    m_EvOpen = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    // Both events are auto-reset (second argument FALSE), so several signals given before the
    // thread wakes lead to a single wake-up.
    m_EvRepaint = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_EvQuit = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_bQuit = FALSE;
    // Started last, because the thread reads the three events and m_bQuit as soon as it runs.
    m_hThread = CreateThread(nullptr, 0, ViewThreadProc, this, 0, nullptr);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 480, 272, 0);
    return TRUE;
}

void CViewDlg::set_normal_rects()
{
    m_rcArea = normal_area;
    m_rcClamp = normal_area;
    m_rcScreen = normal_screen;
}

DWORD WINAPI CViewDlg::ViewThreadProc(LPVOID parameter)
{
    auto* self = static_cast<CViewDlg*>(parameter);
    const HANDLE events[] = { self->m_EvOpen, self->m_EvRepaint, self->m_EvQuit };
    // m_bQuit is set by OnDestroy before it signals quit, so the check after every wake-up sees it
    // whichever event fired.
    while (!self->m_bQuit) {
        DWORD woken = WaitForMultipleObjects(3, events, FALSE, INFINITE);
        // A picture asked for just before the view closed is not opened any more.
        if (self->m_bQuit || woken == WAIT_FAILED)
            break;
        if (woken == WAIT_OBJECT_0) {
            // While this is set, the rotate, actual-size, zoom and exit buttons ignore clicks;
            // previous and next do not.
            self->m_bBusy = TRUE;
            Sleep(50);
            self->ImageOpen();
            self->m_bBusy = FALSE;
        } else if (woken == WAIT_OBJECT_0 + 1) {
            // The repaint event is set only when the view leaves full screen, and it asks the
            // dialog for a full repaint.
            Sleep(1);
            ::InvalidateRect(self->m_hWnd, nullptr, TRUE);
        }
    }
    OutputDebugString(u" thread exit!!\r\n");
    return 0;
}

void CViewDlg::reset_view()
{
    m_ZoomLevel = m_nOrgZoomLevel;
    m_nRotate = 0;
    // With m_nRotate back at 0, the pending turn makes the next CalcRectRotateImg turn the picture
    // back to 0 degrees.
    m_bRotatePending = TRUE;
    MouseEndPoint = MouseDistance = CPoint(0, 0);
}

void CViewDlg::ImageOpen()
{
    DWORD started = GetTickCount();
    CString path;
    {
        // The index is read, the old picture closed and the view reset in one locked step, so a
        // paint never pairs the new index with the old zoom, turn or drag.
        SectionLock lock(m_csView);
        path = m_pList->GetName(m_nCurIndex);
        m_pImage->Close();
        reset_view();
        m_nPicState = pic_shown;
    }
    _tag_PHOTO_INFO info {};
    // Reading the information and decoding run outside the lock, so taps and paints are not held
    // up by them.
    m_pPlayer->GetPhotoInfo(&info, path);
    // A bitmap stored top down has a negative height.
    int width = info.width;
    int height = std::abs(info.height);
    CPhotoImage::ReduceSize(width, height);

    // The checks run in order on the reduced size. Zero size means the picture cannot be opened. A
    // product of at least 10,000,000 is too large: 4000 x 2500 is too large, 4000 x 2499 is not.
    // The 64-bit product cannot overflow.
    int state = pic_shown;
    if (width == 0 || height == 0)
        state = pic_cannot_open;
    else if (uint64_t(width) * uint64_t(height) >= too_large_pixels)
        state = pic_too_large;
    else if (m_pImage->Open(path, width, height) == 0)
        state = pic_cannot_open;
    else {
        // A wait cursor is shown during the decode and restored once the picture area has been
        // cleared.
        HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        m_pImage->Decode(0);
        Sleep(50);
        {
            SectionLock lock(m_csView);
            // The sizes are computed only from a picture that decoded; otherwise the state becomes
            // cannot-open.
            if (m_pImage->IsReady())
                CalcRectRotateImg();
            else
                state = pic_cannot_open;
            m_ZoomLevel = m_nOrgZoomLevel;
        }
        clear_picture_area();
        Invalidate(FALSE);
        SetCursor(previous);
    }
    {
        // The information and the final state are published together, so paints choose between
        // message and picture consistently.
        SectionLock lock(m_csView);
        m_PhotoInfo = info;
        m_nPicState = state;
    }
    // After a failure the dialog is erased and painted again, so OnPaint draws the message.
    if (state != pic_shown)
        Invalidate(TRUE);
    NKDbgPrintfW(u" ImageOpen GetTickCount = %d\r\n", int(GetTickCount() - started));
}

void CViewDlg::CalcRectRotateImg()
{
    // Callers hold m_csView. m_nRotate wraps from 4 back to 0, giving angles of 0, 90, 180 and
    // 270.
    if (m_nRotate > 3)
        m_nRotate = 0;
    m_fAngle = float(90 * m_nRotate);
    // At 100 % or less the sizes come from the picture, swapped for odd turns: a 400 x 300 picture
    // at m_nRotate 1 gives 300 x 400.
    if (zoom_percent() <= 100) {
        m_Width = m_pImage->GetWidth();
        m_Height = m_pImage->GetHeight();
        if (m_nRotate % 2)
            std::swap(m_Width, m_Height);
    } else {
        // Above 100 % each call follows one quarter turn of what is shown.
        std::swap(m_Width, m_Height);
    }
    // A pending turn is applied once. If RoateImage fails, the view falls back to no turn and the
    // picture's own size.
    if (m_bRotatePending) {
        if (!m_pImage->RoateImage(m_fAngle)) {
            m_nRotate = 0;
            m_fAngle = 0;
            m_Width = m_pImage->GetWidth();
            m_Height = m_pImage->GetHeight();
        }
        m_bRotatePending = FALSE;
    }
    NKDbgPrintfW(u"CalcRectRotateImg   [m_Width] = %d, [m_Height] = %d\r\n", m_Width, m_Height);
    NKDbgPrintfW(u"m_Width, : %d, m_Height : %d\r\n", m_Width, m_Height);
}

CRect CViewDlg::rendRect()
{
    // Callers hold m_csView, since the sizes, zoom and drag are shared with the view's thread.
    const int W = m_rcArea.Width();
    const int H = m_rcArea.Height();
    const int w = m_Width;
    const int h = m_Height;
    const int p = zoom_percent();
    // Before a picture has been measured the sizes are zero, and an empty rectangle is returned.
    if (w <= 0 || h <= 0)
        return CRect(0, 0, 0, 0);

    int base_width;
    int base_height;
    if (p <= 100) {
        // s is the smaller of the two fit ratios in percent, so the picture fits the area and
        // keeps its shape. For 908 x 380 in 454 x 190, s is 50, the base is 454 x 190, and at 60 %
        // zw and zh are 272 and 114.
        float s = W * 100 / w < H * 100 / h ? float(W * 100) / float(w) : float(H * 100) / float(h);
        base_width = int(float(w) * s) / 100;
        base_height = int(float(h) * s) / 100;
    } else {
        // Zoomed in, the picture's longer side fits the area's height.
        unsigned s = unsigned(H * 100) / unsigned(std::max(w, h));
        // For 400 x 300 in 454 x 190, s is 19000 / 400 = 47, so the base is 188 x 141; at 200 %,
        // zw and zh are 376 and 282.
        base_width = int(s * unsigned(w) / 100);
        base_height = int(s * unsigned(h) / 100);
    }
    const int zw = p * base_width / 100;
    const int zh = p * base_height / 100;
    // The halves are truncated, so an odd size loses one pixel. With W 454 and zw 376, left is 227
    // - 188 = 39 and right is 415.
    auto centred_x = [&](CRect& rect) {
        rect.left = W / 2 - zw / 2 + m_rcArea.left;
        rect.right = W / 2 + zw / 2 + m_rcArea.left;
    };
    auto centred_y = [&](CRect& rect) {
        rect.top = H / 2 - zh / 2 + m_rcArea.top;
        rect.bottom = H / 2 + zh / 2 + m_rcArea.top;
    };
    CRect rect;
    centred_x(rect);
    centred_y(rect);
    NKDbgPrintfW(u"1.rendRect(%d,%d,%d,%d)\n", int(rect.left), int(rect.top), int(rect.right), int(rect.bottom));
    // At 100 % or less, the drag is ignored and the picture stays centred.
    if (p <= 100)
        return rect;

    // The offset of earlier drags is held so that the dragged picture still covers the area.
    const int CW = m_rcClamp.Width();
    const int CH = m_rcClamp.Height();
    // This moves the stored offset so that, with the live drag added, no edge of the picture pulls
    // inside the area: top and left at most 0, bottom and right at least the area's height and
    // width.
    if (MouseDistance.x > 0 || MouseDistance.y > 0) {
        if (rect.top + MouseDistance.y + MouseEndPoint.y > 0)
            MouseEndPoint.y = -(rect.top + MouseDistance.y);
        if (rect.bottom + MouseDistance.y + MouseEndPoint.y < CH)
            MouseEndPoint.y = CH - MouseDistance.y - rect.bottom;
        if (rect.left + MouseDistance.x + MouseEndPoint.x > 0)
            MouseEndPoint.x = -(rect.left + MouseDistance.x);
        if (rect.right + MouseDistance.x + MouseEndPoint.x < CW)
            MouseEndPoint.x = CW - MouseDistance.x - rect.right;
    }
    // The picture is moved by the live drag plus the offset kept from earlier drags.
    rect.OffsetRect(MouseDistance.x + MouseEndPoint.x, MouseDistance.y + MouseEndPoint.y);
    NKDbgPrintfW(u"2.MouseDistance(%d,%d)MouseEndPoint(%d,%d)\n", int(MouseDistance.x), int(MouseDistance.y), int(MouseEndPoint.x),
        int(MouseEndPoint.y));
    NKDbgPrintfW(u"2.rendRect(%d,%d,%d,%d)\n", int(rect.left), int(rect.top), int(rect.right), int(rect.bottom));
    // A side that fits the area loses its stored offset and is re-centred below.
    if (zw <= CW)
        MouseEndPoint.x = 0;
    if (zh <= CH)
        MouseEndPoint.y = 0;

    // A taller picture has its edges pinned. With zh 282 and CH 190, a top at 10 gives 0..282, and
    // a bottom at 150 gives -92..190.
    if (zh > CH) {
        if (rect.top > 0) {
            rect.top = 0;
            rect.bottom = zh;
        } else if (rect.bottom < CH) {
            rect.bottom = CH;
            rect.top = CH - zh;
        }
    } else {
        centred_y(rect);
        NKDbgPrintfW(u"3.rendRect(%d,%d,%d,%d)\n", int(rect.left), int(rect.top), int(rect.right), int(rect.bottom));
    }
    if (zw > CW) {
        if (rect.left > 0) {
            rect.left = 0;
            rect.right = zw;
        } else if (rect.right < CW) {
            rect.right = CW;
            rect.left = CW - zw;
        }
    } else {
        centred_x(rect);
        NKDbgPrintfW(u"4.rendRect(%d,%d,%d,%d)\n", int(rect.left), int(rect.top), int(rect.right), int(rect.bottom));
    }
    NKDbgPrintfW(u"5.rendRect(%d,%d,%d,%d)\n", int(rect.left), int(rect.top), int(rect.right), int(rect.bottom));
    return rect;
}

void CViewDlg::clear_picture_area()
{
    RECT rows;
    {
        SectionLock lock(m_csView);
        // Only the rectangle is read under the lock; the fill runs outside it.
        rows = m_rcScreen;
    }
    // Rows from top to bottom inclusive, on the screen's page only.
    rows.bottom = std::min<LONG>(rows.bottom, 271);
    DAPI_FillRect(&rows, 0, 0, 0);
}

BOOL CViewDlg::OnEraseBkgnd(CDC* dc)
{
    // In full screen the picture control is hidden, so the dialog itself is blacked out; otherwise
    // the background bitmap covers the whole screen.
    if (m_bFullScreen) {
        RECT screen { 0, 0, 480, 271 };
        DAPI_FillRect(&screen, 0, 0, 0);
    } else {
        support_painting::BitmapSource source(dc, &m_Background);
        dc->BitBlt(0, 0, 480, 272, source.get(), 0, 0, SRCCOPY);
    }
    return FALSE;
}

void CViewDlg::OnPaint()
{
    // The paint DC comes first, so the update region is validated even when the method returns
    // early.
    CPaintDC paint(this);
    SectionLock lock(m_csView);
    // The first paint is skipped; ImageOpen clears and invalidates once its picture is ready.
    if (m_bFirstPaint) {
        m_bFirstPaint = FALSE;
        return;
    }
    if (m_nPicState != pic_shown) {
        draw_message();
        return;
    }
    // In full screen the drawing goes straight onto the dialog. In the normal layout it is
    // deferred to the 1 ms draw_timer, which draws into the picture control on a later message.
    if (m_bFullScreen)
        m_pImage->Draw(paint.GetSafeHdc(), rendRect(), zoom_percent());
    else
        SetTimer(draw_timer, 1);
}

void CViewDlg::draw_message()
{
    clear_picture_area();
    CBitmap message;
    // Any state other than cannot-open is shown with the too-large bitmap.
    message.LoadBitmap(m_nPicState == pic_cannot_open ? IDB_VIEW_CANNOT_OPEN : IDB_VIEW_TOO_LARGE);
    CDC* dc = m_Picture.GetDC();
    support_painting::BitmapSource source(dc, &message);
    SIZE size = support_painting::size_of(message);
    dc->BitBlt(message_place.x, message_place.y, size.cx, size.cy, source.get(), 0, 0, SRCCOPY);
    m_Picture.ReleaseDC(dc);
}

void CViewDlg::OnTimer(UINT_PTR id)
{
    if (id == draw_timer) {
        SectionLock lock(m_csView);
        // Killed at once, so each paint gives exactly one draw.
        KillTimer(draw_timer);
        // The paint that armed the timer may have come while a picture was still opening: when
        // it failed since, its message is what stays, not a cleared area.
        if (m_nPicState != pic_shown) {
            draw_message();
        } else {
            CRect rect = rendRect();
            CDC* dc = m_Picture.GetDC();
            // Only at 100 % or less can the picture leave parts of the area uncovered.
            if (zoom_percent() <= 100)
                clear_picture_area();
            m_pImage->Draw(dc->GetSafeHdc(), rect, zoom_percent());
            m_Picture.ReleaseDC(dc);
        }
    }
    // OnRotate and OnActualSize need this, so a second turn waits until the previous one has been
    // drawn.
    m_bReady = TRUE;
}

HBRUSH CViewDlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    // The picture area keeps what the view drew into it.
    if (control && control->m_hWnd == m_Picture.m_hWnd)
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    return CDialog::OnCtlColor(dc, control, kind);
}

void CViewDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // With m_bDragging cleared, the first move re-anchors the drag to where the finger then is.
    m_ptDragStart = point;
    m_bDragging = FALSE;
    DWORD now = tap_time();
    // A second tap recognised by is_double_tap toggles full screen, but only once a picture is
    // ready; any other tap becomes the last tap.
    if (!is_double_tap(now))
        *g_dwLastTapTick = now;
    else if (m_pImage->IsReady()) {
        toggle_full_screen();
        forget_last_tap();
    }
    CDialog::OnLButtonDown(flags, point);
}

void CViewDlg::toggle_full_screen()
{
    SectionLock lock(m_csView);
    if (!m_bFullScreen) {
        // All three rectangles become the whole screen, so rendRect centres and clamps against 480
        // x 272.
        m_rcArea = m_rcClamp = m_rcScreen = full_screen;
        m_bFullScreen = TRUE;
        m_Picture.MoveWindow(0, 0, 480, 272);
        m_Picture.ShowWindow(SW_HIDE);
        show_buttons(SW_HIDE);
        // The hidden control covered the whole screen, which is painted anew.
        Invalidate(TRUE);
    } else {
        // On leaving full screen the background is drawn at once, and the thread's repaint event
        // then invalidates the dialog.
        CClientDC dc(this);
        support_painting::BitmapSource source(&dc, &m_Background);
        dc.BitBlt(0, 0, 480, 272, source.get(), 0, 0, SRCCOPY);
        set_normal_rects();
        m_bFullScreen = FALSE;
        m_Picture.MoveWindow(normal_screen.left, normal_screen.top, normal_area.right, normal_area.bottom);
        m_Picture.ShowWindow(SW_SHOW);
        SetEvent(m_EvRepaint);
        show_buttons(SW_SHOW);
    }
    // Either way the picture comes back unturned and at its actual size.
    m_nRotate = 0;
    m_ZoomLevel = m_nOrgZoomLevel;
    m_bRotatePending = TRUE;
    // Runs with the lock held; the pending turn brings the picture back to 0 degrees.
    CalcRectRotateImg();
}

void CViewDlg::show_buttons(int command)
{
    for (CBitmapButton& button : m_Buttons)
        button.ShowWindow(command);
}

void CViewDlg::OnMouseMove(UINT flags, CPoint point)
{
    {
        SectionLock lock(m_csView);
        if (!m_bDragging) {
            m_ptDragStart = point;
            m_bDragging = TRUE;
        }
        if (zoom_percent() > 100) {
            // Only above 100 % does a move drag the picture: a start at (100,50) and a point at
            // (130,40) give a drag of (30,-10).
            MouseDistance = point - m_ptDragStart;
            NKDbgPrintfW(u"MouseDistance.x = %d MouseDistance.y = %d\r\n", int(MouseDistance.x), int(MouseDistance.y));
            Invalidate(FALSE);
        }
    }
    CDialog::OnMouseMove(flags, point);
}

void CViewDlg::OnLButtonUp(UINT flags, CPoint point)
{
    {
        SectionLock lock(m_csView);
        // The finished drag is folded into the stored offset, so the next drag adds to it.
        m_bDragging = FALSE;
        MouseEndPoint = MouseEndPoint + MouseDistance;
        MouseDistance = CPoint(0, 0);
    }
    CDialog::OnLButtonUp(flags, point);
}

BOOL CViewDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    // Only clicks of the seven buttons are handled here; everything else goes to CDialog.
    if (HIWORD(wparam) == BN_CLICKED) {
        using Action = void (CViewDlg::*)();
        static constexpr Action actions[button_count] = { &CViewDlg::OnPrevious, &CViewDlg::OnNext, &CViewDlg::OnRotate,
            &CViewDlg::OnActualSize, &CViewDlg::OnZoomIn, &CViewDlg::OnZoomOut, &CViewDlg::OnExit };
        for (int button = 0; button < button_count; ++button) {
            if (LOWORD(wparam) == view_button_ids[button]) {
                // Taken out of the table first: g++ 12's bounds check misreads a call through an
                // indexed member-function pointer and stops the sanitized build.
                Action action = actions[button];
                (this->*action)();
                return TRUE;
            }
        }
    }
    return CDialog::OnCommand(wparam, lparam);
}

void CViewDlg::OnPrevious()
{
    m_pSetting->ClickWithBacklight();
    {
        SectionLock lock(m_csView);
        // Going back from the first picture wraps to the last: with first 2 and last 9, index 2
        // becomes 9.
        m_nCurIndex = m_nCurIndex <= m_nFirst ? m_nLast : m_nCurIndex - 1;
    }
    // Not blocked by m_bBusy: a click during an open signals again, so the newest index is opened
    // after the current open ends.
    SetEvent(m_EvOpen);
}

void CViewDlg::OnNext()
{
    m_pSetting->ClickWithBacklight();
    {
        SectionLock lock(m_csView);
        // Going forward from the last picture wraps to the first: 9 becomes 2.
        m_nCurIndex = m_nCurIndex >= m_nLast ? m_nFirst : m_nCurIndex + 1;
    }
    SetEvent(m_EvOpen);
}

void CViewDlg::refresh()
{
    // Callers hold m_csView. A quarter turn maps a stored offset (x,y) to (y,-x), so (20,-10)
    // becomes (-10,-20).
    if (m_nPicState != pic_shown)
        return;
    CalcRectRotateImg();
    // Above 100 % the drag turns with the picture.
    if (zoom_percent() > 100)
        MouseEndPoint = CPoint(MouseEndPoint.y, -MouseEndPoint.x);
    Invalidate(TRUE);
    clear_picture_area();
}

void CViewDlg::OnRotate()
{
    // Checked before the lock is taken, so a click during an open is dropped rather than waiting
    // for the open to finish.
    if (m_bBusy)
        return;
    m_pSetting->ClickWithBacklight();
    SectionLock lock(m_csView);
    if (!m_bReady)
        return;
    m_bReady = FALSE;
    ++m_nRotate;
    m_bRotatePending = TRUE;
    refresh();
}

void CViewDlg::OnActualSize()
{
    if (m_bBusy)
        return;
    m_pSetting->ClickWithBacklight();
    SectionLock lock(m_csView);
    // Nothing is done when the picture is already at 100 % and unturned.
    if (m_nPicState != pic_shown || (m_ZoomLevel == m_nOrgZoomLevel && m_nRotate == 0) || !m_bReady)
        return;
    m_bReady = FALSE;
    reset_view();
    refresh();
}

void CViewDlg::OnZoomIn()
{
    if (m_bBusy)
        return;
    m_pSetting->ClickWithBacklight();
    SectionLock lock(m_csView);
    // Zooming stops at level 8, which is 800 %.
    if (m_nPicState != pic_shown || m_ZoomLevel == zoom_levels - 1)
        return;
    ++m_ZoomLevel;
    NKDbgPrintfW(u" m_ZoomLevel = %d!!\r\n", zoom_percent());
    // Each step that lands above 200 % doubles the stored offset (200 to 400 % does, 100 to 200 %
    // does not).
    if (zoom_percent() > 200)
        MouseEndPoint = CPoint(MouseEndPoint.x * 2, MouseEndPoint.y * 2);
    Invalidate(FALSE);
}

void CViewDlg::OnZoomOut()
{
    if (m_bBusy)
        return;
    m_pSetting->ClickWithBacklight();
    SectionLock lock(m_csView);
    // Zooming stops at level 0, which is 20 %.
    if (m_nPicState != pic_shown || m_ZoomLevel == 0)
        return;
    --m_ZoomLevel;
    NKDbgPrintfW(u" m_ZoomLevel = %d!!\r\n", zoom_percent());
    // The offset is halved only while the result stays above 100 %; at 100 % or less rendRect
    // ignores it.
    if (zoom_percent() > 100)
        MouseEndPoint = CPoint(MouseEndPoint.x / 2, MouseEndPoint.y / 2);
    Invalidate(FALSE);
    // The smaller picture does not cover what the larger one drew, so the area is cleared.
    clear_picture_area();
}

void CViewDlg::OnExit()
{
    if (m_bBusy)
        return;
    m_pSetting->ClickWithBacklight();
    // Ends the dialog; OnDestroy then stops the thread.
    OnOK();
}

void CViewDlg::OnDestroy()
{
    // m_bQuit is set before the signal, so the thread exits whichever event wakes it.
    m_bQuit = TRUE;
    SetEvent(m_EvQuit);
    // The quit event is signalled again every 200 ms until the thread has ended.
    while (WaitForSingleObject(m_hThread, 200) == WAIT_TIMEOUT) {
        OutputDebugString(u" WAIT_TIMEOUT...\r\n");
        SetEvent(m_EvQuit);
    }
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    // The thread is gone: nothing signals these any more.
    for (HANDLE* event : { &m_EvOpen, &m_EvRepaint, &m_EvQuit }) {
        CloseHandle(*event);
        *event = nullptr;
    }
    OutputDebugString(u" OnButViewExit...\r\n");
    m_Background.DeleteObject();
    CDialog::OnDestroy();
}

LRESULT CViewDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // The card gone (also code 2), USB connected or a close: the browser then closes the program.
    end_screen_on_close_code(*this, message, wparam);
    return CDialog::WindowProc(message, wparam, lparam);
}
