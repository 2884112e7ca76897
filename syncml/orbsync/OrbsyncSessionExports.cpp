/*
 * Maps Orbsync's session exports onto the shared session and reply handlers with the process's
 * COrbsyncApp. The OrbsyncZ start and continue share InitSyncPIMZ and differ only in its last
 * flag. Finishing releases the caller's package. Ending the session looks the state up with Find
 * rather than Get, so it can run after the state is gone.
 */
#include "syncml/SyncReplyHandlers.h"
#include "syncml/SyncSession.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/orbsync/Orbsync.h"

int Orbsync_InitSyncPIM(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo, int, int, int* contactsMaxId,
    int* calendarMaxId)
{
    return InitSyncPIM(COrbsyncApp::Get(), contacts, calendar, todo, contactsMaxId, calendarMaxId);
}

int Orbsync_ContinueSyncPIM(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo, int, int, int* contactsMaxId,
    int* calendarMaxId)
{
    return ContinueSyncPIM(COrbsyncApp::Get(), contacts, calendar, todo, contactsMaxId, calendarMaxId);
}

int Orbsync_FinishSync(FileEntryEx* package, BYTE answerFinal)
{
    if (!package)
        return DRV_BAD_ARGUMENT;
    // answerFinal is read as a bool, so any nonzero byte is true.
    int result = FinishSync(COrbsyncApp::Get(), package, answerFinal != 0);
    // Past the null check, ReleasePackage runs on every path, after FinishSync and before its
    // result is returned.
    ReleasePackage(package);
    return result;
}

int Orbsync_TerminateSession()
{
    // The manager ends a session as it lets the plug-in go, also once the process let the state go.
    CSyncEngineApp* app = CSyncEngineApp::Find();
    // With no state object there is no session to end, so the answer is DRV_OK.
    return app ? TerminateSession(*app) : DRV_OK;
}

int Orbsync_SendAddCmd(FileEntryEx package, FileEntryEx* answer, SentItemList* list, SentItemNode** position, int kind)
{
    return SendAddCmd(COrbsyncApp::Get(), package, answer, list, position, kind);
}

int OrbsyncZ_InitSyncPIM(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo, int, int, int* contactsMaxId,
    int* calendarMaxId, int* todoMaxId)
{
    // false marks the start of a session.
    return InitSyncPIMZ(COrbsyncApp::Get(), contacts, calendar, todo, contactsMaxId, calendarMaxId, todoMaxId, false);
}

int OrbsyncZ_ContinueSyncPIM(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo, int, int, int* contactsMaxId,
    int* calendarMaxId, int* todoMaxId)
{
    // true marks a continued session; the three MaxID outs are passed the same way as at the
    // start.
    return InitSyncPIMZ(COrbsyncApp::Get(), contacts, calendar, todo, contactsMaxId, calendarMaxId, todoMaxId, true);
}

int OrbsyncZ_InitSyncPhoneCalendar(StoreInfoRecord* contacts, StoreInfoRecord* calendar, StoreInfoRecord* todo)
{
    return InitSyncPhoneCalendar(COrbsyncApp::Get(), contacts, calendar, todo);
}

int OrbsyncZ_InitSyncSessionPhoneCalendar(FileEntryEx* answer, int stores)
{
    return InitSyncSessionPhoneCalendar(COrbsyncApp::Get(), answer, stores);
}
