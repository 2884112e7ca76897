/*
 * Swaps the byte order of each text unit in the manager's records in place. The swap stops at the
 * first zero unit and never goes past a field's array. Separately, a module's high-byte-first text
 * is read into a host-order string.
 */
#include "libraries/zolmanager/ModuleRecords.h"

#include <algorithm>
#include <bit>

namespace kivo {

namespace {

template<size_t N>
void turn_text(WCHAR (&text)[N])
{
    // On a host that keeps the high byte first the module's order is the host's.
    if constexpr (std::endian::native == std::endian::big)
        return;
    for (auto& unit : text) {
        if (!unit)
            return;
        // 0x0041 becomes 0x4100. A zero unit is checked before any swap and ends the turn.
        unit = static_cast<WCHAR>(unit << 8 | unit >> 8);
    }
}

template<typename Entry>
void turn_fields(Entry& entry, int room)
{
    // fieldCount is held to 0..room on each pass: a count of 40 turns only room fields, and a
    // negative count turns none.
    for (int i = 0; i < std::clamp(entry.fieldCount, 0, room); ++i)
        turn_text(entry.fields[i].text);
}

} // namespace

void ModuleRecords::turn(PhonebookEntry& entry)
{
    turn_fields(entry, PHONEBOOK_MAX_FIELDS);
}

void ModuleRecords::turn(CalendarEntry& entry)
{
    turn_fields(entry, CALENDAR_MAX_FIELDS);
}

void ModuleRecords::turn(ToDoEntry& entry)
{
    turn_fields(entry, CALENDAR_MAX_FIELDS);
}

void ModuleRecords::turn(FileEntry& entry)
{
    turn_text(entry.name);
    turn_text(entry.id);
    turn_text(entry.fullName);
}

std::u16string ModuleRecords::text(const WCHAR* text, size_t units)
{
    auto* bytes = reinterpret_cast<const uint8_t*>(text);
    std::u16string result;
    for (size_t i = 0; i < units; ++i) {
        // Bytes are read high first whatever the host, so 0x00 0x41 gives u'A'.
        auto unit = static_cast<char16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        if (unit == 0)
            break;
        result += unit;
    }
    return result;
}

} // namespace kivo
