#include "ScreenResources.h"

#include "CMenuDlg.h"
#include "ScanResources.h"
#include "ProgramListResources.h"
#include "EpgResources.h"
#include "ScreenPictures.h"
#include "PreviewResources.h"

void AddScreenResources(HMODULE module)
{
    AddScreenPictures(module);
    CMenuDlg::AddResources(module);
    AddScanResources(module);
    AddProgramListResources(module);
    AddEpgResources(module);
    AddPreviewResources(module);
}
