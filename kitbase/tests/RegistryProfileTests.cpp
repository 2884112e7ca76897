/*
 * Exercises the registry-backed profile functions against an INI file in the application folder,
 * which the fixture writes before each test. A read of that file mirrors the whole section into
 * the registry, under the root key plus the file name, and later reads come from the registry.
 * Writes go only to the registry, while an INI file elsewhere is read and written directly. The
 * helpers read values and test keys straight through the registry API, so a test can tell mirrored
 * state from file state, and they set the FlushKey policy value consulted on writes. Other tests
 * cover the private-profile functions, which always work on the file, including a file in UTF-8.
 */
#include "kitbase/tests/KitbaseTest.h"

#include "platform/registry/Registry.h"

#include <filesystem>

using namespace kitbase::test;

namespace {

constexpr const char16_t* ini = u"\\NAND\\App\\BT\\mobile_setting.ini";
// The key under HKEY_LOCAL_MACHINE that the default root gives this file; each section becomes a
// subkey below it.
constexpr const char16_t* mirror = u"Software\\ZOLSOFT\\Applicaton\\mobile_setting.ini";

class RegistryProfileTest : public KitbaseTest {
protected:
    RegistryProfileTest()
    {
        // Written with bare line feeds, as our own tools write text.
        write_file(ini, "; phone link\n[COM]\nDUNCOM=COM3\nBAUD=115200\n[mobile]\nShowUI=2\nName=Car\n");
    }

    // Returns nullopt when the key does not open, the value is missing, or the value is not
    // REG_SZ.
    static std::optional<std::u16string> registry_text(const std::u16string& key_path, const char16_t* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        WCHAR text[512] = {};
        // RegQueryValueEx takes the room in bytes: 512 WCHARs are 1024 bytes.
        DWORD size = sizeof(text);
        DWORD type = 0;
        LONG result = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
        // Closed before the result is checked, so the key is released on both return paths.
        RegCloseKey(key);
        if (result != ERROR_SUCCESS || type != REG_SZ)
            return std::nullopt;
        return std::u16string(text);
    }

    static bool key_exists(const std::u16string& key_path)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    // Creates or opens the key two levels above the mirror and stores FlushKey with the given
    // type. The ASSERT ends only this helper when the key cannot be made.
    static void set_flush_key(DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\ZOLSOFT", 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition), ERROR_SUCCESS);
        RegSetValueEx(key, u"FlushKey", 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }

    struct Read {
        DWORD result;
        std::u16string text;
    };
    // bytes is the room in bytes; the default 2 * MAX_PATH is the whole buffer, and a smaller
    // value lets a case shrink the room without a smaller buffer.
    static Read read(const char16_t* section, const char16_t* key, const char16_t* path = ini, DWORD bytes = 2 * MAX_PATH)
    {
        WCHAR buffer[MAX_PATH];
        DWORD result = GetRegProfileString(section, key, u"none", buffer, bytes, path);
        return { result, buffer };
    }

    size_t flushes() { return device->component<kivo::Registry>().flush_count(); }
};

} // namespace

TEST_F(RegistryProfileTest, AFirstReadMirrorsTheSectionAndLaterReadsTrustTheRegistry)
{
    // Asking for DUNCOM alone also brings BAUD into the registry, which shows that the first read
    // mirrors the whole section. The result 10 is five characters of two bytes each.
    auto first = read(u"COM", u"DUNCOM");
    EXPECT_EQ(first.result, 10u); // "COM3" and its terminating zero
    EXPECT_EQ(first.text, u"COM3");
    EXPECT_EQ(registry_text(std::u16string(mirror) + u"\\COM", u"BAUD"), u"115200");

    // The file now says COM9 with CRLF endings, yet the reads below still give COM3, so they never
    // reach the file.
    write_file(ini, "[COM]\r\nDUNCOM=COM9\r\n");
    EXPECT_EQ(read(u"COM", u"DUNCOM").text, u"COM3");
    // The path is matched without regard to case.
    EXPECT_EQ(read(u"COM", u"DUNCOM", u"\\nand\\APP\\bt\\MOBILE_SETTING.INI").text, u"COM3");
    // A key the section lacks gives the default; the file is not asked again.
    EXPECT_EQ(read(u"COM", u"Parity").result, 0u);
    EXPECT_EQ(read(u"COM", u"Parity").text, u"none");
}

TEST_F(RegistryProfileTest, DefaultsComeBackForWhatIsMissingTooLongOrDoesNotFit)
{
    write_file(ini, "[COM]\nDUNCOM=COM3\nLong=" + std::string(200, 'x') + "\n");
    struct Case {
        const char16_t* section;
        const char16_t* key;
        DWORD bytes;
        DWORD result;
        const char16_t* text;
    };
    // Long is refused although its 402 bytes fit in 520, so a length limit applies apart from the
    // room. With 8 bytes (four WCHARs), "COM3" needs 10 and no longer fits, and the default is cut
    // to three characters plus the zero.
    const Case cases[] = {
        { u"COM", u"DUNCOM", 520, 10, u"COM3" },
        { u"COM", u"Long", 520, 0, u"none" }, // 402 bytes with its zero
        { u"COM", u"DUNCOM", 8, 0, u"non" },  // no room for the value; the default is cut to fit
        { u"Nowhere", u"DUNCOM", 520, 0, u"none" },
    };
    for (auto& c : cases) {
        auto got = read(c.section, c.key, ini, c.bytes);
        EXPECT_EQ(got.result, c.result) << kivo::to_utf8(c.key) << " " << c.bytes;
        EXPECT_EQ(got.text, c.text) << kivo::to_utf8(c.key) << " " << c.bytes;
    }
    // The caller's room is never passed, even by a default longer than it.
    WCHAR small[4] = { u'a', u'b', u'c', u'd' };
    // A room of 6 bytes is three WCHARs, less than small's 8 bytes: "a " and the zero fill it, and
    // small[3] keeps its 'd'.
    GetRegProfileString(u"COM", u"Missing", u"a much longer default", small, 6, ini);
    EXPECT_EQ(std::u16string(small), u"a ");
    EXPECT_EQ(small[3], u'd');
}

TEST_F(RegistryProfileTest, AnIniFileElsewhereIsReadAndWrittenDirectly)
{
    write_file(u"\\NAND\\other.ini", "[COM]\nDUNCOM=COM5\n");
    // The direct path answers 1 for success rather than a byte count.
    EXPECT_EQ(read(u"COM", u"DUNCOM", u"\\NAND\\other.ini").result, 1u);
    EXPECT_EQ(read(u"COM", u"DUNCOM", u"\\NAND\\other.ini").text, u"COM5");
    EXPECT_EQ(WriteRegProfileString(u"COM", u"DUNCOM", u"COM6", u"\\NAND\\other.ini"), 1);
    EXPECT_EQ(GetRegProfileInt(u"COM", u"Missing", 77, u"\\NAND\\other.ini"), 77);
    // The direct write rewrites the whole file, each line starting with a space and ending in
    // CRLF.
    EXPECT_EQ(read_file(u"\\NAND\\other.ini"), " [COM]\r\n DUNCOM=COM6\r\n");
    // Working on the file directly leaves no key in the registry.
    EXPECT_FALSE(key_exists(u"Software\\ZOLSOFT"));
}

TEST_F(RegistryProfileTest, AFirstWriteKeepsTheSectionsOtherValuesReadable)
{
    // The first write mirrors the whole section before changing DUNCOM, which is why BAUD still
    // reads from the registry afterwards.
    EXPECT_EQ(WriteRegProfileString(u"COM", u"DUNCOM", u"COM7", ini), 1);
    EXPECT_EQ(read(u"COM", u"DUNCOM").text, u"COM7");
    EXPECT_EQ(read(u"COM", u"BAUD").text, u"115200");
    // The INI file itself is never written.
    EXPECT_EQ(read_file(ini), "; phone link\n[COM]\nDUNCOM=COM3\nBAUD=115200\n[mobile]\nShowUI=2\nName=Car\n");
}

TEST_F(RegistryProfileTest, MirroringAnotherSectionNeverOverwritesWrittenValues)
{
    // This write mirrors [mobile]; the later read of COM mirrors [COM] and must leave the written
    // ShowUI at 0, not the file's 2.
    EXPECT_EQ(WriteRegProfileString(u"mobile", u"ShowUI", u"0", ini), 1);
    EXPECT_EQ(read(u"COM", u"DUNCOM").text, u"COM3");
    EXPECT_EQ(GetRegProfileInt(u"mobile", u"ShowUI", 9, ini), 0);
    EXPECT_EQ(read(u"mobile", u"Name").text, u"Car");
}

// "12abc" gives 12, "abc" gives 0 rather than the default, and "-3" gives -3; only a missing key
// gives the default.
TEST_F(RegistryProfileTest, NumbersAreTheTextsLeadingDecimalNumber)
{
    WriteRegProfileString(u"COM", u"Mixed", u"12abc", ini);
    WriteRegProfileString(u"COM", u"Letters", u"abc", ini);
    WriteRegProfileString(u"COM", u"Negative", u"-3", ini);
    EXPECT_EQ(GetRegProfileInt(u"COM", u"Mixed", 5, ini), 12);
    EXPECT_EQ(GetRegProfileInt(u"COM", u"Letters", 5, ini), 0);
    EXPECT_EQ(GetRegProfileInt(u"COM", u"Negative", 5, ini), -3);
    EXPECT_EQ(GetRegProfileInt(u"COM", u"Missing", 5, ini), 5);
}

// Each case runs its writes in a new process, because the policy is read with a process's first
// write and then kept. With no value or a string the writes are flushed; only a DWORD zero turns
// flushing off.
TEST_F(RegistryProfileTest, WritesAreFlushedUnlessFlushKeySaysZeroAndAFailedFlushFailsTheWrite)
{
    const DWORD zero = 0;
    const char16_t text[] = u"0";
    struct Case {
        const char* name;
        std::function<void()> setup;
        bool flushed;
    };
    const Case cases[] = {
        { "no value", [] {}, true },
        { "a string", [&] { set_flush_key(REG_SZ, text, sizeof(text)); }, true },
        { "zero", [&] { set_flush_key(REG_DWORD, &zero, sizeof(zero)); }, false },
    };
    // A folder in the registry file's place keeps a flush from writing it.
    const auto registry_file = device->component<kivo::Registry>().file_path();
    // Gives each case its own program image: writer0.exe, writer1.exe and so on.
    int program = 0;
    for (auto& c : cases) {
        c.setup();
        size_t before = flushes();
        size_t after_second = 0;
        int unflushable = -1;
        run_in_process(u"\\NAND\\App\\writer" + kivo::to_utf16(std::to_string(program++)) + u".exe", [&] {
            WriteRegProfileString(u"COM", u"DUNCOM", u"COM4", ini);
            // The policy was read with the first write and is kept.
            const DWORD one = 1;
            set_flush_key(REG_DWORD, &one, sizeof(one));
            WriteRegProfileString(u"COM", u"DUNCOM", u"COM5", ini);
            after_second = flushes();
            // A directory put where the registry file lies makes the third write's flush fail.
            // When flushing is on, that write returns 0; with flushing off it still returns 1.
            std::filesystem::remove(registry_file);
            std::filesystem::create_directory(registry_file);
            unflushable = WriteRegProfileString(u"COM", u"DUNCOM", u"COM6", ini);
            // Removing the directory lets later flushes write the file again.
            std::filesystem::remove(registry_file);
        });
        // With flushing on, the two writes make two flushes. The FlushKey of 1 set between them
        // changes nothing, because the policy was already read.
        EXPECT_EQ(after_second - before, c.flushed ? 2u : 0u) << c.name;
        EXPECT_EQ(unflushable, c.flushed ? 0 : 1) << c.name << ": a write that was not flushed as asked fails";
        HKEY key = nullptr;
        // Deleting FlushKey lets the next case's setup start from no value.
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\ZOLSOFT", 0, KEY_WRITE, &key);
        RegDeleteValue(key, u"FlushKey");
        RegCloseKey(key);
    }
}

TEST_F(RegistryProfileTest, TheRootCanBeMovedPerProcessAndBroughtBack)
{
    // The result 13 is the length in characters of "Software\\Test".
    EXPECT_EQ(SetRegProfileKeyName(u"Software\\%s", u"Test"), 13);
    EXPECT_EQ(read(u"COM", u"DUNCOM").text, u"COM3");
    EXPECT_EQ(registry_text(u"Software\\Test\\mobile_setting.ini\\COM", u"DUNCOM"), u"COM3");
    EXPECT_FALSE(key_exists(mirror));
    // An empty format restores the default root, so the next section is mirrored under the default
    // key again.
    EXPECT_EQ(SetRegProfileKeyName(u""), 0);
    EXPECT_EQ(read(u"mobile", u"Name").text, u"Car");
    EXPECT_EQ(registry_text(std::u16string(mirror) + u"\\mobile", u"Name"), u"Car");
}

TEST_F(RegistryProfileTest, SectionsAndWholeFilesAreCopiedOnRequest)
{
    // Only the named section is copied; [COM] gets no key.
    EXPECT_EQ(CreateRegProfileSection(u"mobile", ini), 1);
    EXPECT_EQ(registry_text(std::u16string(mirror) + u"\\mobile", u"ShowUI"), u"2");
    EXPECT_FALSE(key_exists(std::u16string(mirror) + u"\\COM"));
    EXPECT_EQ(CreateRegProfileSection(u"mobile", u"\\NAND\\other.ini"), 0);

    // Sections go straight under the given key, with no file-name subkey. A missing file returns 0
    // and creates no key.
    EXPECT_EQ(LoadIniFile2Reg(ini, u"Software\\Copy"), 1);
    EXPECT_EQ(registry_text(u"Software\\Copy\\COM", u"BAUD"), u"115200");
    EXPECT_EQ(registry_text(u"Software\\Copy\\mobile", u"Name"), u"Car");
    EXPECT_EQ(LoadIniFile2Reg(u"\\NAND\\App\\BT\\missing.ini", u"Software\\None"), 0);
    EXPECT_FALSE(key_exists(u"Software\\None"));
}

TEST_F(RegistryProfileTest, PrivateProfilesReadAndWriteTheFileWithinTheCallersRoom)
{
    const char16_t* path = u"\\NAND\\device.ini";
    write_file(path, "[Main]\nName=" + std::string("\xB9\x71\xB8\xDC") + "\nCount=42x\nEmpty=\n");
    WCHAR buffer[8];
    // Section and key match without regard to case, and success returns 1 rather than a length.
    EXPECT_EQ(GetPrivateProfileString(u"MAIN", u"name", u"none", buffer, sizeof(buffer), path), 1u);
    EXPECT_EQ(std::u16string(buffer), u"電話");
    // An empty value counts as missing: the result is 0 and the buffer holds the default.
    EXPECT_EQ(GetPrivateProfileString(u"Main", u"Empty", u"none", buffer, sizeof(buffer), path), 0u);
    EXPECT_EQ(std::u16string(buffer), u"none");
    // Sizes are in bytes: three characters and the zero fit in 8 bytes, a longer value does not.
    WCHAR small[4] = {};
    EXPECT_EQ(GetPrivateProfileString(u"Main", u"Count", u"a longer default", small, sizeof(small), path), 1u);
    EXPECT_EQ(std::u16string(small), u"42x");
    // The value needs 8 bytes and only 6 are given, so the default is cut to "a " plus its zero.
    EXPECT_EQ(GetPrivateProfileString(u"Main", u"Count", u"a longer default", small, 6, path), 0u);
    EXPECT_EQ(std::u16string(small), u"a ");
    EXPECT_EQ(GetPrivateProfileInt(u"Main", u"Count", 3, path), 42);
    EXPECT_EQ(GetPrivateProfileInt(u"Main", u"Missing", 3, path), 3);

    EXPECT_EQ(WritePrivateProfileString(u"Main", u"Count", u"7", path), 1);
    EXPECT_EQ(GetPrivateProfileInt(u"Main", u"Count", 3, path), 7);
    // A write to a file that does not exist fails and does not create it.
    EXPECT_EQ(WritePrivateProfileString(u"Main", u"Count", u"7", u"\\NAND\\absent.ini"), 0);
    EXPECT_EQ(GetFileAttributes(u"\\NAND\\absent.ini"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(RegistryProfileTest, AFileInUtf8KeepsTextTheCodePageCannotHold)
{
    // The UTF-8 mark, here on the header's line, then 张伟的手机 in UTF-8; the code page is Big5.
    const char16_t* path = u"\\NAND\\utf8.ini";
    const std::string mark = "\xEF\xBB\xBF";
    write_file(path, mark + "[mobile]\nname=\xE5\xBC\xA0\xE4\xBC\x9F\xE7\x9A\x84\xE6\x89\x8B\xE6\x9C\xBA\nIMEI=1\n");
    WCHAR buffer[MAX_PATH];
    EXPECT_EQ(GetPrivateProfileString(u"mobile", u"name", u"none", buffer, sizeof(buffer), path), 1u);
    EXPECT_EQ(std::u16string(buffer), u"张伟的手机");

    // A write keeps the file in UTF-8, its mark on a line of its own (the document writes an
    // active line after a blank).
    EXPECT_EQ(WritePrivateProfileString(u"mobile", u"name", u"Renée", path), 1);
    // The literal is split after \xA9 because a hex escape takes every hex digit that follows, and
    // 'e' is one.
    EXPECT_EQ(read_file(path), mark + "\r\n [mobile]\r\n name=Ren\xC3\xA9" + "e\r\n IMEI=1\r\n");
    EXPECT_EQ(GetPrivateProfileString(u"mobile", u"name", u"none", buffer, sizeof(buffer), path), 1u);
    EXPECT_EQ(std::u16string(buffer), u"Renée");

    // The registry mirror reads it as well.
    EXPECT_EQ(LoadIniFile2Reg(path, u"Software\\Copy"), 1);
    // LoadIniFile2Reg decodes UTF-8 as well.
    EXPECT_EQ(registry_text(u"Software\\Copy\\mobile", u"name"), u"Renée");
    EXPECT_EQ(registry_text(u"Software\\Copy\\mobile", u"IMEI"), u"1");
}
