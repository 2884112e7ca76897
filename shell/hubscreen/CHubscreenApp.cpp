/*
 * Starts the home screen program. InitInstance applies the stored settings to the device and runs
 * the home page modally, then returns FALSE so that no message loop follows. ExitInstance launches
 * the platform's shell.
 */
#include "shell/hubscreen/CHubscreenApp.h"

#include "platform/include/program_services.h"
#include "shell/hubscreen/CHubscreenDlg.h"
#include "shell/hubscreen/HubscreenResources.h"
#include "shell/hubscreen/HubscreenState.h"
#include "support/DAPI.h"

namespace {

int hubscreen_main(std::u16string_view command_line)
{
    CHubscreenApp app;
    return AfxWinMain(app, command_line);
}

} // namespace

BOOL CHubscreenApp::InitInstance()
{
    add_hubscreen_resources();
    SetDialogBkColor(RGB(11, 35, 60));
    LoadSettings();
    auto& setting = hubscreen_state().setting;
    // Each index is checked before it picks a table entry. The unsigned cast sends negatives out
    // of range as well, so -1 becomes 0xFFFFFFFF and is reset to 0.
    if (static_cast<uint32_t>(setting[1]) >= std::size(backlight_off_seconds))
        setting[1] = 0;
    DAPI_SetBacklightOffTime(backlight_off_seconds[setting[1]]);
    if (static_cast<uint32_t>(setting[4]) >= std::size(power_off_seconds))
        setting[4] = 0;
    DAPI_SetAutoOffTime(power_off_seconds[setting[4]]);
    DAPI_EnableIdleOff(1);
    DAPI_SetScreenTapSound(1);
    if (setting[3] == 1)
        waveOutSetVolume(nullptr, key_click_volume);

    CHubscreenDlg page;
    m_pMainWnd = &page;
    // Blocks until the page ends, for example through its hidden exit command. m_pMainWnd points
    // at the page only while the page exists.
    page.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int CHubscreenApp::ExitInstance()
{
    PROCESS_INFORMATION info {};
    if (CreateProcess(u"\\windows\\explorer.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) {
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    } else {
        // A failed start is only logged, and the app still exits through the base class.
        NKDbgPrintfW(u"hbq: explorer not started (%u)\n", static_cast<unsigned>(GetLastError()));
    }
    return CWinApp::ExitInstance();
}

void register_hubscreen(kivo::Device& device)
{
    kivo::register_program(device, hubscreen_image_path, hubscreen_main);
}
