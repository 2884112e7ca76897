#include "platform/kernel/tests/TestDevice.h"

#include "platform/include/kernel/DeviceComponent.h"
#include "platform/kernel/Device.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// What a stand-in asks of a peer, and the world's side that answers it.
class Beacon {
public:
    virtual ~Beacon() = default;
    virtual int signal() const = 0;
};

class WorldBeacon final : public DeviceComponent
    , public Beacon {
public:
    explicit WorldBeacon(Device&) { }
    int signal() const override { return level; }
    int level = 3;
};

} // namespace

TEST(DevicePeer, AStandInFindsNoPeerUntilTheWorldIsLetInAndThenTheOneTheWorldChanges)
{
    auto device = make_test_device();
    EXPECT_EQ(device->peer<Beacon>(), nullptr);

    auto& world = device->let_in<Beacon, WorldBeacon>();
    world.level = 5;
    Beacon* seen = device->peer<Beacon>();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->signal(), 5);

    // The world's side reaches the same one again.
    WorldBeacon& again = device->let_in<Beacon, WorldBeacon>();
    EXPECT_EQ(&again, &world);
}
