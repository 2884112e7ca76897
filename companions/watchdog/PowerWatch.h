#pragma once

// The watchdog's power thread: it reads the platform's power notifications from a message queue
// and tells the watched window about each suspend and resume with WM_ZOLDOGMSG_RESUME.

#include "platform/include/platform.h"

// Registers "WM_ZOLDOGMSG_RESUME" for the calling program; done at start.
void RegisterResumeMessage();
// Its number in the calling program (0 before RegisterResumeMessage).
UINT ResumeMessage();

// Makes the queue, asks for the transition and resume notifications and starts PowerWatchThread
// over a copy of the window title. 1 when the thread runs; 0 when the queue or the request failed
// (the queue is then closed), and no notices come.
int StartPowerWatch(LPCWSTR watchTitle);

// Drops what the queue held before it started, then for ever: a resume posts the message with
// wParam 1 to the window titled `watchTitle` when there is one, a transition to exactly the suspend
// state posts it with 0, anything else nothing. It ends with its process.
DWORD PowerWatchThread(LPVOID watchTitle);
