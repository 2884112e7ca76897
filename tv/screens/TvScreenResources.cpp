#include "TvScreenResources.h"

#include "AudioResources.h"
#include "CMenuDlg.h"
#include "EpgResources.h"
#include "PreviewResources.h"
#include "ProgramInfoResources.h"
#include "ProgramListResources.h"
#include "PromptResources.h"
#include "ScanResources.h"
#include "ScreenPictures.h"
#include "SetupResources.h"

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
    return { static_cast<int>(id), className, u"", style, place, 0 };
}
