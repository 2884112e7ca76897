#include "tv/core/CTelvixApp.h"

#include "platform/include/program_services.h"
#include "shell/notify/KivoNotify.h"
#include "support/DAPI.h"
#include "tv/core/CTelvixDlg.h"
#include "tv/core/DtvGlobals.h"
#include "tv/core/TelvixResources.h"

namespace {

constexpr UINT WODM_TV_AUDIO = 1052; // the audio driver's television switch
constexpr COLORREF VIDEO_KEY_COLOUR = RGB(16, 0, 16);

struct ScreenSize {
    DWORD width = 480;
    DWORD height = 272;
};
kivo::ProcessLocal<ScreenSize> s_screenSize;

void TellAudioDriver(DWORD_PTR on)
{
    waveOutMessage(nullptr, WODM_TV_AUDIO, on, 0);
}

} // namespace

DWORD& g_nScreenWidth() { return s_screenSize->width; }
DWORD& g_nScreenHeight() { return s_screenSize->height; }

void ReadScreenSize()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\Display\\ZEZ78X\\CONFIG", 0, 0, &key) != ERROR_SUCCESS
        && RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\Display\\ZEZ79X\\CONFIG", 0, 0, &key) != ERROR_SUCCESS)
        return;
    DWORD type = 0;
    DWORD size = sizeof(DWORD);
    DWORD width = 0;
    // The height is taken only with a width: a half-known size keeps both defaults.
    if (RegQueryValueEx(key, u"LCD_Width", nullptr, &type, reinterpret_cast<BYTE*>(&width), &size) == ERROR_SUCCESS && type == REG_DWORD) {
        g_nScreenWidth() = width;
        DWORD height = 0;
        size = sizeof(DWORD);
        if (RegQueryValueEx(key, u"LCD_Height", nullptr, &type, reinterpret_cast<BYTE*>(&height), &size) == ERROR_SUCCESS)
            g_nScreenHeight() = height;
    }
    RegCloseKey(key);
}

CTelvixApp::CTelvixApp()
{
    g_DtvState().Set(0, 0, u"construct");
    g_bWriteChannelList() = true;
}

BOOL CTelvixApp::InitInstance()
{
    // Kept for the life of the process: a second start finds it and ends at once.
    HANDLE instance = CreateEvent(nullptr, TRUE, FALSE, u"belongstodtv");
    if (instance && GetLastError() == ERROR_ALREADY_EXISTS)
        return FALSE;

    DAPI_EnableAutoOff(0);
    DAPI_SetTunerPower(TRUE);
    TellAudioDriver(1);
    DAPI_EnableBacklightOff(0);
    m_bPlatformPrepared = true;

    ReadScreenSize();
    CoInitializeEx(nullptr, 0);
    AddTelvixResources();
    // The dialog background is the video's colour key, so the picture shows through it.
    SetDialogBkColor(VIDEO_KEY_COLOUR, RGB(0, 0, 0));
    {
        // The dialog (and the player in it) goes before COM does, so the graph is released while
        // COM still stands.
        CTelvixDlg dialog;
        m_pMainWnd = &dialog;
        // The result is not used; the trace tells how the run ended (IDOK, 28351 MSG_EXIT, 34).
        INT_PTR result = dialog.DoModal();
        NKDbgPrintfW(u"[DTV] main dialog ended with %d\r\n", static_cast<int>(result));
        m_pMainWnd = nullptr;
    }
    CoUninitialize();
    return FALSE;
}

int CTelvixApp::ExitInstance()
{
    if (m_bPlatformPrepared) {
        DAPI_EnableAutoOff(1);
        DAPI_EnableBacklightOff(1);
        TellAudioDriver(0);
        DAPI_SetTunerPower(FALSE);
        if (HWND home = FindWindow(nullptr, HOME_WINDOW_TITLE))
            PostMessage(home, WM_KIVO_NOTIFY, APP_CLOSED, APPID_TV);
    }
    return CWinApp::ExitInstance();
}

int TelvixMain(std::u16string_view command_line)
{
    CTelvixApp app;
    return AfxWinMain(app, command_line);
}

void register_telvix(kivo::Device& device)
{
    kivo::register_program(device, telvix_image_path, TelvixMain);
}
