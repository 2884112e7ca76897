/*
 * Tests power notifications delivered through message queues. A queue from CreateMsgQueue is
 * registered with RequestPowerNotifications for a mask of kinds. PowerNotifications then posts a
 * POWER_BROADCAST to each registered queue whose mask matches, and returns how many queues took
 * it. decode turns the read bytes back into a Received stamped with the device clock. The tests
 * check a process that waits on its queue, the queue limits, timeouts on the device clock, and the
 * end of delivery once notifications are stopped or the process ends.
 */
#include "platform/kernel/tests/TestDevice.h"

#include "platform/drivers/PowerNotifications.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/include/platform.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kivo;
using namespace kivo::test;

namespace {

// One message as read; time_ms is the device clock when it was decoded, not when it was raised.
struct Received {
    DWORD message;
    DWORD flags;
    std::u16string state;
    uint64_t time_ms;
    bool operator==(const Received&) const = default;
};

// read picks a reading or a writing queue; a queue with max_bytes 0 is refused.
HANDLE make_queue(DWORD max_messages, DWORD max_bytes, BOOL read = TRUE)
{
    MSGQUEUEOPTIONS options { sizeof(MSGQUEUEOPTIONS), MSGQUEUE_NOPRECOMMIT, max_messages, max_bytes, read };
    return CreateMsgQueue(nullptr, &options);
}

// Length counts bytes of the UTF-16 state text after the header, so Length / 2 characters are
// copied; trailing zero characters are trimmed so "on" compares without its terminator.
Received decode(const BYTE* bytes, Device& device)
{
    POWER_BROADCAST header;
    std::memcpy(&header, bytes, sizeof header);
    std::u16string state(header.Length / 2, u'\0');
    std::memcpy(state.data(), bytes + offsetof(POWER_BROADCAST, SystemPowerState), header.Length);
    while (!state.empty() && state.back() == 0)
        state.pop_back();
    return { header.Message, header.Flags, state, device.clock().now_ms() };
}

} // namespace

TEST(Power, NotificationsReachAReaderWaitingOnItsQueue)
{
    auto device = make_test_device();
    std::vector<Received> received;
    device->programs().add(u"\\NAND\\App\\BT\\ZolDog.exe", [&](std::u16string_view) {
        HANDLE queue = make_queue(3, 216);
        // Only transitions and resumes are asked for.
        HANDLE notifications = RequestPowerNotifications(queue, PBT_TRANSITION | PBT_RESUME);
        if (!notifications)
            return 1;
        for (;;) {
            if (WaitForSingleObject(queue, INFINITE) != WAIT_OBJECT_0)
                return 2;
            // 648 bytes is three messages of 216, the queue's limits.
            BYTE buffer[648] = {};
            DWORD read = 0;
            DWORD flags = 1;
            if (ReadMsgQueue(queue, buffer, sizeof buffer, &read, 0, &flags))
                received.push_back(decode(buffer, Device::current()));
        }
    });
    DWORD error = 0;
    ASSERT_TRUE(device->create_process(u"\\NAND\\App\\BT\\ZolDog.exe", u"", error));
    // Lets the process reach its wait before anything is raised.
    device->run_until_idle();
    auto& power = device->component<PowerNotifications>();
    uint64_t start = device->clock().now_ms();
    device->advance(100);
    // One queue took the suspend, stamped at start + 100 when the reader wakes.
    EXPECT_EQ(power.raise_suspend(), 1u);
    device->run_until_idle();
    device->advance(2000);
    EXPECT_EQ(power.raise_resume(), 1u);
    // Kinds the reader did not ask for never reach it.
    EXPECT_EQ(power.raise(PBT_POWERSTATUSCHANGE, 0, u"on"), 0u);
    device->run_until_idle();
    EXPECT_EQ(received, (std::vector<Received> { { PBT_TRANSITION, POWER_STATE_SUSPEND, u"suspend", start + 100 }, { PBT_RESUME, 0, u"on", start + 2100 } }));
}

TEST(Power, QueuesKeepTheirLimitsAndTimeOutOnTheDeviceClock)
{
    auto device = make_test_device();
    auto& power = device->component<PowerNotifications>();
    HANDLE queue = make_queue(1, 64);
    ASSERT_NE(queue, nullptr);
    HANDLE notifications = RequestPowerNotifications(queue, POWER_NOTIFY_ALL);
    ASSERT_NE(notifications, nullptr);

    BYTE buffer[64];
    DWORD read = 0;
    DWORD flags = 0;
    uint64_t start = device->clock().now_ms();
    // The 500 ms timeout is spent on the device clock, which moves by exactly 500.
    EXPECT_FALSE(ReadMsgQueue(queue, buffer, sizeof buffer, &read, 500, &flags));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(device->clock().now_ms(), start + 500);

    EXPECT_EQ(power.raise_resume(), 1u);
    // The queue holds one message, so the suspend finds it full and reaches no queue.
    EXPECT_EQ(power.raise_suspend(), 0u); // the queue holds one message
    EXPECT_EQ(WaitForSingleObject(queue, 0), WAIT_OBJECT_0);
    // A buffer too small for the message leaves it in the queue.
    EXPECT_FALSE(ReadMsgQueue(queue, buffer, 8, &read, 0, &flags));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // read reports the 18 bytes the message needs.
    EXPECT_EQ(read, 18u);
    ASSERT_TRUE(ReadMsgQueue(queue, buffer, sizeof buffer, &read, 0, &flags));
    EXPECT_EQ(decode(buffer, *device).message, PBT_RESUME);
    EXPECT_EQ(WaitForSingleObject(queue, 0), WAIT_TIMEOUT);

    // A message longer than the queue allows is lost.
    EXPECT_EQ(power.raise(PBT_RESUME, 0, std::u16string(40, u'x')), 0u);

    EXPECT_EQ(StopPowerNotifications(notifications), ERROR_SUCCESS);
    // Stopping twice fails; the registration is already gone, so the resume reaches nobody.
    EXPECT_EQ(StopPowerNotifications(notifications), ERROR_INVALID_HANDLE);
    EXPECT_EQ(power.raise_resume(), 0u);
    EXPECT_TRUE(CloseMsgQueue(queue));
    // The second close fails on a handle already closed.
    EXPECT_FALSE(CloseMsgQueue(queue));

    HANDLE write_only = make_queue(1, 64, FALSE);
    // A queue created without read access cannot be read.
    EXPECT_FALSE(ReadMsgQueue(write_only, buffer, sizeof buffer, &read, 0, &flags));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseMsgQueue(write_only);
    EXPECT_EQ(make_queue(1, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Power, AnEndedProcessGetsNoMoreNotifications)
{
    auto device = make_test_device();
    device->programs().add(u"\\listener.exe", [](std::u16string_view) {
        HANDLE queue = make_queue(3, 216);
        RequestPowerNotifications(queue, PBT_RESUME);
        Sleep(1000);
        return 0;
    });
    DWORD error = 0;
    ASSERT_TRUE(device->create_process(u"\\listener.exe", u"", error));
    device->run_until_idle();
    auto& power = device->component<PowerNotifications>();
    EXPECT_EQ(power.raise_resume(), 1u);
    // The process sleeps 1000 ms and then ends; its registration ends with it, so the next resume
    // reaches no queue.
    device->advance(1000);
    EXPECT_EQ(power.raise_resume(), 0u);
}
