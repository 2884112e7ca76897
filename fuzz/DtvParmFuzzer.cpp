// Feeds arbitrary bytes to the television program's settings reader as "NAND\DTV.PAR" on a
// simulated device: nothing may crash, and whatever the file holds, the record the player gets
// has every field inside the range its tables and texts are indexed by.
#include "fuzz/FuzzDevice.h"
#include "fuzz/FuzzStartUp.h"
#include "tv/core/CDtvParmFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool within(int32_t value, int32_t lowest, int32_t highest)
{
    return value >= lowest && value <= highest;
}

bool all_in_range(const DtvParm& parm)
{
    return within(parm.mode, 0, 2) && within(parm.area, 0, 16) && within(parm.volume, 0, 25)
        && within(parm.brightness, 0, 5) && within(parm.antenna, 0, 1) && within(parm.audioChannelMode, 0, 2)
        && within(parm.language, 0, 1) && within(parm.timeZone, 0, 31) && within(parm.mute, 0, 1);
}

// Loads the file as the player does and checks what it got.
void check_load(bool well_formed)
{
    DtvParm parm {};
    int loaded = LoadDtvParmFile(parm);
    if (well_formed && loaded != 0)
        std::abort();
    if (!all_in_range(parm))
        std::abort();
    // A refused file gives exactly the defaults.
    DtvParm defaults = DtvParm::defaults();
    if (loaded != 0 && std::memcmp(&parm, &defaults, sizeof(parm)) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Refused files and reset fields write debug lines; the fuzzing device would keep them all.
    fuzz_start_up([](kivo::Device& device) { device.trace_limit().set(1000); });
    write_fuzz_file(u"\\NAND\\DTV.PAR", data, size);

    // The raw reader with a record size from the first byte, so short, exact and long records
    // are tried against the 44-byte buffer.
    int record_size = size > 0 ? data[0] : 44;
    DtvParm raw {};
    CDtvParmFile reader;
    int read = reader.Read(u"NAND\\DTV.PAR", &raw, sizeof(raw), record_size);
    if (read == 0 && record_size > static_cast<int>(sizeof(raw)))
        std::abort();

    check_load(false);

    // The first 44 bytes (zero-padded) as a record under a header that fits them, so arbitrary
    // values get past the sum and meet the range checks.
    DtvParm record {};
    std::memcpy(&record, data, std::min(size, sizeof(record)));
    ParmFileHeader header {};
    header.chkSum = CDtvParmFile::CheckSum(&record, sizeof(record));
    header.dateBytes = sizeof(record);
    std::string mended(reinterpret_cast<const char*>(&header), sizeof(header));
    mended.append(reinterpret_cast<const char*>(&record), sizeof(record));
    write_fuzz_file(u"\\NAND\\DTV.PAR", reinterpret_cast<const uint8_t*>(mended.data()), mended.size());
    check_load(true);
    return 0;
}
