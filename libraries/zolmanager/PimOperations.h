#pragma once

#include "libraries/zolmanager/HandsetOperations.h"

namespace kivo {

// The phonebook and calendar operations of the simulator's 'handset' command, run through the
// handset module's exports (its text is ZolCommon's, high byte first; the items are UTF-8):
// - contacts [ME|SM|DC|RC|MC]: InitPHKGetEx, then GetMemory location by location; an item per
//   entry, "LOCATION | TYPE:TEXT | TYPE:#NUMBER ...";
// - contact add NAME NUMBER [NAME NUMBER ...]: one batch of SetMemory (phase 1, 2 ..., then 3) in
//   phone memory, a full name and a mobile number each; an item per entry, its new location;
// - contact delete LOCATION: DeleteMemory of that location, phase 1 then 3;
// - calendar: InitCalendarGetEx, then GetNextCalendar to its end; an item per event,
//   "ID | START | END | DESCRIPTION | LOCATION" (times "YYYYMMDDThhmmss", the phone's own);
// - event add START END TEXT [PLACE]: AddCalendar, phase 1 then 3; the item is its new id;
// - event delete ID: DelCalendar, phase 1 then 3.
class PimOperations {
public:
    // The result, or none when the name is not one of these.
    static std::optional<int> run(std::string_view name, const std::vector<std::string>& arguments, const OperationTarget&,
        std::vector<std::string>& items);
};

} // namespace kivo
