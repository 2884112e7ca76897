#include "shell/setting/SettingResources.h"

#include "platform/include/program_services.h"
#include "shell/setting/ChoicePictures.h"
#include "shell/setting/DateTimeResources.h"
#include "shell/setting/FormatResources.h"
#include "shell/setting/MainPageResources.h"
#include "shell/setting/PagePictures.h"
#include "shell/setting/ScreenPageResources.h"
#include "shell/setting/SysInfoResources.h"

void add_setting_resources()
{
    HINSTANCE module = AfxGetResourceHandle();
    // The module's table lasts as long as the device: a second start finds it filled.
    if (kivo::dialog_templates().find(module, IDD_SETTING_MAIN))
        return;
    add_page_pictures(kivo::module_resources(module));
    add_choice_pictures(kivo::module_resources(module));
    add_main_page_resources(module);
    add_date_time_resources(module);
    add_screen_resources(module);
    add_format_resources(module);
    add_system_page_resources(module);
    // Each further page adds its pictures and its dialog template here, one line each, from a
    // file of its own.
}
