// 'driver NAME missing|present' and 'expect driver NAME CODE [TEXT]': the board's stream drivers as
// the system process opens and calls them, as the phone screens call the Bluetooth card.

#include "platform/include/platform.h"
#include "sim/Simulator.h"
#include "sim/tests/ScriptTest.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

struct DriverCommands : kivo::test::ScriptTest {
    // Opens the driver as a program does; the error when it cannot be opened, else 0.
    static DWORD open_error(const char16_t* name)
    {
        HANDLE driver = CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (driver == INVALID_HANDLE_VALUE)
            return GetLastError();
        CloseHandle(driver);
        return 0;
    }

    // The Bluetooth card's recovery as the phone screens run it: each code with the wide text
    // "card" and its terminating zero.
    static void recover_card(std::initializer_list<DWORD> codes, const std::u16string& text = u"card")
    {
        HANDLE card = CreateFile(u"BTD0:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(card, INVALID_HANDLE_VALUE);
        for (DWORD code : codes) {
            DWORD returned = 0;
            DeviceIoControl(card, code, const_cast<char16_t*>(text.c_str()), static_cast<DWORD>((text.size() + 1) * 2), nullptr, 0,
                &returned, nullptr);
        }
        CloseHandle(card);
    }
};

} // namespace

TEST_F(DriverCommands, AMissingDriverCannotBeOpenedAsIfItWereNotInstalled)
{
    // Before 'boot' the knob goes into the device the boot starts.
    ASSERT_TRUE(run("driver BTD0: missing\nboot\n")) << errors.str();
    EXPECT_EQ(open_error(u"BTD0:"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(open_error(u"XYZ9:"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(open_error(u"BKL1:"), 0u);
    ASSERT_TRUE(run("driver btd0: present\ndriver BKL1: missing\n")) << errors.str();
    EXPECT_EQ(open_error(u"BTD0:"), 0u);
    EXPECT_EQ(open_error(u"BKL1:"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(DriverCommands, SuccessiveExpectationsOfADriverMatchItsCallsInOrder)
{
    ASSERT_TRUE(run("boot\n")) << errors.str();
    recover_card({ 0x01040008, 0x01040004 });
    EXPECT_TRUE(run("expect driver BTD0: 0x01040008 card\n"
                    "expect driver BTD0: 17039364 card\n"))
        << errors.str();
    // Each looks after the call the one before matched: the first call does not count again.
    expect_errors({ { "expect driver BTD0: 0x01040008", "expected BTD0: to have received the control code 0x01040008 since its last 'expect driver', found no call" } });

    recover_card({ 0x01040008, 0x01040004 });
    expect_errors({
        { "expect driver BTD0: 0x01040008 Card", "0x01040008 with the input \"Card\" since its last 'expect driver', found 0x01040008 \"card\", 0x01040004 \"card\"" },
        { "expect driver BTD0: 0x01040008 car", "found 0x01040008 \"card\"" },
    });
    EXPECT_TRUE(run("expect driver BTD0: 0x01040004\n")) << errors.str();
    expect_errors({ { "expect driver BTD0: 0x01040008", "found no call" } });

    // A boot starts every driver's calls afresh.
    ASSERT_TRUE(run("boot\n")) << errors.str();
    recover_card({ 0x01040008 }, u"");
    EXPECT_TRUE(run("expect driver BTD0: 0x01040008 \"\"\n")) << errors.str();
}

TEST_F(DriverCommands, MistakesAreRefusedSayingWhatIsWrong)
{
    ASSERT_TRUE(run("boot\n")) << errors.str();
    expect_errors({
        { "driver BTD0:", "usage: driver NAME missing|present" },
        { "driver BTD0: gone", "usage: driver NAME missing|present" },
        { "driver XYZ0: missing", "the device has no driver \"XYZ0:\" (its drivers: BKL1:, BAT2:, DSK1:, BTD0:)" },
        { "expect driver BTD0:", "usage: expect driver NAME CODE [TEXT]" },
        { "expect driver BTD0: card", "usage: expect driver NAME CODE [TEXT]" },
        { "expect driver BTD0: -1", "usage: expect driver NAME CODE [TEXT]" },
        { "expect driver BTD0: 0x100000000", "usage: expect driver NAME CODE [TEXT]" },
        { "expect driver BTD0: 1 card more", "usage: expect driver NAME CODE [TEXT]" },
        { "expect driver BTD: 1", "the device has no driver \"BTD:\"" },
    });
}
