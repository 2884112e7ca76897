#pragma once

#include "platform/include/platform.h"
#include "shell/upvane/UpvaneResources.h"

#include <memory>
#include <string>

// The updater's dialog: a title, a detail line and a progress bar. Its first timer tick runs the
// whole update: the card's files are checked against the checksum file, copied into a staging
// folder beside the application folder and checked again there, and only then take the place of
// the old application folder; the checksum file goes last, so that an update runs once.
class CUpvaneDlg : public CDialog {
public:
    static constexpr UINT_PTR update_timer = 1;
    // Commands no control sends: the tree deletion and the tree copy on their own.
    static constexpr int delete_tree_command = 1000;
    static constexpr int copy_tree_command = 1001;

    // The folders of an update: the card's, the flash disk's, and the two beside it that hold the
    // new tree until it is complete and the old one while it is being replaced.
    static constexpr const char16_t* checksum_file = u"\\SDMMC\\APP\\Upvane.ini";
    static constexpr const char16_t* source_folder = u"SDMMC\\APP";
    static constexpr const char16_t* copy_folder = u"SDMMC\\app";
    static constexpr const char16_t* application_folder = u"NAND\\app";
    static constexpr const char16_t* staging_folder = u"NAND\\app.new";
    static constexpr const char16_t* retired_folder = u"NAND\\app.old";

    // What the dialog says, for a few seconds, when the card would not let the update be marked
    // done (the checksum file deleted): flash is left alone then.
    static constexpr const char16_t* not_updated_title = u"Application files not updated !!!!";
    static constexpr const char16_t* card_protected_detail = u"The SD card is write-protected";
    static constexpr const char16_t* checksum_kept_detail = u"Upvane.ini cannot be deleted";
    static constexpr DWORD refusal_shown_ms = 3000;

    explicit CUpvaneDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange*) override;
    void OnTimer(UINT_PTR) override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM, LPARAM) override;

    // Set the text and repaint the control at once: the update runs inside one message, so
    // nothing else paints the dialog meanwhile.
    void SetTitleText(LPCWSTR text);
    void SetDetailText(LPCWSTR text);

    // 0 when the checksum file counts one value per update file and every file sums to its
    // value; -1 when the counts differ (or the file counts none), -2 when a file cannot be read
    // or its sum differs (the detail names it).
    int VerifySourceFiles();
    // Deletes the update files below the root (read-only ones too) and then its folders, deepest
    // first, and the root; what the rules spare, and folders still holding it, stay. 0.
    int DeleteTree(LPCWSTR root);
    // Copies the update files below `source` to the same places below `destination`, making the
    // folders first, and sums every copy again from the destination: against the checksum of its
    // place in the list when checksums are given, else against the bytes copied. 0, -1 when the
    // file list no longer matches the checksums, the copy's code of the file that failed, or -4
    // when a copy sums differently (the detail names the file).
    int CopyTree(LPCWSTR source, LPCWSTR destination, const DWORD* checksums = nullptr, int count = 0);

    CProgressCtrl m_ctlProgress;
    CStatic m_ctlTitle;
    CStatic m_ctlDetail;
    std::unique_ptr<DWORD[]> m_pChecksums;
    int m_nChecksums = 0;
    HICON m_hIcon = nullptr;

private:
    void RunUpdate();
    void ReadChecksums();
    // Puts the complete staging folder in the application folder's place; 0, or -5 when the
    // old folder cannot be moved aside (nothing has changed then).
    int ReplaceApplicationFolder();
    // Moves what the rules spare (the updater's own files, folders not entered) from an old tree
    // to the same places in the new one.
    void CarrySpared(const std::u16string& from, const std::u16string& to);
    // DeleteTree, showing its progress or not (a leftover staging folder goes quietly).
    void DeleteTreeFiles(const std::u16string& root, bool show);
    void ShowProgress(int position);
};
