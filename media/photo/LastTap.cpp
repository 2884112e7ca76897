/*
 * Defines the one last-tap tick count shared by every screen's double-tap test.
 */
#include "media/photo/LastTap.h"

kivo::ProcessLocal<DWORD> g_dwLastTapTick;
