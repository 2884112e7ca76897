#include "ScreenResources.h"

#include "ScreenPictures.h"

void AddScreenResources(HMODULE module)
{
    AddScreenPictures(module);
}
