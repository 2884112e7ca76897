/*
 * Builds and reads transport streams for the tests. mpeg2_stream has the ffmpeg tool encode a test
 * pattern and a tone into a temporary file, reads the file back and keeps the bytes per set of
 * arguments for the rest of the process. ffprobe_video writes a stream out and returns ffprobe's
 * one-line summary of its video. Both go through run_command, which captures the shell's combined
 * output. ts_packet and packet_pids build and read single 188-byte packets without any file or
 * tool.
 */
#include "platform/chipfilters/tests/TsStreams.h"
#include "platform/kernel/HostFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace kivo::test {

namespace {

// Runs a shell command; what it wrote, and whether it ended well.
std::pair<std::string, bool> run_command(const std::string& command)
{
    // If popen fails, pipe is null, nothing is read and the status -1 counts as failure.
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string said;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        said += buffer;
    int status = pipe ? ::pclose(pipe) : -1;
    return { said, status == 0 };
}

std::filesystem::path temporary_stream(const std::string& name)
{
    // The process id in the name keeps test processes that run at once from writing to the same
    // file.
    return std::filesystem::temp_directory_path() / ("kivo-ts-" + std::to_string(::getpid()) + "-" + name + ".ts");
}

} // namespace

const std::vector<uint8_t>& mpeg2_stream(int width, int height, int seconds, int audio_rate, const std::string& aspect)
{
    static std::map<std::tuple<int, int, int, int, std::string>, std::vector<uint8_t>> made;
    // operator[] inserts an empty vector for a new key, so an empty entry means not yet made; a
    // failed run leaves it empty, and the next call with the same arguments tries again.
    auto& bytes = made[{ width, height, seconds, audio_rate, aspect }];
    if (!bytes.empty())
        return bytes;
    std::string shape = aspect;
    std::replace(shape.begin(), shape.end(), ':', '-');
    auto path = temporary_stream(std::to_string(width) + "x" + std::to_string(height) + "-" + std::to_string(audio_rate) + "-" + shape);
    const std::string duration = std::to_string(seconds);
    // 2>&1 sends ffmpeg's errors into what run_command captures, so a failure's message shows in
    // the test output.
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=" + std::to_string(width) + "x" + std::to_string(height)
        + ":rate=25:duration=" + duration + " -f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0:s=" + std::to_string(audio_rate) + ":d=" + duration
        + "' -map 0:v -map 1:a -c:v mpeg2video -g 12 -bf 0 -b:v 1500k -maxrate 1500k -bufsize 600k " + (aspect.empty() ? "" : "-aspect " + aspect + " ")
        + "-c:a mp2 -b:a 192k -muxrate " + std::to_string(mux_rate) + " -fflags +bitexact -flags +bitexact -f mpegts '" + path.string() + "' 2>&1";
    auto [said, ran] = run_command(command);
    EXPECT_TRUE(ran) << "ffmpeg: " << said;
    auto read = read_host_file(path).value_or(std::string());
    bytes.assign(read.begin(), read.end());
    std::filesystem::remove(path);
    EXPECT_FALSE(bytes.empty()) << "ffmpeg made no stream";
    return bytes;
}

std::string ffprobe_video(std::span<const uint8_t> stream)
{
    auto path = temporary_stream("probed");
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    }
    auto [said, ran] = run_command("ffprobe -v error -select_streams v:0 -show_entries stream=width,height,display_aspect_ratio -of csv=p=0 '"
        + path.string() + "' 2>&1");
    std::filesystem::remove(path);
    EXPECT_TRUE(ran) << "ffprobe: " << said;
    // The stream's line, without the program's repetition of it or an empty field after it.
    said = said.substr(0, said.find('\n'));
    while (!said.empty() && (said.back() == ',' || said.back() == '\r'))
        said.pop_back();
    return said;
}

std::vector<uint8_t> ts_packet(uint32_t pid, bool unit_start, int counter, std::span<const uint8_t> payload, std::span<const uint8_t> adaptation)
{
    std::vector<uint8_t> packet { 0x47, uint8_t((unit_start ? 0x40 : 0) | (pid >> 8)), uint8_t(pid), 0 };
    // adaptation_field_control is 1 for payload only, 2 for adaptation only and 3 for both; e.g. a
    // payload with a PCR field and counter 5 gives byte 3 = 0x35.
    const int control = (adaptation.empty() ? 0 : 2) | (payload.empty() ? 0 : 1);
    packet[3] = uint8_t(control << 4 | (counter & 0x0F));
    packet.insert(packet.end(), adaptation.begin(), adaptation.end());
    packet.insert(packet.end(), payload.begin(), payload.end());
    EXPECT_LE(packet.size(), 188u) << "a test packet too long";
    // An oversized packet is also cut back to 188 bytes after the expectation fails.
    packet.resize(188, 0xFF);
    return packet;
}

std::vector<uint32_t> packet_pids(std::span<const uint8_t> stream)
{
    std::vector<uint32_t> pids;
    // The sync byte is not checked, so the stream must start on a packet boundary; a trailing
    // partial packet is ignored.
    for (size_t at = 0; at + 188 <= stream.size(); at += 188)
        pids.push_back((uint32_t(stream[at + 1] & 0x1F) << 8) | stream[at + 2]);
    return pids;
}

} // namespace kivo::test
