#pragma once

#include "platform/include/platform.h"
#include "shell/upvane/UpdateFiles.h"

#include <string>
#include <vector>

// The updater's file work on the device. Every file is read or written whole, in one call, and
// every count and every close is checked: a short read, a short write or a failed close counts as
// a failure, so that a full flash disk never passes for a copied file.

// The entries of one device folder (none when it cannot be listed).
std::vector<TreeEntry> ListDeviceFolder(const std::u16string& folder);
// The update files, folders and spared entries below a device folder.
UpdateTree ListDeviceTree(const std::u16string& root);

// The sum of a file's bytes: 0 with the sum, -1 when it cannot be opened or read whole, -2 when
// its length cannot be allocated.
int ComputeByteSum(LPCWSTR path, DWORD& sum);

// Copies a file whole: 0, with the sum of the bytes copied when asked; -1 when the source cannot
// be opened or read whole, -2 when its length cannot be allocated, -3 when the destination cannot
// be created, written whole or closed.
int CopyFileWhole(LPCWSTR destination, LPCWSTR source, DWORD* byte_sum = nullptr);

// Whether a file or folder exists at the path.
bool PathExists(const std::u16string& path);
// Clears the read-only attribute of a file or folder that carries it.
void ClearReadOnly(const std::u16string& path);
