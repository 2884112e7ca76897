#pragma once

// The start-up a target makes before its first input: the fuzzing device, and whatever else the
// target needs of it, done once; every later input finds it done.

#include "fuzz/FuzzDevice.h"

// Makes the device on the first call and runs `set_up` on it that once (each target's set-up is
// a type of its own, so each has its own once).
template<typename SetUp>
inline kivo::Device& fuzz_start_up(SetUp set_up)
{
    static const bool ready = (set_up(fuzz_device()), true);
    (void)ready;
    return fuzz_device();
}

inline kivo::Device& fuzz_start_up()
{
    return fuzz_device();
}
