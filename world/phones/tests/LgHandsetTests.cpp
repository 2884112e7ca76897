/*
 * Drives a simulated LG handset over its serial link with AT command lines and checks its answers
 * byte for byte. Each test adds the phone under one fixed address and connects it with echo
 * switched off. It then enters transfer mode with AT+SBEG and lists, uploads, downloads or deletes
 * files. Stored files are read back from a copy of the phone's data. The helpers build test
 * content and the Base64 text the handset is sent. Four models are covered: KG290, G7050, C3 and
 * KU990, each answering some commands in its own words.
 */
#include "platform/kernel/tests/TestDevice.h"

#include "world/phones/PhoneTextForm.h"
#include "world/phones/SimulatedPhones.h"
#include "world/phones/data/LgStore.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// The phone's address on the simulated link; every test adds, connects and looks up the phone
// under this one value.
constexpr PhoneAddress lg_phone = 0x0022A9000001ull;

// Names as LG handsets carry them, Base64 of UTF-16LE and a zero unit (made with coreutils).
constexpr std::string_view photo_name = "Z3FHci4AagBwAGcAAAA="; // "照片.jpg"
constexpr std::string_view pic_name = "cABpAGMAAAA=";           // "pic"
constexpr std::string_view sunset_name = "cwB1AG4AcwBlAHQALgBqAHAAZwAAAA==";
constexpr std::string_view bell_name = "YgBlAGwAbAAuAG0AaQBkAAAA";

class LgHandsetTest : public ::testing::Test {
protected:
    // Adds, pairs and connects the phone, then turns echo off. That answer still carries the
    // echoed "ATE0\r" because the line is read before it takes effect. Every later exchange is
    // compared without echo.
    void connect(std::u16string model, std::u16string maker = {})
    {
        ASSERT_EQ(phones().add_phone({ u"LG test", lg_phone, model, maker, u"354000000000001" }), PhoneError::None);
        phones().pair(lg_phone);
        phones().set_radio_power(true);
        ASSERT_EQ(phones().connect(lg_phone), PhoneError::None);
        ASSERT_EQ(exchange("ATE0\r"), "ATE0\r\r\nOK\r\n");
    }

    // The simulated phones live inside the current device, so this must be called again after the
    // device is replaced.
    SimulatedPhones& phones() { return device->let_in<BluetoothPeers, SimulatedPhones>(); }

    // Writes the bytes as one frame and answers what the phone sent by the time it is quiet.
    std::string exchange(std::string_view sent)
    {
        // A failed write is recorded but not fatal, so the answer gathered below is still
        // compared.
        EXPECT_EQ(phones().link_write({ reinterpret_cast<const uint8_t*>(sent.data()), sent.size() }), PhoneError::None);
        std::string answer;
        // A first short step lets the phone start answering; the loop then steps 1000 at a time
        // while link_next_output() holds, appending each read, and the read after the loop takes
        // whatever came last.
        device->advance(100);
        while (phones().link_next_output()) {
            device->advance(1000);
            auto bytes = phones().link_read();
            answer.append(bytes.begin(), bytes.end());
        }
        auto bytes = phones().link_read();
        return answer.append(bytes.begin(), bytes.end());
    }

    // Sends binary chunks through the same path as text, byte for byte.
    std::string exchange(const std::vector<uint8_t>& sent) { return exchange(std::string_view(reinterpret_cast<const char*>(sent.data()), sent.size())); }

    // Models answer AT+SBEG differently ("CONNECT" on the G7050, "ENTERED" on the C3), so the
    // expected answer is passed in.
    void enter_transfer_mode(std::string_view answer = "\r\nOK\r\n")
    {
        ASSERT_EQ(exchange("AT+SBEG\r"), answer);
        ASSERT_EQ(phones().link_transfer_mode(), true);
    }

    // Refreshes m_data from the phone on every call; the pointer returned points into m_data, so
    // it is only valid until the next call to file().
    const PhoneFileItem* file(std::u16string_view path)
    {
        m_data = phones().phone(lg_phone);
        return m_data ? m_data->find_file(path) : nullptr;
    }

    // Tests that loop over models replace this device per case, so the phone added under lg_phone
    // and its store belong to that case alone.
    std::unique_ptr<Device> device = test::make_test_device();
    std::optional<PhoneData> m_data;
};

// Content that does not repeat every 256 bytes: the i >> 8 term shifts each block by one. With
// seed 3, byte 0 is 3 and byte 256 is (3 + 1792 + 1) mod 256 = 4.
std::vector<uint8_t> pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

// Standard padded Base64, used to build what the handset is sent and what it should answer.
std::string base64(const std::vector<uint8_t>& bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Missing bytes of the last group read as zero. The check k <= remaining gives 2, 3 or 4
        // characters for 1, 2 or 3+ bytes, and the rest of the four are '='.
        uint32_t group = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) | (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        for (size_t k = 0; k < 4; ++k)
            text += k <= bytes.size() - i ? alphabet[group >> (18 - 6 * k) & 63] : '=';
    }
    return text;
}

} // namespace

// Each case runs the same command lines on a fresh device and compares each model's own answers.
TEST_F(LgHandsetTest, EachModelAnswersTheWordsCharsetsAndFreeSpaceItsOwnWay)
{
    struct Case {
        const char16_t* model;
        const char16_t* maker;
        const char* info;
        const char* begin;
        const char* utf8;
        const char* free;
    } cases[] {
        { u"KG290", u"", "", "\r\nOK\r\n", "\r\nOK\r\n", "\r\n+DDLW: 6089584\r\n\r\nOK\r\n" },
        { u"G7050", u"", "\r\n+DDLI: 1,1,1,\"+SBEG\",\"+SEND\",\"UTF-8\"\r\n\r\nOK\r\n", "\r\nCONNECT\r\n", "\r\nERROR\r\n", "\r\n+DDLW: 0,0,6089584\r\n\r\nOK\r\n" },
        { u"C3", u"", "\r\n+DDLI: 1,1,1,\"+SBEG\",\"+SEND\",\"UTF-8\"\r\n\r\nOK\r\n", "\r\nENTERED\r\n", "\r\nOK\r\n", "\r\n+DDLW: 6089584\r\n\r\nOK\r\n" },
        { u"KU990", u"LG", "\r\n+DDLI: 1,1,1,\"+SBEG\",\"+SEND\",\"UTF-8\"\r\n\r\nOK\r\n", "\r\nOK\r\n", "\r\nOK\r\n", "\r\n+DDLW: 6089584\r\n\r\nOK\r\n" },
    };
    // The trace names the model in failure messages.
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.model, c.model + std::char_traits<char16_t>::length(c.model)));
        device.reset();
        device = test::make_test_device();
        connect(c.model, c.maker);
        EXPECT_EQ(exchange("AT+DDLI=?\r"), c.info);
        EXPECT_EQ(exchange("AT+CSCS=\"UTF-8\"\r"), c.utf8);
        EXPECT_EQ(exchange("AT+CSCS=\"HEX\"\r"), "\r\nOK\r\n");
        // Outside transfer mode the free-space query is refused; inside, it is answered with one
        // number or, on the G7050, three.
        EXPECT_EQ(exchange("AT+DDLW=?\r"), "\r\nERROR\r\n");
        enter_transfer_mode(c.begin);
        EXPECT_EQ(exchange("AT+DDLW=?\r"), c.free);
        EXPECT_EQ(exchange("AT+SEND\r"), "\r\nOK\r\n");
        // AT+SEND ends transfer mode on every model.
        EXPECT_EQ(phones().link_transfer_mode(), false);
    }
}

// Echo starts off here because connect() turned it off.
TEST_F(LgHandsetTest, OutsideTransferModeTheFileCommandsAreRefusedWhileEchoIsObeyed)
{
    connect(u"KG290");
    for (auto* command : { "AT+DDLR=0\r", "AT+DDLD=1,1\r", "AT+DDLU=1,\"x\",1,1,5,5\r", "AT+DDLW=1,\"1213103000.jpg\",\"cABpAGMAAAA=\",3,8,1,1\r" })
        EXPECT_EQ(exchange(command), "\r\nERROR\r\n") << command;
    EXPECT_EQ(phones().link_echo(), false);
    // The line that turns echo on is read before it takes effect.
    EXPECT_EQ(exchange("ATE1\r"), "\r\nOK\r\n");
    EXPECT_EQ(phones().link_echo(), true);
    // With echo on, AT+SBEG is echoed and also enters transfer mode.
    EXPECT_EQ(exchange("AT+SBEG\r"), "AT+SBEG\r\r\nOK\r\n");
    // ATE0 is echoed because it is read while echo is still on.
    EXPECT_EQ(exchange("ATE0\r"), "ATE0\r\r\nOK\r\n");
    EXPECT_EQ(phones().link_echo(), false);
    EXPECT_EQ(phones().link_transfer_mode(), true);
}

// Folder 0 lists the folders with their numbers; a folder number lists its files with size, type
// code and a date text; a folder with no entry is refused.
TEST_F(LgHandsetTest, TheListingGivesTheNumberedFoldersAndTheirFiles)
{
    connect(u"KG290");
    enter_transfer_mode();
    EXPECT_EQ(exchange("AT+DDLR=0\r"), "\r\n+DDLR: 1,\"SQBtAGEAZwBlAHMAAAA=\",1\r\n\r\n+DDLR: 2,\"UwBvAHUAbgBkAHMAAAA=\",2\r\n\r\nOK\r\n");
    EXPECT_EQ(exchange("AT+DDLR=2\r"), "\r\n+DDLR: 2,1,\"" + std::string(bell_name) + "\",2104,11,\"20261001080000\"\r\n\r\n+DDLR: 2,2,\"cwBvAG4AZwAuAG0AcAAzAAAA\",1850000,42,\"20261009214000\"\r\n\r\nOK\r\n");
    EXPECT_EQ(exchange("AT+DDLR=7\r"), "\r\nERROR\r\n");
}

// The fields after the title are the chunk size, type code, chunk number and chunk count: here
// 50,000 bytes, type 8, chunk 1 of 2.
TEST_F(LgHandsetTest, AGenericUploadGathersItsChunksIntoOneFileUnderTheDateName)
{
    connect(u"KG290");
    enter_transfer_mode();
    auto bytes = pattern(70000, 3);
    std::string header = "AT+DDLW=1,\"1213103000.jpg\",\"" + std::string(photo_name) + "\"";
    // "> " asks for the chunk's data.
    EXPECT_EQ(exchange(header + ",50000,8,1,2\r"), "\r\n> ");
    // The chunk comes in pieces; the one that brings the announced count is answered.
    EXPECT_EQ(exchange(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3847)), "");
    // 3847 + 46153 = 50000 bytes, the announced size, so only this piece is answered.
    EXPECT_EQ(exchange(std::vector<uint8_t>(bytes.begin() + 3847, bytes.begin() + 50000)), "\r\nOK\r\n");
    // Nothing is stored until the last chunk arrives.
    EXPECT_FALSE(file(u"/Images/1213103000.jpg"));
    EXPECT_EQ(exchange(header + ",20000,8,2,2\r"), "\r\n> ");
    // Base64 of the second chunk, ended by 0x1A.
    std::string text = base64({ bytes.begin() + 50000, bytes.end() });
    EXPECT_EQ(exchange(text), "");
    EXPECT_EQ(exchange("\x1A"), "\r\nOK\r\n");
    auto* stored = file(u"/Images/1213103000.jpg");
    ASSERT_TRUE(stored);
    // Both chunks together are the 70,000 bytes, stored under the date name with the Base64 title
    // decoded.
    EXPECT_EQ(phone_file_content(*stored), bytes);
    EXPECT_EQ(stored->title, u"照片.jpg");
    EXPECT_EQ(stored->type_code, 8);
    // It is the phone's data, in its text form too.
    PhoneData read_back;
    // Writing the phone's data as text and reading it back gives zero and the same data.
    EXPECT_EQ(PhoneTextForm::read(PhoneTextForm::write(*m_data), read_back), 0u);
    EXPECT_EQ(read_back, *m_data);
    // A file in Base64 without a new name comes as one chunk, larger than a chunk may be.
    EXPECT_EQ(exchange("AT+DDLW=1,\"1213103001.jpg\",\"" + std::string(photo_name) + "\",70000,8,1,1\r"), "\r\n> ");
    EXPECT_EQ(exchange(base64(bytes)), "");
    EXPECT_EQ(exchange("\x1A"), "\r\nOK\r\n");
    ASSERT_TRUE(file(u"/Images/1213103001.jpg"));
    EXPECT_EQ(phone_file_content(*file(u"/Images/1213103001.jpg")), bytes);
    // One chunk of a two-chunk upload may not exceed 50,000 bytes, so 50,001 is refused.
    EXPECT_EQ(exchange("AT+DDLW=1,\"1213103002.jpg\",\"" + std::string(photo_name) + "\",50001,8,1,2\r"), "\r\nERROR\r\n");
    // Names it could not keep as text are refused.
    EXPECT_EQ(exchange("AT+DDLW=1,\"\xDE\xCE.jpg\",\"" + std::string(pic_name) + "\",3,8,1,1\r"), "\r\nERROR\r\n");
    // A date name with a different Base64 title that is not accepted either.
    EXPECT_EQ(exchange("AT+DDLW=1,\"1213103000.jpg\",\"AQAAAA==\",3,8,1,1\r"), "\r\nERROR\r\n");
}

// The G7050 header carries the file name and the title; the C3 header carries only the title, and
// the file is stored as the title plus ".mid".
TEST_F(LgHandsetTest, TheG7050TakesOneHeaderAnd128ByteChunksAndTheC3TheWholeFile)
{
    auto bytes = pattern(300, 9);
    struct Case {
        const char16_t* model;
        const char* header;
        const char16_t* path;
        const char* begin;
    } cases[] {
        { u"G7050", "AT+DDLW=2,\"1213103000.mid\",\"cABpAGMAAAA=\",300,20,0,0,0,0\r", u"/Sounds/1213103000.mid", "\r\nCONNECT\r\n" },
        { u"C3", "AT+DDLW=2,\"cABpAGMAAAA=\",300,11,0,0,0,0\r", u"/Sounds/pic.mid", "\r\nENTERED\r\n" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.header));
        // Each model is tried with raw chunks and with Base64 chunks, each on a fresh device.
        for (bool in_base64 : { false, true }) {
            device.reset();
            device = test::make_test_device();
            connect(c.model);
            enter_transfer_mode(c.begin);
            EXPECT_EQ(exchange(c.header), "\r\n> ");
            bool g7050 = std::u16string_view(c.model) == u"G7050";
            // On the G7050 the 300 bytes go as 128, 128 and 44; the C3 takes all 300 at once.
            size_t chunk = g7050 ? 128 : bytes.size();
            for (size_t at = 0; at < bytes.size(); at += chunk) {
                std::vector<uint8_t> part(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + chunk));
                // Raw chunks are answered one by one; Base64 chunks are answered only by the
                // closing 0x1A.
                EXPECT_EQ(exchange(in_base64 ? base64(part) : std::string(part.begin(), part.end())), in_base64 ? "" : "\r\nOK\r\n");
            }
            if (in_base64) {
                EXPECT_EQ(exchange("\x1A"), "\r\nOK\r\n");
            }
            auto* stored = file(c.path);
            ASSERT_TRUE(stored) << in_base64;
            EXPECT_EQ(phone_file_content(*stored), bytes);
            EXPECT_EQ(stored->title, u"pic");
        }
    }
}

// The last two numbers of AT+DDLU are the size asked for and the file's size; the asked size
// chooses raw or Base64.
TEST_F(LgHandsetTest, DownloadsComeRawOrInBase64AsTheirChunksAsk)
{
    connect(u"KG290");
    enter_transfer_mode();
    auto sunset = phone_file_content(*file(u"/Images/sunset.jpg"));
    // 58,312 bytes encode to ceil(58312 / 3) × 4 = 77,752 characters.
    ASSERT_EQ(sunset.size(), 58312u);
    auto expect_chunk = [&](const std::string& command, std::string_view data) {
        EXPECT_EQ(exchange(command), "\r\n> " + std::string(data) + "\r\nOK\r\n") << command;
    };
    std::string sunset_raw(sunset.begin(), sunset.end());
    std::string sunset_text = base64(sunset);
    std::string command = "AT+DDLU=1,\"" + std::string(sunset_name) + "\"";
    // Raw: 50,000 and 8,312 bytes. In Base64 the text and one more (77,753 characters): the second
    // chunk says which; its first chunk is asked alike and comes raw.
    expect_chunk(command + ",1,2,50000,58312\r", sunset_raw.substr(0, 50000));
    expect_chunk(command + ",2,2,8312,58312\r", sunset_raw.substr(50000));
    // 77,753 − 50,000 = 27,753 asks for Base64, and the answer is the text from character 50,000
    // on.
    expect_chunk(command + ",2,2,27753,58312\r", sunset_text.substr(50000));
    auto bell = phone_file_content(*file(u"/Sounds/bell.mid"));
    std::string bell_command = "AT+DDLU=2,\"" + std::string(bell_name) + "\",1,1,";
    expect_chunk(bell_command + "2104,2104\r", std::string(bell.begin(), bell.end()));
    // 2104 bytes encode to 702 × 4 = 2808 characters; asking 2808 + 1 = 2809 gets Base64.
    expect_chunk(bell_command + "2809,2104\r", base64(bell));
    // The next download delivers fewer bytes than announced.
    phones().set_download_shortfall(lg_phone, 4);
    // Only the one download is cut short by 4 bytes (2100 of 2104); the next is whole again.
    expect_chunk(bell_command + "2104,2104\r", std::string(bell.begin(), bell.end() - 4));
    expect_chunk(bell_command + "2104,2104\r", std::string(bell.begin(), bell.end()));
    // Refused: a size that asks neither form, the file asked in the wrong folder, and a name that
    // is not Base64.
    for (auto* refused : { "AT+DDLU=2,\"YgBlAGwAbAAuAG0AaQBkAAAA\",1,1,2000,2104\r", "AT+DDLU=1,\"YgBlAGwAbAAuAG0AaQBkAAAA\",1,1,2104,2104\r", "AT+DDLU=2,\"!!\",1,1,2104,2104\r" })
        EXPECT_EQ(exchange(refused), "\r\nERROR\r\n") << refused;
}

// The G7050 is asked by plain name and answers Base64 in 128-character pieces, comma separated:
// 2808 characters make 22 pieces, the last 120 long.
TEST_F(LgHandsetTest, TheG7050GivesAFileByItsNameInBase64AndTheC3EndsWithoutCarrier)
{
    connect(u"G7050");
    enter_transfer_mode("\r\nCONNECT\r\n");
    auto bell = base64(phone_file_content(*file(u"/Sounds/bell.mid")));
    std::string parameters;
    for (size_t at = 0; at < bell.size(); at += 128)
        parameters += (at ? "," : "") + bell.substr(at, 128);
    EXPECT_EQ(exchange("AT+DDLU=\"bell.mid\"\r"), "\r\n> " + parameters + "\r\nOK\r\n");
    EXPECT_EQ(exchange("AT+DDLU=\"none.mid\"\r"), "\r\nERROR\r\n");

    device.reset();
    device = test::make_test_device();
    connect(u"C3");
    enter_transfer_mode("\r\nENTERED\r\n");
    auto raw = phone_file_content(*file(u"/Sounds/bell.mid"));
    // The C3 sends the file raw and closes with "NO CARRIER" in place of "OK".
    EXPECT_EQ(exchange("AT+DDLU=2,\"" + std::string(bell_name) + "\",1,1,2104,2104\r"), "\r\n> " + std::string(raw.begin(), raw.end()) + "\r\nNO CARRIER\r\n");
}

// Files are found by folder and place, by folder and plain name, by folder and Base64 title, and
// on the G7050 by a quoted plain name.
TEST_F(LgHandsetTest, DeletesFindTheFileByPlaceOrName)
{
    struct Case {
        const char16_t* model;
        const char* command;
        const char16_t* gone;
    } cases[] {
        { u"KG290", "AT+DDLD=2,2\r", u"/Sounds/song.mp3" },
        { u"KG290", "AT+DDLD=2,bell.mid\r", u"/Sounds/bell.mid" },
        { u"KG290", "AT+DDLD=1,\"cwB1AG4AcwBlAHQALgBqAHAAZwAAAA==\"\r", u"/Images/sunset.jpg" },
        { u"G7050", "AT+DDLD=1,\"sunset.jpg\"\r", u"/Images/sunset.jpg" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.command);
        device.reset();
        device = test::make_test_device();
        connect(c.model);
        enter_transfer_mode(std::u16string_view(c.model) == u"G7050" ? "\r\nCONNECT\r\n" : "\r\nOK\r\n");
        EXPECT_EQ(exchange(c.command), "\r\nOK\r\n");
        EXPECT_FALSE(file(c.gone));
        // One deletion leaves four files, and repeating the command is refused as the file is
        // gone.
        EXPECT_EQ(m_data->files.size(), 4u);
        EXPECT_EQ(exchange(c.command), "\r\nERROR\r\n");
    }
}

// The store keeps no part of an upload that is cancelled, escaped or too big.
TEST_F(LgHandsetTest, CancelEscapeAndAFullStoreDropTheHalfReceivedFile)
{
    connect(u"KG290");
    enter_transfer_mode();
    std::string header = "AT+DDLW=1,\"1213103000.jpg\",\"" + std::string(pic_name) + "\"";
    auto chunk = pattern(50000, 1);
    std::string first(chunk.begin(), chunk.end());
    // A first chunk taken, then cancelled: the second is refused as a chunk of nothing.
    for (std::string_view drop : { "AT+CANCEL\r", "\x1B\x1B"
                                                  "AT+CANCEL\r" }) {
        EXPECT_EQ(exchange(header + ",50000,8,1,2\r"), "\r\n> ");
        EXPECT_EQ(exchange(first), "\r\nOK\r\n");
        EXPECT_EQ(exchange(drop), "\r\nOK\r\n");
        // Chunk 2 of 2 with no chunk 1 in progress is refused.
        EXPECT_EQ(exchange(header + ",10,8,2,2\r"), "\r\nERROR\r\n");
    }
    // ESC ESC after Base64 data drops the file being received.
    EXPECT_EQ(exchange(header + ",3,8,1,1\r"), "\r\n> ");
    // "AAAA" is read as Base64 data until the two ESC bytes drop it, with no answer.
    EXPECT_EQ(exchange("AAAA\x1B\x1B"), "");
    // AT+SEND is taken as a command again and leaves transfer mode, so it has to be entered again
    // below.
    EXPECT_EQ(exchange("AT+SEND\r"), "\r\nOK\r\n");
    EXPECT_FALSE(file(u"/Images/1213103000.jpg"));

    // A store too full for the chunk ends the transfer.
    PhoneData full = *phones().phone(lg_phone);
    // A file sized to the free space less ten bytes leaves exactly 10 bytes free.
    full.files.push_back({ u"/Sounds/big.mp3", false, static_cast<uint32_t>(LgStore::free_bytes(full) - 10), {} });
    ASSERT_EQ(phones().set_data(lg_phone, full), PhoneError::None);
    enter_transfer_mode();
    EXPECT_EQ(exchange(header + ",11,8,1,1\r"), "\r\n> ");
    // 11 bytes do not fit, so the transfer ends with "EXITEND" and nothing is stored.
    EXPECT_EQ(exchange("01234567890"), "\r\nEXITEND\r\n");
    EXPECT_FALSE(file(u"/Images/1213103000.jpg"));
    EXPECT_EQ(exchange(header + ",10,8,1,1\r"), "\r\n> ");
    // 10 bytes fit exactly and the file is stored.
    EXPECT_EQ(exchange("0123456789"), "\r\nOK\r\n");
    EXPECT_TRUE(file(u"/Images/1213103000.jpg"));
}
