/*
 * Sends the phone link's WM_COPYDATA requests to the window titled ZOL_VOXLANE, then runs the
 * device until idle. Subscribing and unsubscribing put an outside window's title in the record and
 * name that window as sender. Dialing puts the number in the record and names no sender.
 */
#include "sim/LinkCommands.h"

#include "phone/app/LinkProtocol.h"
#include "platform/include/kernel/WideText.h"
#include "sim/OutsideWindows.h"
#include "sim/Simulator.h"

namespace kivo {

namespace {

constexpr const char16_t* phone_link_title = u"ZOL_VOXLANE";

std::optional<std::string> send_copy_data(Simulator& simulator, HWND sender, ULONG_PTR code, void* record, DWORD size)
{
    HWND link = FindWindow(nullptr, phone_link_title);
    if (!link)
        return std::string("no window \"ZOL_VOXLANE\" (start the phone link first)");
    // COPYDATASTRUCT's members are the code, the byte count and the data pointer, in that order.
    COPYDATASTRUCT block { code, size, record };
    // SendMessage returns only after the link has handled the message, so the record on the
    // caller's stack stays valid throughout.
    SendMessage(link, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&block));
    simulator.device().run_until_idle();
    return std::nullopt;
}

std::optional<std::string> subscription(Simulator& simulator, ULONG_PTR code, const std::vector<std::string>& words)
{
    if (!simulator.booted())
        return std::string("the device has not been booted (use 'boot' first)");
    if (words.size() != 2 || words[1].empty())
        return "usage: " + words[0] + " TITLE (in double quotes when it has blanks)";
    std::u16string wide = to_utf16(words[1]);
    _tagZOL_MSGOUT_WND record {};
    // One element of the array is kept free; because the record was value-initialised to zeros,
    // that element ends the title.
    if (wide.size() >= std::size(record.title))
        return "a title is at most 99 characters: " + words[1];
    // An existing window of that title is reused; otherwise one is opened for it.
    if (!OutsideWindows::find(wide) && !OutsideWindows::open(simulator.device(), wide))
        return "cannot make the window \"" + words[1] + "\"";
    wide.copy(record.title, wide.size());
    return send_copy_data(simulator, OutsideWindows::find(wide), code, &record, sizeof(record));
}

} // namespace

void add_link_commands(std::map<std::string, ScriptCommand>& commands, Simulator& simulator)
{
    commands["subscribe"] = [&simulator](const std::vector<std::string>& words, const std::string&) {
        return subscription(simulator, COPYDATA_REGISTERWND, words);
    };
    commands["unsubscribe"] = [&simulator](const std::vector<std::string>& words, const std::string&) {
        return subscription(simulator, COPYDATA_UNREGISTERWND, words);
    };
    commands["dialout"] = [&simulator](const std::vector<std::string>& words, const std::string&) -> std::optional<std::string> {
        if (!simulator.booted())
            return std::string("the device has not been booted (use 'boot' first)");
        _tagZOL_DIALOUT record {};
        std::u16string number = words.size() == 2 ? to_utf16(words[1]) : std::u16string();
        // As with titles, the size check leaves a zero after the number in the zero-filled record.
        if (number.empty() || number.size() >= std::size(record.number))
            return std::string("usage: dialout NUMBER (at most 259 characters)");
        number.copy(record.number, number.size());
        return send_copy_data(simulator, nullptr, COPYDATA_DIALOUT, &record, sizeof(record));
    };
}

} // namespace kivo
