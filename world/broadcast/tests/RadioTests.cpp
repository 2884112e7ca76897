// The radio's table in the device root, the multiplexes it copies in and opens, and the defaults
// a fresh root gets.

#include "platform/kernel/HostFiles.h"
#include "platform/kernel/tests/TestDevice.h"
#include "world/broadcast/DefaultMultiplexes.h"
#include "world/broadcast/Radio.h"
#include "world/broadcast/testkit/RadioTestKit.h"
#include "world/broadcast/tests/AllocatedBytes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <fstream>
#include <iterator>
#include <numeric>

using namespace kivo;
using namespace kivo::test;

namespace {

void write(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string read(const std::filesystem::path& path)
{
    return read_host_file(path).value_or(std::string());
}

bool has_line(Device& device, const std::string& text)
{
    for (auto& line : debug_lines(device)) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

TEST(RadioTests, TableOutlivesTheDevice)
{
    auto root = test_root();
    {
        auto device = make_test_device();
        RadioTestKit kit(*device);
        kit.put(24, "a.ts", make_test_stream({ 0x100 }, 10, 1'000'000), 55, 15);
        kit.signal(30, 10, 0);
        kit.set_radio_on(false);
    }
    Device device(Device::Options { root, {}, false });
    auto& radio = device.let_in<TunerAir, Radio>();
    EXPECT_FALSE(radio.on());
    std::vector<RadioStation> expected { { 533'000, "a.ts", 55, 15 }, { 569'000, "", 10, 0 } };
    EXPECT_EQ(radio.stations(), expected);
    EXPECT_EQ(radio.station_carrying("A.TS"), expected[0]);
    // Stored through a side file that is gone once in place.
    EXPECT_FALSE(std::filesystem::exists(radio.folder() / "radio.json.new"));
}

TEST(RadioTests, RefusesBadChangesAndKeepsTheTable)
{
    auto device = make_test_device();
    RadioTestKit kit(*device);
    auto& radio = kit.radio();
    kit.signal(24, 50, 50);
    auto stored = read(radio.folder() / Radio::table_name);
    EXPECT_TRUE(radio.set_signal(533'000, 101, 50));
    EXPECT_TRUE(radio.set_signal(533'000, 50, -1));
    EXPECT_TRUE(radio.set_multiplex(533'000, "../escape.ts"));
    EXPECT_TRUE(radio.put_multiplex(533'000, test_root() / "nothing-here.ts"));
    EXPECT_EQ(read(radio.folder() / Radio::table_name), stored);
    EXPECT_EQ(radio.station(533'000)->strength, 50);
}

TEST(RadioTests, UnreadableTableIsSetAsideAtTheNextWrite)
{
    // A station cut short, and numbers no station has: a fraction, or one beyond any integer's range.
    const char* const stations[] = {
        R"({"frequency_khz": 533000})",
        R"({"frequency_khz": 533000.5, "multiplex": "", "strength": 10, "quality": 10})",
        R"({"frequency_khz": 5.45e83, "multiplex": "", "strength": 10, "quality": 10})",
        R"({"frequency_khz": 533000, "multiplex": "", "strength": 1e30, "quality": 10})",
        R"({"frequency_khz": 533000, "multiplex": "", "strength": 10, "quality": -5e20})",
        R"({"frequency_khz": 4294967296533000, "multiplex": "", "strength": 10, "quality": 10})",
    };
    for (const char* station : stations) {
        SCOPED_TRACE(station);
        auto root = test_root();
        std::filesystem::remove_all(root);
        const std::string table = std::string("{\"on\": true, \"stations\": [") + station + "]}";
        write(root / "radio" / "radio.json", table);
        Device device(Device::Options { root, {}, false });
        auto& radio = device.let_in<TunerAir, Radio>();
        EXPECT_TRUE(radio.stations().empty());
        EXPECT_TRUE(has_line(device, "radio: radio.json cannot be read"));
        EXPECT_FALSE(radio.set_on(false));
        EXPECT_EQ(read(root / "radio" / "radio.json.bad"), table);
        EXPECT_NE(read(root / "radio" / "radio.json").find("\"on\": false"), std::string::npos);
    }
}

// A default description with the stream files it names beside it in `host`, as a person brings
// one; answers its JSON.
nlohmann::json put_default_description(const std::filesystem::path& host, uint32_t channel)
{
    auto built_in = DefaultMultiplexFolders::built_in();
    auto description = nlohmann::json::parse(read(built_in.descriptions / ("channel-" + std::to_string(channel) + ".json")));
    for (auto& service : description.at("services")) {
        for (auto& stream : service.at("streams")) {
            if (stream.contains("file"))
                write(host / stream.at("file").get<std::string>(), read(built_in.streams / stream.at("file").get<std::string>()));
        }
    }
    return description;
}

TEST(RadioTests, DescriptionComesWithTheFilesItNames)
{
    auto device = make_test_device();
    RadioTestKit kit(*device);
    auto host = test_root() / "host";
    auto description = put_default_description(host, 30);
    // Any string value naming a file beside it goes with it, a stream file or not.
    description["services"][0]["provider"] = "README";
    write(host / "mux.json", description.dump());
    write(host / "README", "not named as a file by a value? it is: copied too");
    write(host / "other.m2v", "not named");
    kit.put_file(26, host / "mux.json");
    auto folder = kit.radio().folder();
    for (auto& service : description.at("services")) {
        for (auto& stream : service.at("streams")) {
            if (stream.contains("file")) {
                EXPECT_EQ(read(folder / stream.at("file").get<std::string>()), read(host / stream.at("file").get<std::string>()));
            }
        }
    }
    EXPECT_EQ(read(folder / "README"), read(host / "README"));
    EXPECT_FALSE(std::filesystem::exists(folder / "other.m2v"));
    EXPECT_EQ(kit.radio().station(545'000)->multiplex, "mux.json");
    std::string error;
    EXPECT_TRUE(kit.radio().open_multiplex("mux.json", error)) << error;
}

// What no receiver could play is refused as it is put on the air, with the reason, and nothing of
// it is copied: not found wanting at a tune long after, with only a debug line to say why.
TEST(RadioTests, PutRefusesWhatNoReceiverCouldPlay)
{
    auto device = make_test_device();
    RadioTestKit kit(*device);
    auto& radio = kit.radio();
    auto host = test_root() / "host";
    const auto description = put_default_description(host, 30);
    const auto good = make_test_stream({ 0x100 }, 40, 1'000'000);
    std::string noise(good.size(), '\0');
    uint32_t state = 12345;
    for (char& byte : noise) {
        state = state * 1103515245 + 12345;
        byte = static_cast<char>(state >> 24);
    }
    noise[0] = 0x47;
    auto with = [&](auto change) {
        auto changed = description;
        change(changed);
        return changed.dump();
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        { "empty.ts", "", "not a transport stream (the file is empty)" },
        { "noise.ts", noise, "not a transport stream (no sync byte in packet 1)" },
        { "cut.ts", std::string(good.begin(), good.end() - 100), "not a transport stream (not whole 188-byte packets: 88 bytes left over)" },
        { "cut.json", description.dump().substr(0, 200), "not JSON" },
        { "no-video.json", with([](auto& d) { d["services"][0]["streams"][0]["file"] = "absent.m2v"; }), "cannot read " },
        { "bad-pid.json", with([](auto& d) { d["services"][0]["streams"][0]["pid"] = 0x1FFF; }), "\"services[0].streams[0].pid\" is not a whole number" },
    };
    const auto table = read(radio.folder() / Radio::table_name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(host / c.name, c.bytes);
        auto refused = radio.put_multiplex(533'000, host / c.name);
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->find(c.reason), std::string::npos) << *refused;
        EXPECT_FALSE(std::filesystem::exists(radio.folder() / c.name));
        EXPECT_EQ(read(radio.folder() / Radio::table_name), table);
    }
    EXPECT_FALSE(radio.station(533'000));
}

// A description's stream files may already be in the radio's folder, as the defaults' are: one
// naming them is taken without them beside it.
TEST(RadioTests, DescriptionMayNameStreamsAlreadyOnTheAir)
{
    auto device = make_test_device();
    RadioTestKit kit(*device);
    auto host = test_root() / "host";
    auto description = put_default_description(host, 30);
    write(host / "first.json", description.dump());
    kit.put_file(24, host / "first.json");
    auto alone = test_root() / "alone";
    write(alone / "second.json", description.dump());
    EXPECT_FALSE(kit.radio().put_multiplex(545'000, alone / "second.json"));
    std::string error;
    EXPECT_TRUE(kit.radio().open_multiplex("second.json", error)) << error;
}

// A recording of some hundred megabytes takes seconds to read and check and as much memory again
// for each copy: it is read once, into one buffer, and every tune plays that; a file changed is
// read again.
TEST(RadioTests, ARecordingIsReadOnceForEveryTune)
{
    auto device = make_test_device();
    RadioTestKit kit(*device);
    auto& radio = kit.radio();
    const auto stream = make_test_stream({ 0x100, 0x101 }, 20'000, 4'000'000);
    auto host = test_root() / "host" / "rec.ts";
    write(host, std::string(stream.begin(), stream.end()));

    const uint64_t before = allocated_bytes();
    ASSERT_FALSE(radio.put_multiplex(533'000, host));
    std::vector<std::unique_ptr<MultiplexSource>> tunes;
    std::string error;
    for (int tune = 0; tune < 3; ++tune) {
        tunes.push_back(radio.open_multiplex("rec.ts", error));
        ASSERT_TRUE(tunes.back()) << error;
    }
    const uint64_t taken = allocated_bytes() - before;
    EXPECT_GE(taken, stream.size());
    EXPECT_LT(taken, stream.size() + stream.size() / 4);
    // Each tune plays the recording from its start.
    for (auto& tune : tunes) {
        std::vector<uint8_t> packets;
        tune->read(20'000, SYSTEMTIME {}, packets);
        EXPECT_EQ(packets, stream);
    }

    const auto other = make_test_stream({ 0x200 }, 30, 4'000'000);
    kit.put(24, "rec.ts", other);
    auto changed = radio.open_multiplex("rec.ts", error);
    ASSERT_TRUE(changed) << error;
    std::vector<uint8_t> packets;
    changed->read(30, SYSTEMTIME {}, packets);
    EXPECT_EQ(packets, other);
}

TEST(RadioTests, OpensRecordingsAndRefusesWhatDoesNotOpen)
{
    auto device = make_test_device();
    RadioTestKit kit(*device);
    kit.put(24, "good.ts", make_test_stream({ 0x100 }, 10, 1'000'000));
    kit.put(26, "noise.ts", std::vector<uint8_t>(10 * ts_packet_size, 0x55));
    kit.put(28, "empty.json", { '{', '}' });
    std::string error;
    EXPECT_TRUE(kit.radio().open_multiplex("GOOD.TS", error)) << error;
    for (auto name : { "noise.ts", "empty.json", "missing.ts" }) {
        error.clear();
        EXPECT_FALSE(kit.radio().open_multiplex(name, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

// The air's work is what the bench leaves out of the device's cost: counting anything but the
// reads' own time would hide some of the device's.
TEST(RadioTests, TheAirCountsTheTimeOfItsReadsAndNothingElse)
{
    auto device = make_test_device();
    RadioTestKit kit(*device);
    kit.put(24, "good.ts", make_test_stream({ 0x100 }, 10, 1'000'000));
    std::string error;
    auto source = kit.radio().open_multiplex("good.ts", error);
    ASSERT_TRUE(source) << error;
    auto thread_cpu_ns = [] {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return uint64_t(now.tv_sec) * 1'000'000'000 + uint64_t(now.tv_nsec);
    };
    const uint64_t counted_before = kit.radio().air_cpu_ns();
    uint64_t in_reads = 0;
    // Kept so that the work between reads is done.
    volatile uint64_t sum = 0;
    std::vector<uint8_t> packets;
    for (int round = 0; round < 10; ++round) {
        const uint64_t start = thread_cpu_ns();
        packets.clear();
        source->read(5'000, SYSTEMTIME {}, packets);
        in_reads += thread_cpu_ns() - start;
        // The same thread's own work between reads, as the tuner's is: more than the reads take.
        for (int pass = 0; pass < 4; ++pass)
            sum = std::accumulate(packets.begin(), packets.end(), uint64_t(sum)) * 31;
    }
    const uint64_t counted = kit.radio().air_cpu_ns() - counted_before;
    EXPECT_GT(counted, 0u);
    EXPECT_LE(counted, in_reads);
}

TEST(RadioTests, DefaultMultiplexesAreCopiedIntoTheFolder)
{
    auto source = test_root() / "defaults";
    for (uint32_t channel : default_multiplex_channels) {
        if (channel != 30)
            write(source / "descriptions" / ("channel-" + std::to_string(channel) + ".json"), "{}");
    }
    write(source / "streams" / "news.m2v", "video");
    write(source / "streams" / "news.mp2", "audio");
    auto folder = test_root() / "radio-here";
    std::filesystem::create_directories(folder);
    std::vector<std::string> problems;
    auto stations = install_default_multiplexes(folder, { source / "descriptions", source / "streams" }, problems);
    std::vector<RadioStation> expected {
        { 533'000, "channel-24.json", 80, 100 },
        { 545'000, "channel-26.json", 80, 100 },
        { 557'000, "channel-28.json", 80, 100 },
        { 593'000, "channel-34.json", 80, 100 },
    };
    EXPECT_EQ(stations, expected);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("channel-30.json"), std::string::npos);
    EXPECT_EQ(read(folder / "channel-24.json"), "{}");
    EXPECT_EQ(read(folder / "news.m2v"), "video");
    EXPECT_EQ(read(folder / "news.mp2"), "audio");
}

TEST(RadioTests, FreshRootGetsTheBuiltInDefaults)
{
    auto device = make_test_device();
    auto& radio = device->let_in<TunerAir, Radio>();
    EXPECT_TRUE(std::filesystem::exists(radio.folder() / Radio::table_name));
    // Each default either came or was named as missing.
    auto built_in = DefaultMultiplexFolders::built_in();
    for (uint32_t channel : default_multiplex_channels) {
        std::string name = "channel-" + std::to_string(channel) + ".json";
        bool there = std::filesystem::exists(built_in.descriptions / name);
        EXPECT_EQ(radio.station_carrying(name).has_value(), there) << name;
        EXPECT_EQ(has_line(*device, "radio: default multiplexes: cannot read " + (built_in.descriptions / name).string()), !there);
    }
}

} // namespace
