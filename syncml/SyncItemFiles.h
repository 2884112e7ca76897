#pragma once

// The store's files on the device: each written beside its place first, every write and the close
// checked, then put in place in one step, so that a failure leaves the old file as it was.

#include "libraries/phonedriver/PhoneDriver.h"

#include <string>
#include <string_view>

class CSyncEngineApp;

// Writes an item file: `head` and `text`, after what the file holds when `append` is set. 1;
// DRV_FULL when the volume has no room for it, DRV_WRITE_ERROR when it could not be written.
int PutItemFile(const std::u16string& path, std::string_view head, std::string_view text, bool append);
// Writes an index file; false when there is no room or it could not be written.
bool PutIndexFile(const WCHAR* path, std::string_view bytes);
// The item folder, the number in decimal and the extension.
std::u16string NumberedItemPath(const CSyncEngineApp& app, int number, const WCHAR* extension);
