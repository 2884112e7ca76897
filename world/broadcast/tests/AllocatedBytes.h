#pragma once

#include <cstdint>

// The bytes operator new (all forms, in every library of the process) has handed out since the
// program started, so a test can see how much memory a piece of work took on the way.
uint64_t allocated_bytes();
