#include "ScreenResources.h"

#include "EpgResources.h"
#include "ScreenPictures.h"

void AddScreenResources(HMODULE module)
{
    AddScreenPictures(module);
    AddEpgResources(module);
}
