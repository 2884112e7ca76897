// A library that the device loads by name in the loader's tests.

#include "platform/include/kernel/ProcessLocal.h"

#include <string>

namespace {

kivo::ProcessLocal<std::string> s_note;

} // namespace

extern "C" __attribute__((visibility("default"))) int ProbeAnswer()
{
    return 42;
}

// Keeps a note in the calling process's state, which the library's own code destroys.
extern "C" __attribute__((visibility("default"))) void ProbeKeepNote()
{
    *s_note = "a note long enough to live on the heap, not inside the string";
}
