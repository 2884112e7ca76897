/*
 * Runs a test script against the simulated device, one line at a time. `run` feeds each line to
 * `run_line`, which splits it into words, finds the handler for the first word in `m_commands` and
 * runs it. It then searches the debug output written during that line for a program crash.
 * `add_commands` fills the map with the helper modules' commands and this class's own. Several
 * expectations keep cursors (debug, sent, broadcast, text, wave message, driver), so each reads
 * only what arrived after its last match, and 'boot' resets them all. An 'expect' line that fails
 * is read again, for a bounded time, before the script fails.
 */
#include "sim/ScriptRunner.h"

#include "libraries/skinkit/SkinBoxes.h"
#include "platform/audio/SoundDevice.h"
#include "platform/drivers/BacklightDriver.h"
#include "platform/drivers/FrameBuffer.h"
#include "platform/dshow/FilterGraphs.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Screenshot.h"
#include "platform/gdi/VideoPlane.h"
#include "platform/gwes/MessageBoxes.h"
#include "platform/gwes/TouchInput.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/WideText.h"
#include "platform/include/platform.h"
#include "platform/kernel/HostFiles.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/ProgramTable.h"
#include "platform/kernel/Scheduler.h"
#include "platform/storage/AttributeStore.h"
#include "programs/nav/NavigationStandIn.h"
#include "shell/notify/KivoNotify.h"
#include "sim/BluetoothStrip.h"
#include "sim/DeviceEvents.h"
#include "sim/DriverCommands.h"
#include "sim/HandsetCommands.h"
#include "sim/LinkCommands.h"
#include "sim/ManagerCommands.h"
#include "sim/MessageNames.h"
#include "sim/OutsideWindows.h"
#include "sim/PhoneCommands.h"
#include "sim/RadioCommands.h"
#include "sim/ScriptWords.h"
#include "sim/Simulator.h"
#include "sim/SkinCommands.h"
#include "sim/SoundCommands.h"
#include "sim/StereoCommands.h"
#include "sim/StorageCommands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace kivo {

namespace {

// The exit code of a program that a fault ends (an access violation), also that of 'kill'.
constexpr DWORD crash_exit_code = 0xC0000005;
// What the layer writes when a program's thread ends by a fault.
constexpr const char* crash_report = "unhandled exception in thread: ";

// Gives the words 'expect power' compares with; `None`, a device still running, reads as "on".
std::string stop_reason_name(StopReason reason)
{
    switch (reason) {
    case StopReason::None:
        return "on";
    case StopReason::PowerOff:
        return "off";
    case StopReason::Reset:
        return "reset";
    case StopReason::Destroyed:
        return "destroyed";
    }
    // Reached only by a value outside the four enumerators.
    return "?";
}

// "HKEY_LOCAL_MACHINE\Software\ZOLSOFT" (or HKLM, HKCU, HKCR) split into its root and subkey.
std::optional<std::pair<HKEY, std::u16string>> registry_key(const std::string& text)
{
    // Each root is accepted under its long name or its short one.
    struct Root {
        const char* long_name;
        const char* short_name;
        HKEY key;
    } roots[] = {
        { "HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE },
        { "HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER },
        { "HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT },
    };
    // The root is the text before the first backslash. "HKLM\Software\X" gives HKEY_LOCAL_MACHINE
    // with "Software\X", and a bare "HKLM" gives the root with an empty subkey.
    auto slash = text.find('\\');
    std::string root_name = text.substr(0, slash);
    for (auto& root : roots) {
        if (root_name == root.long_name || root_name == root.short_name)
            return std::pair { root.key, to_utf16(slash == std::string::npos ? "" : text.substr(slash + 1)) };
    }
    return std::nullopt;
}

std::optional<int> message_box_button_id(const std::string& text)
{
    // Names are compared without regard to case, so "ok" and "YES" are accepted; any other word
    // gives nothing.
    static const std::map<std::string, int> buttons {
        { "OK", IDOK },
        { "Cancel", IDCANCEL },
        { "Abort", IDABORT },
        { "Retry", IDRETRY },
        { "Ignore", IDIGNORE },
        { "Yes", IDYES },
        { "No", IDNO },
    };
    for (auto& [name, id] : buttons) {
        if (equals_ignoring_case(to_utf16(name), to_utf16(text)))
            return id;
    }
    return std::nullopt;
}

std::string window_state(HWND window)
{
    // These three words are exactly the states 'expect window' accepts, so its comparison is a
    // string match.
    if (!window)
        return "absent";
    return IsWindowVisible(window) ? "visible" : "hidden";
}

std::string window_title(HWND window)
{
    if (!window)
        return "no window";
    // `GetWindowText` fills at most 255 characters and a terminator, so a longer title is cut
    // short in the message.
    WCHAR title[256] = {};
    GetWindowText(window, title, 256);
    return "\"" + to_utf8(title) + "\"";
}

std::u16string folded(std::u16string_view text)
{
    // Folds each character on its own, so 'expect playback' can find a name in a path regardless
    // of case.
    std::u16string result;
    for (char16_t c : text)
        result += fold_case(c);
    return result;
}

const char* state_name(FILTER_STATE state)
{
    switch (state) {
    case State_Stopped:
        return "stopped";
    case State_Paused:
        return "paused";
    case State_Running:
        return "running";
    }
    // Reached only by a state outside the three enumerators.
    return "?";
}

// The device's graphs as a failed 'expect playback' tells them: "a graph running \SDMMC\a.mp3".
std::string describe_graphs(const std::vector<FilterGraphs::Graph>& graphs)
{
    // Each graph is listed with its state and the files its sources read, separated by "; ".
    if (graphs.empty())
        return "no filter graph";
    std::string text;
    for (auto& graph : graphs) {
        text += (text.empty() ? "a graph " : "; a graph ") + std::string(state_name(graph.state));
        for (auto& file : graph.files)
            text += " " + to_utf8(file);
        if (graph.files.empty())
            text += " with no file";
    }
    return text;
}

std::string describe_wave_message(const SoundDevice::Message& message)
{
    char text[64];
    // Writes, for example, "953 (0, 0)": the message and both parameters in decimal, each cut to a
    // `UINT`.
    std::snprintf(text, sizeof text, "%u (%u, %u)", message.message, static_cast<UINT>(message.first), static_cast<UINT>(message.second));
    return text;
}

// The rest of a line after its first `count` words.
std::string rest_after(const std::string& line, size_t count)
{
    // Skips `count` words and the blanks around them, keeping inner blanks. With "debug  hello
    // world" and a count of 1, the result is "hello  world". A line with no more than `count`
    // words gives an empty string.
    size_t position = 0;
    for (size_t i = 0; i < count; ++i) {
        position = line.find_first_not_of(" \t", position);
        if (position == std::string::npos)
            return {};
        position = line.find_first_of(" \t", position);
        if (position == std::string::npos)
            return {};
    }
    position = line.find_first_not_of(" \t", position);
    return position == std::string::npos ? std::string() : line.substr(position);
}

// The newest lines written since `from`, as the echo shows them: what a failed 'expect debug'
// found instead, so that a failure on a loaded machine can be told from its log alone.
std::string recent_debug_lines(const DebugLog& log, size_t from)
{
    // Shows at most the last eight lines, so a failure message stays readable when much was
    // written.
    constexpr size_t shown = 8;
    auto lines = log.lines();
    // `from` is a sequence number, so it is turned into an index into the kept lines. If the
    // oldest kept line is 100, `from` is 105 and 20 lines are kept, `first` is 5. Then 15 lines
    // remain, which is more than 8, so `first` becomes 12. A `from` older than every kept line
    // starts at 0.
    size_t first = from > log.first_sequence() ? std::min(from - log.first_sequence(), lines.size()) : 0;
    if (lines.size() - first > shown)
        first = lines.size() - shown;
    std::string text;
    for (size_t i = first; i < lines.size(); ++i)
        text += "\n    " + DebugLog::echo_text(lines[i]);
    return text.empty() ? std::string(" (no line since)") : "; the newest since:" + text;
}

} // namespace

ScriptRunner::ScriptRunner(Simulator& simulator, std::ostream& errors)
    : m_simulator(simulator)
    , m_errors(errors)
{
    // The table of commands is built once, here, and every line of every script is looked up in
    // it.
    add_commands();
}

ScriptRunner::~ScriptRunner() = default;

std::vector<std::string> ScriptRunner::split(const std::string& line, std::string* error)
{
    // Leaves `error` non-empty when the line cannot be split into words; `run_line` fails the line
    // on that.
    return split_script_words(line, error);
}

bool ScriptRunner::run(std::istream& script, const std::string& script_name)
{
    // Relative host files of later lines are looked for beside the script, so this is set before
    // any line runs.
    m_script_folder = std::filesystem::path(script_name).parent_path();
    std::string line;
    int line_number = 0;
    // Stops at the first line that fails and writes "NAME:LINE: text" followed by the indented
    // reason. The result is true only when every line passed and the stream was not bad.
    while (std::getline(script, line)) {
        ++line_number;
        // A CRLF script leaves a CR after `getline`; it is dropped so the last word does not carry
        // it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A script is text: a line of other bytes is not shown back, as it may hold anything.
        if (!is_script_text(line)) {
            m_errors << script_name << ":" << line_number << ": not a line of text (is the script a binary file?)\n";
            return false;
        }
        if (auto error = run_line(line)) {
            m_errors << script_name << ":" << line_number << ": " << line << "\n  " << *error << "\n";
            return false;
        }
    }
    // `bad()` tells a read failure from the normal end of the file, which sets only eof and fail.
    if (script.bad()) {
        m_errors << script_name << ": cannot be read\n";
        return false;
    }
    return true;
}

std::optional<std::string> ScriptRunner::run_line(const std::string& line)
{
    std::string split_error;
    auto words = split(line, &split_error);
    if (!split_error.empty())
        return split_error;
    // A line that yields no words (blank, or only a comment) does nothing and passes.
    if (words.empty())
        return std::nullopt;
    auto it = m_commands.find(words[0]);
    if (it == m_commands.end())
        return "unknown command '" + words[0] + "' (see kivo-sim --help)";
    // The rest of the line keeps its blanks, for texts and titles; a trailing comment is dropped.
    std::string rest = rest_after(std::string(script_line_text(line)), 1);
    // Records the device and the end of its debug output before the handler runs, so the crash
    // search looks only at what this line caused. Before any device is prepared there is nothing
    // to record.
    Device* device_before = m_simulator.prepared() ? &m_simulator.device() : nullptr;
    size_t debug_before = device_before ? device_before->debug_log().end_sequence() : 0;
    if (auto error = it->second(words, rest))
        return error;
    if (!m_simulator.prepared())
        return std::nullopt;
    // A new device (a boot) starts its debug output afresh.
    return crash_since(&m_simulator.device() == device_before ? debug_before : 0);
}

// Looks through the kept debug lines at or after `debug_sequence` for the crash report the layer
// writes. The first one found fails the line, with its process name and its text stripped of
// trailing CR and LF.
std::optional<std::string> ScriptRunner::crash_since(size_t debug_sequence) const
{
    auto& log = m_simulator.device().debug_log();
    auto lines = log.lines();
    size_t first = log.first_sequence();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (first + i < debug_sequence || lines[i].text.find(crash_report) == std::string::npos)
            continue;
        std::string text = lines[i].text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return "a program crashed while this line ran: " + lines[i].process_name + ": " + text;
    }
    return std::nullopt;
}

std::optional<std::string> ScriptRunner::require_device() const
{
    // Commands that act on a running device need 'boot' first; commands that prepare the device
    // call `device_for_commands` instead.
    if (!m_simulator.booted())
        return std::string("the device has not been booted (use 'boot' first)");
    return std::nullopt;
}

void ScriptRunner::add_commands()
{
    // The modules' commands go in first. An assignment below with the same name replaces the
    // earlier handler, as `operator[]` on the map does.
    add_manager_commands(m_commands, m_simulator);
    add_link_commands(m_commands, m_simulator);
    add_storage_commands(m_commands, m_simulator);
    add_stereo_commands(m_commands, m_simulator);
    add_handset_commands(m_commands, m_simulator);
    add_skin_commands(m_commands, m_simulator);
    add_driver_commands(m_commands, m_simulator);
    m_commands["boot"] = [this](const Words& words, const std::string&) -> std::optional<std::string> {
        // Only "boot" and "boot updater" are accepted.
        if (words.size() > 2 || (words.size() == 2 && words[1] != "updater"))
            return "usage: boot [updater]";
        // The listener is there before the first program runs, so it hears every broadcast.
        std::string error;
        // The device is prepared and the listener made before `boot`, so no program runs before
        // the listener exists.
        if (!m_simulator.prepare(&error))
            return error;
        if (!OutsideWindows::listen_for_broadcasts(m_simulator.device()))
            return std::string("cannot make the broadcast listener");
        m_simulator.boot();
        // A booted device has a fresh log, messages and draws, so every cursor starts over;
        // cursors left from an earlier device would skip the new one's output.
        m_debug_cursor = 0;
        m_sent_cursors.clear();
        m_broadcast_cursor = 0;
        m_wave_message_cursor = 0;
        m_text_cursor = 0;
        m_driver_cursors.clear();
        // The home screen starts once the updater has signalled, after its pause and any update:
        // `boot` runs until the launcher has started its whole table, `boot updater` only until
        // the updater runs, so that a script can follow it.
        auto& device = m_simulator.device();
        if (words.size() == 1) {
            // Runs until the launcher reports its table started or the device stops, for at most
            // `boot_limit_ms`.
            device.run_until([&] { return device.boot_launcher().finished() || !device.running(); }, boot_limit_ms);
            // A device that stopped during boot is not reported here; a later 'expect power' can
            // tell how it stopped.
            if (!device.boot_launcher().finished() && device.running())
                return "the boot launcher has not started every program of its table after " + std::to_string(boot_limit_ms / 1000) + " s";
        }
        // Both forms let the device settle before the next line.
        device.run_until_idle();
        return std::nullopt;
    };
    m_commands["start"] = [this](const Words& words, const std::string&) -> std::optional<std::string> {
        if (auto error = require_device())
            return error;
        if (words.size() < 2)
            return "usage: start PATH [ARGS...]";
        // The words after PATH are joined into the command line the process receives.
        std::string arguments = join_script_words(words, 2);
        DWORD error = 0;
        if (!m_simulator.device().create_process(to_utf16(words[1]), to_utf16(arguments), error))
            return "cannot start " + words[1] + " (error " + std::to_string(error) + ")";
        m_simulator.device().run_until_idle();
        return std::nullopt;
    };
    // Ends the process without its closing messages, with the same exit code a fault gives, so a
    // script can check how the rest of the device copes.
    m_commands["kill"] = [this](const Words& words, const std::string&) -> std::optional<std::string> {
        if (auto error = require_device())
            return error;
        if (words.size() != 2)
            return "usage: kill PATH";
        auto process = m_simulator.device().find_process(to_utf16(words[1]));
        if (!process)
            return "no process of " + words[1] + " runs";
        {
            // Ended where it stands, as a fault ends it: no window procedure runs again, so the
            // program sends none of its closing messages.
            auto guard = m_simulator.device().scheduler().lock();
            // The scheduler lock keeps the process from changing state between the check and
            // `terminate`; a process already ending is left alone.
            if (!process->ended() && !process->terminating())
                process->terminate(crash_exit_code);
        }
        m_simulator.device().run_until_idle();
        return std::nullopt;
    };
    m_commands["wait"] = [this](const Words& words, const std::string&) -> std::optional<std::string> {
        if (auto error = require_device())
            return error;
        // Moves the device's clock forward by MS milliseconds; 0 is accepted.
        auto ms = words.size() == 2 ? script_number(words[1]) : std::nullopt;
        if (!ms || *ms < 0 || *ms > longest_wait_ms)
            return "usage: wait MS (0 to " + std::to_string(longest_wait_ms) + ", 30 days)";
        m_simulator.device().advance(static_cast<uint64_t>(*ms));
        return std::nullopt;
    };
    m_commands["idle"] = [this](const Words&, const std::string&) -> std::optional<std::string> {
        if (auto error = require_device())
            return error;
        m_simulator.device().run_until_idle();
        return std::nullopt;
    };
    m_commands["time"] = [this](const Words& words, const std::string&) -> std::optional<std::string> {
        SYSTEMTIME time {};
        int year, month, day, hour, minute, second;
        char end = 0;
        // The trailing %c makes `sscanf` return 7 when anything follows the seconds, so only an
        // exact "YYYY-MM-DD HH:MM:SS" gives 6. The year range is the one a SYSTEMTIME holds.
        if (words.size() != 3
            || std::sscanf((words[1] + " " + words[2]).c_str(), "%d-%d-%d %d:%d:%d%c", &year, &month, &day, &hour, &minute, &second, &end) != 6
            || year < 1601 || year > 30827)
            return "usage: time YYYY-MM-DD HH:MM:SS";
        // The text is checked before a device is asked for, so a malformed line does not prepare
        // one.
        if (auto error = m_simulator.device_for_commands())
            return error;
        time.wYear = static_cast<WORD>(year);
        time.wMonth = static_cast<WORD>(month);
        time.wDay = static_cast<WORD>(day);
        time.wHour = static_cast<WORD>(hour);
        time.wMinute = static_cast<WORD>(minute);
        time.wSecond = static_cast<WORD>(second);
        // Negative fields are refused here; other impossible values, such as month 13, are left to
        // `SetLocalTime` to refuse.
        if (month < 1 || day < 1 || hour < 0 || minute < 0 || second < 0 || !SetLocalTime(&time))
            return "not a valid date and time: " + words[1] + " " + words[2];
        if (m_simulator.booted()) {
            // Every window is drawn again, so the clocks on the screen show the new time at once.
            InvalidateRect(nullptr, nullptr, TRUE);
            m_simulator.device().run_until_idle();
        }
        return std::nullopt;
    };
    // With no host file, PATH is created empty. With a host file, PATH gets its bytes. With a host
    // folder, each regular file below it is copied to the same relative place under PATH.
    m_commands["put"] = [this](const Words& words, const std::string&) -> std::optional<std::string> {
        if (words.size() < 2 || words.size() > 3)
            return "usage: put PATH [HOSTFILE|HOSTFOLDER]";
        // The files to make: PATH itself, or, for a host folder, each of its files at the same
        // place below PATH.
        std::vector<std::pair<std::u16string, std::filesystem::path>> files;
        std::error_code failure;
        // A relative host path is looked for in the current folder, then beside the script.
        std::filesystem::path given = words.size() == 3 ? script_host_file(words[2], m_script_folder) : std::filesystem::path();
        // On a missing host path, the error names both folders searched, so a script run from
        // another folder can be told apart.
        if (words.size() == 3 && !std::filesystem::exists(given, failure)) {
            std::string missing = "no host file or folder " + words[2];
            if (given.is_relative()) {
                missing += " in " + std::filesystem::current_path(failure).string();
                if (!m_script_folder.empty())
                    missing += " or beside the script in " + m_script_folder.string();
            }
            return missing;
        }
        if (words.size() == 3 && std::filesystem::is_directory(given, failure)) {
            std::vector<std::filesystem::path> found;
            for (auto it = std::filesystem::recursive_directory_iterator(given, failure);
                 !failure && it != std::filesystem::recursive_directory_iterator(); it.increment(failure)) {
                // Files the attribute store keeps for itself in a host folder are not copied onto
                // the device.
                if (it->is_regular_file(failure) && !AttributeStore::is_own_file(it->path()))
                    found.push_back(it->path());
            }
            if (failure)
                return "cannot read the host folder " + given.string();
            // The paths are sorted, so the files are made in the same order on every run, whatever
            // order the directory listing gives.
            std::sort(found.begin(), found.end());
            for (auto& host : found) {
                std::u16string path = to_utf16(words[1]);
                // Each part of the relative path is added with a backslash. With PATH
                // "\SDMMC\music" and host file "a/b.mp3", the device path is
                // "\SDMMC\music\a\b.mp3".
                for (auto& name : std::filesystem::relative(host, given))
                    path += u"\\" + to_utf16(name.string());
                files.emplace_back(path, host);
            }
        } else {
            files.emplace_back(to_utf16(words[1]), given);
        }
        // Every host file is read before the device is asked for, so an unreadable file fails the
        // line before anything is written on the device.
        std::vector<std::string> contents;
        for (auto& [path, host] : files) {
            if (host.empty()) {
                contents.emplace_back();
                continue;
            }
            auto read = read_host_file(host);
            if (!read)
                return "cannot read the host file " + host.string();
            contents.push_back(std::move(*read));
        }
        // Only now is a device prepared or reached, after all host-side checks passed.
        if (auto error = m_simulator.device_for_commands())
            return error;
        for (size_t i = 0; i < files.size(); ++i) {
            const std::u16string& path = files[i].first;
            const std::string& content = contents[i];
            // The folders on the way are made (those there already answer an error that does not
            // matter).
            for (size_t at = path.find(u'\\', 1); at != std::u16string::npos; at = path.find(u'\\', at + 1))
                CreateDirectory(path.substr(0, at).c_str(), nullptr);
            // `CREATE_ALWAYS` replaces a file already at PATH.
            HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE)
                return "cannot create " + to_utf8(path) + " (error " + std::to_string(GetLastError()) + ")";
            DWORD written = 0;
            // A short write counts as a failure, as a failed call does.
            bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) && written == content.size();
            // The error is saved before `CloseHandle`, which may change the last error.
            DWORD error = GetLastError();
            // A failing close fails the line only if the write succeeded, so the message keeps the
            // first error.
            if (!CloseHandle(file) && ok) {
                ok = false;
                error = GetLastError();
            }
            if (!ok)
                return "cannot write " + to_utf8(path) + " (error " + std::to_string(error) + ")";
        }
        return std::nullopt;
    };
    m_commands["delete"] = [this](const Words& words, const std::string&) -> std::optional<std::string> {
        if (words.size() != 2)
            return "usage: delete PATH";
        if (auto error = m_simulator.device_for_commands())
            return error;
        auto path = to_utf16(words[1]);
        DWORD attributes = GetFileAttributes(path.c_str());
        // A folder goes through `RemoveDirectory` and anything else through `DeleteFile`. A path
        // with no attributes fails at once and reports the last error.
        bool ok = attributes != INVALID_FILE_ATTRIBUTES
            && ((attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectory(path.c_str()) : DeleteFile(path.c_str()));
        if (!ok)
            return "cannot delete " + words[1] + " (error " + std::to_string(GetLastError()) + ")";
        return std::nullopt;
    };
    // A touch at X Y: the part of it done on the device, which the device then runs after.
    using TouchAction = std::function<void(Device&, int x, int y)>;
    // Checks that a device is booted and that X and Y lie on the 480 × 272 screen, then hands them
    // to the action.
    auto touch = [this](const Words& words, const TouchAction& action) -> std::optional<std::string> {
        if (auto error = require_device())
            return error;
        auto x = words.size() == 3 ? script_number(words[1]) : std::nullopt;
        auto y = words.size() == 3 ? script_number(words[2]) : std::nullopt;
        if (!x || !y)
            return "usage: " + words[0] + " X Y";
        if (*x < 0 || *x >= FrameBuffer::width || *y < 0 || *y >= FrameBuffer::height)
            return "(" + words[1] + ", " + words[2] + ") is not on the screen (X 0-479, Y 0-271)";
        action(m_simulator.device(), static_cast<int>(*x), static_cast<int>(*y));
        return std::nullopt;
    };
    // While the finger is down the gesture goes on at the script's pace: on the real clock a device
    // that never goes idle (a picture playing) must not stretch a quick stroke. Once it lifts, the
    // device settles as after any command.
    auto touch_part = [](void (TouchInput::*part)(int, int)) -> TouchAction {
        // A press or a move only lets the device take the input (`advance(0)`), so a gesture's
        // steps keep the script's pace. A release lets the device run until idle.
        return [part](Device& device, int x, int y) {
            (device.component<TouchInput>().*part)(x, y);
            if (part == &TouchInput::release)
                device.run_until_idle();
            else
                device.advance(0);
        };
    };
    m_commands["press"] = [touch, touch_part](const Words& words, const std::string&) { return touch(words, touch_part(&TouchInput::press)); };
    m_commands["move"] = [touch, touch_part](const Words& words, const std::string&) { return touch(words, touch_part(&TouchInput::move)); };
    m_commands["release"] = [touch, touch_part](const Words& words, const std::string&) { return touch(words, touch_part(&TouchInput::release)); };
    // A tap and a double tap are whole gestures done by their own helpers.
    m_commands["tap"] = [touch](const Words& words, const std::string&) { return touch(words, tap_screen); };
    m_commands["double-tap"] = [touch](const Words& words, const std::string&) { return touch(words, double_tap_screen); };
    m_commands["event"] = [this](const Words& words, const std::string&) -> std::optional<std::string> {
        if (words.size() < 2 || words.size() > 3)
            return "usage: event NAME [VALUE]";
        std::optional<long long> value;
        // "actual" restores the real free size of the card or the flash rather than raising an
        // event with a number.
        if (words.size() == 3 && (words[1] == "card-free" || words[1] == "flash-free") && words[2] == "actual") {
            if (auto error = DeviceEvents(m_simulator).restore_size(words[1]))
                return error;
            return std::nullopt;
        }
        if (words.size() == 3) {
            value = script_number(words[2]);
            if (!value)
                return DeviceEvents::usage(words[1]) + " (not a number: " + words[2] + ")";
        }
        if (auto error = DeviceEvents(m_simulator).raise(words[1], value))
            return error;
        // Before boot an event only prepares the device; once booted, the device runs until idle.
        if (m_simulator.booted())
            m_simulator.device().run_until_idle();
        return std::nullopt;
    };
    m_commands["notify"] = [this](const Words& words, const std::string&) -> std::optional<std::string> {
        if (auto error = require_device())
            return error;
        // CODE is required. The second word is taken as LPARAM when it reads as a 32-bit value,
        // and otherwise as the start of the window title.
        auto code = words.size() >= 2 ? value_of(words[1]) : std::nullopt;
        if (!code)
            return "usage: notify CODE [LPARAM] [TITLE] (CODE and LPARAM 32-bit numbers or code names)";
        UINT lparam = 0;
        size_t title_at = 2;
        if (words.size() > 2) {
            if (auto value = value_of(words[2])) {
                lparam = *value;
                title_at = 3;
            } else if (script_number(words[2])) {
                return "not a 32-bit value: " + words[2];
            }
        }
        // With no title, the message goes to the window titled "hubscreen".
        std::string title = words.size() > title_at ? join_script_words(words, title_at) : "hubscreen";
        HWND window = FindWindow(nullptr, to_utf16(title).c_str());
        if (!window)
            return "no window \"" + title + "\" to notify";
        // LPARAM is sign-extended through `LONG`, so 0xFFFFFFFF arrives as -1.
        PostMessage(window, WM_KIVO_NOTIFY, *code, static_cast<LPARAM>(static_cast<LONG>(lparam)));
        m_simulator.device().run_until_idle();
        return std::nullopt;
    };
    m_commands["navi"] = [this](const Words& words, const std::string&) -> std::optional<std::string> {
        if (auto error = require_device())
            return error;
        auto code = words.size() >= 2 && words.size() <= 3 ? value_of(words[1]) : std::nullopt;
        auto lparam = words.size() == 3 ? value_of(words[2]) : std::optional<UINT>(0);
        if (!code || !lparam)
            return "usage: navi CODE [LPARAM] (13, 14, 17 or 18)";
        auto& navigation = m_simulator.device().component<NavigationStandIn>();
        if (!navigation.post_to_home(*code, static_cast<LPARAM>(static_cast<LONG>(*lparam))))
            return "the navigation does not run, or does not send code " + words[1];
        m_simulator.device().run_until_idle();
        return std::nullopt;
    };
    m_commands["register"] = [this](const Words& words, const std::string&) -> std::optional<std::string> {
        // NAME must not read as a number and must not hold '+'. It is stored so that
        // `message_by_name` knows it in later 'post', 'send' and 'expect sent' lines.
        if (words.size() != 2 || script_number(words[1]) || words[1].find('+') != std::string::npos)
            return "usage: register NAME (a message name that a program registers)";
        m_registered.insert(words[1]);
        return std::nullopt;
    };
    // 'post' queues the message and returns. 'send' waits for the answer and writes it as a debug
    // line. Both then let the device run until idle.
    auto deliver = [this](const Words& words, bool send) -> std::optional<std::string> {
        if (auto error = require_device())
            return error;
        if (words.size() < 3 || words.size() > 5)
            return "usage: " + words[0] + " TITLE MSG [WPARAM] [LPARAM]";
        auto message = message_by_name(words[2], m_registered);
        if (!message.value)
            return message.error;
        auto wparam = words.size() > 3 ? value_of(words[3]) : std::optional<UINT>(0);
        auto lparam = words.size() > 4 ? value_of(words[4]) : std::optional<UINT>(0);
        if (!wparam || !lparam)
            return "usage: " + words[0] + " TITLE MSG [WPARAM] [LPARAM] (WPARAM and LPARAM 32-bit numbers or code names)";
        HWND window = FindWindow(nullptr, to_utf16(words[1]).c_str());
        if (!window)
            return "no window \"" + words[1] + "\"";
        // As with 'notify', a 32-bit LPARAM is sign-extended through `LONG`.
        auto lvalue = static_cast<LPARAM>(static_cast<LONG>(*lparam));
        if (send) {
            // The answer is what some requests report (the phone link's QUERYFUCTION): a script
            // reads it with `expect debug`.
            LRESULT answer = SendMessage(window, *message.value, *wparam, lvalue);
            std::string line = "send " + words[1] + " " + words[2] + " answered " + std::to_string(answer) + "\r\n";
            OutputDebugString(to_utf16(line).c_str());
        } else
            PostMessage(window, *message.value, *wparam, lvalue);
        m_simulator.device().run_until_idle();
        return std::nullopt;
    };
    m_commands["post"] = [deliver](const Words& words, const std::string&) { return deliver(words, false); };
    m_commands["send"] = [deliver](const Words& words, const std::string&) { return deliver(words, true); };
    m_commands["window"] = [this](const Words&, const std::string& rest) -> std::optional<std::string> {
        if (auto error = require_device())
            return error;
        // Titles are read from the rest of the line, so a title with blanks can be given in double
        // quotes.
        auto title = split_script_text(rest);
        if (title.size() != 1)
            return std::string("usage: window TITLE (in double quotes when it has blanks)");
        if (!OutsideWindows::open(m_simulator.device(), to_utf16(title[0])))
            return "cannot make the window \"" + title[0] + "\"";
        return std::nullopt;
    };
    m_commands["close-window"] = [this](const Words&, const std::string& rest) -> std::optional<std::string> {
        if (auto error = require_device())
            return error;
        auto title = split_script_text(rest);
        if (title.size() != 1)
            return std::string("usage: close-window TITLE");
        if (!OutsideWindows::close(m_simulator.device(), to_utf16(title[0])))
            return "no window \"" + title[0] + "\" made by 'window'";
        return std::nullopt;
    };
    m_commands["answer"] = [this](const Words& words, const std::string&) -> std::optional<std::string> {
        if (auto error = require_device())
            return error;
        // 'answer question' answers the skin's question boxes by button name rather than message
        // boxes by button ID.
        if (words.size() >= 2 && words[1] == "question")
            return answer_question(words);
        auto button = words.size() == 2 ? message_box_button_id(words[1]) : std::nullopt;
        if (!button)
            return "usage: answer OK|Cancel|Yes|No|Abort|Retry|Ignore | answer question NAME";
        {
            // Answers queue in order, so several lines can answer boxes that open later, one each.
            std::lock_guard guard(m_answers_lock);
            m_answers.push_back(*button);
        }
        // The responder runs on the box's thread, which the real clock runs beside this one; the
        // lock is never held across a call into the device.
        m_simulator.device().component<MessageBoxes>().set_responder([this](const MessageBoxRecord&) {
            std::lock_guard guard(m_answers_lock);
            if (m_answers.empty())
                return 0; // left open for a tap
            int answer = m_answers.front();
            m_answers.erase(m_answers.begin());
            return answer;
        });
        // A box already open takes its answer at once.
        if (m_simulator.device().component<MessageBoxes>().answer(*button)) {
            std::lock_guard guard(m_answers_lock);
            if (!m_answers.empty())
                m_answers.pop_back();
        }
        m_simulator.device().run_until_idle();
        return std::nullopt;
    };
    // A new command object is made for each line, so it keeps nothing from one line to the next;
    // the script folder is passed for relative host files.
    m_commands["phone"] = [this](const Words& words, const std::string&) { return PhoneCommands(m_simulator, m_script_folder).run(words); };
    m_commands["tv"] = [this](const Words& words, const std::string&) { return RadioCommands(m_simulator, m_script_folder).run(words); };
    m_commands["shot"] = [this](const Words& words, const std::string&) -> std::optional<std::string> {
        if (auto error = require_device())
            return error;
        // "shot FILE" saves the screen, "shot window FILE" the window picture, and "shot strip
        // FILE" the strip picture.
        bool of_window = words.size() == 3 && (words[1] == "window" || words[1] == "strip");
        if (words.size() != 2 && !of_window)
            return "usage: shot [window|strip] FILE";
        // A shot stays inside the shots folder: a script does not write elsewhere on this machine.
        std::filesystem::path name = words.back();
        // An absolute path, a drive or root, a path ending in a folder, or any ".." part is
        // refused, so the file stays under the shots folder.
        if (name.is_absolute() || name.has_root_name() || !name.has_filename()
            || std::any_of(name.begin(), name.end(), [](const auto& part) { return part == ".."; }))
            return "a shot goes inside the shots folder: " + words.back() + " is not a path within it";
        std::filesystem::path path = m_simulator.options().shots / name;
        std::error_code failure;
        std::filesystem::create_directories(path.parent_path(), failure);
        if (failure)
            return "cannot make the folder " + path.parent_path().string() + " (" + failure.message() + ")";
        bool written = false;
        if (of_window) {
            // The strip is made on first use and kept for later shots.
            if (!m_strip)
                m_strip = std::make_unique<BluetoothStrip>();
            auto picture = words[1] == "window" ? window_picture(m_simulator.device(), *m_strip) : strip_picture(m_simulator.device(), *m_strip);
            written = write_png_file(path, png_of_rgb(picture.width, picture.height, picture.bytes));
        } else {
            // The pixels written are the ones a later 'expect changed' compares with.
            std::vector<uint16_t> screen(FrameBuffer::visible_pixels);
            m_simulator.device().component<VideoPlane>().copy_shown_screen(screen);
            auto picture = m_simulator.device().component<VideoPlane>().picture();
            written = write_png_file(path, png_of_screen(screen));
            // `m_last_shot` and the video picture change only when the file was written, so a
            // failed shot leaves 'expect changed' comparing with the one before.
            if (written) {
                m_last_shot = std::move(screen);
                m_last_shot_video = picture ? std::move(picture->pixels) : std::vector<uint16_t>();
            }
        }
        if (!written)
            return "cannot write " + path.string();
        return std::nullopt;
    };
    m_commands["expect"] = [this](const Words& all_words, const std::string& all_rest) -> std::optional<std::string> {
        // A trailing "within MS" is split off first, giving the words and rest the check reads and
        // the bound for retries.
        auto line = expectation_of(all_words, all_rest);
        if (!line.error.empty())
            return line.error;
        const Words& words = line.words;
        const std::string& rest = line.rest;
        auto error = expect(words, rest);
        // That something was not done (no-debug, no-text) is read once.
        bool read_once = words.size() > 1 && (words[1] == "no-debug" || words[1] == "no-text");
        // A check that passed is returned at once, and so is a failed 'no-debug' or 'no-text':
        // retrying those would only give more time for the unwanted line to appear.
        if (!error || read_once)
            return error;
        if (m_simulator.options().clock == ClockMode::Virtual) {
            // A line with a bound of its own lets the device run on until it holds, for at most
            // that bound; without one the device has done all it could before the line.
            if (!line.within_ms || !m_simulator.booted())
                return error;
            auto& device = m_simulator.device();
            // Runs the device and checks again each time `run_until` tests the predicate. The last
            // result is kept in `error`, so it is empty once the check holds within the bound.
            device.run_until([&] { return !(error = expect(words, rest)); }, *line.within_ms);
            if (error)
                *error += " (within " + std::to_string(*line.within_ms) + " ms)";
            return error;
        }
        // On the real clock the device runs on while the script reads it, so what a line before
        // set going (a program loading, a song starting) may show a moment later: an expectation
        // not met yet is read again until it is, or the grace has passed. A line's own bound takes
        // the grace's place, so that a picture frozen for less than the grace still fails.
        auto bound = line.within_ms ? std::chrono::milliseconds(*line.within_ms)
                                    : std::chrono::duration_cast<std::chrono::milliseconds>(m_simulator.options().expect_grace);
        // The deadline counts from when `expectation_of` ran, so the first check's own time is
        // part of the bound.
        auto deadline = line.started + bound;
        while (error && std::chrono::steady_clock::now() < deadline) {
            // With a bound the check repeats every 5 ms, and under the grace every 10 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(line.within_ms ? 5 : 10));
            error = expect(words, rest);
        }
        if (error && line.within_ms)
            *error += " (within " + std::to_string(*line.within_ms) + " ms)";
        return error;
    };
}

ScriptRunner::Expectation ScriptRunner::expectation_of(const Words& words, const std::string& rest)
{
    // `within_ms` stays empty and `error` stays empty unless the line ends in a valid bound.
    Expectation line { words, rest, std::nullopt, {}, std::chrono::steady_clock::now() };
    // 'within MS' ends the line: two words of their own, the number not in quotes. Words that
    // only look like it ("within reach") stay the expectation's.
    if (words.size() < 4 || words[words.size() - 2] != "within")
        return line;
    auto trimmed_end = rest.find_last_not_of(" \t");
    auto ms = script_number(words.back());
    // If the rest ends in a quote, the last word came from a quoted text, so a text such as "stay
    // within 5" remains part of the expectation.
    if (trimmed_end == std::string::npos || rest[trimmed_end] == '"' || !ms)
        return line;
    if (*ms < 0 || *ms > longest_within_ms) {
        line.error = "within takes milliseconds, 0 to " + std::to_string(longest_within_ms) + ": not " + words.back();
        return line;
    }
    if (words[1] == "no-debug" || words[1] == "no-text") {
        line.error = "expect " + words[1] + " is read once: 'within' does not apply to it";
        return line;
    }
    line.within_ms = static_cast<uint64_t>(*ms);
    // The two words are dropped from `words`; the text of `rest` is trimmed to match below.
    line.words.resize(words.size() - 2);
    // The rest loses its last two words and the blanks before them.
    std::string text = rest.substr(0, trimmed_end + 1);
    // For "text \"Ready\" within 500": the first pass removes "500" and the blanks before it, and
    // the second removes "within", which leaves "text \"Ready\"".
    for (int i = 0; i < 2; ++i) {
        auto blank = text.find_last_of(" \t");
        text.erase(blank == std::string::npos ? 0 : blank);
        auto end = text.find_last_not_of(" \t");
        text.erase(end == std::string::npos ? 0 : end + 1);
    }
    line.rest = text;
    return line;
}

// Works like 'answer' for message boxes, but the answer is a button's name, and an empty name
// leaves a question box open.
std::optional<std::string> ScriptRunner::answer_question(const Words& words)
{
    if (words.size() != 3 || words[2].empty())
        return std::string("usage: answer question NAME (the name of a button of the question box)");
    auto& boxes = m_simulator.device().component<SkinBoxes>();
    auto name = to_utf16(words[2]);
    {
        std::lock_guard guard(m_answers_lock);
        m_question_answers.push_back(name);
    }
    boxes.set_responder([this](const SkinBoxRecord&) {
        std::lock_guard guard(m_answers_lock);
        if (m_question_answers.empty())
            return std::u16string(); // left open for a tap
        auto answer = m_question_answers.front();
        m_question_answers.erase(m_question_answers.begin());
        return answer;
    });
    // A box already open takes its answer at once.
    if (boxes.answer(name)) {
        std::lock_guard guard(m_answers_lock);
        if (!m_question_answers.empty())
            m_question_answers.pop_back();
    }
    m_simulator.device().run_until_idle();
    return std::nullopt;
}

std::optional<std::string> ScriptRunner::expect(const Words& words, const std::string& rest)
{
    if (words.size() < 2)
        return "usage: expect WHAT ...";
    const std::string& what = words[1];
    if (what == "power") {
        if (words.size() != 3 || (words[2] != "on" && words[2] != "off" && words[2] != "reset"))
            return "usage: expect power on|off|reset";
        // With no booted device, the power reads as "off".
        std::string found = m_simulator.booted() ? stop_reason_name(m_simulator.device().stop_reason()) : "off";
        if (found != words[2])
            return "expected power " + words[2] + ", found " + found;
        return std::nullopt;
    }
    // Every check below 'power' reads a running device.
    if (auto error = require_device())
        return error;
    Device& device = m_simulator.device();
    if (what == "debug") {
        // `rest` starts with the word "debug", so that word is skipped; the text after it keeps
        // its inner blanks.
        std::string text = rest_after(rest, 1);
        if (text.empty())
            return "usage: expect debug TEXT";
        size_t found_at = 0;
        if (!device.debug_log().contains(text, m_debug_cursor, &found_at))
            return "expected a debug line containing \"" + text + "\" since the last 'expect debug', found none"
                + recent_debug_lines(device.debug_log(), m_debug_cursor);
        // The cursor moves just past the matching line, so a second 'expect debug' with the same
        // text needs a newer line.
        m_debug_cursor = found_at + 1;
        return std::nullopt;
    }
    // Searches from the same cursor as 'expect debug' but never moves it.
    if (what == "no-debug") {
        std::string text = rest_after(rest, 1);
        if (text.empty())
            return "usage: expect no-debug TEXT";
        size_t found_at = 0;
        if (device.debug_log().contains(text, m_debug_cursor, &found_at)) {
            auto lines = device.debug_log().lines();
            // `found_at` is a sequence number, turned into an index so the whole offending line
            // can be shown.
            size_t index = found_at - device.debug_log().first_sequence();
            std::string found = index < lines.size() ? lines[index].text : text;
            while (!found.empty() && (found.back() == '\n' || found.back() == '\r'))
                found.pop_back();
            return "expected no debug line containing \"" + text + "\" since the last 'expect debug', found \"" + found + "\"";
        }
        return std::nullopt;
    }
    if (what == "sent" || what == "broadcast") {
        // expect sent TITLE MSG [WPARAM] [LPARAM] / expect broadcast MSG [WPARAM] [LPARAM]
        auto arguments = split_script_text(rest_after(rest, 1));
        bool broadcast = what == "broadcast";
        std::string usage = broadcast ? "usage: expect broadcast MSG [WPARAM] [LPARAM]" : "usage: expect sent TITLE MSG [WPARAM] [LPARAM]";
        // 'broadcast' has no title, since the listener made at boot receives broadcasts, so its
        // message is the first argument.
        size_t message_at = broadcast ? 0 : 1;
        if (arguments.size() < message_at + 1 || arguments.size() > message_at + 3)
            return usage;
        std::u16string title = broadcast ? std::u16string(OutsideWindows::listener_title) : to_utf16(arguments[0]);
        auto message = message_by_name(arguments[message_at], m_registered);
        if (!message.value)
            return message.error;
        std::optional<UINT> wparam, lparam;
        // WPARAM and LPARAM are optional; one left out matches any value.
        if (arguments.size() > message_at + 1 && !(wparam = value_of(arguments[message_at + 1])))
            return usage + " (WPARAM a 32-bit number or a code name)";
        if (arguments.size() > message_at + 2 && !(lparam = value_of(arguments[message_at + 2])))
            return usage + " (LPARAM a 32-bit number or a code name)";
        // Only windows made by 'window' record what they receive, so a missing title is reported
        // before any search.
        if (!broadcast && !FindWindow(nullptr, title.c_str()))
            return "no window \"" + arguments[0] + "\" (the windows made by 'window' note what they receive)";
        // Each title has its own cursor, which starts at 0 the first time the map creates it;
        // broadcasts share one cursor.
        uint64_t& cursor = broadcast ? m_broadcast_cursor : m_sent_cursors[title];
        auto found = device.component<OutsideWindows>().find(cursor, [&](const OutsideWindows::Received& received) {
            return received.title == title && received.message == *message.value
                && (!wparam || static_cast<UINT>(received.wparam) == *wparam)
                && (!lparam || static_cast<UINT>(received.lparam) == *lparam);
        });
        std::string wanted = join_script_words(arguments, message_at);
        if (!found)
            return broadcast ? "expected a broadcast of " + wanted + " since the last 'expect broadcast', found none"
                             : "expected \"" + arguments[0] + "\" to have received " + wanted + " since its last 'expect sent', found none";
        // The cursor moves past the match, so each 'expect sent' needs a message of its own.
        cursor = *found + 1;
        return std::nullopt;
    }
    if (what == "phone" || what == "bt" || what == "call-audio" || what == "speaker-volume" || what == "phone-calls")
        return PhoneCommands(m_simulator).expect(words);
    if (what == "button")
        return expect_button(m_simulator, words);
    if (what == "driver")
        return expect_driver_call(m_simulator, words, m_driver_cursors);
    if (what == "stream")
        return expect_stream(m_simulator, words);
    if (what == "playback") {
        // expect playback running|paused|stopped [NAME]: NAME is part of the path of a file the
        // graph's sources read, in any case.
        static const std::map<std::string, FILTER_STATE> states {
            { "running", State_Running }, { "paused", State_Paused }, { "stopped", State_Stopped }
        };
        // Only three or four words are accepted; the third must be one of the three states.
        auto state = words.size() == 3 || words.size() == 4 ? states.find(words[2]) : states.end();
        if (state == states.end())
            return std::string("usage: expect playback running|paused|stopped [NAME]");
        std::u16string name = words.size() == 4 ? folded(to_utf16(words[3])) : std::u16string();
        auto graphs = device.component<FilterGraphs>().graphs();
        auto plays_name = [&](const FilterGraphs::Graph& graph) {
            return name.empty() || std::any_of(graph.files.begin(), graph.files.end(), [&](const std::u16string& file) {
                return folded(file).find(name) != std::u16string::npos;
            });
        };
        // Stopped: nothing plays that file, whether its graph stopped or went.
        bool met = state->second == State_Stopped
            ? std::none_of(graphs.begin(), graphs.end(), [&](auto& graph) { return graph.state != State_Stopped && plays_name(graph); })
            : std::any_of(graphs.begin(), graphs.end(), [&](auto& graph) { return graph.state == state->second && plays_name(graph); });
        if (!met)
            return "expected playback " + words[2] + (name.empty() ? "" : " of a file whose path holds \"" + words[3] + "\"")
                + ", found " + describe_graphs(graphs);
        return std::nullopt;
    }
    if (what == "text") {
        // expect text TEXT: a line of exactly TEXT shown on the screen since the last 'expect text'
        // or 'no-text'.
        auto text = split_script_text(rest_after(rest, 1));
        if (text.size() != 1)
            return std::string("usage: expect text TEXT");
        // The match must equal TEXT as a whole line, and only lines shown after the cursor count.
        auto found = device.component<Gdi>().draw_log().find_shown_text(to_utf16(text[0]), m_text_cursor);
        if (!found)
            return "expected the text \"" + text[0] + "\" drawn on the screen since the last 'expect text', found none";
        m_text_cursor = *found + 1;
        return std::nullopt;
    }
    if (what == "no-text") {
        // expect no-text TEXT: no line of exactly TEXT shown on the screen since the last 'expect
        // text' or 'no-text' (directly, or drawn into a bitmap that was then put on the screen).
        auto text = split_script_text(rest_after(rest, 1));
        if (text.size() != 1)
            return std::string("usage: expect no-text TEXT");
        auto& log = device.component<Gdi>().draw_log();
        // The end is taken before the search, so a clean result moves the cursor past everything
        // drawn so far.
        uint64_t end = log.end_sequence();
        auto found = log.find_shown_text(to_utf16(text[0]), m_text_cursor);
        // Either way the cursor moves, so the next 'expect text' or 'no-text' reads only later
        // draws.
        m_text_cursor = found ? *found + 1 : end;
        if (found) {
            auto entry = log.entry(*found);
            std::string where = entry ? " at (" + std::to_string(entry->rect.left) + "," + std::to_string(entry->rect.top) + ") by " + entry->call : "";
            return "expected no text \"" + text[0] + "\" drawn on the screen since the last 'expect text' or 'no-text', found it" + where;
        }
        return std::nullopt;
    }
    if (what == "wave-message") {
        // expect wave-message N P1 P2: received by the wave driver since the last such expectation.
        std::optional<UINT> values[3];
        // All three values are required, so any other count of words leaves them empty and gives
        // the usage message.
        if (words.size() == 5) {
            for (size_t i = 0; i < 3; ++i)
                values[i] = value_of(words[2 + i]);
        }
        if (!values[0] || !values[1] || !values[2])
            return std::string("usage: expect wave-message N P1 P2 (32-bit numbers)");
        const UINT message = *values[0], first = *values[1], second = *values[2];
        // Only messages after the cursor are searched, and the first match moves the cursor past
        // itself.
        auto received = device.component<SoundDevice>().messages_since(m_wave_message_cursor);
        auto found = std::find_if(received.begin(), received.end(), [&](const auto& entry) {
            const SoundDevice::Message& m = entry.second;
            return m.message == message && static_cast<UINT>(m.first) == first && static_cast<UINT>(m.second) == second;
        });
        if (found == received.end()) {
            std::string seen;
            for (auto& [sequence, m] : received)
                seen += (seen.empty() ? "" : ", ") + describe_wave_message(m);
            return "expected the wave driver to have received " + words[2] + " (" + words[3] + ", " + words[4]
                + ") since the last 'expect wave-message', found " + (seen.empty() ? "none" : seen);
        }
        m_wave_message_cursor = found->first + 1;
        return std::nullopt;
    }
    if (what == "backlight" || what == "auto-off" || what == "wave-volume") {
        // The volume is a pair of 16-bit levels, written in hex with or without 0x.
        bool hex = what == "wave-volume" && words.size() == 3 && !words[2].starts_with("0x") && !words[2].starts_with("0X");
        auto wanted = words.size() == 3 ? script_number(hex ? "0x" + words[2] : words[2]) : std::nullopt;
        // Any value from 0 to 0xFFFFFFFF is accepted, so the comparison with a `DWORD` below is
        // exact.
        if (!wanted || *wanted < 0 || *wanted > 0xFFFFFFFFLL)
            return "usage: expect backlight PERCENT | expect auto-off SECONDS | expect wave-volume HEX";
        auto backlight = device.component<BacklightDriver>().state();
        if (what == "wave-volume") {
            DWORD found = device.component<SoundDevice>().volume();
            char text[16];
            std::snprintf(text, sizeof text, "0x%08X", found);
            if (found != static_cast<DWORD>(*wanted))
                return "expected the wave-out volume " + words[2] + ", found " + text;
            return std::nullopt;
        }
        DWORD found = what == "backlight" ? backlight.brightness_percent : backlight.auto_off_seconds;
        if (found != static_cast<DWORD>(*wanted))
            return "expected " + what + " " + words[2] + ", found " + std::to_string(found);
        return std::nullopt;
    }
    if (what == "process") {
        // expect process PATH running [ARGS...]: ARGS, when given, is the whole command line the
        // process was started with.
        const char* usage = "usage: expect process PATH running [ARGS...] | expect process PATH absent";
        // 'absent' takes no command line; 'running' may be followed by one.
        if (words.size() < 4 || (words[3] != "running" && words[3] != "absent") || (words[3] == "absent" && words.size() > 4))
            return std::string(usage);
        const std::string& path = words[2];
        const std::string& state = words[3];
        std::optional<std::u16string> command_line;
        if (words.size() > 4)
            command_line = to_utf16(join_script_words(words, 4));
        // Processes are matched by `image_key` of their image path, so PATH need not match the
        // stored path's exact form.
        std::u16string key = image_key(to_utf16(path));
        std::vector<std::string> running;
        bool met = false;
        for (auto& process : device.processes()) {
            if (image_key(process->image_path()) != key)
                continue;
            running.push_back("\"" + to_utf8(process->command_line()) + "\"");
            // Met if any process of that image is running and, when a command line was given, one
            // of them has exactly that line.
            met = met || !command_line || process->command_line() == *command_line;
        }
        // For 'absent' only the absence of every process of that image counts.
        if (state == "absent")
            met = running.empty();
        if (met)
            return std::nullopt;
        std::string wanted = state + (command_line ? " with the command line \"" + to_utf8(*command_line) + "\"" : "");
        std::string found = running.empty() ? "absent" : "running with the command line " + join_script_words(running, 0);
        return "expected process " + path + " " + wanted + ", found " + found;
    }
    if (what == "window") {
        auto title_and_state = split_script_text(rest_after(rest, 1));
        if (title_and_state.size() != 2)
            return "usage: expect window TITLE visible|hidden|absent";
        const std::string& title = title_and_state[0];
        const std::string& state = title_and_state[1];
        // The window is looked up by exact title; the state word is checked after the lookup.
        std::string found = window_state(FindWindow(nullptr, to_utf16(title).c_str()));
        if (state != "visible" && state != "hidden" && state != "absent")
            return "usage: expect window TITLE visible|hidden|absent";
        if (found != state)
            return "expected window \"" + title + "\" " + state + ", found " + found;
        return std::nullopt;
    }
    if (what == "foreground") {
        auto title = split_script_text(rest_after(rest, 1));
        if (title.size() != 1)
            return "usage: expect foreground TITLE";
        HWND foreground = GetForegroundWindow();
        HWND wanted = FindWindow(nullptr, to_utf16(title[0]).c_str());
        // Fails when no window has the title or when another window is in front, and the message
        // names the window that is.
        if (!wanted || foreground != wanted)
            return "expected \"" + title[0] + "\" in front, found " + window_title(foreground);
        return std::nullopt;
    }
    if (what == "pixel") {
        auto x = words.size() == 5 ? script_number(words[2]) : std::nullopt;
        auto y = words.size() == 5 ? script_number(words[3]) : std::nullopt;
        unsigned colour = 0;
        // X and Y must lie on the screen, and the colour must be exactly six hex digits.
        if (!x || !y || *x < 0 || *x >= FrameBuffer::width || *y < 0 || *y >= FrameBuffer::height || words[4].size() != 6
            || std::sscanf(words[4].c_str(), "%6x", &colour) != 1)
            return "usage: expect pixel X Y RRGGBB (X 0-479, Y 0-271)";
        // The expected colour is reduced to RGB565, so colours that differ only in their dropped
        // low bits compare equal.
        uint16_t wanted = FrameBuffer::rgb565(colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF);
        // As the screen shows it: the video plane under the key colour.
        std::vector<uint16_t> shown(FrameBuffer::visible_pixels);
        device.component<VideoPlane>().copy_shown_screen(shown);
        // The screen is stored row by row, 480 pixels to a row.
        uint16_t found = shown[size_t(*y) * FrameBuffer::width + size_t(*x)];
        if (found != wanted) {
            char text[64];
            // Each channel of the found pixel is shifted back to eight bits: 0xF800 gives 31 << 3
            // = F8 for red, so it shows as F80000.
            std::snprintf(text, sizeof text, "%02X%02X%02X", (found >> 11) << 3, ((found >> 5) & 0x3F) << 2, (found & 0x1F) << 3);
            return "expected pixel (" + words[2] + "," + words[3] + ") " + words[4] + ", found " + text + " (compared in RGB565)";
        }
        return std::nullopt;
    }
    if (what == "changed") {
        // expect changed [video] X1 Y1 X2 Y2: the rectangle (corners included) shows other pixels
        // than at the last 'shot FILE', so a picture that stands still is told from one that moves.
        // With 'video' the video plane's own picture is compared, also where the screen covers it
        // (the television's controls over the picture's running clock).
        bool video = words.size() == 7 && words[2] == "video";
        // With 'video' the corners start one word later.
        size_t first = video ? 3 : 2;
        std::optional<long long> corners[4];
        if (words.size() == first + 4) {
            for (size_t i = 0; i < 4; ++i)
                corners[i] = script_number(words[first + i]);
        }
        // Each corner must be present and between 0 and the limit minus one; X2 and Y2 must not
        // lie before X1 and Y1.
        auto in_range = [&](size_t i, int limit) { return corners[i] && *corners[i] >= 0 && *corners[i] < limit; };
        if (!in_range(0, FrameBuffer::width) || !in_range(1, FrameBuffer::height) || !in_range(2, FrameBuffer::width)
            || !in_range(3, FrameBuffer::height) || *corners[2] < *corners[0] || *corners[3] < *corners[1])
            return std::string("usage: expect changed [video] X1 Y1 X2 Y2 (X 0-479, Y 0-271, X1 <= X2, Y1 <= Y2)");
        // Without an earlier 'shot FILE' there is nothing to compare with.
        if (m_last_shot.empty())
            return std::string("expect changed compares with the last 'shot FILE', and there was none");
        std::vector<uint16_t> shown;
        const std::vector<uint16_t>* before = &m_last_shot;
        if (video) {
            auto picture = device.component<VideoPlane>().picture();
            shown = picture ? std::move(picture->pixels) : std::vector<uint16_t>();
            before = &m_last_shot_video;
            // What is checked is a picture that moves: one that came since the shot has, none now
            // has not (a picture that went is no moving picture).
            if (shown.empty())
                return "expected the video picture in (" + words[3] + "," + words[4] + ")-(" + words[5] + "," + words[6]
                    + ") to differ from the last shot, found no picture" + (before->empty() ? " then and none now" : " now");
            // No picture at the shot and a picture now counts as a change.
            if (before->empty())
                return std::nullopt;
        } else {
            shown.resize(FrameBuffer::visible_pixels);
            device.component<VideoPlane>().copy_shown_screen(shown);
        }
        // The rectangle includes its far edges, and the first differing pixel is enough.
        for (long long y = *corners[1]; y <= *corners[3]; ++y) {
            for (long long x = *corners[0]; x <= *corners[2]; ++x) {
                size_t at = size_t(y) * FrameBuffer::width + size_t(x);
                if (shown[at] != (*before)[at])
                    return std::nullopt;
            }
        }
        return "expected a pixel of " + std::string(video ? "the video picture in " : "") + "(" + words[first] + "," + words[first + 1]
            + ")-(" + words[first + 2] + "," + words[first + 3] + ") to differ from the last shot, found them all as they were";
    }
    if (what == "file") {
        bool sized = words.size() == 5 && words[3] == "size";
        auto wanted_size = sized ? script_number(words[4]) : std::nullopt;
        // Four words with 'exists' or 'absent', or five with 'size' and a non-negative byte count.
        if (!(words.size() == 4 && (words[3] == "exists" || words[3] == "absent")) && !(sized && wanted_size && *wanted_size >= 0))
            return "usage: expect file PATH exists|absent|size BYTES";
        std::u16string path = to_utf16(words[2]);
        if (sized) {
            HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE)
                return "expected file " + words[2] + " of " + words[4] + " bytes, found none";
            DWORD high = 0;
            DWORD low = GetFileSize(file, &high);
            CloseHandle(file);
            // The two halves of the size make a 64-bit count, so files over 4 GB are compared
            // correctly.
            uint64_t size = (static_cast<uint64_t>(high) << 32) | low;
            if (size != static_cast<uint64_t>(*wanted_size))
                return "expected file " + words[2] + " of " + words[4] + " bytes, found " + std::to_string(size);
            return std::nullopt;
        }
        bool exists = GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        std::string found = exists ? "exists" : "absent";
        // 'exists' is true of folders too, since any path with attributes counts.
        if (found != words[3])
            return "expected file " + words[2] + " " + words[3] + ", found " + found;
        return std::nullopt;
    }
    if (what == "reg") {
        if (words.size() != 5)
            return "usage: expect reg KEY VALUE DATA";
        auto key = registry_key(words[2]);
        if (!key)
            return "not a registry key: " + words[2];
        HKEY opened = nullptr;
        // Opening a key that is missing fails the line before any value is read.
        if (RegOpenKeyEx(key->first, key->second.c_str(), 0, 0, &opened) != ERROR_SUCCESS)
            return "expected key " + words[2] + ", found none";
        BYTE data[4096];
        DWORD type = 0;
        DWORD size = sizeof data;
        LONG result = RegQueryValueEx(opened, to_utf16(words[3]).c_str(), nullptr, &type, data, &size);
        RegCloseKey(opened);
        if (result != ERROR_SUCCESS)
            return "expected value " + words[3] + " under " + words[2] + ", found none";
        std::string found;
        if (type == REG_DWORD) {
            DWORD value;
            // The bytes are copied rather than cast, so the buffer's alignment does not matter.
            std::memcpy(&value, data, sizeof value);
            found = std::to_string(value);
            // DATA is read as a number and cut to 32 bits before the comparison.
            if (auto wanted = script_number(words[4]); wanted && static_cast<DWORD>(*wanted) == value)
                return std::nullopt;
        } else if (type == REG_SZ) {
            // The value's bytes are read as `size / 2` UTF-16 units and compared with DATA
            // exactly, case included.
            found = to_utf8(std::u16string(reinterpret_cast<const char16_t*>(data), size / 2).c_str());
            if (found == words[4])
                return std::nullopt;
        } else {
            // A value of any other type never matches DATA.
            found = "a value of type " + std::to_string(type);
        }
        return "expected " + words[2] + " " + words[3] + " = " + words[4] + ", found " + found;
    }
    if (what == "sound") {
        if (words.size() != 3)
            return "usage: expect sound NAME";
        for (auto& sound : device.component<SoundDevice>().sounds()) {
            // The first sound whose file name contains NAME, case included, meets the expectation.
            if (to_utf8(sound.file).find(words[2]) != std::string::npos)
                return std::nullopt;
        }
        return "expected a sound whose file name contains " + words[2] + ", found none";
    }
    // An unknown WHAT fails the line, so a mistyped expectation cannot pass by doing nothing.
    return "expect " + what + " is not known (see kivo-sim --help)";
}

} // namespace kivo
