#include "sim/SkinCommands.h"

#include "libraries/skinkit/SkinLayouts.h"
#include "platform/drivers/FrameBuffer.h"
#include "platform/gwes/TouchInput.h"
#include "platform/gwes/WindowManager.h"
#include "platform/include/kernel/WideText.h"
#include "sim/ScriptWords.h"
#include "sim/Simulator.h"

#include <algorithm>
#include <climits>

namespace kivo {

namespace {

constexpr const char* tap_usage = "usage: tap-button NAME [N] (N counts from 1)";
constexpr const char* expect_usage = "usage: expect button NAME [N] enabled|disabled|absent|value V|caption TEXT"
                                     " (N counts from 1; TEXT in double quotes when it has blanks)";

struct Button {
    SkinButtonState state;
    HWND owner = nullptr;
};

// The front window and its layouts' buttons, in order.
struct FrontWindow {
    HWND window = nullptr;
    std::vector<Button> buttons;
};

// A window as a message names it: its title in quotes (many screens have none).
std::string quoted_title_of(HWND window)
{
    WCHAR title[256] = {};
    GetWindowText(window, title, 256);
    return title[0] ? "\"" + to_utf8(title) + "\"" : std::string("an untitled window");
}

FrontWindow front_window(Device& device)
{
    auto& windows = device.component<WindowManager>();
    struct Shown {
        HWND top_level;
        SkinLayoutState layout;
    };
    // Only what shows counts: a layout on a hidden window (or a hidden screen) is not there.
    std::vector<Shown> shown;
    for (auto& layout : device.component<SkinLayouts>().layouts()) {
        if (windows.is_visible(layout.owner))
            shown.push_back({ windows.top_level_of(layout.owner), std::move(layout) });
    }
    auto has_layout = [&](HWND window) {
        return window && std::any_of(shown.begin(), shown.end(), [&](auto& s) { return s.top_level == window; });
    };
    FrontWindow front;
    // What the screen shows on top is what a finger reaches, whichever window is active: a window
    // that stays on top (the phone link's call strip) over the active panel, a screen under a
    // window drawn without Skinkit (the platform's message box).
    auto tops = windows.top_level_windows();
    auto found = std::find_if(tops.begin(), tops.end(), has_layout);
    front.window = found == tops.end() ? nullptr : *found;
    for (auto& s : shown) {
        if (s.top_level != front.window)
            continue;
        for (auto& button : s.layout.buttons)
            front.buttons.push_back({ button, s.layout.owner });
    }
    return front;
}

std::string button_names(const FrontWindow& front)
{
    std::vector<std::u16string> names;
    for (auto& button : front.buttons) {
        if (std::none_of(names.begin(), names.end(), [&](auto& name) { return name == button.state.name; }))
            names.push_back(button.state.name);
    }
    std::string text;
    for (auto& name : names)
        text += (text.empty() ? "" : ", ") + to_utf8(name);
    return text.empty() ? "none" : text;
}

// The N-th button named so (from 1), by its first or second name, or none.
const Button* find_button(const FrontWindow& front, const std::string& name, int number)
{
    std::u16string wanted = to_utf16(name);
    for (auto& button : front.buttons) {
        bool named = equals_ignoring_case(button.state.name, wanted)
            || (!button.state.second_name.empty() && equals_ignoring_case(button.state.second_name, wanted));
        if (named && --number == 0)
            return &button;
    }
    return nullptr;
}

std::string describe_missing(const FrontWindow& front, const std::string& name, int number)
{
    std::string which = "\"" + name + "\"" + (number > 1 ? " " + std::to_string(number) : "");
    if (!front.window) {
        HWND foreground = GetForegroundWindow();
        return "no button " + which + ": no window on the screen has Skinkit buttons (the foreground is "
            + (foreground ? quoted_title_of(foreground) : std::string("none")) + ")";
    }
    return "no button " + which + " in " + quoted_title_of(front.window) + " (its buttons: " + button_names(front) + ")";
}

std::string describe_state(const SkinButtonState& state)
{
    return std::string(state.disabled ? "disabled" : "enabled") + ", value " + std::to_string(state.value) + ", caption \""
        + to_utf8(state.caption) + "\"";
}

// NAME [N] from words[at]: the name and the button's number among those of the name; the index
// of the word after them. Nothing when N is given and is not a count from 1.
std::optional<std::pair<int, size_t>> button_ordinal(const std::vector<std::string>& words, size_t at)
{
    size_t next = at + 1;
    if (next < words.size()) {
        if (auto number = script_number(words[next])) {
            if (*number < 1 || *number > INT_MAX)
                return std::nullopt;
            return std::pair { static_cast<int>(*number), next + 1 };
        }
    }
    return std::pair { 1, next };
}

std::optional<std::string> tap_button(Simulator& simulator, const std::vector<std::string>& words)
{
    if (!simulator.booted())
        return std::string("the device has not been booted (use 'boot' first)");
    auto number = words.size() >= 2 ? button_ordinal(words, 1) : std::nullopt;
    if (!number || number->second != words.size() || words[1].empty())
        return std::string(tap_usage);
    auto& device = simulator.device();
    auto front = front_window(device);
    const Button* button = find_button(front, words[1], number->first);
    if (!button)
        return describe_missing(front, words[1], number->first);
    const RECT& rect = button->state.rect;
    POINT centre { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    ClientToScreen(button->owner, &centre);
    std::string at = "(" + std::to_string(centre.x) + ", " + std::to_string(centre.y) + ")";
    if (centre.x < 0 || centre.x >= FrameBuffer::width || centre.y < 0 || centre.y >= FrameBuffer::height)
        return "the centre of button \"" + words[1] + "\" lies off the screen, at " + at;
    // A tap goes to whatever the screen shows there; a button under another window is not tapped.
    if (HWND under = WindowFromPoint(centre); under != button->owner)
        return "the centre of button \"" + words[1] + "\", " + at + ", is covered by " + (under ? quoted_title_of(under) : std::string("nothing"));
    tap_screen(device, centre.x, centre.y);
    return std::nullopt;
}

} // namespace

void tap_screen(Device& device, int x, int y)
{
    auto& touch = device.component<TouchInput>();
    touch.press(x, y);
    // The finger lifts 50 ms later whatever the device is doing: on the real clock a device that
    // never goes idle (a picture playing) must not hold the release back until the control under
    // the finger has gone.
    device.advance(50);
    touch.release(x, y);
    device.run_until_idle();
}

void double_tap_screen(Device& device, int x, int y)
{
    // Two taps 100 ms apart on either clock: the device settles only after the second, so a busy
    // device on the real clock cannot stretch the pair past the 400 ms a double tap allows.
    auto& touch = device.component<TouchInput>();
    touch.press(x, y);
    device.advance(50);
    touch.release(x, y);
    device.advance(50);
    touch.press(x, y);
    device.advance(50);
    touch.release(x, y);
    device.run_until_idle();
}

void add_skin_commands(std::map<std::string, ScriptCommand>& commands, Simulator& simulator)
{
    commands["tap-button"] = [&simulator](const std::vector<std::string>& words, const std::string&) {
        return tap_button(simulator, words);
    };
}

std::optional<std::string> expect_button(Simulator& simulator, const std::vector<std::string>& words)
{
    auto number = words.size() >= 4 ? button_ordinal(words, 2) : std::nullopt;
    if (!number || number->second >= words.size() || words[2].empty())
        return std::string(expect_usage);
    const std::string& name = words[2];
    size_t at = number->second;
    const std::string& state = words[at];
    size_t arguments = words.size() - at - 1;
    bool takes_argument = state == "value" || state == "caption";
    bool known = takes_argument || state == "enabled" || state == "disabled" || state == "absent";
    if (!known || arguments != (takes_argument ? 1u : 0u))
        return std::string(expect_usage);
    std::optional<long long> value;
    if (state == "value") {
        value = script_number(words[at + 1]);
        if (!value || *value < INT_MIN || *value > INT_MAX)
            return std::string(expect_usage) + " (V a number)";
    }
    auto front = front_window(simulator.device());
    const Button* button = find_button(front, name, number->first);
    std::string which = "button \"" + name + "\"" + (number->first > 1 ? " " + std::to_string(number->first) : "");
    if (state == "absent") {
        if (button)
            return "expected no " + which + " in " + quoted_title_of(front.window) + ", found one (" + describe_state(button->state) + ")";
        return std::nullopt;
    }
    if (!button)
        return describe_missing(front, name, number->first);
    const auto& found = button->state;
    std::string expected = "expected " + which + " of " + quoted_title_of(front.window) + " ";
    if (state == "enabled" || state == "disabled") {
        if (found.disabled != (state == "disabled"))
            return expected + state + ", found " + (found.disabled ? "disabled" : "enabled");
    } else if (state == "value") {
        if (found.value != *value)
            return expected + "with value " + words[at + 1] + ", found " + std::to_string(found.value);
    } else if (found.caption != to_utf16(words[at + 1])) {
        return expected + "with caption \"" + words[at + 1] + "\", found \"" + to_utf8(found.caption) + "\"";
    }
    return std::nullopt;
}

} // namespace kivo
