#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace kivo {

class BluetoothStrip;
class Simulator;

// Runs a simulator script: one command a line; a '#' that starts the line, or stands as a word of
// its own before more text, starts a comment (split_script_words). A command that fails (an
// unmet expectation, a bad argument, a program that crashed while the line ran) stops the run with
// the line, what was expected and what was found.
class ScriptRunner {
public:
    ScriptRunner(Simulator&, std::ostream& errors);
    ~ScriptRunner();

    // True when every line ran and every expectation held.
    bool run(std::istream& script, const std::string& script_name);
    // Runs one line; an error message when it failed.
    std::optional<std::string> run_line(const std::string& line);

    // Splits a line into words without its comment; a word in double quotes may hold blanks. A
    // quote left open is an error (in `error` when given).
    static std::vector<std::string> split(const std::string& line, std::string* error = nullptr);

    // The limits a script's numbers are held to.
    static constexpr long long longest_wait_ms = 30LL * 24 * 60 * 60 * 1000;
    // How long `boot` waits for the boot launcher to start every program of its table: the
    // updater's pause, and an update from a slow card.
    static constexpr uint64_t boot_limit_ms = 10 * 60 * 1000;
    // The longest bound an expectation may give itself ('within MS'): ten minutes.
    static constexpr long long longest_within_ms = 10LL * 60 * 1000;

private:
    using Words = std::vector<std::string>;
    using Command = std::function<std::optional<std::string>(const Words&, const std::string& rest)>;

    void add_commands();
    // An 'expect' line with its bound taken off: 'within MS' as its last two words is the time the
    // expectation may take to hold, on either clock, in the grace's place.
    struct Expectation {
        Words words;
        std::string rest;
        std::optional<uint64_t> within_ms;
        std::string error;
        std::chrono::steady_clock::time_point started;
    };
    static Expectation expectation_of(const Words&, const std::string& rest);
    std::optional<std::string> expect(const Words&, const std::string& rest);
    // 'answer question NAME': the button of Skinkit's question box that answers the next one.
    std::optional<std::string> answer_question(const Words&);
    std::optional<std::string> require_device() const;
    std::optional<std::string> crash_since(size_t debug_sequence) const;

    Simulator& m_simulator;
    std::ostream& m_errors;
    // The folder of the script that runs, where 'tv mux' also looks for its file.
    std::filesystem::path m_script_folder;
    std::map<std::string, Command> m_commands;
    size_t m_debug_cursor = 0;
    // Per window: messages to different windows may arrive in either order on the real clock.
    std::map<std::u16string, uint64_t> m_sent_cursors;
    uint64_t m_broadcast_cursor = 0;
    uint64_t m_wave_message_cursor = 0;
    uint64_t m_text_cursor = 0;
    // Per stream driver, where the next 'expect driver' looks from.
    std::map<std::u16string, uint64_t> m_driver_cursors;
    // Message names the script declared with 'register'.
    std::set<std::string> m_registered;
    // Buttons for the next message boxes, in order ('answer'); the boxes' threads take them.
    std::mutex m_answers_lock;
    std::vector<int> m_answers;
    // Button names for the next question boxes, in order ('answer question').
    std::vector<std::u16string> m_question_answers;
    // Paints the Bluetooth strip for 'shot window' and 'shot strip', made at the first.
    std::unique_ptr<BluetoothStrip> m_strip;
    // The screen as the last 'shot FILE' wrote it, for 'expect changed'; empty before the first.
    std::vector<uint16_t> m_last_shot;
    // The video plane's picture at that shot, for 'expect changed video'; empty when it held none.
    std::vector<uint16_t> m_last_shot_video;
};

} // namespace kivo
