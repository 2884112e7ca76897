/*
 * Browses the pictures and folders of the current folder as pages of thumbnail cells, with buttons
 * for folder up, slide show, page back and forward, information and exit. A low-priority thread
 * started in OnInitDialog does the listing and thumbnail work: m_EvThumbDecNew wakes it for a new
 * folder and m_EvThumbDecPage for a new page, m_bInterrupt asks it to drop its current work and
 * m_bQuit to end. The dialog reads its progress through m_nDecodeIndex and m_bIdle, and the path
 * and per-item picture states are shared under m_csShared. The view, slide show and information
 * screens run modally above the browser. An APP_CLOSE result from any of them, the exit button and
 * the home screen's close codes all end in CloseProgram, which stops the thread before the dialog
 * ends.
 */
#include "media/photo/CGlimmoDlg.h"

#include "media/BatteryNotice.h"
#include "media/photo/CInfoDlg.h"
#include "media/photo/CSshowDlg.h"
#include "media/photo/CViewDlg.h"
#include "media/photo/GlimmoClose.h"
#include "media/photo/GlimmoResources.h"
#include "media/photo/LastTap.h"
#include "platform/include/SectionLock.h"
#include "shell/notify/KivoNotify.h"
#include "support/CAppUtil.h"
#include "support/DAPI.h"

#include <cstdlib>
#include <utility>

namespace {

// Parallel tables indexed by button: button i gets its control ID, its up and pressed bitmaps, and
// x = 18 + 75 * i on the row at y = 217.
constexpr UINT browser_button_ids[CGlimmoDlg::button_count] = { IDC_FOLDER_UP, IDC_SLIDE_SHOW, IDC_PREV_PAGE, IDC_NEXT_PAGE, IDC_INFO,
    IDC_EXIT };
constexpr UINT browser_button_faces[CGlimmoDlg::button_count][2] = { { IDB_FOLDER_UP, IDB_FOLDER_UP_PRESSED },
    { IDB_SLIDE_SHOW, IDB_SLIDE_SHOW_PRESSED }, { IDB_PREV_PAGE, IDB_PREV_PAGE_PRESSED },
    { IDB_NEXT_PAGE, IDB_NEXT_PAGE_PRESSED }, { IDB_INFO, IDB_INFO_PRESSED }, { IDB_EXIT, IDB_EXIT_PRESSED } };
// stop_thread signals the page event again after each 200 ms wait that runs out.
constexpr DWORD thread_wait_step_ms = 200;

bool is_folder_text(const CString& text)
{
    // Folder entries are texts that start with '<'. EnterFolder drops the first and last
    // character, so "<..>" gives "..".
    return text.GetLength() > 0 && text[0] == u'<';
}

} // namespace

CGlimmoDlg::CGlimmoDlg()
    : CDialog(IDD_GLIMMO)
{
    // The section outlives the thread, because OnDestroy stops the thread before the destructor
    // deletes it.
    InitializeCriticalSection(&m_csShared);
}

CGlimmoDlg::~CGlimmoDlg()
{
    DeleteCriticalSection(&m_csShared);
}

BOOL CGlimmoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HICON icon = LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_GLIMMO));
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    // The home screen finds the viewer by this title.
    SetWindowText(u"photo");
    // Four cells per row, 115 px apart across and 79 px down, starting at (15, 45): cell 5 gets
    // its top left at (130, 124). The inner rectangle is the cell less 2 and 3 px at the left and
    // top and 4 and 2 px at the right and bottom.
    for (int cell = 0; cell < cells_per_page; ++cell) {
        LONG left = (cell % 4) * 115 + 15;
        LONG top = (cell / 4) * 79 + 45;
        m_rcCells[cell] = { left, top, left + cell_size.cx, top + cell_size.cy };
        m_rcInner[cell] = { left + 2, top + 3, left + cell_size.cx - 4, top + cell_size.cy - 2 };
    }
    m_Background.LoadBitmap(IDB_BACKGROUND);
    m_FolderIcon.LoadBitmap(IDB_FOLDER);
    m_NotShown.LoadBitmap(IDB_NOT_SHOWN);
    m_PlainFrame.LoadBitmap(IDB_PLAIN_FRAME);
    m_HighlightFrame.LoadBitmap(IDB_HIGHLIGHT_FRAME);
    for (int i = 0; i < button_count; ++i) {
        m_Buttons[i].SubclassDlgItem(browser_button_ids[i], this);
        m_Buttons[i].LoadBitmaps(browser_button_faces[i][0], browser_button_faces[i][1]);
        m_Buttons[i].SetWindowPos(nullptr, 18 + 75 * i, 217, button_size.cx, button_size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    m_pThumbList = std::make_unique<CThumbList>(this);
    // Thumbnails go into the inner rectangles, which leaves the cell's border for the plain and
    // highlighted frames.
    m_Grid.SetCells(m_rcInner, cells_per_page);

    // Set before the thread starts: -1 means no cell reached yet and no selection waiting for the
    // thread.
    m_bInterrupt = false;
    m_bQuit = false;
    m_nDecodeIndex = -1;
    m_nPendingSel = -1;
    // Signalled from the start: the thread lists the card's top as soon as it runs.
    m_EvThumbDecNew = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    m_EvThumbDecPage = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The thread gets this dialog as its argument, so the events and flags above must exist before
    // it is created.
    m_hThumbThread = CreateThread(nullptr, 0, ThumbDecThreads, this, 0, nullptr);
    SetThreadPriority(m_hThumbThread, THREAD_PRIORITY_LOWEST);

    m_pBattery = std::make_unique<CBatteryIcon>(this, battery_timer, IDB_BATTERY_FIRST, IDB_BATTERY_FIRST + 1,
        IDB_BATTERY_FIRST + 2, IDB_BATTERY_FIRST + 3, IDB_BATTERY_FIRST + 4, IDB_BATTERY_FIRST + 5, IDB_BACKGROUND, 420, 10,
        420, 10);
    m_pBattery->SetState(DAPI_GetBatteryLevel(), FALSE);
    m_pPhotoImage = std::make_unique<CPhotoImage>();
    return TRUE;
}

CString CGlimmoDlg::GetPath() const
{
    // Copied under the lock because EnterFolder changes the path under the same lock.
    SectionLock lock(m_csShared);
    return m_strPath;
}

// ---- Painting ----

void CGlimmoDlg::OnPaint()
{
    // Made before the early return, so the region is validated even when nothing is drawn.
    CPaintDC paint(this);
    // A screen above the browser owns the screen (and the picture the test opens use).
    if (m_bInfoOpen || m_bScreenOpen)
        return;
    if (!m_bHidden)
        paint_grid(paint);
    // Only the first paint tells the home screen the viewer is ready. SendMessage waits until the
    // home screen has handled it.
    if (std::exchange(m_bFirstPaint, 0)) {
        if (HWND home = FindWindow(nullptr, HOME_WINDOW_TITLE))
            ::SendMessage(home, MSG_PHOTO_READY, 0, 0);
    }
    // Taps are ignored until this is set.
    m_bPainted = 1;
}

void CGlimmoDlg::paint_grid(CPaintDC& paint)
{
    CAppUtil util;
    // Until the thread takes up a new page, only the background and the battery are drawn, with no
    // header or cells.
    if (m_nPendingSel != -1) {
        // The thread has not taken up the page yet: its cells would be stale.
        util.DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_Background);
        m_pBattery->Draw(TRUE);
        return;
    }
    // Read once, so every check in this paint uses the same value.
    int reached = m_nDecodeIndex;
    int start = m_CurPage * cells_per_page;
    int count = m_nCount;
    // Cells invalidated one after another may come in one paint: every cell of the page that the
    // paint covers is drawn, up to the one the thread reached last.
    bool painted[cells_per_page] {};
    for (int cell = 0; cell < cells_per_page; ++cell)
        painted[cell] = (reached == -1 || start + cell <= reached) && paint.RectVisible(&m_rcInner[cell]);
    // The page begins: the background goes over the former page, with the folder's name and the page.
    if (reached == -1 || painted[0]) {
        util.DrawBitmap(this, 0, 0, 0, 0, 0, 0, &m_Background);
        m_pBattery->Draw(TRUE);
        draw_header();
    }
    m_Grid.BeginPaint(&paint);
    for (int cell = 0; cell < cells_per_page; ++cell) {
        // On the last page, cells past the list's end are left as background.
        if (painted[cell] && start + cell < count)
            draw_entry(start + cell, cell);
    }
    int selected = m_nSel;
    // The highlight is drawn only when the selection is on this page and its cell was drawn in
    // this paint.
    if (selected / cells_per_page == m_CurPage && (reached == -1 || painted[selected % cells_per_page]))
        draw_frame(selected % cells_per_page, m_HighlightFrame);
}

void CGlimmoDlg::draw_header()
{
    CAppUtil util;
    CString folder = GetPath();
    // Trailing backslashes are dropped and the part after the last backslash is shown: "\A\Trip\"
    // gives "Trip". A name shorter than two characters, such as the empty one at the top, shows as
    // "\".
    while (folder.GetLength() > 0 && folder[folder.GetLength() - 1] == u'\\')
        folder = folder.Left(folder.GetLength() - 1);
    CString name = folder.Mid(folder.ReverseFind(u'\\') + 1);
    if (name.GetLength() < 2)
        name = u"\\";
    util.EllipsizeItem(this, 230, name);
    util.DrawText(this, 8, 10, 330, 20, name, DT_LEFT | DT_TOP, glimmo_text_colour, 0, 20);
    CString page;
    // The page counter is 1-based, e.g. "2/5".
    page.Format(u"%d/%d", m_CurPage + 1, static_cast<int>(m_nPages));
    util.DrawText(this, 360, 10, 60, 20, page, DT_LEFT | DT_TOP, glimmo_text_colour, 0, 16);
}

void CGlimmoDlg::draw_entry(int index, int cell)
{
    ThumbEntry entry;
    if (!m_pThumbList->GetEntry(index, entry))
        return;
    // Only a picture that opens and that the thread has tried goes to the grid's thumbnail. Other
    // pictures get m_NotShown, and folders get the icon with their name below.
    if (item_state(index, entry) == item_opens && entry.m_nState == ThumbEntry::state_tried) {
        m_Grid.DrawCell(cell, entry);
        return;
    }
    CAppUtil util;
    const RECT& rect = m_rcCells[cell];
    if (!entry.IsFolder()) {
        util.DrawBitmap(this, rect.left, rect.top, 0, 0, 0, 0, &m_NotShown);
        return;
    }
    util.DrawBitmap(this, rect.left, rect.top, 0, 0, 0, 0, &m_FolderIcon);
    CString name = entry.m_strText;
    util.EllipsizeItem(this, 60, name);
    int width = static_cast<int>(rect.right - rect.left);
    util.DrawText(this, rect.left + 2, rect.bottom - 20, width - 2, 20, name, DT_CENTER | DT_TOP, glimmo_text_colour, 0, 16);
}

int CGlimmoDlg::item_state(int index, const ThumbEntry& entry)
{
    // A state already known is answered from the list under the lock. The generation is noted so
    // the result can be checked before it is stored.
    unsigned generation = 0;
    {
        SectionLock lock(m_csShared);
        if (index >= static_cast<int>(m_ItemState.size()))
            return item_no_picture;
        if (m_ItemState[static_cast<size_t>(index)] != item_untried)
            return m_ItemState[static_cast<size_t>(index)];
        generation = m_nStateGeneration;
    }
    // Opening the picture happens outside the lock. Folders are always item_no_picture.
    int state = item_no_picture;
    if (!entry.IsFolder()) {
        m_pPhotoImage->Close();
        _tag_PHOTO_INFO info {};
        m_Player.GetPhotoInfo(&info, entry.m_strText);
        // A bitmap stored top down gives its height negative.
        state = m_pPhotoImage->Open(entry.m_strText, info.width, std::abs(info.height)) ? item_opens : item_no_picture;
    }
    SectionLock lock(m_csShared);
    // The result is stored only if the generation is unchanged and the index still exists. A
    // result found for a list replaced meanwhile is returned but not kept.
    if (generation == m_nStateGeneration && index < static_cast<int>(m_ItemState.size()))
        m_ItemState[static_cast<size_t>(index)] = state;
    return state;
}

void CGlimmoDlg::draw_frame(int cell, CBitmap& frame)
{
    // Drawn with a transparent key, so the frame surrounds the thumbnail without covering it.
    CAppUtil().DrawBitmapTransparent(this, m_rcCells[cell].left, m_rcCells[cell].top, &frame, CAppUtil::transparent_key);
}

// ---- Taps ----

void CGlimmoDlg::OnLButtonDown(UINT, CPoint point)
{
    // Taps before the first paint are ignored.
    if (!m_bPainted)
        return;
    // The first cell holding the point, its bounds included.
    auto holds = [&](const RECT& r) { return point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom; };
    int cell = 0;
    while (cell < cells_per_page && !holds(m_rcCells[cell]))
        ++cell;
    if (cell == cells_per_page)
        return;
    // The click sounds for any hit cell, even one past the list's end.
    m_Setting.ClickWithBacklight();
    int index = cell + m_CurPage * cells_per_page;
    if (index >= m_nCount)
        return;
    DWORD now = tap_time();
    // On a first tap, its time is kept for the double-tap test, and the frame moves: the old cell
    // turns plain if it is on this page and the tapped cell is highlighted.
    if (!is_double_tap(now)) {
        *g_dwLastTapTick = now;
        int old = m_nSel;
        if (old / cells_per_page == m_CurPage)
            draw_frame(old % cells_per_page, m_PlainFrame);
        draw_frame(cell, m_HighlightFrame);
        m_nSel = index;
        return;
    }
    // The second tap of a double tap opens the picture, or enters the folder.
    CString text = m_pThumbList->GetName(index);
    if (!is_folder_text(text)) {
        open_picture(index);
        return;
    }
    // A list the thread is still working on may be about to change: only an idle thread's counts.
    if (!m_bIdle)
        return;
    // Forgetting the tap keeps a third tap from counting as another double tap. The interrupt
    // stops the thread's current list before the path changes and the new-folder event is set.
    forget_last_tap();
    m_bInterrupt = true;
    EnterFolder(text);
    signal_new_folder();
}

void CGlimmoDlg::signal_new_folder()
{
    // Cleared at once, so folder taps and the information button are refused until the thread
    // reports idle again.
    m_bIdle = false;
    SetEvent(m_EvThumbDecNew);
}

void CGlimmoDlg::EnterFolder(const CString& text)
{
    if (!is_folder_text(text))
        return;
    CString name = text.Mid(1, text.GetLength() - 2);
    SectionLock lock(m_csShared);
    if (name != u"..") {
        m_strPath += name + u"\\";
        return;
    }
    // At the top the path is left as it is.
    if (m_strPath.GetLength() < 2)
        return;
    // Up to the backslash before the last folder's name.
    int cut = m_strPath.GetLength() - 2;
    while (cut >= 0 && m_strPath[cut] != u'\\')
        --cut;
    if (cut >= 0)
        m_strPath = m_strPath.Left(cut + 1);
}

// first becomes the first picture's index and last the last entry's index, whatever its kind. With
// no picture the result is false and first equals the count.
bool CGlimmoDlg::FindPictures(int& first, int& last) const
{
    int count = m_nCount;
    last = count - 1;
    for (first = 0; first < count; ++first) {
        ThumbEntry entry;
        if (m_pThumbList->GetEntry(first, entry) && entry.m_nKind == ThumbEntry::kind_picture)
            return true;
    }
    return false;
}

void CGlimmoDlg::open_picture(int index)
{
    int first = 0;
    int last = 0;
    if (!FindPictures(first, last))
        return;
    forget_last_tap();
    CViewDlg view(&m_Player, m_pThumbList.get(), &m_Setting, index, first, last, m_pPhotoImage.get(), this);
    // The thread stops after the thumbnail it is making.
    m_bInterrupt = true;
    // Gives the thread 100 ms to finish its thumbnail before the view opens.
    Sleep(100);
    m_pBattery->Refresh(FALSE);
    INT_PTR result = run_screen(view);
    // APP_CLOSE ends the program at once, without going back to the grid.
    if (result == static_cast<INT_PTR>(APP_CLOSE)) {
        CloseProgram();
        return;
    }
    m_pBattery->Refresh(TRUE);
    // The browser reopens on the page of the picture last viewed.
    return_to(view.m_nCurIndex);
}

INT_PTR CGlimmoDlg::run_screen(CDialog& screen)
{
    // While set, OnPaint draws nothing, so the browser does not paint over the screen.
    m_bScreenOpen = 1;
    INT_PTR result = screen.DoModal();
    m_bScreenOpen = 0;
    return result;
}

void CGlimmoDlg::return_to(int index)
{
    m_bInterrupt = false;
    // The pending selection keeps paint to the background until the thread picks up the page.
    // m_nDecodeIndex -1 then lets the whole page be drawn.
    m_nPendingSel = index;
    m_nSel = index;
    m_CurPage = index / cells_per_page;
    m_nDecodeIndex = -1;
    SetEvent(m_EvThumbDecPage);
}

// ---- Buttons ----

BOOL CGlimmoDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    // Only BN_CLICKED from the six buttons is handled here. Everything else goes to CDialog.
    if (HIWORD(wparam) == BN_CLICKED) {
        switch (LOWORD(wparam)) {
        case IDC_FOLDER_UP:
            OnFolderUp();
            return TRUE;
        case IDC_SLIDE_SHOW:
            OnSlideShow();
            return TRUE;
        case IDC_PREV_PAGE:
            OnPrevPage();
            return TRUE;
        case IDC_NEXT_PAGE:
            OnNextPage();
            return TRUE;
        case IDC_INFO:
            OnInfo();
            return TRUE;
        case IDC_EXIT:
            OnExit();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wparam, lparam);
}

void CGlimmoDlg::OnFolderUp()
{
    m_Setting.ClickWithBacklight();
    // Going up works only when the list starts with the parent entry.
    if (m_pThumbList->GetName(0) != ThumbEntry::parent_entry)
        return;
    EnterFolder(ThumbEntry::parent_entry);
    signal_new_folder();
}

void CGlimmoDlg::OnSlideShow()
{
    m_Setting.ClickWithBacklight();
    int first = 0;
    int last = 0;
    if (!FindPictures(first, last))
        return;
    // The backlight stays on while the show runs.
    DAPI_EnableBacklightOff(0);
    m_bPainted = 0;
    INT_PTR result = 0;
    int shown = 0;
    {
        // The player and the show live only in this block, so both end before the backlight is
        // released and the grid returns.
        Cplayerc player;
        CSshowDlg show(&player, m_pThumbList.get(), m_nSel, first, last, this);
        m_bInterrupt = true;
        Sleep(100);
        result = run_screen(show);
        shown = show.m_nCurIndex;
    }
    // Also when the show closes the program: the backlight must not stay held after it.
    DAPI_EnableBacklightOff(1);
    if (result == static_cast<INT_PTR>(APP_CLOSE)) {
        CloseProgram();
        return;
    }
    return_to(shown);
}

void CGlimmoDlg::OnPrevPage()
{
    m_Setting.ClickWithBacklight();
    // Already on the first page, nothing happens. Otherwise the thread is interrupted and told to
    // take up the page.
    if (m_CurPage < 1)
        return;
    --m_CurPage;
    m_bInterrupt = true;
    SetEvent(m_EvThumbDecPage);
}

void CGlimmoDlg::OnNextPage()
{
    m_Setting.ClickWithBacklight();
    // The last page is m_nPages - 1.
    if (m_CurPage + 1 >= m_nPages)
        return;
    ++m_CurPage;
    m_bInterrupt = true;
    SetEvent(m_EvThumbDecPage);
}

void CGlimmoDlg::OnInfo()
{
    m_Setting.ClickWithBacklight();
    // Refused while the thread is busy, and for an empty or folder entry.
    if (!m_bIdle)
        return;
    int index = m_nSel;
    CString text = m_pThumbList->GetName(index);
    if (text.IsEmpty() || is_folder_text(text))
        return;
    m_bInfoOpen = 1;
    CInfoDlg info(&m_Player, m_pThumbList.get(), m_pPhotoImage.get(), m_pBattery.get(), index, this);
    INT_PTR result = info.DoModal();
    m_bInfoOpen = 0;
    if (result == static_cast<INT_PTR>(APP_CLOSE)) {
        CloseProgram();
        return;
    }
    // The information screen stopped the indicator's blinking.
    m_pBattery->Refresh(TRUE);
    // The next paint redraws the whole page.
    m_nDecodeIndex = -1;
}

void CGlimmoDlg::OnExit()
{
    m_Setting.ClickWithBacklight();
    CloseProgram();
}

// ---- Messages ----

LRESULT CGlimmoDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // The message still goes on to CDialog after it is handled.
    if (message == WM_KIVO_NOTIFY)
        on_kivo_notify(wparam, lparam);
    return CDialog::WindowProc(message, wparam, lparam);
}

void CGlimmoDlg::on_kivo_notify(WPARAM code, LPARAM value)
{
    // Close codes are checked first, before battery notices and the other codes.
    if (is_glimmo_close_code(WM_KIVO_NOTIFY, code)) {
        CloseProgram();
        return;
    }
    if (show_battery_notice(*m_pBattery, code, value))
        return;
    switch (code) {
    case APP_MEDIA_RUN:
        // APP_MEDIA_RUN shows the grid again and repaints all of it. APP_MEDIA_PAUSE hides the
        // grid and the buttons but does not repaint.
        m_bHidden = 0;
        m_nDecodeIndex = -1;
        show_buttons(true);
        Invalidate(TRUE);
        break;
    case APP_MEDIA_PAUSE:
        m_bHidden = 1;
        show_buttons(false);
        break;
    default:
        break;
    }
}

void CGlimmoDlg::show_buttons(bool show)
{
    for (auto& button : m_Buttons)
        button.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// ---- The end ----

void CGlimmoDlg::CloseProgram()
{
    // A second call only ends the dialog. The thread was already stopped on the first.
    if (std::exchange(m_bClosing, 1)) {
        OnOK();
        return;
    }
    stop_thread();
    OnOK();
}

void CGlimmoDlg::stop_thread()
{
    if (m_hThumbThread) {
        // The quit flag is set before signalling, so the thread sees it when the page event wakes
        // it. The event is set again after every 200 ms wait that runs out.
        m_bQuit = true;
        do
            SetEvent(m_EvThumbDecPage);
        while (WaitForSingleObject(m_hThumbThread, thread_wait_step_ms) == WAIT_TIMEOUT);
        CloseHandle(m_hThumbThread);
        m_hThumbThread = nullptr;
    }
    // The thread never closes the events: only now that it has ended may they go.
    for (HANDLE* event : { &m_EvThumbDecNew, &m_EvThumbDecPage }) {
        if (*event)
            CloseHandle(*event);
        *event = nullptr;
    }
}

void CGlimmoDlg::OnDestroy()
{
    // Ended otherwise than by the close sequence, the browser still lets its thread go first.
    stop_thread();
    // The battery icon, bitmaps, image and list are released only after the thread has ended.
    m_pBattery.reset();
    m_Background.DeleteObject();
    m_FolderIcon.DeleteObject();
    m_NotShown.DeleteObject();
    m_PlainFrame.DeleteObject();
    m_HighlightFrame.DeleteObject();
    m_pPhotoImage.reset();
    m_pThumbList.reset();
    CDialog::OnDestroy();
}
