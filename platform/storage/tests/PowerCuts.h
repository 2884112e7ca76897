#pragma once

#include "platform/kernel/Device.h"
#include "platform/storage/FileFaults.h"
#include "platform/storage/FileSystem.h"

#include <string>
#include <utility>
#include <vector>

namespace kivo::test {

// The power-cut harness for writers of stored files. `run(cut)` boots a device, plans the cut with
// `plan_power_cut`, lets the writer go, stops the device where it stands (`cut_off`), checks what
// the next boot finds and answers whether the cut was met. The cuts go 1, 2, … until a run makes
// every change without meeting its cut; the answer is how many cuts were made, each before one
// change of the write.
template<typename Run>
unsigned for_each_power_cut(Run run)
{
    unsigned cut = 1;
    while (run(cut))
        ++cut;
    return cut - 1;
}

// The n-th change from now to the files at or below `places` cuts the device's power first.
inline void plan_power_cut(Device& device, unsigned cut, std::vector<std::u16string> places)
{
    device.component<FileSystem>().file_faults().cut_power_at(cut, std::move(places));
}

inline bool power_was_cut(Device& device)
{
    return device.component<FileSystem>().file_faults().power_was_cut();
}

// The device stops where it stands, as the power going does: what it held in memory is lost.
inline void cut_off(Device& device)
{
    device.stop(StopReason::Reset);
}

// The harness for a writer that keeps nothing of the file in memory, on a device left running: for
// each cut `reset` puts the old file back, `write` (answering whether it reported success) meets
// the cut, the power comes back at once and `check(cut, was_cut, reported)` reads what the cut
// left, as the next start would. Answers how many cuts were made.
template<typename Reset, typename Write, typename Check>
unsigned for_each_power_cut_in_place(Device& device, std::vector<std::u16string> places, Reset reset, Write write, Check check)
{
    FileFaults& faults = device.component<FileSystem>().file_faults();
    return for_each_power_cut([&](unsigned cut) {
        faults.clear();
        reset();
        plan_power_cut(device, cut, places);
        bool reported = write();
        bool was_cut = faults.power_was_cut();
        faults.clear();
        check(cut, was_cut, reported);
        return was_cut;
    });
}

} // namespace kivo::test
