#pragma once

#include "platform/include/platform.h"

#include <string_view>

// The television program Telvix: one copy at a time; it prepares the platform for television
// (automatic power-off and backlight-off held off, the tuner powered, the audio driver told),
// reads the screen size, runs the main player dialog modally and, when the dialog is gone,
// restores the platform and tells the home screen that it closed.
class CTelvixApp : public CWinApp {
public:
    CTelvixApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    // Only the copy that prepared the platform restores it and reports its close: a refused second
    // copy would otherwise cut the running copy's tuner and tell the home screen it had gone.
    bool m_bPlatformPrepared = false;
};

inline constexpr std::u16string_view telvix_image_path = u"\\NAND\\App\\Telvix.exe";

// The program's main thread: runs the application object with the command line.
int TelvixMain(std::u16string_view command_line);

// The screen size the main dialog and the TV screens place full-screen windows by: the display
// driver's "LCD_Width" and "LCD_Height", 480 by 272 without them. Once per process.
DWORD& g_nScreenWidth();
DWORD& g_nScreenHeight();
void ReadScreenSize();

namespace kivo {
class Device;
}

void register_telvix(kivo::Device&);
