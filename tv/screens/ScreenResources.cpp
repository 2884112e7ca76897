/*
 * Registers the shared screen pictures first, then the resources of the menu, scan, program list,
 * EPG and setup screens into one module.
 */
#include "ScreenResources.h"

#include "CMenuDlg.h"
#include "EpgResources.h"
#include "ProgramListResources.h"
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
    AddSetupResources(module);
}
