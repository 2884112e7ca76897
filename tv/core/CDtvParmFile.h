#pragma once

#include "platform/include/platform.h"
#include "support/CParmFileRW.h"
#include "tv/core/DtvParm.h"

// Reads and writes the player's parameter file for one read or one write. The file has the
// device family's parameter-file layout, so the support library's reader and writer does the
// work: a short read is refused like a bad sum, and a write goes to a temporary file beside the
// target that replaces it in one step, so a failed save keeps the old file. Results are 0 or -1.
class CDtvParmFile {
public:
    CDtvParmFile() = default;
    CDtvParmFile(const CDtvParmFile&) = delete;
    CDtvParmFile& operator=(const CDtvParmFile&) = delete;

    // Reads a record of exactly `recordSize` bytes into `buffer` (of `bufferSize` bytes). The
    // buffer receives the file's bytes even when the record is then refused.
    int Read(LPCWSTR name, void* buffer, int bufferSize, int recordSize);
    // Writes the header and `size` record bytes and hides the file.
    int Write(LPCWSTR name, const void* data, int size);
    // The sum of the bytes, each taken as a signed 8-bit value.
    static int CheckSum(const void* data, int length);

private:
    CParmFileRW m_file;
};

// Gives every field outside its range its own default, so no table or text pair is indexed
// outside it; answers how many fields were reset. The list positions of the last scan are
// read by nothing and stay as they are.
int DefaultOutOfRangeFields(DtvParm&);

// The player dialog's load: the record from "NAND\DTV.PAR", or the defaults when the file is
// missing, short, of another size or of a wrong sum (-1); fields out of range take their defaults
// either way. A stored mode 0 is kept: the player takes it as TV and saves 1.
int LoadDtvParmFile(DtvParm&);
// The player dialog's save to "NAND\DTV.PAR"; -1 when it failed, and the old file is kept.
int SaveDtvParmFile(const DtvParm&);
