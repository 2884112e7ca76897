/*
 * Browses a card folder as pages of cells, each a folder or an MP4/WMV film. A double tap opens a
 * folder or chooses a film for the main screen. OpenFolder rebuilds m_FileTbl and the page count,
 * and DrawPage draws the current page with the selection in m_nSelCell. Choosing a film writes its
 * entry index through m_pCurIndex under the shared lock and ends the dialog. The information
 * button previews a film in CVideoInfoDlg through the shared player and then reloads the main film
 * at m_strResumePath.
 */
#include "media/video/CVideoListDlg.h"

#include "media/video/CVideoInfoDlg.h"
#include "media/video/CVideoMsgDlg.h"
#include "media/video/ChildClose.h"
#include "media/video/FlickroResources.h"
#include "platform/include/SectionLock.h"
#include "support/BitmapSource.h"
#include "support/CAppUtil.h"
#include "support/DAPI.h"

#include <algorithm>
#include <iterator>

namespace {

// The list and its count of two go to ListFolderLimited together.
constexpr LPCWSTR listed_extensions[] = { u"MP4", u"WMV" };
constexpr int folder_depth = 8;
// A listing stops at depth 8 and at most 999 entries.
constexpr int most_entries = 999;
// These areas hold right and bottom edges, not widths and heights.
constexpr RECT folder_name_area { 8, 10, 8 + 330, 10 + 20 };
constexpr RECT folder_name_clear { 8, 10, 8 + 345, 10 + 20 };
constexpr RECT page_area { 360, 10, 360 + 60, 10 + 20 };
// Cell n uses column n % 4 and row n / 4.
constexpr int cell_left[4] = { 15, 130, 245, 360 };
constexpr int cell_top[2] = { 45, 124 };
constexpr int list_button_x[CVideoListDlg::list_button_count] = { 18, 108, 198, 288, 378 };
constexpr UINT list_button_ids[CVideoListDlg::list_button_count] = { IDC_PRE_FOLDER, IDC_PRE_PAGE, IDC_NEXT_PAGE,
    IDC_FILE_INFO, IDC_LIST_X };

// A text into one of the information record's fields, cut to leave its zero.
void copy_text(WCHAR (&field)[128], const CString& text)
{
    // Example: a 200-unit text keeps 127 units, with the zero at index 127.
    size_t units = std::min<size_t>(static_cast<size_t>(text.GetLength()), std::size(field) - 1);
    std::copy_n(static_cast<LPCWSTR>(text), units, field);
    field[units] = 0;
}

} // namespace

CVideoListDlg::CVideoListDlg(CWnd* parent)
    : CDialog(IDD_VIDEO_LIST, parent)
{
}

BOOL CVideoListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_nPage = 0;
    m_nPages = 0;
    m_nSelCell = 0;
    m_Background.LoadBitmap(IDB_LIST_BACKGROUND);
    m_bChosen = 0;
    for (int cell = 0; cell < cells_per_page; ++cell) {
        int left = cell_left[cell % 4];
        int top = cell_top[cell / 4];
        // Example: cell 1 sits at left 130, top 45.
        m_rcCells[cell].SetRect(left, top, left + cell_size.cx, top + cell_size.cy);
    }
    // m_strFolder is taken as a full path unless it begins with '<'.
    OpenFolder(m_strFolder);
    for (int i = 0; i < list_button_count; ++i) {
        m_Buttons[i].SubclassDlgItem(list_button_ids[i], this);
        // Each button has two bitmaps, normal and pressed, in pairs after IDB_LIST_BUTTON_FIRST.
        m_Buttons[i].LoadBitmaps(IDB_LIST_BUTTON_FIRST + 2 * static_cast<UINT>(i), IDB_LIST_BUTTON_FIRST + 2 * static_cast<UINT>(i) + 1);
        m_Buttons[i].SetWindowPos(nullptr, list_button_x[i], 217, list_button_size.cx, list_button_size.cy,
            SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_pBattery = std::make_unique<CBatteryIcon>(this, battery_timer, IDB_BATTERY_FIRST, IDB_BATTERY_FIRST + 1,
        IDB_BATTERY_FIRST + 2, IDB_BATTERY_FIRST + 3, IDB_BATTERY_FIRST + 4, IDB_BATTERY_FIRST + 5, IDB_LIST_BACKGROUND, 430,
        5, 430, 5);
    m_pBattery->SetState(DAPI_GetBatteryLevel(), FALSE);
    return TRUE;
}

// ---- The listing ----

void CVideoListDlg::OpenFolder(const CString& text)
{
    // Folders are listed as <name>; Mid strips the brackets.
    if (text.GetLength() > 0 && text[0] == u'<') {
        CString name = text.Mid(1, text.GetLength() - 2);
        if (name == u"..") {
            // Up one level: everything up to the backslash before the folder's own.
            int cut = m_strFolder.Left(m_strFolder.GetLength() - 1).ReverseFind(u'\\');
            // Example: "\A\B\" cuts at index 2 and becomes "\A\". A folder without an earlier
            // backslash stays as it is.
            if (cut >= 0)
                m_strFolder = m_strFolder.Left(cut + 1);
        } else {
            // Any other folder name is appended to the current path with a closing backslash.
            m_strFolder += name + u"\\";
        }
    } else {
        m_strFolder = text;
    }
    DrawFolderName();
    m_FileTbl.RemoveAll();
    CAppUtil().ListFolderLimited(m_strFolder, m_FileTbl, listed_extensions, 2, folder_depth, most_entries);
    m_nCount = static_cast<int>(m_FileTbl.GetSize());
    m_nPage = 0;
    // A partial page counts as one. Example: with 8 cells a page, 17 entries give 3 pages; an
    // empty folder gives 0.
    m_nPages = m_nCount / cells_per_page + (m_nCount % cells_per_page ? 1 : 0);
    for (int i = 0; i < m_nCount; ++i)
        NKDbgPrintfW(u"m_FileTbl(%d) =%s\r\n", i, static_cast<LPCWSTR>(m_FileTbl[i]));
}

bool CVideoListDlg::is_folder(int entry) const
{
    const CString& text = m_FileTbl[entry];
    return text.GetLength() > 0 && text[0] == u'<';
}

// ---- Painting ----

BOOL CVideoListDlg::OnEraseBkgnd(CDC* dc)
{
    // The dialog's own colour is the video key: the background covers it all.
    support_painting::draw_picture(*dc, m_Background, 0, 0);
    return TRUE;
}

void CVideoListDlg::OnPaint()
{
    CPaintDC paint(this);
    DrawFolderName();
    m_pBattery->Draw(TRUE);
    DrawPage(true);
}

void CVideoListDlg::restore_background(const RECT& area)
{
    CAppUtil().DrawBitmap(this, area.left, area.top, area.right - area.left, area.bottom - area.top, area.left, area.top,
        &m_Background);
}

void CVideoListDlg::DrawFolderName()
{
    CAppUtil util;
    CString folder = m_strFolder;
    // The trailing backslash is dropped so that the last folder name is taken.
    if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] == u'\\')
        folder = folder.Left(folder.GetLength() - 1);
    int name_at = util.GetFileNamePos(folder);
    // A name position below 2 shows a single backslash.
    CString name = name_at < 2 ? CString(u"\\") : folder.Mid(name_at);
    util.EllipsizeItem(this, 230, name);
    restore_background(folder_name_clear);
    util.DrawText(this, folder_name_area.left, folder_name_area.top, folder_name_area.right - folder_name_area.left,
        folder_name_area.bottom - folder_name_area.top, name, DT_LEFT | DT_TOP, flickro_text_colour, 0, 20);
}

void CVideoListDlg::DrawPage(bool keep_selection)
{
    // Without keep_selection the selection returns to the first cell.
    if (!keep_selection)
        m_nSelCell = 0;
    CAppUtil util;
    CString page;
    // An empty folder has no page: the count says 1 of 0.
    page.Format(u"%d/%d", m_nPage + 1, m_nPages);
    restore_background(page_area);
    util.DrawText(this, page_area.left, page_area.top, page_area.right - page_area.left, page_area.bottom - page_area.top, page,
        DT_LEFT | DT_TOP, flickro_text_colour, 0, 16);
    for (int cell = 0; cell < cells_per_page; ++cell) {
        int entry = m_nPage * cells_per_page + cell;
        DrawCell(entry);
        draw_entry_name(cell, entry);
        // Only cells with an entry get a frame.
        if (entry < m_nCount)
            draw_frame(cell, cell == m_nSelCell ? IDB_SELECTION_FRAME : IDB_PLAIN_FRAME);
    }
}

void CVideoListDlg::DrawCell(int index)
{
    // The remainder gives the cell on its page.
    int cell = index % cells_per_page;
    const CRect& rect = m_rcCells[cell];
    if (index >= m_nCount) {
        restore_background(rect);
        return;
    }
    // Each icon's id + 1 is its selected variant.
    UINT icon = (is_folder(index) ? IDB_FOLDER_ICON : IDB_FILM_ICON) + (cell == m_nSelCell ? 1 : 0);
    CBitmap picture;
    picture.LoadBitmap(icon);
    CAppUtil().DrawBitmap(this, rect.left, rect.top, 0, 0, 0, 0, &picture);
}

void CVideoListDlg::draw_entry_name(int cell, int entry)
{
    const CRect& rect = m_rcCells[cell];
    // The name strip is the bottom 20 pixels of the cell.
    RECT place { rect.left + 2, rect.bottom - 20, rect.left + 2 + cell_size.cx - 2, rect.bottom };
    if (entry >= m_nCount) {
        restore_background(place);
        return;
    }
    CAppUtil util;
    CString text = m_FileTbl[entry];
    // Names are cut to 60 pixels to fit under the icon.
    util.EllipsizeItem(this, 60, text);
    util.DrawText(this, place.left, place.top, place.right - place.left, place.bottom - place.top, text,
        DT_CENTER | DT_TOP | DT_SINGLELINE, flickro_text_colour, 0, 16);
}

void CVideoListDlg::draw_frame(int cell, UINT frame)
{
    CBitmap picture;
    picture.LoadBitmap(frame);
    CAppUtil().DrawBitmapTransparent(this, m_rcCells[cell].left, m_rcCells[cell].top, &picture, CAppUtil::transparent_key);
}

// ---- Taps ----

int CVideoListDlg::HitCell(CPoint point) const
{
    for (int cell = 0; cell < cells_per_page; ++cell) {
        const CRect& r = m_rcCells[cell];
        // Bounds are inclusive; on a shared edge the lower-numbered cell wins.
        if (point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom)
            return cell;
    }
    return -1;
}

void CVideoListDlg::OnLButtonDown(UINT, CPoint point)
{
    NKDbgPrintfW(u"point.x = %d  point.y = %d\r\n", point.x, point.y);
    int cell = HitCell(point);
    if (cell < 0)
        return;
    NKDbgPrintfW(u"index = %d\r\n", cell);
    int entry = m_nPage * cells_per_page + cell;
    // Taps on empty cells are ignored without a click.
    if (entry >= m_nCount)
        return;
    m_Setting.ClickWithBacklight();
    DWORD now = GetTickCount();
    // A double tap counts only when both taps fall on the selected cell within double_tap_ms.
    if (now - m_dwLastTap < double_tap_ms && cell == m_nSelCell) {
        if (is_folder(entry)) {
            OpenFolder(m_FileTbl[entry]);
            DrawPage();
            return;
        }
        // m_bChosen tells the caller that a film was picked rather than the list just closed.
        m_bChosen = 1;
        {
            SectionLock lock(*m_pLock);
            *m_pCurIndex = entry;
        }
        OnOK();
        return;
    }
    // A first tap moves the frame from the old selection to this cell.
    m_dwLastTap = now;
    draw_frame(m_nSelCell, IDB_PLAIN_FRAME);
    draw_frame(cell, IDB_SELECTION_FRAME);
    m_nSelCell = cell;
}

BOOL CVideoListDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (HIWORD(wparam) == BN_CLICKED) {
        switch (LOWORD(wparam)) {
        case IDC_PRE_FOLDER:
            OnParentFolder();
            return TRUE;
        case IDC_PRE_PAGE:
            OnPrevPage();
            return TRUE;
        case IDC_NEXT_PAGE:
            OnNextPage();
            return TRUE;
        case IDC_FILE_INFO:
            OnFileInfo();
            return TRUE;
        case IDC_LIST_X:
            OnClose();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wparam, lparam);
}

void CVideoListDlg::OnParentFolder()
{
    m_Setting.ClickWithBacklight();
    // Only the page that begins with the parent entry offers the way up.
    if (m_nCount == 0 || m_FileTbl[m_nPage * cells_per_page] != u"<..>")
        return;
    OpenFolder(u"<..>");
    DrawPage();
}

void CVideoListDlg::OnPrevPage()
{
    m_Setting.ClickWithBacklight();
    if (m_nPage <= 0)
        return;
    --m_nPage;
    DrawPage();
}

void CVideoListDlg::OnNextPage()
{
    m_Setting.ClickWithBacklight();
    // Example: with 3 pages, page index 2 is the last.
    if (m_nPage + 1 >= m_nPages)
        return;
    ++m_nPage;
    DrawPage();
}

void CVideoListDlg::OnClose()
{
    m_Setting.ClickWithBacklight();
    OnOK();
}

// ---- The file's information ----

void CVideoListDlg::OnFileInfo()
{
    m_Setting.ClickWithBacklight();
    int entry = selected_entry();
    // Only a film that exists on this page can be shown.
    if (m_nCount == 0 || entry >= m_nCount || is_folder(entry))
        return;
    if (!show_file_info(entry))
        return;
    // The main film is reloaded only after a preview that did not end in APP_CLOSE.
    if (!m_strResumePath.IsEmpty())
        resume_main_film();
}

bool CVideoListDlg::show_file_info(int entry)
{
    CVideoInfoDlg info(m_pPlayer, m_pLock, this);
    CString path = m_strFolder + m_FileTbl[entry];
    copy_text(info.m_VideoInfo.folder, m_strFolder);
    copy_text(info.m_VideoInfo.file_name, m_FileTbl[entry]);
    bool playing = false;
    {
        SectionLock lock(*m_pLock);
        // The main film stops before the preview loads; GetVideoInfo_1 fills the record first.
        m_pPlayer->Stop();
        m_pPlayer->GetVideoInfo_1(&info.m_VideoInfo);
        // The preview counts as playing only when neither the load nor Play returns -1. Otherwise
        // the message dialog shows.
        playing = m_pPlayer->LoadFile(path) != -1 && m_pPlayer->Play() != -1;
    }
    m_pBattery->Refresh(FALSE);
    int result = 0;
    if (playing) {
        result = static_cast<int>(info.DoModal());
    } else {
        CVideoMsgDlg message(this);
        result = static_cast<int>(message.DoModal());
    }
    if (result == static_cast<int>(APP_CLOSE)) {
        // APP_CLOSE is passed on as this dialog's own result.
        EndDialog(static_cast<int>(APP_CLOSE));
        return false;
    }
    m_pBattery->Refresh(TRUE);
    return true;
}

void CVideoListDlg::resume_main_film()
{
    // The main screen's film is loaded again and set where it stood, also at its start: the
    // player must not keep the preview under the main film's name.
    SectionLock lock(*m_pLock);
    // If the reload fails, the player is left as the preview left it.
    if (m_pPlayer->LoadFile(m_strResumePath) == -1)
        return;
    m_pPlayer->Play();
    // The position is set after Play, also at the start, so the main film's place comes back.
    m_pPlayer->SetTimPos(m_llResumePos);
}

LRESULT CVideoListDlg::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_KIVO_NOTIFY && wparam == DRV_BATT_AC_CHANGE) {
        // On an AC change with lParam 1 the icon takes state 7 at once; otherwise it shows the
        // level read from the device.
        if (lparam == 1)
            m_pBattery->SetState(7, TRUE);
        else
            m_pBattery->SetState(DAPI_GetBatteryLevel(), FALSE);
    } else if (message == WM_KIVO_NOTIFY && wparam == DRV_BATT_LEVEL) {
        // Level messages carry the new level in lParam.
        m_pBattery->SetState(static_cast<int>(lparam), TRUE);
    }
    end_on_close_code(*this, message, wparam);
    return CDialog::DefWindowProc(message, wparam, lparam);
}

void CVideoListDlg::OnDestroy()
{
    // The battery icon is released before the pause the player needs.
    m_pBattery.reset();
    // The device's player settles before the main screen takes it back.
    Sleep(1000);
    m_Background.DeleteObject();
    CDialog::OnDestroy();
}
