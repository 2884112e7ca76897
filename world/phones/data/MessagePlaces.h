#pragma once

#include "platform/bluetooth/PhoneData.h"

#include <string_view>

namespace kivo {

// How many places of a phone's message memory the message takes: one for each part it is sent as.
int sms_parts(std::u16string_view text);

// The first place of a run of `parts` free places of the phone's message memory that a new message
// takes (its parts at that place and the ones after it); 0 when no run is free.
int next_sms_location(const PhoneData& phone, int parts = 1);

} // namespace kivo
