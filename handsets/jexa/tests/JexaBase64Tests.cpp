/*
 * Checks the library's Base64 encoder and decoder against coreutils' `base64`. The tests cover
 * round trips at lengths of every remainder mod 3 and checks that a short destination is left
 * untouched. They also cover how the decoder treats foreign characters and padding, and how
 * Unicode text travels as little-endian units with a closing zero unit.
 */
#include "handsets/jexa/tests/JexaTest.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

using namespace jexa::test;

namespace {

// coreutils' encoding of the bytes, as an independent reference.
std::string coreutils_base64(const std::string& bytes)
{
    // The process id in the name keeps test processes running in parallel from sharing a file.
    auto path = std::filesystem::temp_directory_path() / ("jexa-base64-" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // `-w0` turns off line wrapping, so the reference is one unbroken text like the encoder's.
    std::string command = "base64 -w0 " + path.string();
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            text.append(buffer, read);
        EXPECT_EQ(pclose(pipe), 0);
    }
    std::filesystem::remove(path);
    return text;
}

std::string encode(const std::string& bytes, int room)
{
    // The '#' fill shows which bytes the encoder actually wrote.
    std::string text(static_cast<size_t>(room), '#');
    LG_EncryptBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), text.data(), static_cast<int>(bytes.size()), room);
    return text;
}

} // namespace

TEST_F(JexaTest, Base64EqualsCoreutilsForEveryLengthModuloThree)
{
    // A fixed seed makes a failing length repeat exactly.
    std::mt19937 random(20261213);
    // The lengths cover remainders 1, 2 and 0, the values around 48, and large inputs.
    for (int length : { 1, 2, 3, 4, 5, 6, 47, 48, 49, 3847, 50000, 50001 }) {
        SCOPED_TRACE(length);
        std::string bytes(static_cast<size_t>(length), '\0');
        for (auto& byte : bytes)
            byte = static_cast<char>(random());
        int room = JexaBase64Room(length);
        std::string text = encode(bytes, room);
        std::string expected = coreutils_base64(bytes);
        // The room is the text plus its zero byte. For a length of 1 that is "QQ==" and a zero, 5
        // bytes.
        ASSERT_EQ(text.size(), expected.size() + 1);
        EXPECT_EQ(text.substr(0, expected.size()), expected);
        EXPECT_EQ(text.back(), '\0');

        std::string decoded(bytes.size(), '\0');
        // The decoder is given the text's room as its length and `length` as the capacity, and
        // returns the byte count.
        EXPECT_EQ(LG_DecryptBuffer(text.c_str(), reinterpret_cast<unsigned char*>(decoded.data()), room, length), length);
        EXPECT_EQ(decoded, bytes);
        // One byte short of room: the decoder says so before it writes past it.
        EXPECT_EQ(LG_DecryptBuffer(text.c_str(), reinterpret_cast<unsigned char*>(decoded.data()), room, length - 1), -1);
    }
}

TEST_F(JexaTest, TheEncoderWritesNothingWithoutRoomForTheTextAndItsZero)
{
    // 4 bytes fit "QQ==" but not its zero, so nothing is written. Empty input writes nothing at
    // all, not even the zero.
    EXPECT_EQ(encode("A", 4), "####");
    EXPECT_EQ(encode("A", 5), std::string("QQ==\0", 5));
    EXPECT_EQ(encode("", 5), "#####");
}

TEST_F(JexaTest, TheDecoderSkipsForeignCharactersAndStopsAtPadding)
{
    struct Case {
        std::string text;
        std::string bytes;
    };
    // CR, LF, NUL and '*' are skipped. The first '=' ends decoding, so "QQ==QUJD" gives only "A".
    // A last group of fewer than four characters yields nothing.
    const Case cases[] = {
        { std::string("QU\r\nJD\0REVG", 11), "ABCDEF" },
        { "QQ==QUJD", "A" },
        { "QUI=QUJD", "AB" },
        { "QUJ", "" },
        { "=QUJ", "" },
        { "*Q*U*J*D*", "ABC" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned char out[16] = {};
        int count = LG_DecryptBuffer(c.text.data(), out, static_cast<int>(c.text.size()), sizeof(out));
        // A negative count is taken as no bytes.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(std::max(count, 0))), c.bytes);
    }
}

TEST_F(JexaTest, TextTravelsAsLittleEndianUnitsWithTheirZeroUnit)
{
    // "照片.jpg" in ZolCommon's order, high byte first.
    const std::u16string name = u"照片.jpg";
    // `unicode` is the high-byte-first order the record keeps; `little` is the swapped order the
    // handset takes, and coreutils encodes it as the expected text.
    std::vector<unsigned char> unicode;
    std::string little;
    for (char16_t unit : name) {
        unicode.push_back(static_cast<unsigned char>(unit >> 8));
        unicode.push_back(static_cast<unsigned char>(unit));
        little.push_back(static_cast<char>(unit));
        little.push_back(static_cast<char>(unit >> 8));
    }
    unicode.insert(unicode.end(), { 0, 0 });
    little.append(2, '\0');
    std::string expected = coreutils_base64(little);

    char text[64];
    LG_EncryptText(unicode.data(), text, sizeof(text));
    EXPECT_EQ(std::string(text), expected);

    unsigned char back[64];
    // The 0xEE fill proves that only the units and their zero unit were written.
    std::memset(back, 0xEE, sizeof(back));
    LG_DecryptText(text, back, sizeof(back));
    EXPECT_EQ(std::vector<unsigned char>(back, back + unicode.size()), unicode);
    EXPECT_EQ(back[unicode.size()], 0xEE);

    // A text without its zero unit, and one of an odd byte count, end within what was decoded; a
    // destination too small for the text ends inside it.
    struct Case {
        std::string bytes;
        int room;
        std::vector<unsigned char> result;
    };
    // The first two cases end with a zero unit that is added, the odd trailing byte being dropped.
    // The last two write exactly `room` bytes and leave the next one untouched.
    const Case cases[] = {
        { std::string("A\0B\0", 4), 16, { 0, 'A', 0, 'B', 0, 0, 0xEE } },
        { std::string("A\0B", 3), 16, { 0, 'A', 0, 0, 0xEE } },
        { std::string("A\0B\0C\0\0\0", 8), 5, { 0, 'A', 0, 0, 'C', 0xEE } },
        { std::string("A\0", 2), 1, { 0, 0xEE } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.room);
        unsigned char out[16];
        std::memset(out, 0xEE, sizeof(out));
        LG_DecryptText(coreutils_base64(c.bytes).c_str(), out, c.room);
        EXPECT_EQ(std::vector<unsigned char>(out, out + c.result.size()), c.result);
    }
}
