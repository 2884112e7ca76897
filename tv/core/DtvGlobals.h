#pragma once

#include "tv/core/CStateTracker.h"
#include "tv/core/DtvParm.h"

// The player's process-wide values. Several programs (and two copies of one) share the host
// process, so each simulated process has its own set, made on first use and destroyed when the
// process ends. The accessors carry the names the values have on the device, called instead of
// named: g_DtvState().Set(4, ...), g_pDtvParm()->volume, g_nDtvLanguage() = 1.
// The application's constructor sets the tracker to 0, which makes the set before the
// application object is complete, and the set outlives it.

// The playback state.
CStateTracker& g_DtvState();
// The main dialog's record, set while it initialises; null before.
DtvParm*& g_pDtvParm();
// The language all texts are chosen by: 0 Chinese, 1 English (a copy of DtvParm.language).
int& g_nDtvLanguage();
// The index of the current language's text in a {Chinese, English} pair: English for language 1,
// Chinese for any other value.
int DtvLanguageIndex();
// Whether the main dialog writes the channel list when it is destroyed; true from start.
bool& g_bWriteChannelList();
