/*
 * Implements the card browser. OpenFolder keeps m_strFolder ending in a backslash, updates the
 * shown folder name and relists m_Entries. FillRows mirrors m_Entries row for row into the list.
 * In m_Entries a folder is written as "<name>", and a file is a bare name. Selecting appends rows
 * straight to the editor's list through m_pList and counts them in *m_pCount, so the editor must
 * set both before DoModal. A home-screen notice from ends_dialog, or a message box ended by one,
 * closes the browser with result_closed_by_system.
 */
#include "media/audio/CAddFileDlg.h"

#include "media/audio/AudioBookmark.h"
#include "media/audio/CAudListDlg.h"
#include "media/audio/CMsgDlg.h"
#include "media/audio/MelodoResources.h"
#include "media/audio/SkinListPictures.h"
#include "support/BitmapSource.h"
#include "support/CAppUtil.h"

#include <string>

namespace {

constexpr LPCWSTR listed_extensions[] = { u"MP3", u"WMA" };
constexpr int extension_count = static_cast<int>(std::size(listed_extensions));
constexpr int max_folder_depth = 8;
constexpr RECT folder_name_place { 10, 13, 300, 25 }; // x, y, width, height
constexpr int folder_name_size = 20;
enum Icon {
    icon_folder,
    icon_file,
};

// For example, "<Music>" is a folder with inner name "Music", and "<..>" gives "..".
bool names_folder(const CString& entry)
{
    return entry.GetLength() >= 2 && entry[0] == u'<';
}

CString inner_name(const CString& entry)
{
    return entry.Mid(1, entry.GetLength() - 2);
}

} // namespace

CAddFileDlg::CAddFileDlg(CWnd* parent)
    : CDialog(IDD_ADDFILE, parent)
{
}

BOOL CAddFileDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_List.SubclassDlgItem(IDC_FILES, this);
    SkinListStyle style = melodo_list_style(18);
    m_List.ApplySkin(style);
    m_List.SetBkColor(style.background_colour);
    m_List.SetTextColor(m_TextColour);
    m_List.SetTextBkColor(style.background_colour);
    m_List.SetExtendedStyle(m_List.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_Background.LoadBitmap(IDB_BROWSER_BACKGROUND);
    m_Select.SubclassDlgItem(IDC_SELECT, this);
    m_Select.LoadBitmaps(IDB_SELECT, IDB_SELECT + 1);
    m_Select.MoveWindow(392, 15, 75, 40);
    m_Close.SubclassDlgItem(IDC_CLOSE_X, this);
    m_Close.LoadBitmaps(IDB_LIST_CLOSE, IDB_LIST_CLOSE + 1);
    m_Close.MoveWindow(392, 211, 75, 40);
    m_strFolder = u"\\SDMMC\\";
    m_strFolderName = u"\\";
    // The starting path does not begin with '<', so OpenFolder only lists it; it changes neither
    // the folder nor the name.
    OpenFolder(m_strFolder);
    m_List.InsertColumn(0, u"", 0, 350);
    // Two images are added in the order folder then file, so their indices match the Icon enum.
    m_Icons.Create(list_icon_width, list_icon_height, ILC_COLOR16 | ILC_MASK, 2, 0);
    for (UINT id : { IDB_FOLDER_ICON, IDB_FILE_ICON }) {
        CBitmap icon;
        icon.LoadBitmap(id);
        // Pixels of the transparent_key colour are masked out.
        m_Icons.Add(&icon, CAppUtil::transparent_key);
    }
    m_List.SetImageList(&m_Icons, LVSIL_SMALL);
    FillRows();
    if (m_List.GetItemCount() > 0)
        CSkinListCtrl::SelectRow(&m_List, 0);
    return TRUE;
}

BOOL CAddFileDlg::OnEraseBkgnd(CDC*)
{
    // The painting covers the whole window.
    return TRUE;
}

void CAddFileDlg::OnPaint()
{
    {
        // The CPaintDC ends its painting at the closing brace, before draw_folder_name draws
        // through its own DC.
        CPaintDC paint(this);
        support_painting::draw_picture(paint, m_Background, 0, 0);
    }
    // A repaint (after a message box) shows the folder the browser is in.
    draw_folder_name();
}

void CAddFileDlg::draw_folder_name()
{
    const RECT& place = folder_name_place;
    CAppUtil util;
    // The background behind the name is restored first, so a shorter name leaves no trace of the
    // old one.
    util.DrawBitmap(this, place.left, place.top, place.right, place.bottom, place.left, place.top, &m_Background);
    util.DrawText(this, place.left, place.top, place.right, place.bottom, m_strFolderName,
        DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS, m_TextColour, 0, folder_name_size);
}

void CAddFileDlg::OnDestroy()
{
    // The image list is detached from the control before it is destroyed.
    m_List.SetImageList(nullptr, LVSIL_SMALL);
    m_Icons.DeleteImageList();
    m_Background.DeleteObject();
    CDialog::OnDestroy();
}

LRESULT CAddFileDlg::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    // Card removal, USB connection or app close end the browser.
    if (ends_dialog(message, wparam))
        EndDialog(CAudListDlg::result_closed_by_system);
    return CDialog::DefWindowProc(message, wparam, lparam);
}

BOOL CAddFileDlg::OnCommand(WPARAM wparam, LPARAM lparam)
{
    if (HIWORD(wparam) == BN_CLICKED) {
        if (LOWORD(wparam) == IDC_SELECT) {
            OnSelect();
            return TRUE;
        }
        if (LOWORD(wparam) == IDC_CLOSE_X) {
            OnClose();
            return TRUE;
        }
    }
    return CDialog::OnCommand(wparam, lparam);
}

BOOL CAddFileDlg::OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    if (header && header->idFrom == IDC_FILES && header->code == NM_DBLCLK) {
        OnOpenRow();
        return TRUE;
    }
    return CDialog::OnNotify(wparam, lparam, result);
}

void CAddFileDlg::key_click()
{
    // When m_phNaviWnd points at a non-null handle, the plain click is used; otherwise the click
    // that also wakes the backlight.
    if (m_phNaviWnd && *m_phNaviWnd)
        m_Setting.Click();
    else
        m_Setting.ClickWithBacklight();
}

void CAddFileDlg::OpenFolder(const CString& entry)
{
    if (names_folder(entry)) {
        CString name = inner_name(entry);
        if (name == u"..") {
            // Up to the backslash before the final one.
            int up = m_strFolder.Left(m_strFolder.GetLength() - 1).ReverseFind(u'\\');
            if (up >= 0)
                m_strFolder = m_strFolder.Left(up + 1);
            std::u16string folder = m_strFolder.str();
            // GetFolderName writes into the buffer it is given, so the result is read back from
            // that same buffer.
            CAppUtil().GetFolderName(folder.data());
            m_strFolderName = folder.c_str();
            if (m_strFolderName.IsEmpty())
                m_strFolderName = u"\\";
        } else {
            m_strFolderName = name;
            // Entering a subfolder appends its name and a backslash.
            m_strFolder = m_strFolder + name + u"\\";
        }
        draw_folder_name();
    }
    // The entries are rebuilt on every call, even when the entry was not a folder.
    m_Entries.RemoveAll();
    CAppUtil().ListFolderLimited(m_strFolder, m_Entries, listed_extensions, extension_count, max_folder_depth,
        max_list_entries);
}

void CAddFileDlg::FillRows()
{
    m_List.DeleteAllItems();
    for (INT_PTR i = 0; i < m_Entries.GetSize(); ++i) {
        const CString& entry = m_Entries[i];
        // The row index equals the entry index, so a selected row maps straight back into
        // m_Entries.
        int row = static_cast<int>(i);
        if (names_folder(entry))
            m_List.InsertItem(row, inner_name(entry), icon_folder);
        else
            m_List.InsertItem(row, entry, icon_file);
    }
}

void CAddFileDlg::OnOpenRow()
{
    int row = m_List.GetNextItem(-1, LVNI_SELECTED);
    // Files and out-of-range rows do not open anything.
    if (row < 0 || row >= m_Entries.GetSize() || !names_folder(m_Entries[row]))
        return;
    OpenFolder(CString(m_Entries[row]));
    FillRows();
}

bool CAddFileDlg::show_list_full()
{
    CMsgDlg box(CMsgDlg::mode_list_full, m_phNaviWnd, this);
    // A box ended by a notice ends the browser as well.
    if (box.DoModal() == CAudListDlg::result_closed_by_system) {
        EndDialog(CAudListDlg::result_closed_by_system);
        return false;
    }
    return true;
}

void CAddFileDlg::OnSelect()
{
    key_click();
    int row = m_List.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || row >= m_Entries.GetSize())
        return;
    const CString entry = m_Entries[row];
    CStringArray files;
    if (names_folder(entry)) {
        CString name = inner_name(entry);
        // The parent entry cannot be added.
        if (name == u"..")
            return;
        // Every file of the chosen folder with a listed extension is added.
        CAppUtil().ListFiles(m_strFolder + name + u"\\", files, listed_extensions, extension_count);
    } else {
        files.Add(m_strFolder + entry);
    }
    for (INT_PTR i = 0; i < files.GetSize(); ++i) {
        // The count is checked before each add, so the list never exceeds max_list_entries. The
        // first file over the limit shows the message and skips the rest.
        if (*m_pCount >= max_list_entries) {
            show_list_full();
            return;
        }
        // A path longer than a list slot is left out.
        if (append_path_row(*m_pList, files[i]))
            ++*m_pCount;
    }
}

void CAddFileDlg::OnClose()
{
    key_click();
    // Rows added so far stay in the editor's list whichever way the browser closes.
    OnOK();
}
