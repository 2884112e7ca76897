#pragma once

#include "libraries/phonedriver/PhoneDriver.h"
#include "platform/bluetooth/PhoneData.h"
#include "platform/kernel/SimCondition.h"
#include "platform/kernel/SimMutex.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

class Device;
class BluetoothPeers;
class ZolRecord;

// One process's side of the link to the phone it connected: what the manager's send callback
// does for the handset modules of that process. A frame is written as given (an AT frame without a
// trailing zero; an OBEX frame behind its operation and length, also one without headers; an AT
// frame without bytes, the empty frame, writes nothing, or with flag 1 is a break on the link), the phone's reply collected until it is whole, in device
// time, and handed to the handler. What the phone sends unasked outside a wait goes to the
// handlers the module registered for incoming calls and messages.
class HandsetLink {
public:
    HandsetLink(Device&, ZolRecord&);

    // The phone this process is linked to; none when the link went or another process took it.
    void attach(std::optional<PhoneAddress>);
    int send(const BYTE* data, int length, int type, int timeout, int flag, const ReplyTable*, ReplyHandlerFn);
    void register_incoming(ReplyHandlerFn call, ReplyHandlerFn sms);
    // Something changed on the link (output came, the phone went): a waiting send looks again.
    void wake();
    // Hands what the phone sent unasked to the incoming handlers, unless a send waits for it.
    void drain_unsolicited();

private:
    bool linked() const;
    // The phones in range, looked up on each use: the world may be let in after the manager starts.
    BluetoothPeers& phones() const;
    int hand_over(std::vector<uint8_t> reply, int type, uint8_t code, uint64_t sequence, ReplyHandlerFn);
    void dispatch_unsolicited(std::string text);

    Device& m_device;
    ZolRecord& m_record;

    mutable SimMutex m_mutex;
    SimCondition m_changed;
    // Guarded by m_mutex.
    std::optional<PhoneAddress> m_phone;
    bool m_sending = false;
    uint64_t m_changes = 0;
    // What the phone sent that no reply took yet.
    std::vector<uint8_t> m_pending;
    ReplyHandlerFn m_incoming_call = nullptr;
    ReplyHandlerFn m_incoming_sms = nullptr;
};

} // namespace kivo
