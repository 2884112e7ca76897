/*
 * Runs the file manager screen: a paged button list filled from the folder walk's current entries,
 * the root listed under a progress dialog on WM_PHONE_LOAD and sub-folders listed directly through
 * the manager. Each button carries a pointer to its entry, so every step that replaces the entries
 * drops the selection first. One file is selected at a time, through its button's pressed value
 * and m_pSelected, which enables "get"; Get checks the card and its room, copies under
 * CFileProgDlg and reports failures other than a stop by the user.
 */
#include "phone/screens/FileManagerDlg.h"

#include "phone/app/CDialdeckApp.h"
#include "phone/app/DialdeckAccess.h"
#include "phone/core/PhoneMessages.h"
#include "phone/core/StoredFiles.h"
#include "phone/screens/ButtonActions.h"
#include "phone/screens/FileProgDlg.h"
#include "phone/screens/PhoneProgDlg.h"
#include "phone/screens/PhoneScreenResources.h"

#include <iterator>

namespace {

// The entry the button was filled with; null when it holds none, which the "data" and selection
// paths check.
const FileEntry* EntryOf(const CLayoutBtn& button)
{
    return static_cast<const FileEntry*>(button.m_pUserData);
}

} // namespace

CFileManagerDlg::CFileManagerDlg(CWnd* parent)
    : CPhoneListScreen(IDD_FILE_MANAGER, parent, CPagedButtonList::Counter::Tight)
{
    // The index counts from the first of all entries, not the page; std::advance reaches it and
    // the button keeps a pointer to that entry.
    m_list.m_fill = [this](CLayoutBtn& button, int index) {
        auto at = m_walk.Entries().begin();
        std::advance(at, index);
        const FileEntry& entry = **at;
        button.m_pUserData = at->get();
        if (entry.isFolder) {
            m_icons.Show(button, u"Folderimage", ReadRecordText(entry.name).c_str(), FALSE);
        } else {
            // The page may put a file where the selected one was.
            if (button.m_nValue == 1)
                button.SetValue(0);
            ShowFile(button, entry, false);
        }
    };
    // Buttons past the last entry show the "Norimage" icon with no name.
    m_list.m_empty = [this](CLayoutBtn& button) { m_icons.Show(button, u"Norimage", u"", TRUE); };
}

BOOL CFileManagerDlg::OnInitDialog()
{
    CPhoneListScreen::OnInitDialog();
    SetForegroundWindow();
    LayOutList(u"FileManager", u"panel.ini", true);
    // "get" stays disabled until a file is selected.
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"get"), false);
    m_icons.Load(m_skinFile.c_str(), { u"Fileimage", u"FileSelimage", u"Folderimage", u"Norimage" });
    // Removes temporary files left by copies cut off before this screen opened.
    CFileProgDlg::RemoveLeftovers();
    ShowNow();
    // The root is listed only after the screen has shown, when the posted WM_PHONE_LOAD reaches
    // WindowProc.
    PostMessage(WM_PHONE_LOAD);
    return TRUE;
}

void CFileManagerDlg::LoadRoot()
{
    FileList listed;
    int result = MANAGER_OK;
    {
        // The block ends the progress dialog before the listing goes to the walk and the result is
        // shown.
        CPhoneProgDlg progress(this);
        progress.SetListMode(CPhoneProgDlg::FileListing, &listed);
        RunChild(progress);
        result = progress.Result();
    }
    // The walk takes whatever was listed even when listing failed, and the result goes to
    // ShowError in every case before the page fills.
    m_walk.ShowRoot(std::move(listed));
    CZolManagerAPI::ShowError(result);
    ShowFirstPage();
}

void CFileManagerDlg::ShowFirstPage()
{
    m_list.Reset(static_cast<int>(m_walk.Entries().size()));
    m_list.FillPage(0);
    m_list.ShowPageCount();
}

void CFileManagerDlg::ShowFile(CLayoutBtn& button, const FileEntry& file, bool selected)
{
    m_icons.Show(button, selected ? u"FileSelimage" : u"Fileimage", ReadRecordText(file.name).c_str(), FALSE);
}

void CFileManagerDlg::DropSelection()
{
    // Only a button still pressed is released; the pointer is cleared either way.
    if (m_pSelected && m_pSelected->m_nValue == 1)
        m_pSelected->SetValue(0);
    m_pSelected = nullptr;
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"get"), false);
}

void CFileManagerDlg::OnButtonClick(CLayoutBtn& button)
{
    RunButtonAction(button,
        {
            { u"exit", [&] { PostMessage(WM_COMMAND, IDOK); } },
            { u"pageup",
                [&] {
                    DropSelection();
                    m_list.PageUp();
                } },
            { u"pagedn",
                [&] {
                    DropSelection();
                    m_list.PageDown();
                } },
            { u"get", [&] { Get(); } },
            { u"refresh",
                [&] {
                    // The list that follows may put a folder on the selected file's button.
                    DropSelection();
                    m_walk.ClearEntries();
                    PostMessage(WM_PHONE_LOAD);
                } },
            { u"data",
                [&] {
                    if (const FileEntry* entry = EntryOf(button))
                        OnEntry(button, *entry);
                } },
        });
}

void CFileManagerDlg::OnEntry(CLayoutBtn& button, const FileEntry& entry)
{
    if (entry.isFolder)
        OnFolder(entry);
    else
        OnFile(button, entry);
}

void CFileManagerDlg::OnFolder(const FileEntry& folder)
{
    // The entries go with the walk's step, and the buttons with the page that follows.
    DropSelection();
    // Enter lists the folder through ListFolder on this thread; page 0 of the new entries follows.
    m_walk.Enter(folder, [this](const FileEntry& shown, FileList& listed) { return ListFolder(shown, listed); });
    ShowFirstPage();
}

int CFileManagerDlg::ListFolder(const FileEntry& folder, FileList& listed)
{
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    FileEntry* list = nullptr;
    int count = 0;
    int result = Manager().FileTransferGetFileList(folder, &list, &count);
    if (result == MANAGER_OK)
        listed = CopyListedEntries(list, list ? LocalSize(list) : 0, count);
    if (list)
        Manager().ReleaseMemory(list);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return result;
}

void CFileManagerDlg::OnFile(CLayoutBtn& button, const FileEntry& file)
{
    CPagedButtonList::SetEnabled(m_statusLayout.FindButtonByName(u"get"), true);
    // With no selection yet, the tapped file becomes it.
    if (!m_pSelected)
        m_pSelected = &button;
    // Tapping the selected file toggles it: with value 0 it shows "FileSelimage" and becomes 1;
    // with value 1 it shows "Fileimage", becomes 0 and the selection is dropped, disabling "get"
    // again.
    if (m_pSelected == &button) {
        bool pressed = button.m_nValue == 1;
        ShowFile(button, file, !pressed);
        button.SetValue(pressed ? 0 : 1);
        if (pressed)
            DropSelection();
        return;
    }
    // Tapping another file releases the old button and presses the new one, which becomes the
    // selection.
    if (m_pSelected->m_nValue == 1) {
        if (const FileEntry* before = EntryOf(*m_pSelected))
            ShowFile(*m_pSelected, *before, false);
        m_pSelected->SetValue(0);
    }
    if (button.m_nValue != 1) {
        ShowFile(button, file, true);
        button.SetValue(1);
    }
    m_pSelected = &button;
}

void CFileManagerDlg::Get()
{
    CDialdeckApp& app = CDialdeckApp::Get();
    std::u16string folder;
    int cardState = app.m_cardState;
    // Card states 0 and 2 are refused like a missing card folder.
    if (cardState == 0 || cardState == 2 || !GetStorageCardFolder(&folder)) {
        CZolManagerAPI::ShowError(MANAGER_NO_CARD);
        return;
    }
    const FileEntry* file = m_pSelected ? EntryOf(*m_pSelected) : nullptr;
    if (!file)
        return;
    // A file the free space cannot hold is refused before any copy starts.
    if (TooLargeForCard(GetFreeDiskSpace(folder), *file)) {
        CZolManagerAPI::ShowError(MANAGER_CARD_FULL);
        return;
    }
    int result = MANAGER_OK;
    bool cancelled = false;
    {
        CFileProgDlg copy(this);
        copy.SetFile(0, file);
        RunChild(copy);
        result = copy.Result();
        cancelled = copy.Cancelled();
    }
    // A copy the user stopped needs no word; any other failure, the card gone among them, is told
    // once.
    if (!cancelled)
        CZolManagerAPI::ShowError(result);
}

LRESULT CFileManagerDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_LAYOUTBTN_CLICK:
        OnButtonClick(*reinterpret_cast<CLayoutBtn*>(lparam));
        return 1;
    case WM_PHONE_LOAD:
        LoadRoot();
        return 0;
    default:
        return CPhoneListScreen::WindowProc(message, wparam, lparam);
    }
}

void CFileManagerDlg::OnCloseRequest()
{
    // Closing ends the screen the same way "exit" does.
    PostMessage(WM_COMMAND, IDOK);
}
