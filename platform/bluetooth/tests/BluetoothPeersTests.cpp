/*
 * Checks that a test device has no BluetoothPeers until bluetooth_peers makes them, that they
 * start with the radio off and keep its power across lookups, and that with no phone in range
 * every phone, pairing, call and link operation answers its error or an empty result.
 */
#include "platform/bluetooth/BluetoothPeers.h"

#include "platform/kernel/Device.h"
#include "platform/kernel/tests/TestDevice.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr PhoneAddress some_phone = 0x001A2B3C4D5Eull;

} // namespace

TEST(BluetoothPeers, ADeviceWithNothingLetInFindsNoPhoneButSwitchesItsRadio)
{
    auto device = make_test_device();
    ASSERT_EQ(device->peer<BluetoothPeers>(), nullptr);
    BluetoothPeers& peers = bluetooth_peers(*device);

    EXPECT_FALSE(peers.radio_power());
    // An address no phone has still answers RadioOff while the radio is off, so the radio check
    // comes before the phone lookup.
    EXPECT_EQ(peers.connect(some_phone), PhoneError::RadioOff);
    peers.set_radio_power(true);
    EXPECT_TRUE(peers.radio_power());
    // The same peers on the next look: the radio stays on.
    EXPECT_TRUE(bluetooth_peers(*device).radio_power());

    EXPECT_TRUE(peers.phones_in_range().empty());
    EXPECT_FALSE(peers.phone(some_phone));
    // With the radio on, the same address now answers UnknownPhone.
    EXPECT_EQ(peers.pair_with_pin(some_phone, default_phone_pin), PhoneError::UnknownPhone);
    EXPECT_EQ(peers.connect(some_phone), PhoneError::UnknownPhone);
    EXPECT_FALSE(peers.connected_phone());
    EXPECT_EQ(peers.dial_on_device(u"10086"), PhoneError::NotConnected);
    EXPECT_EQ(peers.open_dial_up(), PhoneError::NotConnected);
    const uint8_t line[] = { 'A', 'T', '\r' };
    EXPECT_EQ(peers.link_write(line), PhoneError::NotConnected);
    EXPECT_TRUE(peers.link_read().empty());
    EXPECT_FALSE(peers.link_next_output());
}
