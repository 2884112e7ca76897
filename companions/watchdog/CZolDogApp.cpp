/*
 * Runs the watchdog program: its entry point is registered with a device, and each process records
 * its application object so Get can find it. Starting reads the -t and -f options over the
 * defaults, then runs the hidden dialog modally until it closes.
 */
#include "companions/watchdog/CZolDogApp.h"

#include "companions/watchdog/CZolDogDlg.h"
#include "companions/watchdog/PowerWatch.h"
#include "companions/watchdog/WatchCommandLine.h"
#include "companions/watchdog/ZolDogResources.h"
#include "platform/include/program_services.h"

namespace {

kivo::ProcessLocal<CZolDogApp*> s_app;

int zoldog_main(std::u16string_view command_line)
{
    CZolDogApp app;
    return AfxWinMain(app, command_line);
}

} // namespace

CZolDogApp::CZolDogApp()
{
    *s_app = this;
}

CZolDogApp::~CZolDogApp()
{
    *s_app = nullptr;
}

CZolDogApp& CZolDogApp::Get()
{
    return **s_app;
}

CZolDogApp* zoldog_app_of(kivo::Process& process)
{
    return s_app.in(process);
}

void register_zoldog(kivo::Device& device, std::u16string_view image_path)
{
    kivo::register_program(device, image_path, zoldog_main);
}

BOOL CZolDogApp::InitInstance()
{
    // Done before the dialog starts the power thread, which posts this message number.
    RegisterResumeMessage();
    SetRegistryKey(u"Local AppWizard-Generated Applications");
    std::u16string_view commandLine = m_lpCmdLine ? m_lpCmdLine : u"";
    if (auto title = QuotedOption(commandLine, u"-t"))
        m_strWatchTitle = CString(*title);
    if (auto file = QuotedOption(commandLine, u"-f"))
        m_strWatchFile = CString(*file);

    add_zoldog_resources();
    CZolDogDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // FALSE ends the program once the dialog closes rather than entering a message loop.
    return FALSE;
}
