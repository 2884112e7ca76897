// Feeds arbitrary bytes to the television program's settings reader as "NAND\DTV.PAR" on a
// simulated device: nothing may crash, and whatever the file holds, the record the player gets
// has every field inside the range its tables and texts are indexed by.
#include "CDtvParmFile.h"
#include "FuzzDevice.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_device();
    write_fuzz_file(u"\\NAND\\DTV.PAR", data, size);

    // The raw reader with a record size from the first byte, so short, exact and long records
    // are tried against the 44-byte buffer.
    int record_size = size > 0 ? data[0] : 44;
    DtvParm raw {};
    CDtvParmFile reader;
    int read = reader.Read(u"NAND\\DTV.PAR", &raw, sizeof(raw), record_size);
    if (read == 0 && record_size > static_cast<int>(sizeof(raw)))
        std::abort();

    DtvParm parm {};
    int loaded = LoadDtvParmFile(parm);
    if (!all_in_range(parm))
        std::abort();
    // A refused file gives exactly the defaults.
    DtvParm defaults = DtvParm::defaults();
    if (loaded != 0 && std::memcmp(&parm, &defaults, sizeof(parm)) != 0)
        std::abort();
    return 0;
}
