/*
 * Tests the saving and loading of the contacts, SMS and paired-device files on a fresh device per
 * test. The helpers build each file's bytes by hand from little-endian words, UTF-16 text and
 * fixed-size records, so whatever a saver writes can be compared byte for byte, and foreign, cut
 * or hostile files can be handed to the loaders. The device's file faults, volumes, mappings,
 * registry and window manager are used to fail a chosen write, close or read, to shrink free
 * space, to cut the power at a step, and to watch the cursor. The tests expect a save to go
 * through a temporary file next to its target. They also expect loaders to accept only version 1
 * files of the current IMEI.
 */
#include "phone/core/StoredFiles.h"

#include "platform/kernel/tests/TestDevice.h"
#include "platform/storage/tests/DeviceFileFixtures.h"
#include "platform/storage/tests/PowerCuts.h"

#include "platform/gwes/WindowManager.h"
#include "platform/registry/Registry.h"
#include "platform/storage/FileMappings.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/Volumes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// Little-endian pieces of the files, put together by hand in the tests.
Bytes le32(uint32_t value)
{
    // Byte i holds bits 8i to 8i+7, lowest first. For example 0x11223344 gives 44 33 22 11.
    Bytes bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// ASCII text as UTF-16 in `units` code units (with its zero when units is 0).
Bytes utf16(std::string_view text, size_t units = 0)
{
    // Each ASCII character becomes its code unit followed by a zero byte. Only ASCII widens this
    // way.
    Bytes bytes;
    for (char c : text)
        bytes += { c, '\0' };
    // Pads with zeros or truncates to exactly `units` code units. For example "Ann" with 260 units
    // gives 520 bytes, and with units 0 it gives 8 bytes, the zero included.
    bytes.resize((units ? units : text.size() + 1) * 2, '\0');
    return bytes;
}

// One field of a packed contact: its type word and its ASCII text.
struct Field {
    int type;
    std::string_view text;
};

// A packed contact: field count, memory type, 100 bytes of location, then 524-byte fields.
Bytes packed_contact(int memory_type, std::string_view location, std::initializer_list<Field> fields)
{
    // Counts: 4 + 4 bytes, then a 100-byte location, so every contact starts with 108 bytes. Each
    // field then adds 4 + 520 = 524.
    Bytes bytes = le32(static_cast<uint32_t>(fields.size())) + le32(static_cast<uint32_t>(memory_type));
    // The location must be at most 100 bytes long. It is zero-padded to exactly 100.
    bytes += Bytes(location) + Bytes(100 - location.size(), '\0');
    for (auto& field : fields)
        bytes += le32(static_cast<uint32_t>(field.type)) + utf16(field.text, 260);
    return bytes;
}

// An SMS record: 32 leading bytes, number at 32, date at 114, text at 194, location, received
// and store at 2200, 2204 and 2208, then 4 trailing bytes.
Bytes sms_bytes(std::string_view number, std::string_view date, std::string_view text, int location, int received)
{
    // Offsets: 32 + 82 = 114 for the date, 114 + 80 = 194 for the text, and 194 + 2006 = 2200 for
    // the location. With the three words and 4 trailing bytes the record is 2216 bytes.
    Bytes bytes(32, '\x5A');
    bytes += utf16(number, 41) + utf16(date, 40) + utf16(text, 1003);
    bytes += le32(static_cast<uint32_t>(location)) + le32(static_cast<uint32_t>(received)) + le32(2) + Bytes(4, '\0');
    return bytes;
}

// A device record: address low and high, 8 reserved bytes, the name at 16 in 160 units.
Bytes device_bytes(uint32_t low, uint32_t high, std::string_view name)
{
    // 4 + 4 + 8 + 320 = 336 bytes.
    return le32(low) + le32(high) + Bytes(8, '\0') + utf16(name, 160);
}

template<typename Record>
std::unique_ptr<Record> record_of(const Bytes& bytes)
{
    // Reports a builder whose bytes do not match the struct's size. The copy still takes exactly
    // sizeof(Record) bytes.
    EXPECT_EQ(bytes.size(), sizeof(Record));
    auto record = std::make_unique<Record>();
    std::memcpy(record.get(), bytes.data(), sizeof(Record));
    return record;
}

class StoredFileTest : public ::testing::Test {
protected:
    // The same digits the constructor sets as the current IMEI, so headers built with it match
    // what the savers write.
    static constexpr const char* imei = "356938035643809";
    const std::u16string contacts_path = u"\\SDMMC\\My Documents\\Contacts";
    const std::u16string sms_path = u"\\SDMMC\\My Documents\\SMS";
    const std::u16string device_path = DEVICE_FILE_PATH;

    // Declared before `volumes` and `faults`, which are initialised from it. Members initialise in
    // declaration order, so moving this line below them would use an empty pointer.
    std::unique_ptr<kivo::Device> device = kivo::test::make_test_device();
    kivo::Volumes& volumes = device->component<kivo::Volumes>();
    kivo::FileFaults& faults = device->component<kivo::FileSystem>().file_faults();

    // Packed contacts kept for the lists that point into them.
    std::list<Bytes> packed;

    // Every test starts with a 15-character IMEI, the card's folder made through
    // GetStorageCardFolder, and a My Documents folder on the flash.
    StoredFileTest()
    {
        SetCurrentIMEI(u"356938035643809");
        std::u16string folder;
        EXPECT_TRUE(GetStorageCardFolder(&folder));
        EXPECT_TRUE(CreateDirectory(u"\\NAND\\My Documents", nullptr));
    }

    ContactList contact_list(std::initializer_list<Bytes> contacts)
    {
        ContactList list;
        for (auto& contact : contacts)
            list.push_back(reinterpret_cast<BYTE*>(packed.emplace_back(contact).data()));
        return list;
    }

    static Bytes contacts_header(std::string_view owner, uint32_t count)
    {
        // The magic is 10 units plus its zero, 22 bytes, so the version word sits at 22. Then come
        // the owner's length in bytes L, the owner, and the count: 34 + L bytes. A 15-digit IMEI
        // gives L = 32.
        return utf16("ZOLContact") + le32(1) + le32(static_cast<uint32_t>(2 * (owner.size() + 1))) + utf16(owner) + le32(count);
    }

    static Bytes sms_header(std::string_view owner, uint32_t count)
    {
        // The magic is 7 units, 14 bytes, so the version is at 14 and the header is 26 + L bytes.
        return utf16("ZOLSMS") + le32(1) + le32(static_cast<uint32_t>(2 * (owner.size() + 1))) + utf16(owner) + le32(count);
    }

    // The magic is 20 bytes, then version and count: 28 bytes, and no owner.
    static Bytes device_header(uint32_t count) { return utf16("ZOLDEVICE") + le32(1) + le32(count); }

    static std::optional<Bytes> read(const std::u16string& path) { return kivo::test::read_device_file(path); }
    static void write(const std::u16string& path, const Bytes& bytes) { ASSERT_EQ(kivo::test::write_device_file(path, bytes), 0u); }
    static bool exists(const std::u16string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    // The cursor most recently set through the window manager.
    HCURSOR last_cursor() { return device->component<kivo::WindowManager>().cursor_history().back(); }
};

// 272 contacts, 229 with 21 fields and 43 with 20, after the header of a 16-character IMEI: the
// file is 3,000,000 bytes long (68 + 108 × 272 + 524 × 5,669).
ContactList three_million_bytes(std::list<Bytes>& packed)
{
    // A 16-character IMEI makes L = 34, so the header is 68 bytes. 229 × 21 + 43 × 20 = 5,669
    // fields, and 68 + 29,376 + 2,970,556 = 3,000,000.
    ContactList list;
    for (int i = 0; i < 272; ++i) {
        Bytes contact = packed_contact(1, "SM", {});
        int fields = i < 229 ? 21 : 20;
        // The contact is built with no fields, so its count word is overwritten with the number
        // appended below.
        contact.replace(0, 4, le32(static_cast<uint32_t>(fields)));
        for (int f = 0; f < fields; ++f)
            contact += le32(2) + utf16(std::to_string(i * 100 + f), 260);
        list.push_back(reinterpret_cast<BYTE*>(packed.emplace_back(contact).data()));
    }
    return list;
}

} // namespace

TEST_F(StoredFileTest, FilesAreWrittenByteForByteAsLaidOutAndReadBack)
{
    const Bytes ann = packed_contact(1, "SM:12", { { 17, "Ann" }, { 2, "0912345678" } });
    const Bytes bob = packed_contact(3, "ME:7", {});
    const Bytes inbox = sms_bytes("10086", "2024-06-07 09:05:03", "Hello", 4, 1);
    const Bytes sent = sms_bytes("+886912", "", "On my way", 9, 0);
    const Bytes phone = device_bytes(0x11223344, 0x5566, "My phone");

    // Empty lists give the bare headers: 34 + L, 26 + L and 28 bytes.
    ASSERT_TRUE(SaveContactsFile(contacts_path, {}));
    ASSERT_TRUE(SaveSMSFile(sms_path, {}));
    ASSERT_TRUE(SaveDeviceFile(device_path, {}));
    // A 15-digit IMEI gives L = 32, so the headers are 66, 58 and 28 bytes long.
    EXPECT_EQ(read(contacts_path), contacts_header(imei, 0));
    EXPECT_EQ(read(contacts_path)->size(), 34u + 32u);
    EXPECT_EQ(read(sms_path), sms_header(imei, 0));
    EXPECT_EQ(read(sms_path)->size(), 26u + 32u);
    EXPECT_EQ(read(device_path), device_header(0));
    EXPECT_EQ(read(device_path)->size(), 28u);

    ASSERT_TRUE(SaveContactsFile(contacts_path, contact_list({ ann, bob })));
    SmsList messages;
    messages.push_back(record_of<SmsRecord>(inbox));
    messages.push_back(record_of<SmsRecord>(sent));
    ASSERT_TRUE(SaveSMSFile(sms_path, messages));
    DeviceList devices;
    devices.push_back(record_of<DeviceRecord>(phone));
    ASSERT_TRUE(SaveDeviceFile(device_path, devices));
    // A saved file is its header followed by every record's bytes unchanged, in list order.
    EXPECT_EQ(read(contacts_path), contacts_header(imei, 2) + ann + bob);
    EXPECT_EQ(read(sms_path), sms_header(imei, 2) + inbox + sent);
    EXPECT_EQ(read(device_path), device_header(1) + phone);
    // The save wrote to the .tmp file and then put it in place, so nothing of it is left behind.
    EXPECT_FALSE(exists(contacts_path + u".tmp"));

    ContactList contacts;
    SharedBuffer buffer;
    // The list holds pointers into `buffer`, so the buffer must outlive any use of the list.
    ASSERT_TRUE(LoadContactsFile(contacts_path, contacts, buffer));
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(Bytes(reinterpret_cast<char*>(contacts.front()), ann.size()), ann);
    EXPECT_EQ(Bytes(reinterpret_cast<char*>(contacts.back()), bob.size()), bob);
    // A successful load leaves a mapping and a non-empty name in the buffer.
    EXPECT_NE(buffer.mapping, nullptr);
    EXPECT_NE(buffer.name[0], 0);
    SmsList loaded_messages;
    ASSERT_TRUE(LoadSMSFile(sms_path, loaded_messages));
    ASSERT_EQ(loaded_messages.size(), 2u);
    EXPECT_EQ(Bytes(reinterpret_cast<char*>(loaded_messages.back().get()), sizeof(SmsRecord)), sent);
    DeviceList loaded_devices;
    ASSERT_TRUE(LoadDeviceFile(device_path, loaded_devices));
    ASSERT_EQ(loaded_devices.size(), 1u);
    EXPECT_EQ(Bytes(reinterpret_cast<char*>(loaded_devices.front().get()), sizeof(DeviceRecord)), phone);

    // The holder releases the shared buffer in one step.
    buffer.Free();
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.mapping, nullptr);
    // After Free no mapped view is left, so Free also unmapped the view the load made.
    EXPECT_EQ(device->component<kivo::FileMappings>().view_count(), 0u);
}

TEST_F(StoredFileTest, ALargeContactsFileIsWrittenInPiecesOfAtMost1024000Bytes)
{
    SetCurrentIMEI(u"3569380356438091");
    auto contacts = three_million_bytes(packed);
    faults.watch(contacts_path + u".tmp");
    ASSERT_TRUE(SaveContactsFile(contacts_path, contacts));
    // Two full pieces and the rest: 3,000,000 − 2 × 1,024,000 = 952,000.
    EXPECT_EQ(faults.watched_sizes(contacts_path + u".tmp"), (std::vector<DWORD> { 1'024'000, 1'024'000, 952'000 }));
    EXPECT_EQ(read(contacts_path)->size(), 3'000'000u);
    ContactList loaded;
    SharedBuffer buffer;
    ASSERT_TRUE(LoadContactsFile(contacts_path, loaded, buffer));
    EXPECT_EQ(loaded.size(), 272u);
}

TEST_F(StoredFileTest, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryAndTheArrowCursor)
{
    SetCurrentIMEI(u"3569380356438091");
    auto big = three_million_bytes(packed);
    SmsList messages;
    messages.push_back(record_of<SmsRecord>(sms_bytes("10086", "", "Hi", 1, 1)));
    DeviceList devices;
    devices.push_back(record_of<DeviceRecord>(device_bytes(1, 2, "Phone")));
    const Bytes old_contacts = "old contacts";
    const Bytes old_sms = "old sms";
    const Bytes old_devices = "old devices";
    // The handle every save must leave set, both after success and after failure.
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);

    struct Case {
        const char* what;
        std::u16string path;
        Bytes old;
        std::function<bool()> save;
        // The write that fails, 0 for the close.
        unsigned failing_write;
    };
    auto save_contacts = [&] { return SaveContactsFile(contacts_path, big); };
    auto save_sms = [&] { return SaveSMSFile(sms_path, messages); };
    auto save_devices = [&] { return SaveDeviceFile(device_path, devices); };
    // The 3,000,000-byte contacts file takes three writes. One write holds the whole SMS or device
    // file.
    const Case cases[] = {
        { "contacts, first piece", contacts_path, old_contacts, save_contacts, 1 },
        { "contacts, second piece", contacts_path, old_contacts, save_contacts, 2 },
        { "contacts, last piece", contacts_path, old_contacts, save_contacts, 3 },
        { "contacts, close", contacts_path, old_contacts, save_contacts, 0 },
        { "sms, write", sms_path, old_sms, save_sms, 1 },
        { "sms, close", sms_path, old_sms, save_sms, 0 },
        { "devices, write", device_path, old_devices, save_devices, 1 },
        { "devices, close", device_path, old_devices, save_devices, 0 },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.what);
        // Each case starts from a short old file, so any replacement shows in the bytes read back.
        write(each.path, each.old);
        faults.clear();
        // The fault is set on the temporary file, not the target, because the savers write there
        // first.
        if (each.failing_write)
            faults.fail_write(each.path + u".tmp", each.failing_write, ERROR_GEN_FAILURE);
        else
            faults.fail_close(each.path + u".tmp", ERROR_GEN_FAILURE);
        EXPECT_FALSE(each.save());
        // A failure at any write or at the close leaves the old file's bytes as they were and
        // removes the temporary file.
        EXPECT_EQ(read(each.path), each.old);
        EXPECT_FALSE(exists(each.path + u".tmp"));
        faults.clear();
        // With nothing failing the same save goes through.
        EXPECT_TRUE(each.save());
        // The retry proves the failure came from the planted fault, not from the case's setup.
        EXPECT_NE(read(each.path), each.old);
    }
    EXPECT_EQ(last_cursor(), arrow);

    // The steps before the file: no room on the card, no shared buffer, no temporary file.
    struct Early {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    auto& mappings = device->component<kivo::FileMappings>();
    // 1000 free bytes is far below the 3,000,000 the contacts file needs. A read-only .tmp file
    // blocks the temporary file from being made.
    const Early early[] = {
        { "card full", [&] { volumes.set_free_bytes(kivo::VolumeId::Card, 1000); }, [&] { volumes.set_capacity(kivo::VolumeId::Card, 1ull << 30); } },
        { "no buffer", [&] { mappings.set_create_failure(ERROR_NOT_ENOUGH_MEMORY); }, [&] { mappings.set_create_failure(0); } },
        { "temporary file read-only", [&] {
             write(contacts_path + u".tmp", "");
             SetFileAttributes((contacts_path + u".tmp").c_str(), FILE_ATTRIBUTE_READONLY); },
            [&] { SetFileAttributes((contacts_path + u".tmp").c_str(), FILE_ATTRIBUTE_NORMAL); } },
    };
    for (auto& each : early) {
        SCOPED_TRACE(each.what);
        write(contacts_path, old_contacts);
        each.arrange();
        // Cleared first, so the arrow seen afterwards must have been set by the failing save
        // itself.
        SetCursor(nullptr);
        EXPECT_FALSE(SaveContactsFile(contacts_path, big));
        EXPECT_EQ(last_cursor(), arrow);
        EXPECT_EQ(read(contacts_path), old_contacts);
        each.undo();
    }
}

// The power goes before each change a save makes on the card or the flash (its temporary file
// made, each write, putting it in place): the file then reads as the old list or the new one,
// whole. The savers keep nothing in memory, so the device reads what the cut left as the next
// start would.
TEST_F(StoredFileTest, APowerCutAtAnyStepOfASaveLeavesTheOldListOrTheNewOne)
{
    auto contacts = [&](size_t count) {
        ContactList list;
        for (size_t i = 0; i < count; ++i)
            list.push_back(reinterpret_cast<BYTE*>(packed.emplace_back(packed_contact(1, "SM", { { 2, "0911" } })).data()));
        return list;
    };
    auto messages = [](size_t count) {
        SmsList list;
        for (size_t i = 0; i < count; ++i)
            list.push_back(record_of<SmsRecord>(sms_bytes("10086", "", "Hi", 1, 1)));
        return list;
    };
    auto devices = [](size_t count) {
        DeviceList list;
        for (size_t i = 0; i < count; ++i)
            list.push_back(record_of<DeviceRecord>(device_bytes(static_cast<uint32_t>(i), 2, "Phone")));
        return list;
    };
    struct Case {
        const char* what;
        std::u16string path;
        std::function<bool(size_t)> save;
        // nullopt stands for a file the loader refused.
        std::function<std::optional<size_t>()> load; // the records read, none when unread
    };
    const Case cases[] = {
        { "contacts", contacts_path, [&](size_t n) { return SaveContactsFile(contacts_path, contacts(n)); },
            [&]() -> std::optional<size_t> {
                ContactList list;
                SharedBuffer buffer;
                bool loaded = LoadContactsFile(contacts_path, list, buffer);
                return loaded ? std::optional(list.size()) : std::nullopt;
            } },
        { "sms", sms_path, [&](size_t n) { return SaveSMSFile(sms_path, messages(n)); },
            [&]() -> std::optional<size_t> {
                SmsList list;
                return LoadSMSFile(sms_path, list) ? std::optional(list.size()) : std::nullopt;
            } },
        { "devices", device_path, [&](size_t n) { return SaveDeviceFile(device_path, devices(n)); },
            [&]() -> std::optional<size_t> {
                DeviceList list;
                return LoadDeviceFile(device_path, list) ? std::optional(list.size()) : std::nullopt;
            } },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.what);
        unsigned cuts = kivo::test::for_each_power_cut([&](unsigned cut) {
            faults.clear();
            // Each round starts from a saved list of one record, so the old list reads as 1 and
            // the new one as 2.
            EXPECT_TRUE(each.save(1));
            // The cut is armed for both the target and its temporary file, so a step on either
            // counts.
            kivo::test::plan_power_cut(*device, cut, { each.path, each.path + u".tmp" });
            bool saved = each.save(2);
            // Read before faults.clear(), which resets what the faults recorded.
            bool was_cut = faults.power_was_cut();
            faults.clear();
            auto read = each.load();
            EXPECT_TRUE(read == 1u || read == 2u) << "cut " << cut;
            // Two records may be read only when the save reported success, and a reported success
            // must leave two.
            EXPECT_EQ(read == 2u, saved) << "cut " << cut;
            // The body returns whether the planned cut was reached, which is how the rounds are
            // counted.
            return was_cut;
        });
        // The temporary file made, at least one write, and the rename over the old file.
        EXPECT_GE(cuts, 3u);
    }
}

TEST_F(StoredFileTest, FreeSpaceIsExactBelow4GiBAndTheSaversNeedTheWholeFile)
{
    const std::u16string folder = u"\\SDMMC\\My Documents\\";
    struct Case {
        uint64_t free;
        DWORD answer;
    };
    // Up to 0xFFFFFFFF the count is exact. From 2^32 free bytes on, FREE_SPACE_PLENTY comes back
    // instead.
    for (auto each : { Case { 1'048'575, 1'048'575 }, Case { 1'048'576, 1'048'576 }, Case { 0xFFFF'FFFF, 0xFFFF'FFFF },
             Case { 1ull << 32, FREE_SPACE_PLENTY }, Case { 5ull << 30, FREE_SPACE_PLENTY } }) {
        SCOPED_TRACE(each.free);
        volumes.set_free_bytes(kivo::VolumeId::Card, each.free);
        EXPECT_EQ(GetFreeDiskSpace(folder), each.answer);
        // Asking for 0xFFFFFFFF bytes succeeds just when at least that many are free.
        EXPECT_EQ(HasDiskSpace(folder, 0xFFFF'FFFF), each.free >= 0xFFFF'FFFF ? 1 : 0);
    }

    // An SMS list of one record makes a file of 26 + 32 + 2,216 bytes; the space check lets it be
    // written only when all of it fits.
    SmsList messages;
    messages.push_back(record_of<SmsRecord>(sms_bytes("10086", "", "Hi", 1, 1)));
    // 26 + 32 header bytes for the 15-digit IMEI plus one 2216-byte record: 2,274.
    const uint64_t length = 26 + 32 + 2216;
    volumes.set_free_bytes(kivo::VolumeId::Card, length - 1);
    EXPECT_EQ(HasDiskSpace(sms_path, length), 0);
    EXPECT_FALSE(SaveSMSFile(sms_path, messages));
    // A refused space check leaves no file at all, not even an empty one.
    EXPECT_FALSE(exists(sms_path));
    volumes.set_free_bytes(kivo::VolumeId::Card, length);
    EXPECT_EQ(HasDiskSpace(sms_path, length), 1);
    EXPECT_TRUE(SaveSMSFile(sms_path, messages));

    // Without a card nothing can be asked: no free space, and the check does not stand in the way.
    volumes.set_card_present(false);
    EXPECT_EQ(GetFreeDiskSpace(folder), 0u);
    // With no card the check answers 1, so a save is not stopped by it here.
    EXPECT_EQ(HasDiskSpace(folder, 1), 1);
}

TEST_F(StoredFileTest, OnlyWholeFilesOfTheCurrentPhoneInVersion1AreRead)
{
    const Bytes ann = packed_contact(1, "SM:1", { { 15, "Ann Lee" }, { 2, "0912" } });
    const Bytes message = sms_bytes("10086", "", "Hi", 1, 1);
    const Bytes phone = device_bytes(7, 8, "Phone");
    // What each loader answers and how many records it lists.
    struct Outcome {
        bool loads;
        size_t listed;
    };
    struct Case {
        const char* what;
        Bytes contacts;
        Bytes sms;
        Bytes devices;
        Outcome contacts_outcome;
        Outcome sms_outcome;
        Outcome devices_outcome;
    };
    // Overwrites the magic's units with the same letters in another case, leaving its terminating
    // zero in place.
    auto other_case = [](Bytes header, std::string_view magic) {
        header.replace(0, magic.size() * 2, utf16(magic, magic.size()));
        return header;
    };
    const std::string_view foreign = "356938035643808";
    const Case cases[] = {
        { "as written", contacts_header(imei, 1) + ann, sms_header(imei, 1) + message, device_header(1) + phone, { true, 1 }, { true, 1 },
            { true, 1 } },
        { "magic in other case", other_case(contacts_header(imei, 1), "zolcONTACT") + ann, other_case(sms_header(imei, 1), "ZolSms") + message,
            other_case(device_header(1), "zoldevice") + phone, { true, 1 }, { true, 1 }, { true, 1 } },
        // The device file has no owner.
        { "another phone", contacts_header(foreign, 1) + ann, sms_header(foreign, 1) + message, device_header(1) + phone, { false, 0 },
            { false, 0 }, { true, 1 } },
        { "version 2", contacts_header(imei, 1).replace(22, 4, le32(2)) + ann, sms_header(imei, 1).replace(14, 4, le32(2)) + message,
            device_header(1).replace(20, 4, le32(2)) + phone, { false, 0 }, { false, 0 }, { false, 0 } },
        { "cut in the header", contacts_header(imei, 1).substr(0, 40), sms_header(imei, 1).substr(0, 16), device_header(1).substr(0, 22),
            { false, 0 }, { false, 0 }, { false, 0 } },
        // Fixed-size records are cut to those present, however large or negative the count.
        { "count beyond the records", contacts_header(imei, 3) + ann, sms_header(imei, 0xFFFF'FFFF) + message + "x",
            device_header(0x7FFF'FFFF) + phone + "x", { false, 1 }, { true, 1 }, { true, 1 } },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.what);
        write(contacts_path, each.contacts);
        write(sms_path, each.sms);
        write(device_path, each.devices);
        ContactList contacts;
        SharedBuffer buffer;
        EXPECT_EQ(LoadContactsFile(contacts_path, contacts, buffer), each.contacts_outcome.loads);
        EXPECT_EQ(contacts.size(), each.contacts_outcome.listed);
        SmsList messages;
        EXPECT_EQ(LoadSMSFile(sms_path, messages), each.sms_outcome.loads);
        EXPECT_EQ(messages.size(), each.sms_outcome.listed);
        DeviceList devices;
        EXPECT_EQ(LoadDeviceFile(device_path, devices), each.devices_outcome.loads);
        EXPECT_EQ(devices.size(), each.devices_outcome.listed);
    }

    // The IMEI is compared exactly, letter case included.
    SetCurrentIMEI(u"35693803564380A");
    // The owner differs from the current IMEI only in the case of its last letter.
    write(sms_path, sms_header("35693803564380a", 1) + message);
    SmsList messages;
    EXPECT_FALSE(LoadSMSFile(sms_path, messages));
    // An empty path and a file that does not exist are both refused by all three loaders.
    for (auto* missing : { u"", u"\\SDMMC\\My Documents\\Nothing" }) {
        ContactList contacts;
        SharedBuffer buffer;
        EXPECT_FALSE(LoadContactsFile(missing, contacts, buffer));
        EXPECT_FALSE(LoadSMSFile(missing, messages));
        DeviceList devices;
        EXPECT_FALSE(LoadDeviceFile(missing, devices));
    }
}

TEST_F(StoredFileTest, HostileContactRecordsStopTheLoadWithinTheBuffer)
{
    const Bytes ann = packed_contact(1, "SM:1", { { 17, "Ann" } });
    Bytes bad_count = packed_contact(1, "SM:2", { { 17, "Bob" } });
    struct Case {
        const char* what;
        Bytes file;
        bool loads;
        size_t listed;
    };
    // The "27 fields" contact really carries 27 field slots, its one field plus 26 × 524 filler
    // bytes, yet it is still refused. In every bad case the whole first contact stays listed.
    const Case cases[] = {
        { "no contacts", contacts_header(imei, 0), true, 0 },
        { "27 fields", contacts_header(imei, 2) + ann + Bytes(bad_count).replace(0, 4, le32(27)) + Bytes(524 * 26, 'x'), false, 1 },
        { "negative field count", contacts_header(imei, 2) + ann + Bytes(bad_count).replace(0, 4, le32(0xFFFF'FFFF)), false, 1 },
        { "record past the end", contacts_header(imei, 2) + ann + Bytes(bad_count).replace(0, 4, le32(5)), false, 1 },
        { "count beyond the records", contacts_header(imei, 0x8000'0000) + ann, false, 1 },
        { "count but no records", contacts_header(imei, 1), false, 0 },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.what);
        write(contacts_path, each.file);
        ContactList contacts;
        SharedBuffer buffer;
        EXPECT_EQ(LoadContactsFile(contacts_path, contacts, buffer), each.loads);
        // ASSERT so that front() below is never reached on an empty list.
        ASSERT_EQ(contacts.size(), each.listed);
        if (each.listed) {
            EXPECT_EQ(Bytes(reinterpret_cast<char*>(contacts.front()), ann.size()), ann);
        }
        // An empty file needs no buffer; any other buffer stays with the caller, who frees it.
        EXPECT_EQ(buffer.data == nullptr, each.listed == 0);
    }
    // No mapped view remains once the loop's buffers have gone out of scope.
    EXPECT_EQ(device->component<kivo::FileMappings>().view_count(), 0u);
}

TEST_F(StoredFileTest, PairingPutsANewDeviceFirstAndKeepsAKnownOneInItsPlace)
{
    auto device_record = [](uint32_t low, uint32_t high, std::string_view name) { return record_of<DeviceRecord>(device_bytes(low, high, name)); };
    // Devices are told apart by both address words: (1, 0x10) and (1, 0x20) are two devices. Each
    // new one goes to the front, giving Third, Second, First.
    ASSERT_TRUE(AddDeviceToFile(device_path, device_record(1, 0x10, "First").get()));
    ASSERT_TRUE(AddDeviceToFile(device_path, device_record(2, 0x10, "Second").get()));
    ASSERT_TRUE(AddDeviceToFile(device_path, device_record(1, 0x20, "Third").get()));
    const Bytes paired = device_header(3) + device_bytes(1, 0x20, "Third") + device_bytes(2, 0x10, "Second") + device_bytes(1, 0x10, "First");
    EXPECT_EQ(read(device_path), paired);

    // Pairing the second again, under another name, changes nothing.
    EXPECT_TRUE(AddDeviceToFile(device_path, device_record(2, 0x10, "Renamed").get()));
    EXPECT_EQ(read(device_path), paired);

    // A file that cannot be read now is left alone: another program holds it, or a read fails.
    HANDLE holder = CreateFile(device_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(AddDeviceToFile(device_path, device_record(9, 9, "New").get()));
    CloseHandle(holder);
    EXPECT_EQ(read(device_path), paired);
    // A failure at any of the first six reads leaves the file exactly as it was.
    for (unsigned failing_read : { 1, 2, 3, 4, 5, 6 }) {
        SCOPED_TRACE(failing_read);
        faults.fail_read(device_path, failing_read, ERROR_GEN_FAILURE);
        EXPECT_FALSE(AddDeviceToFile(device_path, device_record(9, 9, "New").get()));
        EXPECT_EQ(read(device_path), paired);
        faults.clear();
    }

    // An older file is replaced by a list of the new device alone.
    write(device_path, Bytes(paired).replace(20, 4, le32(2)));
    EXPECT_TRUE(AddDeviceToFile(device_path, device_record(9, 9, "New").get()));
    EXPECT_EQ(read(device_path), device_header(1) + device_bytes(9, 9, "New"));

    // Without the device file's folder every operation fails.
    EXPECT_FALSE(AddDeviceToFile(u"", device_record(9, 9, "New").get()));
    EXPECT_FALSE(SaveDeviceFile(u"", {}));
}

TEST_F(StoredFileTest, ACallersNameIsFoundByAnyOfTheNumbersOfTheCurrentPhonesContacts)
{
    // Only certain field types are matched as numbers: in the second contact, the type 18 number
    // is never found.
    const Bytes contacts[] = {
        packed_contact(1, "SM:1", { { 17, "Ann" }, { 16, "Lee" }, { 2, "0912000111" } }),
        packed_contact(1, "SM:2", { { 15, "Boss" }, { 3, "0912000222" }, { 18, "0912000333" }, { 7, "*31#ext" } }),
        packed_contact(1, "SM:3", { { 15, "Duplicate" }, { 4, "0912000222" } }),
    };
    ASSERT_TRUE(SaveContactsFile(contacts_path, contact_list({ contacts[0], contacts[1], contacts[2] })));
    struct Case {
        const char* number;
        bool found;
        const char16_t* name;
    };
    // The first contact in file order wins; only number fields count; case is ignored, and nothing else.
    for (auto each : { Case { "0912000222", true, u"Boss" }, Case { "0912000111", true, u"Ann Lee" }, Case { "*31#EXT", true, u"Boss" },
             Case { "0912000333", false, u"" }, Case { "+886912000111", false, u"" }, Case { "0912 000 111", false, u"" } }) {
        SCOPED_TRACE(each.number);
        // Starts non-empty, so a miss is seen to set the name to empty.
        std::u16string name = u"stale";
        // Widens each ASCII character of the number into one UTF-16 unit.
        EXPECT_EQ(FindNameByNumber(std::u16string(each.number, each.number + std::strlen(each.number)), &name), each.found);
        EXPECT_EQ(name, each.name);
    }

    // The contacts of another phone are not searched.
    SetCurrentIMEI(u"356938035643808");
    std::u16string name;
    EXPECT_FALSE(FindNameByNumber(u"0912000222", &name));
    // A lookup leaves no mapped view behind.
    EXPECT_EQ(device->component<kivo::FileMappings>().view_count(), 0u);
}

TEST_F(StoredFileTest, WithoutACardThereIsNoFolderAndNoHostFolderIsMade)
{
    // The host-side path of the card's My Documents folder, checked directly on the host file
    // system.
    auto host_folder = volumes.host_folder(kivo::VolumeId::Card) / "My Documents";
    // Removed first, so a folder seen later can only have been made by GetStorageCardFolder.
    ASSERT_TRUE(RemoveDirectory(u"\\SDMMC\\My Documents"));
    volumes.set_card_present(false);
    std::u16string folder;
    EXPECT_FALSE(GetStorageCardFolder(&folder));
    EXPECT_FALSE(std::filesystem::exists(host_folder));
    std::u16string name;
    EXPECT_FALSE(FindNameByNumber(u"10086", &name));

    // With the card back the folder is made, and found again.
    volumes.set_card_present(true);
    EXPECT_TRUE(GetStorageCardFolder(&folder));
    EXPECT_EQ(folder, u"\\SDMMC\\My Documents\\");
    EXPECT_TRUE(std::filesystem::is_directory(host_folder));
    // A second call finds the existing folder and still succeeds.
    EXPECT_TRUE(GetStorageCardFolder(&folder));
}

TEST_F(StoredFileTest, RegistryStringsAreFlushedAndAFailedSetIsReported)
{
    auto& registry = device->component<kivo::Registry>();
    // The count before the test, so exactly one flush can be checked for the successful set.
    size_t flushes = registry.flush_count();
    EXPECT_EQ(WriteRegString(u"Software\\ZOLSOFT\\Voxlane", u"Show", u"1"), ERROR_SUCCESS);
    EXPECT_EQ(registry.flush_count(), flushes + 1);
    HKEY key = nullptr;
    // Opened with other letter case: the registry key names match regardless of case.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"software\\zolsoft\\voxlane", 0, KEY_READ, &key), ERROR_SUCCESS);
    WCHAR value[8] = {};
    DWORD type = 0;
    DWORD size = sizeof(value);
    EXPECT_EQ(RegQueryValueEx(key, u"Show", nullptr, &type, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_SZ);
    // 4 bytes: the "1" and its zero, two UTF-16 units.
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::u16string(value), u"1");

    // A value name the registry refuses: the set's error comes back and nothing is flushed.
    EXPECT_EQ(WriteRegString(u"Software\\ZOLSOFT\\Voxlane", u"Close\nWindow", u"0"), ERROR_INVALID_PARAMETER);
    // The count is unchanged, so a failed set is not flushed.
    EXPECT_EQ(registry.flush_count(), flushes + 1);
}
