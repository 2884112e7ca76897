#pragma once

#include "libraries/phonedriver/PhoneDriver.h"

#include <string>

namespace kivo {

// The handset modules write the text of the manager's records in ZolCommon's form, the high byte
// of each unit first; the phone link reads them in the host's order. The manager turns each text
// of a record from one order to the other (the same turn both ways), up to its zero unit and
// within its field, so that numbers and dates kept in a field's room after its text stay as they
// are.
class ModuleRecords {
public:
    static void turn(PhonebookEntry&);
    static void turn(CalendarEntry&);
    static void turn(ToDoEntry&);
    static void turn(FileEntry&);
    // A text as a module wrote it, up to its zero unit and within its units, in the host's order.
    static std::u16string text(const WCHAR* text, size_t units);
};

} // namespace kivo
