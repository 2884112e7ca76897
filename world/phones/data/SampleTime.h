#pragma once

#include "platform/bluetooth/PhoneData.h"

namespace kivo {

// A time in the year the simulated phones' sample data is set in.
inline PhoneTime sample_time(int month, int day, int hour, int minute)
{
    return { 2026, month, day, hour, minute, 0 };
}

} // namespace kivo
