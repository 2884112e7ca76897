/*
 * Runs the audio player as a program the device can start: melodo_main hands a fresh application
 * object to the framework, InitInstance lets only the first start past a named event and runs the
 * main screen modally, and ExitInstance closes the event and reports the close only for that first
 * start.
 */
#include "media/audio/CMelodoApp.h"

#include "media/audio/CMelodoDlg.h"
#include "media/audio/MelodoResources.h"
#include "platform/include/program_services.h"
#include "shell/notify/KivoNotify.h"

namespace {

int melodo_main(std::u16string_view command_line)
{
    CMelodoApp app;
    return AfxWinMain(app, command_line);
}

} // namespace

BOOL CMelodoApp::InitInstance()
{
    m_hInstanceEvent = CreateEvent(nullptr, TRUE, FALSE, u"belongstoAudio");
    // The event already exists when a player is running, so this start returns before adding
    // resources, and m_bFirstInstance stays FALSE to keep ExitInstance silent.
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return FALSE;
    m_bFirstInstance = TRUE;
    add_melodo_resources();
    SetDialogBkColor(dialog_colour);
    CMelodoDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int CMelodoApp::ExitInstance()
{
    if (m_hInstanceEvent)
        CloseHandle(m_hInstanceEvent);
    // A second start ends silently: a close report from it would tell the home screen that the
    // running player had gone.
    if (m_bFirstInstance) {
        if (HWND home = FindWindow(nullptr, HOME_WINDOW_TITLE))
            PostMessage(home, WM_KIVO_NOTIFY, APP_CLOSED, APPID_AUDIO);
    }
    return CWinApp::ExitInstance();
}

void register_melodo(kivo::Device& device)
{
    kivo::register_program(device, melodo_image_path, melodo_main);
}
