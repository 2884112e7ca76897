#pragma once

#include "platform/include/platform.h"
#include "support/SettingRecord.h"

#include <string_view>

// The settings program "setting": one instance at a time; it holds the device settings record
// for the whole run, its pages change the record's fields, and it writes the record back when it
// ends (and earlier where a page must take effect at once).
class CSettingApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

    // Reads "NAND\SETTING.PAR"; a missing or damaged file gives the defaults, written at once.
    void LoadSettings();
    // Writes the record to "NAND\SETTING.PAR" (hidden); 0, or -1 when it could not be written.
    int SaveSettings();
    // The defaults 3, 1, 1, 1, 0, 0, 0, written at once; nothing goes to the hardware here.
    void ResetSettings();
    // Deletes the other programs' files that a factory reset clears, those that exist, in a
    // fixed order ending with the settings file; a reset saves the defaults after it.
    void DeleteUserData();

    // The single-instance event "belongstoSetting".
    HANDLE m_hInstanceEvent = nullptr;
    // The record the pages edit.
    SettingRecord m_setting = SettingRecord::defaults();
    // Whether LoadSettings ran: only then does the record belong to the file.
    BOOL m_bLoaded = FALSE;
};

// The running program's application object; null in a program that is not setting.
CSettingApp* GetSettingApp();

inline constexpr std::u16string_view setting_image_path = u"\\NAND\\App\\setting.exe";

namespace kivo {
class Device;
}

void register_setting(kivo::Device&);
