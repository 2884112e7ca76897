#pragma once

#include "platform/include/platform.h"

// What the maker of an update does once the new programs lie in "\SDMMC\APP" on the card: writes
// the checksum file "\SDMMC\APP\Upvane.ini" with the byte sum of every update file, in the update
// file list's order, as the updater checks it. Runs on the device (a test's or a tool's). The file
// is written beside its place and put there whole. ERROR_SUCCESS, or the error that stopped it.
DWORD WriteUpdateChecksumFile();
