#include "COrbsyncApp.h"

COrbsyncApp::COrbsyncApp()
    : CSyncEngineApp(SyncBuildPolicy::Orbsync())
{
}
