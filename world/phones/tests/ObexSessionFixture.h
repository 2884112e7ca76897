#pragma once

// A phone linked to the device with its link switched to OBEX and a scripted service bound to its
// SyncML Target: what the tests of the phone's OBEX services write requests to and read back.

#include "libraries/obex/ObexPacket.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/tests/TestDevice.h"
#include "world/phones/SimulatedPhones.h"
#include "world/phones/obex/ScriptedObexService.h"
#include "world/phones/tests/TestBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kivo::test {

inline const std::vector<uint8_t> syncml_target = ascii("SYNCML-SYNC");

// The packet of a request: its code, its length, then the bytes given.
inline std::vector<uint8_t> obex_request(uint8_t code, const std::vector<uint8_t>& body)
{
    return ObexPacket::frame(code, body).value();
}

// A Connection Id header.
inline std::vector<uint8_t> obex_connection(int id)
{
    return bytes({ 0xCB, 0, 0, 0, id });
}

class ObexSessionTest : public ::testing::Test {
protected:
    // Switches Bluetooth on, connects the phone, binds the scripted service to its SyncML Target
    // and switches the link to OBEX.
    void open_obex_link(PhoneAddress phone)
    {
        phones().set_radio_power(true);
        ASSERT_EQ(phones().connect(phone), PhoneError::None);
        ASSERT_EQ(phones().bind_obex_service(phone, "SYNCML-SYNC", service), PhoneError::None);
        write(ascii("AT+CPROT=0\r"));
        ASSERT_EQ(phones().link_mode(), LinkMode::Obex);
    }

    SimulatedPhones& phones() { return device->let_in<BluetoothPeers, SimulatedPhones>(); }

    // What the phone answers the bytes within two seconds.
    std::vector<uint8_t> write(const std::vector<uint8_t>& sent)
    {
        EXPECT_EQ(phones().link_write(sent), PhoneError::None);
        device->advance(2000);
        return phones().link_read();
    }

    std::unique_ptr<Device> device = make_test_device();
    std::shared_ptr<ScriptedObexService> service = std::make_shared<ScriptedObexService>(400);
};

} // namespace kivo::test
