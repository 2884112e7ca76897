#include "media/photo/CGlimmoApp.h"

#include "media/photo/CGlimmoDlg.h"
#include "media/photo/CThumbCache.h"
#include "media/photo/GlimmoResources.h"
#include "media/photo/ViewResources.h"
#include "platform/include/program_services.h"
#include "shell/notify/KivoNotify.h"
#include "support/DAPI.h"

namespace {

// The display's size. The screens are laid out for 480 x 272 whatever it says.
void read_display_size()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\Display\\ZEZ78X\\CONFIG", 0, 0, &key) != ERROR_SUCCESS
        && RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\Display\\ZEZ79X\\CONFIG", 0, 0, &key) != ERROR_SUCCESS) {
        MessageBox(nullptr, u"Couldn't get LCD size from registry", u"photo", MB_OK);
        return;
    }
    DWORD type = 0;
    DWORD width = 0;
    DWORD size = sizeof width;
    if (RegQueryValueEx(key, u"LCD_Width", nullptr, &type, reinterpret_cast<BYTE*>(&width), &size) == ERROR_SUCCESS
        && type == REG_DWORD) {
        DWORD height = 0;
        size = sizeof height;
        RegQueryValueEx(key, u"LCD_Height", nullptr, &type, reinterpret_cast<BYTE*>(&height), &size);
    }
    RegCloseKey(key);
}

int glimmo_main(std::u16string_view command_line)
{
    // The thumbnail cache lives from before the program's start-up to after its end.
    CThumbCache& cache = CThumbCache::Get();
    cache.Load();
    CGlimmoApp app;
    int exit_code = AfxWinMain(app, command_line);
    // A second start leaves the running viewer's cache alone.
    if (app.m_bFirstInstance)
        cache.Save();
    return exit_code;
}

} // namespace

BOOL CGlimmoApp::InitInstance()
{
    m_hInstanceEvent = CreateEvent(nullptr, TRUE, FALSE, u"belongstoPhoto");
    if (m_hInstanceEvent && GetLastError() == ERROR_ALREADY_EXISTS)
        return FALSE;
    m_bFirstInstance = TRUE;
    read_display_size();
    add_glimmo_resources();
    add_view_resources();
    CGlimmoDlg dialog;
    m_pMainWnd = &dialog;
    DAPI_EnableAutoOff(0);
    DAPI_FillScreen(GetRValue(start_colour), GetGValue(start_colour), GetBValue(start_colour));
    SetDialogBkColor(RGB(1, 1, 1), RGB(0, 0, 0));
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int CGlimmoApp::ExitInstance()
{
    if (m_hInstanceEvent)
        CloseHandle(m_hInstanceEvent);
    // A second start ends silently: the running viewer keeps the power-off held, and the home
    // screen is not told that the viewer went.
    if (m_bFirstInstance) {
        DAPI_EnableAutoOff(1);
        if (HWND home = FindWindow(nullptr, HOME_WINDOW_TITLE))
            PostMessage(home, WM_KIVO_NOTIFY, APP_CLOSED, APPID_PHOTO);
    }
    return CWinApp::ExitInstance();
}

void register_glimmo(kivo::Device& device)
{
    kivo::register_program(device, glimmo_image_path, glimmo_main);
}
