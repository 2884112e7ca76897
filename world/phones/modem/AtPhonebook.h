#pragma once

#include "world/phones/modem/AtCall.h"

#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// One phonebook entry as +CPBR gives it.
struct AtBookEntry {
    int index = 0;
    std::u16string number;
    std::u16string text;
};

// The phone's phonebooks on its AT link: "ME" its own contacts (each as its name and first
// number), "SM" the SIM's entries, and the call lists "DC", "RC" and "MC" (read only).
class AtPhonebook {
public:
    static constexpr int max_number_chars = 40;

    static AtResult select(const AtCall&, AtContext&); // +CPBS
    static AtResult read(const AtCall&, AtContext&);   // +CPBR
    static AtResult find(const AtCall&, AtContext&);   // +CPBF
    static AtResult write(const AtCall&, AtContext&);  // +CPBW
    // The entries of a phonebook by index.
    static std::vector<AtBookEntry> entries(PhoneData&, std::string_view book);
};

} // namespace kivo
