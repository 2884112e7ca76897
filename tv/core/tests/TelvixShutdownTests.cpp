// The DirectShow thread priorities alone, on a device of its own: taking them back deletes the
// DirectShow key only when nothing else is in it, a key under it as much as a value. (The program's
// own tests leave a value beside the priorities.)

#include "tv/core/TelvixShutdown.h"

#include "platform/include/platform.h"
#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

namespace {

constexpr const char16_t* DIRECTSHOW_KEY = u"SOFTWARE\\Microsoft\\DirectShow";
constexpr const char16_t* PRIORITY_KEY = u"SOFTWARE\\Microsoft\\DirectShow\\ThreadPriority";
constexpr const char16_t* OTHER_KEY = u"SOFTWARE\\Microsoft\\DirectShow\\Preferred";

bool key_exists(const char16_t* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

TEST(DShowPriorities, TakenBackTheyLeaveTheDirectShowKeyOnlyWhenSomethingElseIsInIt)
{
    for (bool other : { false, true }) {
        SCOPED_TRACE(other ? "another key under it" : "nothing else");
        auto device = kivo::test::make_test_device();
        if (other) {
            HKEY key = nullptr;
            DWORD disposition = 0;
            ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, OTHER_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
                ERROR_SUCCESS);
            RegCloseKey(key);
        }
        CTelvixShutdown::SetDShowPriorities(true);
        ASSERT_TRUE(key_exists(PRIORITY_KEY));
        CTelvixShutdown::SetDShowPriorities(false);
        EXPECT_FALSE(key_exists(PRIORITY_KEY));
        EXPECT_EQ(key_exists(DIRECTSHOW_KEY), other);
        EXPECT_EQ(key_exists(OTHER_KEY), other);
    }
}

} // namespace
