/*
 * Checks ZolCommon's device services, each test on a fresh test device. It covers log lines and
 * their module prefix, the temporary folder, disk space per volume, the feature bytes of a phone
 * record, and that every export resolves under its plain C name.
 */
#include "libraries/phonedriver/PhoneDriver.h"
#include "libraries/zolcommon/ZolCommon.h"
#include "platform/kernel/tests/TestDevice.h"
#include "platform/storage/Volumes.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

class DeviceServiceTest : public ::testing::Test {
protected:
    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();
};

TEST_F(DeviceServiceTest, LogLinesNameTheModuleOfTheLogContext)
{
    LogContextRecord sharp {};
    std::strcpy(sharp.module, "Sharp");
    // The block token issued for the record is what smprintf takes as the log context. Once the
    // token is revoked, the same number names no module.
    int log = static_cast<int>(kivo::issue_block_token(&sharp, sizeof(sharp)));
    smprintf(log, "Changing to OBEX\n");
    smprintf(log, "Getting calendar note %i\n", 3);
    kivo::revoke_block_token(static_cast<DWORD>(log));
    // A context the manager did not issue names nothing.
    smprintf(log, "Memory info received\n");
    dbgprintf("plain %s", "line");
    // The final line ends are not repeated, and dbgprintf lines carry no prefix.
    EXPECT_EQ(kivo::test::debug_lines(*device),
        (std::vector<std::string> { "Sharp: Changing to OBEX", "Sharp: Getting calendar note 3", "Memory info received", "plain line" }));
}

TEST_F(DeviceServiceTest, TheTemporaryFolderIsTempWithItsBackslash)
{
    WCHAR folder[MAX_PATH];
    EXPECT_EQ(ZOLGetTempPath(MAX_PATH, folder), 6u);
    EXPECT_EQ(std::u16string(folder), u"\\Temp\\");
    // Too little room: nothing written, the room needed answered.
    WCHAR small[6] = u"xxxxx";
    // "\Temp\" is 6 characters, so a room of 6 leaves no place for the zero. The call answers 7
    // and the buffer keeps its x's.
    EXPECT_EQ(ZOLGetTempPath(6, small), 7u);
    EXPECT_EQ(std::u16string(small), u"xxxxx");
    // The folder named by the answer exists on the device.
    EXPECT_NE(GetFileAttributes(folder), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DeviceServiceTest, DiskSpaceIsThatOfThePathsVolume)
{
    // 0x1'2345'6789 splits into a high word of 1 and a low word of 0x2345'6789.
    device->component<kivo::Volumes>().set_free_bytes(kivo::VolumeId::Temp, 0x1'2345'6789ull);
    DWORD high = 0;
    DWORD low = 0;
    EXPECT_EQ(GetDiskFreeSize(u"\\Temp", &high, &low), 1);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 0x2345'6789u);

    device->component<kivo::Volumes>().set_free_bytes(kivo::VolumeId::Temp, 10'348);
    // Exactly the free bytes fit and one more does not. With isFile 1 the file's folder \Temp is
    // asked; with 0 the path itself is.
    EXPECT_EQ(CheckDiskSpace(u"\\Temp\\zolCalendar.tmp", 10'348, 1), 1);
    EXPECT_EQ(CheckDiskSpace(u"\\Temp\\zolCalendar.tmp", 10'349, 1), 0);
    EXPECT_EQ(CheckDiskSpace(u"\\Temp", 10'348, 0), 1);

    // The card taken out: its volume has no room at all.
    device->component<kivo::Volumes>().set_card_present(false);
    // The card's volume answers 0 with both words cleared, and not even one byte fits on it.
    EXPECT_EQ(GetDiskFreeSize(u"\\SDMMC", &high, &low), 0);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(CheckDiskSpace(u"\\SDMMC\\x", 1, 1), 0);
}

TEST_F(DeviceServiceTest, AFeatureIsAvailableWhenItsByteIsSet)
{
    PhoneInfoRecord phone {};
    phone.features[17] = 1;
    // Any non-zero byte counts, here 2.
    phone.features[19] = 2;
    EXPECT_EQ(IsPhoneFeatureAvailable(&phone, 17), 1);
    EXPECT_EQ(IsPhoneFeatureAvailable(&phone, 19), 1);
    EXPECT_EQ(IsPhoneFeatureAvailable(&phone, 18), 0);
    // An index below 0 or from PHONE_FEATURE_COUNT on answers 0, and so does a null record.
    EXPECT_EQ(IsPhoneFeatureAvailable(&phone, -1), 0);
    EXPECT_EQ(IsPhoneFeatureAvailable(&phone, PHONE_FEATURE_COUNT), 0);
    EXPECT_EQ(IsPhoneFeatureAvailable(nullptr, 17), 0);
}

TEST_F(DeviceServiceTest, EveryExportIsFoundUnderItsOwnName)
{
    // RTLD_NOLOAD finds the library only when the process already has it loaded, so a null answer
    // means it is not linked in. dlclose then drops the reference this dlopen took.
    void* library = dlopen("libZolCommon.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    for (const char* name : { "smprintf", "dbgprintf", "ZOLGetTempPath", "IsPhoneFeatureAvailable", "CheckDiskSpace", "GetDiskFreeSize",
             "GSM_GetCurrentDateTime", "EncodeUnicode", "DecodeUnicode", "DecodeUnicodeString", "UnicodeLength", "CopyUnicodeString",
             "UnicodeCat", "UnicodeReplace", "SplitStringEx", "EncodeUnicode2UTF8", "DecodeUTF8ToUnicode", "EncodeWide", "DecodeWide",
             "UnicodeToWide", "WideToUnicode", "MyGetLine", "Searchstr", "SplitLines", "NumberOfLines", "GetLineString",
             "ATGEN_ExtractOneParameter", "ReadVCALText", "ReadVCALDateTime", "ReadVCALDateTime_GMT", "GetTimeDifference",
             "VCARD_ParseAddress", "VCARD_AddressCat", "SharpSaveVCARDText", "SONYERIC_EncodeVCALENDAR", "GSM_DecodeSharpDevInfo",
             "ZOLWriteMemoeyEntryToFile", "ZOLReadMemoeyEntryFromFile", "GetGSMFileByIndex", "FreeGSMFileList" })
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    dlclose(library);
}

} // namespace
