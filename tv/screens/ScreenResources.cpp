#include "ScreenResources.h"

#include "ProgramListResources.h"
#include "ScreenPictures.h"

void AddScreenResources(HMODULE module)
{
    AddScreenPictures(module);
    AddProgramListResources(module);
}
