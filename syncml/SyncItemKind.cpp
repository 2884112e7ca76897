/*
 * Binds a SYNC_KIND_* value to the engine's members for that kind, handing back references so
 * callers change the map, update list and counter in place.
 */
#include "syncml/SyncItemKind.h"

#include "syncml/CSyncEngineApp.h"

SyncItemKind ItemKindOf(CSyncEngineApp& app, int kind)
{
    switch (kind) {
    case SYNC_KIND_CALENDAR:
        return { app.m_calendarMap, app.m_calendarUpdates, app.m_nextCalendarNumber, u".vcs", app.m_calendarIndexPath };
    case SYNC_KIND_TODO:
        return { app.m_todoMap, app.m_todoUpdates, app.m_nextTodoNumber, u".vtodo", app.m_todoIndexPath };
    case SYNC_KIND_SMS:
        return { app.m_smsMap, app.m_smsUpdates, app.m_nextSmsNumber, u".vSMS", app.m_smsIndexPath };
    // Any other value is the contacts kind.
    default:
        return { app.m_contactMap, app.m_contactUpdates, app.m_nextContactNumber, u".vcf", app.m_contactsIndexPath };
    }
}
