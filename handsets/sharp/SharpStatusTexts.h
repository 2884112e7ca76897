#pragma once

// The counts a Sharp handset gives as text outside its vObjects: the used and total locations of
// a phonebook memory ("+CPBS: "ME",<used>,<total>") and the number of calendar entries in
// "telecom/cal/info.log" ("Total-Records:<n>").

#include <optional>
#include <string_view>

struct SharpMemoryCounts {
    int used;
    int free;
};

// The numbers after the first and the second comma of the reply (the echo has none); none when a
// comma or a number is missing, or free would be negative.
std::optional<SharpMemoryCounts> SharpReadMemoryCounts(std::string_view reply);
// The number after "Total-Records:"; 0 when the text has none.
int SharpReadTotalRecords(std::string_view text);
