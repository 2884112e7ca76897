/*
 * Registers the shared pictures and every TV screen's resources into one module, and builds the
 * text-less controls that screen templates list.
 */
#include "tv/screens/TvScreenResources.h"

#include "tv/screens/AudioResources.h"
#include "tv/screens/CMenuDlg.h"
#include "tv/screens/EpgResources.h"
#include "tv/screens/PreviewResources.h"
#include "tv/screens/ProgramInfoResources.h"
#include "tv/screens/ProgramListResources.h"
#include "tv/screens/PromptResources.h"
#include "tv/screens/ScanResources.h"
#include "tv/screens/ScreenPictures.h"
#include "tv/screens/SetupResources.h"

void AddScreenResources(HMODULE module)
{
    AddScreenPictures(module);
    CMenuDlg::AddResources(module);
    AddScanResources(module);
    AddProgramListResources(module);
    AddEpgResources(module);
    AddProgramInfoResources(module);
    AddAudioResources(module);
    AddPromptResources(module);
    AddPreviewResources(module);
    AddSetupResources(module);
}

kivo::DialogControl TemplateControl(UINT id, const char16_t* className, DWORD style, RECT place)
{
    // The id is narrowed to int for the control record. The text is always empty, so only the id,
    // class, style and place differ between controls.
    return { static_cast<int>(id), className, u"", style, place, 0 };
}
