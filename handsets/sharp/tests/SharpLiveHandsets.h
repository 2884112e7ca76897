#pragma once

// The simulated Sharp handsets the live tests pair with the manager, by their Bluetooth addresses.

#include "platform/bluetooth/PhoneData.h"

inline constexpr kivo::PhoneAddress gxt300 = 0x0017E3000300ull;
inline constexpr kivo::PhoneAddress gxt15 = 0x0017E3000015ull;
