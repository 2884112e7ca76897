/*
 * Builds Pluvo's state object by handing the engine base the Pluvo build policy.
 */
#include "syncml/pluvo/CPluvoApp.h"

CPluvoApp::CPluvoApp()
    : CSyncEngineApp(SyncBuildPolicy::Pluvo())
{
}
