#include "syncml/CSyncEngineApp.h"

#include "kitbase/Kitbase.h"
#include "libraries/zolcommon/ZolCommon.h"
#include "syncml/SyncFieldText.h"
#include "syncml/SyncItemStore.h"

#include <algorithm>

namespace {

kivo::ProcessLocal<CSyncEngineApp*> s_app;

// "%s%s\\"-style joins through the device's wide formatting, cut to the field and always ended.
void FormatPath(WCHAR (&field)[260], const WCHAR* format, const WCHAR* first, const WCHAR* second)
{
    if (_snwprintf(field, 259, format, first, second) < 0)
        field[0] = 0;
    field[259] = 0;
}

} // namespace

CSyncEngineApp::CSyncEngineApp(const SyncBuildPolicy& policy)
    : m_policy(policy)
{
    m_msgId = policy.firstMsgId;
    CopyText(m_contactsRemoteStore, policy.contactsRemoteStore);
    CopyText(m_calendarRemoteStore, policy.calendarRemoteStore);
    CopyText(m_todoRemoteStore, policy.todoRemoteStore);
    CopyText(m_smsRemoteStore, policy.smsRemoteStore);

    WCHAR folder[260] = {};
    ZOLGetTempPath(260, folder);
    folder[259] = 0;
    MakePaths(folder);
    *s_app = this;
}

void CSyncEngineApp::MakePaths(const WCHAR* folder)
{
    size_t length = wcslen(folder);
    const WCHAR* joint = length > 0 && folder[length - 1] == u'\\' ? u"%s%s" : u"%s\\%s";
    FormatPath(m_contactsIndexPath, joint, folder, u"zolsyncmlPhk.db");
    FormatPath(m_calendarIndexPath, joint, folder, u"zolsyncmlcal.db");
    FormatPath(m_todoIndexPath, joint, folder, u"zolsyncmltodo.db");
    if (m_policy.smsDataStore)
        FormatPath(m_smsIndexPath, joint, folder, u"zolsyncmlSMS.db");

    // Kitbase's split: the drive is the text before the first backslash (empty for a path from the
    // root), the directory what lies between the first and the last one. A folder directly under
    // the root thus gives "Temp\", which the device takes from its root like "\Temp\".
    WCHAR drive[260] = {};
    WCHAR directory[260] = {};
    WCHAR name[260] = {};
    WCHAR extension[260] = {};
    _wsplitpath(m_contactsIndexPath, drive, directory, name, extension);
    FormatPath(m_itemFolder, u"%s%s\\", drive, directory);
}

CSyncEngineApp::~CSyncEngineApp()
{
    CleanUp();
    if (*s_app == this)
        *s_app = nullptr;
}

CSyncEngineApp& CSyncEngineApp::Get()
{
    return **s_app;
}

CSyncEngineApp* CSyncEngineApp::Find()
{
    return *s_app;
}

void CSyncEngineApp::CleanUp()
{
    ClearContactMap(*this);
    ClearCalendarMaps(*this);
    DeleteUpdateListFiles(m_contactUpdates);
    DeleteUpdateListFiles(m_calendarUpdates);
    DeleteUpdateListFiles(m_todoUpdates);
    if (m_policy.smsDataStore) {
        DeleteUpdateListFiles(m_smsUpdates);
        ClearSmsMap(*this);
    }
    DeleteIndexedItemFiles(*this, m_contactsIndexPath, u".vcf");
    if (m_policy.smsDataStore)
        DeleteIndexedItemFiles(*this, m_smsIndexPath, u".vSMS");
    m_confirmedDeletes.clear();
}
