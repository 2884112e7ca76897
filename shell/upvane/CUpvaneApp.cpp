/*
 * Runs the updater: the registered entry point hands a CUpvaneApp to AfxWinMain, and InitInstance
 * shows the update dialog only when the card's checksum file opens. Either way, the launcher gets
 * its start signal with the command line's launch number, and FALSE ends the program.
 */
#include "shell/upvane/CUpvaneApp.h"

#include "platform/include/program_services.h"
#include "shell/upvane/CUpvaneDlg.h"
#include "shell/upvane/UpvaneResources.h"

#include <memory>

namespace {

int upvane_main(std::u16string_view command_line)
{
    CUpvaneApp app;
    return AfxWinMain(app, command_line);
}

} // namespace

BOOL CUpvaneApp::InitInstance()
{
    add_upvane_resources();
    OutputDebugString(u" =============================\r\n ");
    OutputDebugString(u" CUpvaneApp run!!! 080919\r\n ");
    OutputDebugString(u" =============================\r\n ");
    for (int i = 0; i < 5; ++i)
        Sleep(500);
    // A missing or non-numeric command line gives launch number 0.
    DWORD launch_number = static_cast<DWORD>(_wtoi(m_lpCmdLine ? m_lpCmdLine : u""));

    HANDLE checksums = CreateFile(CUpvaneDlg::checksum_file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (checksums == INVALID_HANDLE_VALUE) {
        OutputDebugString(u" file not found!!! 080919\r\n ");
        SignalStarted(launch_number);
        return FALSE;
    }
    CloseHandle(checksums);
    OutputDebugString(u" CUpvaneApp go !!!\r\n ");
    auto dialog = std::make_unique<CUpvaneDlg>();
    m_pMainWnd = dialog.get();
    dialog->DoModal();
    // The signal comes after the modal update loop has returned.
    SignalStarted(launch_number);
    // Cleared before the dialog is freed, so the main window never points at a deleted object.
    m_pMainWnd = nullptr;
    dialog.reset();
    return FALSE;
}

void register_upvane(kivo::Device& device)
{
    kivo::register_program(device, upvane_image_path, upvane_main);
}
