// The five multiplexes every fresh device root gets, and the simulator's multiplex for the last
// channel of Taiwan's fast search: what the television's users will find in them, and their tables
// as an independent decoder reads them.

#include "platform/include/kernel/Utf8.h"
#include "world/broadcast/MultiplexBuilder.h"
#include "world/broadcast/MultiplexDescription.h"
#include "world/broadcast/tests/LibdvbpsiTables.h"

#include <iconv.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace kivo {
namespace {

namespace fs = std::filesystem;

const int channels[] = { 24, 26, 28, 30, 34 };

fs::path description_path(int channel) { return fs::path(KIVO_DEFAULT_DESCRIPTIONS) / ("channel-" + std::to_string(channel) + ".json"); }

MultiplexDescription read(int channel)
{
    std::ifstream file(description_path(channel));
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    auto description = parse_multiplex_description(text.str(), error);
    EXPECT_TRUE(description) << channel << ": " << error;
    return description.value_or(MultiplexDescription {});
}

bool has_accent(const std::string& utf8)
{
    auto code_points = utf8_code_points(utf8);
    return code_points && std::any_of(code_points->begin(), code_points->end(), [](char32_t c) { return c >= 0xC0 && c < 0x250; });
}

TEST(DefaultMultiplexes, HoldTheServicesOfAFreshDevice)
{
    int television = 0, radio = 0, nameless = 0, chinese = 0, latin = 0, accented = 0, most_on_one_channel = 0;
    std::vector<uint16_t> teletext_pages;
    for (int channel : channels) {
        const MultiplexDescription d = read(channel);
        EXPECT_EQ(d.frequency_khz, 533000u + (channel - 24) * 6000u) << channel; // the 6 MHz plan
        EXPECT_EQ(d.local_time_offset_minutes, 480);
        int television_here = 0;
        for (const ServiceDescription& service : d.services) {
            (service.service_type == 0x01 ? television : radio)++;
            television_here += service.service_type == 0x01;
            if (service.name.text.empty())
                ++nameless;
            else if (service.name.selector == 0x14)
                ++chinese;
            else if (service.name.selector == 0)
                ++latin;
            accented += has_accent(service.name.text);

            // Every service has a day of programmes, each with short and extended texts in Chinese
            // (16-bit units) and English.
            ASSERT_FALSE(service.rota.empty()) << service.service_id;
            unsigned minutes = 0;
            for (const RotaEntry& entry : service.rota) {
                minutes += entry.minutes;
                ASSERT_EQ(entry.texts.size(), 2u);
                EXPECT_EQ(entry.texts[0].language, "chi");
                EXPECT_EQ(entry.texts[0].name.selector, 0x14);
                EXPECT_FALSE(entry.texts[0].extended.text.empty());
                EXPECT_EQ(entry.texts[1].language, "eng");
                EXPECT_FALSE(entry.texts[1].extended.text.empty());
            }
            EXPECT_EQ(minutes, 24u * 60) << service.service_id;

            for (const StreamDescription& stream : service.streams)
                if (stream.kind == StreamKind::teletext)
                    for (const TeletextPage& page : stream.pages)
                        teletext_pages.push_back(page.number);
        }
        most_on_one_channel = std::max(most_on_one_channel, television_here);
    }
    EXPECT_EQ(television, 10);
    EXPECT_EQ(radio, 3);
    EXPECT_EQ(most_on_one_channel, 4);
    EXPECT_EQ(nameless, 1);
    EXPECT_GT(chinese, 0);
    EXPECT_GT(latin, 0);
    EXPECT_EQ(accented, 1);
    EXPECT_EQ(teletext_pages, (std::vector<uint16_t> { 100, 101, 102 }));
}

// The picture of each television service shows the name its SDT carries (Chinese names drawn in
// Chinese), and every picture of the streams table belongs to a service.
TEST(DefaultMultiplexes, EachPictureShowsTheNameTheServiceCarries)
{
    std::ifstream file(fs::path(KIVO_DEFAULT_DESCRIPTIONS) / "streams.json");
    const auto table = nlohmann::json::parse(file);
    std::map<std::string, std::string> drawn_name_of; // slug → the name the picture shows
    for (const auto& entry : table.at("streams"))
        if (entry.contains("video"))
            drawn_name_of[entry.at("slug").get<std::string>()] = entry.at("video").at("name").get<std::string>();
    std::set<std::string> shown;
    for (int channel : channels) {
        for (const ServiceDescription& service : read(channel).services) {
            for (const StreamDescription& stream : service.streams) {
                if (stream.kind != StreamKind::video)
                    continue;
                const std::string slug = fs::path(stream.file).stem().string();
                ASSERT_TRUE(drawn_name_of.count(slug)) << stream.file;
                EXPECT_EQ(drawn_name_of[slug], service.name.text) << "service " << service.service_id;
                shown.insert(slug);
            }
        }
    }
    EXPECT_EQ(shown.size(), drawn_name_of.size()) << "a picture no service shows";
}

// A DVB text (EN 300 468 Annex A) in UTF-8, its character table named by its first bytes; iconv
// does the tables' work. Empty when the text cannot be converted.
std::string dvb_text_utf8(const uint8_t* bytes, size_t size)
{
    std::string table = "ISO_6937";
    size_t skip = 0;
    if (size > 0 && bytes[0] >= 0x01 && bytes[0] <= 0x0B) {
        table = "ISO-8859-" + std::to_string(bytes[0] + 4);
        skip = 1;
    } else if (size >= 3 && bytes[0] == 0x10) {
        table = "ISO-8859-" + std::to_string(bytes[1] << 8 | bytes[2]);
        skip = 3;
    } else if (size > 0 && (bytes[0] == 0x11 || bytes[0] == 0x14)) {
        table = "UCS-2BE"; // 0x14: the Big5 subset of ISO/IEC 10646, in two-byte units
        skip = 1;
    } else if (size > 0 && bytes[0] == 0x15) {
        return std::string(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    }
    iconv_t converter = iconv_open("UTF-8", table.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string in(reinterpret_cast<const char*>(bytes) + skip, size - skip);
    std::string out(in.size() * 4 + 4, '\0');
    char* from = in.data();
    size_t left = in.size();
    char* to = out.data();
    size_t room = out.size();
    const bool converted = iconv(converter, &from, &left, &to, &room) != static_cast<size_t>(-1);
    iconv_close(converter);
    return converted ? out.substr(0, out.size() - room) : std::string();
}

// Each multiplex the simulator puts on the air without being told (the five of a fresh root, and
// the one of the last channel of the fast search) has, as libdvbpsi reads 21 seconds of it
// (libdvbpsi hands a table over when its next round begins, and the schedule goes round every
// 10 s): no broken section; the PAT and the SDT of its transport stream; a PMT with every stream of every
// service; each service's type and name in the SDT, the name read back through the character table
// its first byte names; the network's name in the NIT; present/following and schedule events for the
// services with a programme rota; the TDT and the TOT.
class DefaultMultiplexTables : public testing::TestWithParam<std::string> { };

TEST_P(DefaultMultiplexTables, DecodeWithLibdvbpsi)
{
#ifndef KIVO_DEFAULT_STREAMS
    GTEST_SKIP() << "the build makes no default streams";
#else
    const fs::path path = GetParam() == "channel-36-mux.json" ? fs::path(KIVO_SIM_SCRIPTS) / GetParam() : fs::path(KIVO_DEFAULT_DESCRIPTIONS) / GetParam();
    const fs::path folder = fs::temp_directory_path() / ("kivo-default-tables-" + std::to_string(getpid()) + "-" + path.stem().string());
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(KIVO_DEFAULT_STREAMS))
        fs::create_symlink(entry.path(), folder / entry.path().filename());
    {
        fs::copy_file(path, folder / path.filename());
        std::string error;
        auto source = open_multiplex_description((folder / path.filename()).string(), error);
        ASSERT_TRUE(source) << error;
        Bytes stream;
        const uint64_t per_step = source->bits_per_second() / (ts_packet_size * 8) / 10;
        for (int step = 0; step < 210; ++step)
            source->read(per_step, SYSTEMTIME { 2026, 12, 5, 11, 10, 20, static_cast<WORD>(20 + step / 10), static_cast<WORD>(step % 10 * 100) }, stream);
        const libdvbpsi::Decoded tables = libdvbpsi::decode_tables(stream);

        std::ifstream file(path);
        const auto description = nlohmann::json::parse(file);
        EXPECT_TRUE(tables.errors.empty()) << tables.errors.front();
        const auto tsid = description.at("transport_stream_id").get<uint16_t>();
        EXPECT_EQ(tables.pat_ts_id, tsid);
        EXPECT_EQ(tables.sdt_ts_id, tsid);
        for (const auto& service : description.at("services")) {
            const auto id = service.at("service_id").get<uint16_t>();
            SCOPED_TRACE(id);
            auto program = tables.programs.find(id);
            ASSERT_NE(program, tables.programs.end());
            EXPECT_EQ(program->second, service.at("pmt_pid").get<uint16_t>());
            ASSERT_TRUE(tables.pmts.count(id));
            EXPECT_EQ(tables.pmts.at(id).second.size(), service.at("streams").size());

            ASSERT_TRUE(tables.sdt.count(id));
            const libdvbpsi::Descriptor* described = libdvbpsi::find(tables.sdt.at(id).second, 0x48);
            ASSERT_TRUE(described);
            const auto decoded = libdvbpsi::decode(*described, dvbpsi_DecodeServiceDr);
            EXPECT_EQ(decoded.i_service_type, service.at("type") == "tv" ? 0x01 : 0x02);
            const auto& name = service.at("name");
            const std::string expected = name.is_string() ? name.get<std::string>() : name.at("text").get<std::string>();
            EXPECT_EQ(dvb_text_utf8(decoded.i_service_name, decoded.i_service_name_length), expected);

            if (!service.at("rota").empty()) {
                EXPECT_TRUE(tables.eit_tables.count({ 0x4E, id })) << "no present/following events";
                EXPECT_TRUE(tables.eit_tables.count({ 0x50, id })) << "no schedule";
            }
        }
        const libdvbpsi::Descriptor* network = libdvbpsi::find(tables.nit_network, 0x40);
        ASSERT_TRUE(network);
        const auto network_name = libdvbpsi::decode(*network, dvbpsi_DecodeNetworkNameDr);
        EXPECT_EQ(dvb_text_utf8(network_name.i_name_byte, network_name.i_name_length), description.at("network_name").get<std::string>());
        EXPECT_FALSE(tables.tdt.empty());
        EXPECT_FALSE(tables.tot.empty());
    }
    fs::remove_all(folder);
#endif
}

INSTANTIATE_TEST_SUITE_P(FreshRootAndLastChannel, DefaultMultiplexTables,
    testing::Values("channel-24.json", "channel-26.json", "channel-28.json", "channel-30.json", "channel-34.json", "channel-36-mux.json"),
    [](const testing::TestParamInfo<std::string>& info) {
        std::string name = fs::path(info.param).stem().string();
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// With the build's elementary streams beside them, each multiplex plays in ffmpeg with its
// services by name.
TEST(DefaultMultiplexes, PlayWithTheBuildsStreams)
{
#ifndef KIVO_DEFAULT_STREAMS
    GTEST_SKIP() << "the build makes no default streams";
#else
    const fs::path folder = fs::temp_directory_path() / ("kivo-default-multiplexes-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(KIVO_DEFAULT_STREAMS))
        fs::create_symlink(entry.path(), folder / entry.path().filename());
    for (int channel : channels) {
        fs::copy_file(description_path(channel), folder / description_path(channel).filename());
        std::string error;
        auto source = open_multiplex_description((folder / description_path(channel).filename()).string(), error);
        ASSERT_TRUE(source) << error;
        std::vector<uint8_t> packets;
        source->read(source->bits_per_second() * 3 / 1504, SYSTEMTIME { 2026, 12, 5, 11, 10, 20, 30, 0 }, packets);
        const fs::path file = folder / ("channel-" + std::to_string(channel) + ".ts");
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(packets.data()), static_cast<std::streamsize>(packets.size()));

        const MultiplexDescription d = read(channel);
        std::string command = "ffprobe -v error -show_entries program_tags=service_name -of csv=p=0 '" + file.string() + "'";
        FILE* pipe = popen(command.c_str(), "r");
        std::string names;
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            names += buffer;
        pclose(pipe);
        for (const ServiceDescription& service : d.services)
            EXPECT_NE(names.find(service.name.text + ",\n"), std::string::npos) << channel << ": " << service.name.text;
        EXPECT_EQ(std::system(("ffmpeg -hide_banner -v error -xerror -i '" + file.string() + "' -map 0:v? -map 0:a -f null - ").c_str()), 0)
            << channel;
    }
    fs::remove_all(folder);
#endif
}

} // namespace
} // namespace kivo
