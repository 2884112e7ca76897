#include "ScreenResources.h"

#include "CMenuDlg.h"
#include "ScanResources.h"
#include "ProgramListResources.h"
#include "EpgResources.h"
#include "ScreenPictures.h"

void AddScreenResources(HMODULE module)
{
    AddScreenPictures(module);
    CMenuDlg::AddResources(module);
    AddScanResources(module);
    AddProgramListResources(module);
    AddEpgResources(module);
}
