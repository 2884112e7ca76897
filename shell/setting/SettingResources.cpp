#include "SettingResources.h"

#include "ChoicePictures.h"
#include "DateTimeResources.h"
#include "FormatResources.h"
#include "MainPageResources.h"
#include "PagePictures.h"
#include "ScreenPageResources.h"
#include "SysInfoResources.h"
#include "program_services.h"

void add_setting_resources()
{
    HINSTANCE module = AfxGetResourceHandle();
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
