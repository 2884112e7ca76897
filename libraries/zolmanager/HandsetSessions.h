#pragma once

#include "libraries/phonedriver/PhoneDriver.h"
#include "platform/include/kernel/DeviceComponent.h"
#include "platform/kernel/HostMutex.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

class Device;

// The manager of one process as it holds the connection to the phone: what the simulator's
// 'handset' command and the tests reach it by.
class HandsetSession {
public:
    virtual ~HandsetSession() = default;
    // Runs the work on the manager's thread with its send callback and log context while the
    // caller waits; the work's result, or DRV_NOT_SUPPORTED when the manager has ended.
    virtual int run(std::function<int(SendFrameFn send, int log)> work) = 0;
    // One named operation on the manager's thread ("at" and those the handset modules add), with
    // its result and items written to the debug output; none for an operation not known.
    virtual std::optional<int> operation(std::string_view name, const std::vector<std::string>& arguments) = 0;
    // The handset module loaded for the connection ("Sharp.dll"), empty without one.
    virtual std::u16string handset_module() const = 0;
};

// Which process's manager holds the connection: the last one that connected the phone, until the
// link goes.
class HandsetSessions final : public DeviceComponent {
public:
    explicit HandsetSessions(Device&) { }

    void hold(std::shared_ptr<HandsetSession>);
    // Forgets the session, when it is the one holding the connection.
    void release(const HandsetSession*);
    std::shared_ptr<HandsetSession> holder() const;

private:
    mutable HostMutex m_lock { LockRank::ZolRecord };
    std::weak_ptr<HandsetSession> m_holder;
};

} // namespace kivo
