#pragma once

#include "platform/include/platform.h"
#include "player/Cplayerc.h"
#include "support/CBatteryIcon.h"
#include "support/CSettingHolder.h"

#include <memory>

// The video player's folder browser: the card's folders in pages of eight large icons, where a
// double tap on the selected cell opens a folder or chooses a film (the folder's films become the
// play list), and "file_info" shows a film's facts beside a silent preview played through the main
// screen's player. It works on its own listing and leaves the main screen's list alone until a
// film is chosen.
class CVideoListDlg : public CDialog {
public:
    static constexpr int cells_per_page = 8;
    static constexpr UINT_PTR battery_timer = 3;
    static constexpr DWORD double_tap_ms = 400;
    enum ButtonIndex {
        btn_pre_folder,
        btn_pre_page,
        btn_next_page,
        btn_file_info,
        btn_x,
        list_button_count,
    };

    explicit CVideoListDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnDestroy() override;
    LRESULT DefWindowProc(UINT message, WPARAM, LPARAM) override;
    void OnParentFolder();
    void OnPrevPage();
    void OnNextPage();
    void OnFileInfo();
    // "X"; a WM_CLOSE from outside ends the browser the same way.
    void OnClose() override;

    // Opens "<name>" below the folder, "<..>" above it, or a folder path as it is.
    void OpenFolder(const CString& text);
    // A repaint keeps the selection; a new page or folder starts at the first cell.
    void DrawPage(bool keep_selection = false);
    void DrawCell(int index);
    // The cell holding the point (edges included), -1 for none.
    int HitCell(CPoint point) const;
    void DrawFolderName();

    // Given by the main screen before the browser runs: the folder to open, the film the main
    // screen holds and where it stands (100-ns units), its player with the lock that guards it,
    // and its current index, which a chosen film sets.
    CString m_strFolder;
    CString m_strResumePath;
    LONGLONG m_llResumePos = 0;
    Cplayerc* m_pPlayer = nullptr;
    CRITICAL_SECTION* m_pLock = nullptr;
    int* m_pCurIndex = nullptr;

    // The folder's listing: folders as "<name>" ("<..>" for the parent) before the films.
    CStringArray m_FileTbl;
    int m_nPage = 0;
    int m_nPages = 0;
    int m_nCount = 0;
    int m_nSelCell = 0;
    BYTE m_bChosen = 0;
    CRect m_rcCells[cells_per_page];
    CSettingHolder m_Setting;
    std::unique_ptr<CBatteryIcon> m_pBattery;
    CBitmapButton m_Buttons[list_button_count];
    CBitmap m_Background;
    DWORD m_dwLastTap = 0;

protected:
    BOOL OnCommand(WPARAM, LPARAM) override;

private:
    bool is_folder(int entry) const;
    int selected_entry() const { return m_nPage * cells_per_page + m_nSelCell; }
    void draw_frame(int cell, UINT frame);
    void draw_entry_name(int cell, int entry);
    void restore_background(const RECT&);
    // False when the information screen closed the program.
    bool show_file_info(int entry);
    void resume_main_film();
};
