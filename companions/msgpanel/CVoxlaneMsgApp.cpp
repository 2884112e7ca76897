#include "companions/msgpanel/CVoxlaneMsgApp.h"

#include "companions/msgpanel/CVoxlaneMsgDlg.h"
#include "companions/msgpanel/VoxlaneMsgResources.h"
#include "phone/app/LinkProtocol.h"
#include "platform/include/program_services.h"

namespace {

int voxlanemsg_main(std::u16string_view command_line)
{
    CVoxlaneMsgApp app;
    return AfxWinMain(app, command_line);
}

} // namespace

CVoxlaneMsgApp::CVoxlaneMsgApp()
    : CWinApp(u"VoxlaneMsg")
{
}

BOOL CVoxlaneMsgApp::InitInstance()
{
    SetRegistryKey(u"Local AppWizard-Generated Applications");
    // The interface's numbers exist only once their names are registered; the panel needs them
    // from its first message on.
    RegisterLinkMessages();
    add_voxlanemsg_resources();
    CVoxlaneMsgDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

void register_voxlanemsg(kivo::Device& device)
{
    kivo::register_program(device, voxlanemsg_image_path, voxlanemsg_main);
}
