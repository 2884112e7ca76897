/*
 * Builds Orbsync's state object by handing the engine base the Orbsync build policy.
 */
#include "syncml/orbsync/COrbsyncApp.h"

COrbsyncApp::COrbsyncApp()
    : CSyncEngineApp(SyncBuildPolicy::Orbsync())
{
}
