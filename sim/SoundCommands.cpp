/*
 * Checks the script's `expect stream` line against the wave-out streams of the simulated sound
 * device. expect_stream parses the words and reads the device's stream plays. It keeps only those
 * without a stop time and asks whether any is heard, optionally in a given format. A failure
 * returns a message that ends with describe's list of the current streams; std::nullopt means the
 * expectation holds.
 */
#include "sim/SoundCommands.h"

#include "platform/audio/SoundDevice.h"
#include "sim/ScriptWords.h"
#include "sim/Simulator.h"

#include <algorithm>

namespace kivo {

namespace {

// A play counts as heard only while it has no stop time and its level is strictly above
// silence_level; a level equal to it counts as silent.
bool heard(const SoundDevice::StreamPlay& play)
{
    return !play.stop_ms && play.level > SoundDevice::silence_level;
}

// Joins the plays with "; " as rate, channels and level, marking "(silent)" at or under
// silence_level, e.g. "a stream of 44100 Hz, 2 channels, level L; a stream of 8000 Hz, 1 channel,
// level M"; an empty list reads "no stream playing".
std::string describe(const std::vector<SoundDevice::StreamPlay>& now)
{
    if (now.empty())
        return "no stream playing";
    std::string text;
    for (auto& play : now) {
        text += text.empty() ? "" : "; ";
        text += "a stream of " + std::to_string(play.format.rate) + " Hz, " + std::to_string(play.format.channels) + " channel"
            + (play.format.channels == 1 ? "" : "s") + ", level " + std::to_string(play.level)
            + (play.level > SoundDevice::silence_level ? "" : " (silent)");
    }
    return text;
}

} // namespace

std::optional<std::string> expect_stream(Simulator& simulator, const std::vector<std::string>& words)
{
    const std::string usage = "usage: expect stream playing [RATE CHANNELS] | expect stream silent";
    // words[0] and words[1] are "expect stream". `playing` takes 3 or 5 words and `silent` exactly
    // 3, so "expect stream playing 44100" (4 words) gets the usage text.
    bool playing = words.size() >= 3 && words[2] == "playing";
    bool silent = words.size() == 3 && words[2] == "silent";
    if (!(playing && (words.size() == 3 || words.size() == 5)) && !silent)
        return usage;
    std::optional<long long> rate, channels;
    if (words.size() == 5) {
        rate = script_number(words[3]);
        channels = script_number(words[4]);
        // RATE and CHANNELS come as a pair in any script number form, so 0xAC44 equals 44100. A
        // rate of 0 or channels of 3 is refused with the hint.
        if (!rate || *rate <= 0 || !channels || *channels < 1 || *channels > 2)
            return usage + " (RATE in Hz, CHANNELS 1 or 2)";
    }
    auto plays = simulator.device().component<SoundDevice>().stream_plays();
    std::vector<SoundDevice::StreamPlay> now;
    // Stopped runs stay in stream_plays, but only plays without a stop time can meet or spoil an
    // expectation.
    std::copy_if(plays.begin(), plays.end(), std::back_inserter(now), [](auto& play) { return !play.stop_ms; });
    if (silent) {
        if (std::any_of(now.begin(), now.end(), heard))
            return "expected no stream heard, found " + describe(now);
        return std::nullopt;
    }
    // One heard play in the wanted format is enough; other streams, heard or not, do not matter.
    bool met = std::any_of(now.begin(), now.end(), [&](auto& play) {
        return heard(play) && (!rate || play.format.rate == *rate) && (!channels || play.format.channels == *channels);
    });
    if (!met)
        return "expected a stream heard" + (rate ? " at " + words[3] + " Hz with " + words[4] + " channel" + (*channels == 1 ? "" : "s") : std::string())
            + ", found " + describe(now);
    return std::nullopt;
}

} // namespace kivo
