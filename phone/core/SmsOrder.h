#pragma once

// The order of a message list: newest first by the date text the phone gave. A date text is
// "YYYY?MM?DD?hh?mm?ss", 19 characters with any separators; one of another length or that the
// clock cannot hold sorts after the dated ones.

#include "libraries/phonedriver/PhoneRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The time of a message's date text; none unless it has exactly 19 characters whose fields make a
// time the device's clock can hold (so no hour 24, no year before 1970). Each field is read within
// its own characters.
std::optional<int64_t> ParseSmsDate(const SmsRecord& message);

// Whether a goes before b in a message list: longer date texts first; among 19-character ones the
// dated newest first, then the undated by location; among other lengths by location.
bool CompareSmsByDate(const SmsRecord& a, const SmsRecord& b);

// Sorts messages by CompareSmsByDate: longer date texts first; among 19-character ones the dated newest first, then
// the undated by location; among other lengths by location. Equal keys keep their order. Each
// message's key is computed once.
void SortSmsByDate(std::vector<const SmsRecord*>& messages);

// Whether a and b are the same message: messages are known by their store and place in the phone.
bool IsSameSms(const SmsRecord& a, const SmsRecord& b);

// A text with every line break made a carriage return and line feed: a lone carriage return gets
// a line feed after it, a lone line feed a carriage return before it; nothing else changes.
std::u16string ConvertLineBreaks(std::u16string_view text);
