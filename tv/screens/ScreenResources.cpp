#include "ScreenResources.h"

#include "ScanResources.h"
#include "ScreenPictures.h"

void AddScreenResources(HMODULE module)
{
    AddScreenPictures(module);
    AddScanResources(module);
}
