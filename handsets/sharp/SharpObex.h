#pragma once

// What the module's OBEX requests and the collectors of their replies share: the ids of the headers
// they write and read, and the bounds that keep an object and its download finite.

#include "libraries/phonedriver/PhoneDriver.h"

#include <cstddef>
#include <limits>

inline constexpr BYTE kObexType = 0x42;
inline constexpr BYTE kObexBody = 0x48;
inline constexpr BYTE kObexEndOfBody = 0x49;
inline constexpr BYTE kObexAppParameters = 0x4C;

// The manager's records count sizes in an int.
inline constexpr size_t kMaxObject = static_cast<size_t>(std::numeric_limits<int>::max()) - 2;

// Replies in a row without data after which a GET is given up.
inline constexpr int kMaxEmptyParts = 8;
