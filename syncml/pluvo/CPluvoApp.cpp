#include "CPluvoApp.h"

CPluvoApp::CPluvoApp()
    : CSyncEngineApp(SyncBuildPolicy::Pluvo())
{
}
