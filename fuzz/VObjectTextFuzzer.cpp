// Any bytes as the lines of a vCard or vCalendar: every property read stays within its line and
// its value's room, a value written back reads back the same, addresses split and join within
// their parts, and dates are either refused or hold a date the clock can hold.
#include "fuzz/FuzzStartUp.h"
#include "libraries/zolcommon/ZolCommon.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::u16string units_of(const unsigned char* bytes, size_t room)
{
    std::u16string text;
    for (size_t i = 0; i < room && (bytes[2 * i] || bytes[2 * i + 1]); ++i)
        text += static_cast<char16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    return text;
}

void check_date(const char* text)
{
    PhoneDateTime date {};
    if (ReadVCALDateTime(text, &date)) {
        if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 || date.hour > 23 || date.minute > 59 || date.second > 59)
            std::abort();
        PhoneDateTime shifted = date;
        GetTimeDifference(32 * 15, &shifted, 1, 60);
        GetTimeDifference(32 * 15, &shifted, 0, 60);
        if (std::memcmp(&shifted, &date, sizeof(date)) != 0 && date.year > 1 && date.year < 9999)
            std::abort();
    } else if (date.year != 0) {
        std::abort();
    }
    ReadVCALDateTime_GMT(text, &date);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_start_up();
    static const char* names[] = { "N", "TEL;HOME;VOICE", "ADR;WORK", "NOTE", "X-INDEX", "DTSTART", "EMAIL;TYPE=INTERNET", "ADR" };
    std::string text(reinterpret_cast<const char*>(data), size);
    int position = 0;
    char line[ZOL_LINE_BYTES];
    std::vector<unsigned char> value(2 * ZOL_VALUE_UNITS + 2, 0xEE);
    while (position < static_cast<int>(text.size())) {
        int before = position;
        MyGetLine(text.data(), &position, line, static_cast<int>(text.size()));
        if (position == before)
            ++position;
        check_date(line);
        for (const char* name : names) {
            if (!ReadVCALText(line, name, value.data(), 1))
                continue;
            if (value[2 * ZOL_VALUE_UNITS] != 0xEE)
                std::abort();
            std::u16string read = units_of(value.data(), ZOL_VALUE_UNITS);
            // What the writer makes of the value, the reader gives back.
            // Nine bytes of quoted-printable UTF-8 a unit at most, and the name and parameters.
            char written[9 * ZOL_VALUE_UNITS + 128];
            int length = 0;
            if (!SharpSaveVCARDText(written, &length, sizeof(written), "NOTE", value.data(), ":", ""))
                std::abort();
            if (length > 0) {
                written[length - 2] = 0;
                std::vector<unsigned char> again(2 * ZOL_VALUE_UNITS, 0);
                if (!ReadVCALText(written, "NOTE", again.data(), 1) || units_of(again.data(), ZOL_VALUE_UNITS) != read)
                    std::abort();
            }
            ZolAddressPart parts[ZOL_ADDRESS_PARTS];
            VCARD_ParseAddress(value.data(), parts);
            const unsigned char* pointers[ZOL_ADDRESS_PARTS];
            for (int i = 0; i < ZOL_ADDRESS_PARTS; ++i)
                pointers[i] = parts[i];
            std::vector<unsigned char> joined(2 * 6 * ZOL_VALUE_UNITS);
            VCARD_AddressCat(joined.data(), 6 * ZOL_VALUE_UNITS, pointers);
        }
    }
    return 0;
}
