#pragma once

// The one way the television program opens its modal TV screens and makes its two warning
// overlays. Each process has one runner: the built screens' own unless a test installed a scripted
// one, which records each opening and answers as told.

#include "platform/include/platform.h"

#include <memory>

class CTelvixDlg;
class cService;

// The modal screens by their dialog templates: the main dialog's, the programme list's guide, and
// the setup screens the menu opens.
enum class TvScreen : UINT {
    Exit = 278,
    Menu = 185,
    NoProgram = 279,
    SearchArea = 273,
    Scan = 202,
    Preview = 215,
    ProgramList = 227,
    Epg = 267,
    Brightness = 259,
    Language = 243,
    Location = 249,
    TimeZone = 260,
    Audio = 230,
    ProgramInfo = 261,
};

// The overlays by their dialog templates.
enum class TvOverlay : UINT {
    CardWarning = 292,
    TunerWarning = 306,
};

// What the opener gives a screen beyond the main dialog: the scan's area index and search kind;
// the value a setup screen starts from (brightness level, area, time-zone index, audio channel
// mode, with the antenna beside it); for the guide its opener (the programme list), the 1-based
// position of its service among the services of the mode, and the mode.
struct ScreenRequest {
    TvScreen screen = TvScreen::Exit;
    int area = 0;
    int searchKind = 0;
    int value = 0;
    int antenna = 0;
    CWnd* parent = nullptr;
    int position = 0;
    int mode = 0;
};

// What a screen hands back: its result, the menu's selection, the service that the scan, the
// preview and the programme list choose for the main dialog to play, and the value (and antenna)
// a setup screen leaves, which its opener copies back whatever the result.
struct ScreenAnswer {
    INT_PTR result = IDCANCEL;
    int selection = 0;
    cService* playService = nullptr;
    int value = 0;
    int antenna = 0;
};

class CScreenRunner {
public:
    virtual ~CScreenRunner() = default;

    // Runs the screen modally over the main dialog.
    virtual ScreenAnswer Run(CTelvixDlg& mainDlg, const ScreenRequest& request);
    // Makes an overlay as a hidden modeless dialog for the main dialog, while that is constructed
    // (it has no window yet); null when it cannot be made, and the program goes on without it.
    virtual std::unique_ptr<CWnd> MakeOverlay(CTelvixDlg& mainDlg, TvOverlay overlay);
};

// The calling process's runner.
CScreenRunner& ScreenRunner();
// Replaces the calling process's runner (a test's scripted screens).
void InstallScreenRunner(std::unique_ptr<CScreenRunner> runner);
