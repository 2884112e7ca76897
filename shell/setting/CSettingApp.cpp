/*
 * Runs the settings program. InitInstance keeps to one instance through a named event, loads the
 * record and runs the main page modally. ExitInstance writes the record back, but only if it was
 * loaded.
 */
#include "shell/setting/CSettingApp.h"

#include "platform/include/program_services.h"
#include "shell/setting/CSettingMainDlg.h"
#include "shell/setting/SettingResources.h"
#include "support/CParmFileRW.h"
#include "support/DAPI.h"

namespace {

// What a factory reset deletes, in this order: the audio player's bookmark, the television's
// settings and channel list, the video player's bookmark, and the device settings.
constexpr const char16_t* user_data_files[] = {
    u"\\SDMMC\\bmkAud.rom",
    u"NAND\\DTV.PAR",
    u"\\NAND\\DVBTChannelList.lst",
    u"SDMMC\\bmkVid.rom",
    SETTING_FILE_NAME,
};

// Each run gets its own application object, handed with the command line to AfxWinMain.
int setting_main(std::u16string_view command_line)
{
    CSettingApp app;
    return AfxWinMain(app, command_line);
}

} // namespace

CSettingApp* GetSettingApp()
{
    return dynamic_cast<CSettingApp*>(AfxGetApp());
}

BOOL CSettingApp::InitInstance()
{
    m_hInstanceEvent = CreateEvent(nullptr, TRUE, FALSE, u"belongstoSetting");
    // A second start finds the event already there and quits before loading, so its m_bLoaded
    // stays FALSE.
    if (m_hInstanceEvent && GetLastError() == ERROR_ALREADY_EXISTS)
        return FALSE;
    add_setting_resources();
    CSettingMainDlg dialog;
    m_pMainWnd = &dialog;
    DAPI_FillScreen(setting_background);
    SetDialogBkColor(setting_background);
    LoadSettings();
    DAPI_EnableIdleOff(1);
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // Returning FALSE after the modal page has ended finishes the program without a message loop.
    return FALSE;
}

int CSettingApp::ExitInstance()
{
    if (m_hInstanceEvent) {
        CloseHandle(m_hInstanceEvent);
        m_hInstanceEvent = nullptr;
    }
    // A second start never read the file: its record must not replace the running copy's.
    if (m_bLoaded)
        SaveSettings();
    return CWinApp::ExitInstance();
}

void CSettingApp::LoadSettings()
{
    CParmFileRW file;
    // Any nonzero result from Read counts as failure, and the defaults are then written over the
    // file.
    if (file.Read(SETTING_FILE_NAME, &m_setting, sizeof(m_setting), sizeof(m_setting)) != 0) {
        OutputDebugString(u"read fail\r\n");
        ResetSettings();
    }
    m_bLoaded = TRUE;
}

int CSettingApp::SaveSettings()
{
    CParmFileRW file;
    return file.Write(SETTING_FILE_NAME, &m_setting, sizeof(m_setting));
}

void CSettingApp::ResetSettings()
{
    m_setting = SettingRecord::defaults();
    SaveSettings();
}

void CSettingApp::DeleteUserData()
{
    for (const char16_t* path : user_data_files) {
        // Files that do not exist are skipped, and a failed delete is only logged, so the
        // remaining files are still tried.
        if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
            continue;
        if (!DeleteFile(path)) {
            NKDbgPrintfW(u"setting: cannot delete %s (error %u)\r\n", path, static_cast<unsigned>(GetLastError()));
        }
    }
}

void register_setting(kivo::Device& device)
{
    kivo::register_program(device, setting_image_path, setting_main);
}
