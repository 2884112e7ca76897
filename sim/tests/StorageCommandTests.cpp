/*
 * Checks the 'storage' script commands that configure the device's StorageManager. 'fail CALL
 * CODE' makes one call fail with that code, 'format-time' sets the format duration, and 'clear'
 * resets both. Knobs given before 'boot' are found on the booted device's manager, and malformed
 * lines are refused with a message naming the offending word.
 */
#include "platform/include/kernel/Errors.h"
#include "platform/storage/StorageManager.h"
#include "sim/Simulator.h"
#include "sim/tests/ScriptTest.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

struct StorageCommands : kivo::test::ScriptTest {
    StorageManager& storage() { return simulator.device().component<StorageManager>(); }
};

} // namespace

TEST_F(StorageCommands, KnobsReachTheStorageManagerUntilCleared)
{
    ASSERT_TRUE(run("storage fail format 31\n"
                    "storage fail dismount 5\n"
                    "storage format-time 4000\n"
                    "boot\n"))
        << errors.str();
    // 31 and 5 read back as ERROR_GEN_FAILURE and ERROR_ACCESS_DENIED, so the number is kept as a
    // system error code; Mount, never set, reads 0.
    EXPECT_EQ(storage().failure(StorageManager::Call::Format), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_EQ(storage().failure(StorageManager::Call::Dismount), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(storage().failure(StorageManager::Call::Mount), 0u);
    EXPECT_EQ(storage().format_duration(), 4000u);

    // A code of 0 clears only that call's failure, as Format still fails below.
    ASSERT_TRUE(run("storage fail dismount 0\n")) << errors.str();
    EXPECT_EQ(storage().failure(StorageManager::Call::Dismount), 0u);
    EXPECT_EQ(storage().failure(StorageManager::Call::Format), static_cast<DWORD>(ERROR_GEN_FAILURE));
    // 'clear' resets the failures and the format duration together.
    ASSERT_TRUE(run("storage clear\n")) << errors.str();
    EXPECT_EQ(storage().failure(StorageManager::Call::Format), 0u);
    EXPECT_EQ(storage().format_duration(), 0u);
}

TEST_F(StorageCommands, MistakesAreRefusedWithWhatWasWrong)
{
    struct Case {
        const char* line;
        const char* error;
    };
    // Each line must be refused, so a value-less result from run_line fails the case; the negative
    // code shows that signed numbers are rejected.
    for (auto [line, error] : {
             Case { "storage", "usage: storage" },
             Case { "storage fail erase 31", "not a call of the storage manager: erase" },
             Case { "storage fail format", "usage: storage" },
             Case { "storage fail format broken", "not an error code: broken" },
             Case { "storage fail format -1", "not an error code: -1" },
             Case { "storage format-time soon", "not a time in milliseconds: soon" },
             Case { "storage clear now", "usage: storage" },
         }) {
        auto found = runner.run_line(line);
        ASSERT_TRUE(found.has_value()) << line;
        EXPECT_NE(found->find(error), std::string::npos) << line << ": " << *found;
    }
}
