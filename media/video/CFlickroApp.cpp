#include "media/video/CFlickroApp.h"

#include "media/video/CFlickroDlg.h"
#include "media/video/FlickroResources.h"
#include "platform/include/program_services.h"
#include "shell/notify/KivoNotify.h"
#include "support/DAPI.h"

namespace {

int flickro_main(std::u16string_view command_line)
{
    CFlickroApp app;
    return AfxWinMain(app, command_line);
}

} // namespace

BOOL CFlickroApp::InitInstance()
{
    m_hInstanceEvent = CreateEvent(nullptr, TRUE, FALSE, u"belongstoVideo");
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return FALSE;
    m_bFirstInstance = TRUE;
    DAPI_EnableAutoOff(0);
    add_flickro_resources();
    SetDialogBkColor(dialog_colour);
    CFlickroDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int CFlickroApp::ExitInstance()
{
    if (m_hInstanceEvent)
        CloseHandle(m_hInstanceEvent);
    // A second start ends silently: it must neither let the running player's device power off nor
    // tell the home screen that the player had gone.
    if (m_bFirstInstance) {
        DAPI_EnableAutoOff(1);
        if (HWND home = FindWindow(nullptr, HOME_WINDOW_TITLE))
            PostMessage(home, WM_KIVO_NOTIFY, APP_CLOSED, APPID_VIDEO);
    }
    return CWinApp::ExitInstance();
}

void register_flickro(kivo::Device& device)
{
    kivo::register_program(device, flickro_image_path, flickro_main);
}
