#pragma once

#include "platform/include/kernel/DeviceComponent.h"
#include "platform/include/kernel/Types.h"
#include "platform/kernel/SimCondition.h"
#include "platform/kernel/SimMutex.h"

#include <array>
#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

class Device;

// The stereo side of the device's Bluetooth service, the one the stereo audio module
// ("ZolStereo.dll") talks to. A hidden top-level window of the system process hears the module's
// requests, which the module posts to every top-level window as registered messages, and writes
// each to the debug output ("stereo service: heard WM_ZOLBT_A2DPSNK_INMSG_SETVOLUME 12"). A
// connection request is answered answer_delay_ms later by a broadcast with the outcome set when
// it was heard; volume and AVRCP commands are only heard. The peer's side opens a link from the
// phone, sends an AVRCP target event or drops the links, each by a broadcast at once. Every
// broadcast is written too ("stereo service: broadcast NAME WPARAM").
class StereoService final : public DeviceComponent {
public:
    // What a connection request comes to.
    enum class Outcome {
        Connected, // a connect connects, a disconnect disconnects
        Failed,    // a connect fails, a disconnect fails
        TimedOut,  // either times out (the link is down)
        Kept,      // the link is kept: a connect connects, a disconnect fails
    };
    enum class Link {
        Source,
        Sink,
        Avrcp,
    };

    static constexpr std::u16string_view window_title = u"kivo stereo service";
    static constexpr UINT answer_delay_ms = 200;

    explicit StereoService(Device&);

    // Makes the window on a thread of the system process, once for the device, and waits until it
    // exists; false when it cannot be made.
    bool start();
    void set_outcome(Outcome outcome) { m_outcome = outcome; }
    Outcome outcome() const { return m_outcome; }

    // The peer's side, from a thread of the device other than the service's own. The reason when
    // the service cannot: it does not run, or an event or a drop finds no link.
    std::optional<std::string> reverse_connect(Link);
    std::optional<std::string> target_event(DWORD event);
    std::optional<std::string> drop();

private:
    // An answer waiting for its timer.
    struct Pending {
        std::u16string_view answer;
        Link link;
        // What the link becomes; unset: it stays as it is.
        std::optional<bool> up;
    };

    static LRESULT CALLBACK window_procedure(HWND, UINT, WPARAM, LPARAM);
    DWORD run();
    LRESULT handle(HWND, UINT, WPARAM, LPARAM);
    // The module's request `index` of the service's table.
    void heard_request(HWND, size_t index, WPARAM);
    void broadcast(std::u16string_view name, WPARAM);
    std::optional<std::string> ask_window(UINT request, WPARAM);

    Device& m_device;
    std::atomic<Outcome> m_outcome = Outcome::Connected;

    SimMutex m_start_mutex;
    SimCondition m_started;
    bool m_starting = false;
    bool m_window_made = false;
    std::atomic<HWND> m_window = nullptr;

    // The service thread's own.
    std::array<bool, 3> m_links {};
    std::map<UINT_PTR, Pending> m_pending;
    UINT_PTR m_next_timer = 1;
};

} // namespace kivo
