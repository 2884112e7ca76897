#include "ScreenResources.h"

#include "CMenuDlg.h"
#include "ScanResources.h"
#include "ScreenPictures.h"

void AddScreenResources(HMODULE module)
{
    AddScreenPictures(module);
    CMenuDlg::AddResources(module);
    AddScanResources(module);
}
