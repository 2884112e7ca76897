#include "syncml/SyncSession.h"
#include "syncml/pluvo/CPluvoApp.h"
#include "syncml/pluvo/Pluvo.h"

int PLUVO_InitSyncPIM(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo)
{
    return PluvoInitSyncPIM(CPluvoApp::Get(), contacts, calendar, todo);
}

int PLUVO_TerminateSession()
{
    // The manager ends a session as it lets the plug-in go, also once the process let the state go.
    CSyncEngineApp* app = CSyncEngineApp::Find();
    return app ? TerminateSession(*app) : DRV_OK;
}

int PLUVO_TerminateSessionS40()
{
    return TerminateSessionS40(CPluvoApp::Get());
}
