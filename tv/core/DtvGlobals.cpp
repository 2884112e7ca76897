/*
 * Keeps one DtvGlobals for each simulated process through ProcessLocal and hands out references to
 * its fields, so callers read and assign them in place.
 */
#include "tv/core/DtvGlobals.h"

#include "platform/include/program_services.h"

namespace {

struct DtvGlobals {
    CStateTracker dtvState;
    DtvParm* pDtvParm = nullptr;
    int nDtvLanguage = 0;
    bool bWriteChannelList = true;
};

kivo::ProcessLocal<DtvGlobals> s_globals;

} // namespace

CStateTracker& g_DtvState()
{
    return s_globals->dtvState;
}

DtvParm*& g_pDtvParm()
{
    return s_globals->pDtvParm;
}

int& g_nDtvLanguage()
{
    return s_globals->nDtvLanguage;
}

int DtvLanguageIndex()
{
    // Language 1 gives 1; 0, 2 or -1 give 0.
    return g_nDtvLanguage() == 1 ? 1 : 0;
}

bool& g_bWriteChannelList()
{
    return s_globals->bWriteChannelList;
}
