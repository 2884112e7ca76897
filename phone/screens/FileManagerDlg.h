#pragma once

// The file manager: the connected phone's files and folders a page at a time, a folder or file
// icon before each name. It lists the phone's root as it opens (under the progress dialog), walks
// into folders and back up through a ".." entry of its own, lets the user select one file and
// copies it to the card's document folder under the file copy's progress dialog. "refresh" lists
// the root again.

#include "phone/screens/FolderWalk.h"
#include "phone/screens/ListIcons.h"
#include "phone/screens/PhoneListScreen.h"

class CFileManagerDlg : public CPhoneListScreen {
public:
    explicit CFileManagerDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    const CFolderWalk& Walk() const { return m_walk; }
    // The button of the selected file, or null.
    const CLayoutBtn* Selected() const { return m_pSelected; }

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override;
    void OnCloseRequest() override;

private:
    // Lists the root under the progress dialog and shows its first page.
    void LoadRoot();
    void ShowFirstPage();
    void OnButtonClick(CLayoutBtn& button);
    void OnEntry(CLayoutBtn& button, const FileEntry& entry);
    void OnFolder(const FileEntry& folder);
    void OnFile(CLayoutBtn& button, const FileEntry& file);
    // Copies the selected file to the card.
    void Get();
    // No file selected any more: its button unpressed, "get" disabled.
    void DropSelection();
    void ShowFile(CLayoutBtn& button, const FileEntry& file, bool selected);
    // A sub-folder listed on this thread, with the wait cursor meanwhile.
    int ListFolder(const FileEntry& folder, FileList& listed);

    CFolderWalk m_walk;
    CListIcons m_icons;
    CLayoutBtn* m_pSelected = nullptr;
};
