/*
 * Runs a hidden window on its own thread, which matches incoming registered messages against the
 * module's request names and logs each one. For a connect or disconnect it queues an answer,
 * chosen from the current outcome, under a fresh one-shot timer; when the timer fires it updates
 * the link state and broadcasts the answer. Other threads reach the window through SendMessage
 * with private WM_USER messages, so m_links, m_pending and m_next_timer are touched only on the
 * service thread. start creates that thread once and blocks until run has published the window
 * handle, or its failure.
 */
#include "libraries/zolmanager/StereoService.h"

#include "platform/include/kernel/WideText.h"
#include "platform/include/platform.h"
#include "platform/kernel/Device.h"

namespace kivo {

namespace {

// The answers of one kind of link, by the names the stereo module registers.
struct LinkAnswers {
    std::u16string_view timeout;
    std::u16string_view connected;
    std::u16string_view disconnected;
    std::u16string_view connect_failed;
    std::u16string_view disconnect_failed;
    std::u16string_view reverse;
};

// Indexed by a Link's value (Source 0, Sink 1, Avrcp 2), so the rows must follow the enum's order.
constexpr LinkAnswers link_answers[] = {
    { u"WM_ZOLBT_A2DPSRC_OUTMSG_TIMEOUT", u"WM_ZOLBT_A2DPSRC_OUTMSG_CONNECT_SUCCESS", u"WM_ZOLBT_A2DPSRC_OUTMSG_DISCONNECT_SUCCESS",
        u"WM_ZOLBT_A2DPSRC_OUTMSG_CONNECT_FAILED", u"WM_ZOLBT_A2DPSRC_OUTMSG_DISCONNECT_FAILED", u"WM_ZOLBT_A2DPSRC_OUTMSG_REVERSECONNECT" },
    { u"WM_ZOLBT_A2DPSNK_OUTMSG_TIMEOUT", u"WM_ZOLBT_A2DPSNK_OUTMSG_CONNECT_SUCCESS", u"WM_ZOLBT_A2DPSNK_OUTMSG_DISCONNECT_SUCCESS",
        u"WM_ZOLBT_A2DPSNK_OUTMSG_CONNECT_FAILED", u"WM_ZOLBT_A2DPSNK_OUTMSG_DISCONNECT_FAILED", u"WM_ZOLBT_A2DPSNK_OUTMSG_REVERSECONNECT" },
    // The peer's AVRCP link is the target's.
    { u"WM_ZOLBT_AVRCPTG_OUTMSG_TIMEOUT", u"WM_ZOLBT_AVRCPTG_OUTMSG_CONNECT_SUCCESS", u"WM_ZOLBT_AVRCPTG_OUTMSG_DISCONNECT_SUCCESS",
        u"WM_ZOLBT_AVRCPTG_OUTMSG_CONNECT_FAILED", u"WM_ZOLBT_AVRCPTG_OUTMSG_DISCONNECT_FAILED", u"WM_ZOLBT_A2DPAVRCP_OUTMSG_REVERSECONNECT" },
};

constexpr std::u16string_view target_event_name = u"WM_ZOLBT_AVRCP_OUTMSG_TGEVENT";

// The module's requests: the link each connects (or disconnects); volume and AVRCP commands have
// none.
struct Request {
    std::u16string_view name;
    std::optional<StereoService::Link> link;
    bool connect;
};

// heard_request receives a row's index; only rows with a link get an answer.
constexpr Request requests[] = {
    { u"WM_ZOLBT_A2DPMSG_CONNECT_IND", StereoService::Link::Source, true },
    { u"WM_ZOLBT_A2DPMSG_DISCONNECT_IND", StereoService::Link::Source, false },
    { u"WM_ZOLBT_A2DPSNK_INMSG_CONNECT", StereoService::Link::Sink, true },
    { u"WM_ZOLBT_A2DPSNK_INMSG_DISCONNECT", StereoService::Link::Sink, false },
    { u"WM_ZOLBT_A2DPSNK_INMSG_SETVOLUME", std::nullopt, false },
    { u"WM_ZOLBT_AVRCP_INMSG_CTEVENT", std::nullopt, false },
};

constexpr const WCHAR* service_class = u"KivoStereoService";

// What the peer's side asks of the service's thread, sent to its window.
constexpr UINT peer_reverse = WM_USER + 1;
constexpr UINT peer_event = WM_USER + 2;
constexpr UINT peer_drop = WM_USER + 3;

// The same name registers to the same number in the session, so looking it up again on each
// message matches the module's number.
UINT registered(std::u16string_view name)
{
    return RegisterWindowMessage(std::u16string(name).c_str());
}

void write(const std::string& text)
{
    OutputDebugString(to_utf16("stereo service: " + text + "\r\n").c_str());
}

} // namespace

StereoService::StereoService(Device& device)
    : m_device(device)
{
}

bool StereoService::start()
{
    std::unique_lock held(m_start_mutex);
    // Only the first caller creates the thread. A failed creation clears the flag so a later start
    // can try again; a window that could not be made stays failed.
    if (!m_starting) {
        m_starting = true;
        auto thread = m_device.create_thread(m_device.system_process(), [this] { return run(); });
        if (!thread) {
            m_starting = false;
            return false;
        }
    }
    // Later callers also wait here, and return at once once the window is made.
    m_started.wait(held, std::nullopt, [this] { return m_window_made; });
    return m_window != nullptr;
}

DWORD StereoService::run()
{
    WNDCLASS window_class {};
    window_class.lpfnWndProc = window_procedure;
    window_class.lpszClassName = service_class;
    RegisterClass(&window_class);
    // Hidden: only what it hears and says matters.
    HWND window = CreateWindowEx(0, service_class, std::u16string(window_title).c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    {
        // The handle is published under the mutex even when it is null, so start wakes on failure
        // too.
        std::lock_guard held(m_start_mutex);
        m_window = window;
        m_window_made = true;
        m_started.notify_all();
    }
    if (!window)
        return 1;
    MSG message;
    // Messages are pumped until WM_QUIT, which WM_DESTROY posts.
    while (GetMessage(&message, nullptr, 0, 0))
        DispatchMessage(&message);
    return 0;
}

LRESULT CALLBACK StereoService::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The static callback carries no object, so the instance is found through the current device's
    // component.
    return Device::current().component<StereoService>().handle(window, message, wparam, lparam);
}

LRESULT StereoService::handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_TIMER: {
        // Killing the timer makes each answer fire once.
        KillTimer(window, wparam);
        auto it = m_pending.find(wparam);
        if (it == m_pending.end())
            return 0;
        // The entry is copied before it is erased.
        Pending pending = it->second;
        m_pending.erase(it);
        if (pending.up)
            m_links[static_cast<size_t>(pending.link)] = *pending.up;
        broadcast(pending.answer, 0);
        return 0;
    }
    case peer_reverse: {
        auto link = static_cast<Link>(wparam);
        m_links[static_cast<size_t>(link)] = true;
        broadcast(link_answers[static_cast<size_t>(link)].reverse, 0);
        // A nonzero return tells ask_window the request succeeded.
        return 1;
    }
    case peer_event:
        // With no link up, 0 makes ask_window report "the peer has no stereo link".
        if (m_links == std::array<bool, 3> {})
            return 0;
        broadcast(target_event_name, wparam);
        return 1;
    case peer_drop:
        if (m_links == std::array<bool, 3> {})
            return 0;
        // Only links that were up announce their disconnect; all are cleared.
        for (size_t i = 0; i < m_links.size(); ++i) {
            if (m_links[i])
                broadcast(link_answers[i].disconnected, 0);
            m_links[i] = false;
        }
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    // Registered messages lie at 0xC000 and above.
    if (message >= 0xC000 && message <= 0xFFFF) {
        for (size_t i = 0; i < std::size(requests); ++i) {
            if (registered(requests[i].name) == message) {
                heard_request(window, i, wparam);
                break;
            }
        }
    }
    // A matched request still falls through to DefWindowProc.
    return DefWindowProc(window, message, wparam, lparam);
}

void StereoService::heard_request(HWND window, size_t index, WPARAM wparam)
{
    const Request* request = &requests[index];
    write("heard " + to_utf8(request->name) + " " + std::to_string(wparam));
    if (!request->link)
        return;
    auto& answers = link_answers[static_cast<size_t>(*request->link)];
    Pending pending { {}, *request->link, std::nullopt };
    // With Kept, a disconnect answers disconnect_failed and leaves up unset, so the link stays as
    // it is.
    switch (m_outcome.load()) {
    case Outcome::Connected:
        pending.answer = request->connect ? answers.connected : answers.disconnected;
        pending.up = request->connect;
        break;
    case Outcome::Failed:
        // The link stays as it was.
        pending.answer = request->connect ? answers.connect_failed : answers.disconnect_failed;
        break;
    case Outcome::TimedOut:
        pending.answer = answers.timeout;
        pending.up = false;
        break;
    case Outcome::Kept:
        pending.answer = request->connect ? answers.connected : answers.disconnect_failed;
        if (request->connect)
            pending.up = true;
        break;
    }
    // A fresh id per request lets overlapping requests be answered separately.
    UINT_PTR timer = m_next_timer++;
    m_pending[timer] = pending;
    SetTimer(window, timer, answer_delay_ms, nullptr);
}

void StereoService::broadcast(std::u16string_view name, WPARAM wparam)
{
    write("broadcast " + to_utf8(name) + " " + std::to_string(wparam));
    // Answers go to every top-level window, this one included; no answer name appears in requests,
    // so the service does not hear its own answers as requests.
    PostMessage(HWND_BROADCAST, registered(name), wparam, 0);
}

std::optional<std::string> StereoService::ask_window(UINT request, WPARAM wparam)
{
    HWND window = m_window;
    if (!window)
        return std::string("the stereo service does not run");
    // SendMessage blocks until the service thread has handled the request, so the reply code is
    // known here.
    if (!SendMessage(window, request, wparam, 0))
        return std::string("the peer has no stereo link");
    return std::nullopt;
}

std::optional<std::string> StereoService::reverse_connect(Link link)
{
    return ask_window(peer_reverse, static_cast<WPARAM>(link));
}

std::optional<std::string> StereoService::target_event(DWORD event)
{
    return ask_window(peer_event, event);
}

std::optional<std::string> StereoService::drop()
{
    return ask_window(peer_drop, 0);
}

} // namespace kivo
