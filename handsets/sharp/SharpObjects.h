#pragma once

// What the phonebook and the calendar exports share: the handset's object store under "telecom/",
// the Application Parameters blocks of its puts and deletes, and how an export reaches the
// process's application object.

#include "handsets/sharp/CSharpApp.h"

#include <string>

// The put's "any new id" block and the store's tag-one block.
inline constexpr BYTE kSharpFixedIdBlock[] = { 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF };
inline constexpr BYTE kSharpTagOneBlock[] = { 0x01, 0x04, 0x00, 0x00, 0x00, 0x00 };

// Runs an export's work with the process's application object; none once the process let the
// plug-in go.
template<typename Work>
int SharpWithApp(Work work)
{
    CSharpApp* app = CSharpApp::Find();
    return app ? work(*app) : DRV_NOT_SUPPORTED;
}

// Enters OBEX mode and connects unless a batch already did; 1 or the failure.
DriverResult SharpEnterObex(CSharpApp& app);
// Back to AT commands when the link is in OBEX mode.
void SharpLeaveObex(CSharpApp& app);
// The entry's location as the handset's id ("12"), or empty when it is none the store could name:
// empty, or holding a path separator.
std::string SharpObjectId(const char* location, size_t room);
// The id of the object the last put made: the number the reply gave, or the last part of the
// name it gave, less its extension.
std::string SharpNewObjectId(const CSharpApp& app);
// The location a put leaves in the entry: the new object's id when the put ended well (22), else
// "0".
void SharpWriteLocation(char* location, size_t room, DriverResult put, const CSharpApp& app);
