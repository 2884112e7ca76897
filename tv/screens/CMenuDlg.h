#pragma once

#include "platform/include/platform.h"
#include "tv/core/ScreenRunner.h"
#include "tv/screens/CTvScreen.h"

#include <array>

class CTelvixDlg;
class CTsPlayer;
class cInformation;
class cService;
struct DtvParm;

// The TV menu: a strip of seven picture buttons over the picture on two pages, from which the user
// reaches the channel list, the preview, the scan and the setup screens, and switches between TV
// and radio. One object per process, made at the first menu command and kept until the program
// ends, so it keeps its members between openings. Before each run the caller sets the main
// dialog, the service information, the player, the settings record and the selection (0). It
// answers MSG_EXIT when the program is to close; otherwise m_nSelection tells the caller what the
// user chose last.
class CMenuDlg : public CTvScreen {
public:
    static constexpr UINT IDD = 185;
    static constexpr const char16_t* WINDOW_TITLE = u"dtv.menu";

    // The buttons, left to right; the last one closes the menu on both pages.
    static constexpr UINT IDC_BUTTON_FIRST = 1012;
    static constexpr UINT IDC_CLOSE = 1018;
    static constexpr int BUTTON_COUNT = 7;
    static constexpr int PAGE_BUTTON_COUNT = 6;

    // What the user chose last. Only the channel list, the preview and the scan lead the caller
    // to a further screen; the others record the last action.
    enum MenuChoice {
        MENU_NOTHING = 0,
        MENU_CHANNEL_LIST = 1,
        MENU_PREVIEW = 2,
        MENU_AUDIO = 3,
        MENU_TV_RADIO = 4,
        MENU_LANGUAGE = 5,
        MENU_BRIGHTNESS = 7,
        MENU_LOCATION = 8,
        MENU_TIME_ZONE = 9,
        MENU_PROGRAM_INFO = 10,
        MENU_SCAN = 11,
        MENU_EXIT = 13,
    };

    explicit CMenuDlg(CWnd* pParent = nullptr);

    // The process's one menu, made on first use and destroyed when the process ends.
    static CMenuDlg& ProcessMenu();
    // Puts the menu's template and pictures into a module's resources (the program's own).
    static void AddResources(HMODULE module);

    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM, LPARAM) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CTelvixDlg* m_pMainDlg = nullptr;
    cInformation* m_pInfo = nullptr;
    CTsPlayer* m_pPlayer = nullptr;
    DtvParm* m_pDtvParm = nullptr;
    int m_nSelection = MENU_NOTHING;
    // 0 while page 1 shows, 1 on page 2.
    int m_bPage2 = 0;
    // The main dialog's counts of radio and TV services among the available ones, as the menu
    // opened.
    int m_nRadioCount = 0;
    int m_nTvCount = 0;
    std::array<CBitmapButton, BUTTON_COUNT> m_Buttons;
    CBitmap m_RadioBackground;

private:
    // Loads the pictures of the page showing into the six page buttons (the TV/radio switch by
    // the mode).
    void LoadPagePictures();
    void LoadTvRadioPicture();
    void OnButton(int index);
    void OnTvRadio();
    // Runs a setup screen through the program's runner, starting from a value (and the antenna).
    ScreenAnswer RunSetup(TvScreen screen, int value = 0, int antenna = 0);
    bool HasServices();
    void DrawRadioCaption();
};
