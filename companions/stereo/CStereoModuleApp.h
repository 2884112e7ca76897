#pragma once

#include "platform/include/platform.h"

// The module's application object, one for each process that loads the library: it starts the
// window thread as the process loads the library (refusing the load when the thread cannot start)
// and ends it as the process lets the library go.
class CStereoModuleApp : public CWinApp {
public:
    CStereoModuleApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

    // How long an unload waits, after its close request, for the window thread to end.
    static constexpr DWORD kThreadEndWaitMs = 2000;
    // How long an unload gives the service to act on its disconnect request.
    static constexpr DWORD kDisconnectGraceMs = 1000;
};
