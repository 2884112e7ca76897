// The library against simulated LG handsets, through the manager's own send callback on the
// device's clock: what a file upload leaves on the phone is read from the phone's data, and what a
// download gives is compared with it.

#include "libraries/zolmanager/tests/ManagerFixture.h"

#include "handsets/jexa/CJexaApp.h"
#include "handsets/jexa/Jexa.h"
#include "kitbase/Kitbase.h"
#include "libraries/phonedriver/tests/PhonebookFieldText.h"
#include "libraries/zolmanager/HandsetSessions.h"
#include "world/phones/data/LgStore.h"

#include <random>

using namespace kivo;
using namespace kivo::test;
using handset::test::read_unicode;
using handset::test::write_unicode;

namespace {

std::vector<uint8_t> random_bytes(size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(length);
    for (auto& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

// A download's bytes, and the record's buffer let go.
std::vector<uint8_t> take_content(FileEntryEx& file)
{
    auto block = kivo::block_of_token(file.file.data);
    std::vector<uint8_t> bytes(block.begin(), block.begin() + std::min<size_t>(block.size(), static_cast<size_t>(std::max(file.file.length, 0))));
    HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(file.mapping));
    if (mapping)
        FreeMemory(block.data(), &mapping, file.mappingName);
    file.file.data = 0;
    file.mapping = 0;
    return bytes;
}

class JexaLiveTest : public ManagerTest {
protected:
    void add_phone(std::u16string_view model)
    {
        ASSERT_EQ(phones().add_phone({ u"Live", m_phone, std::u16string(model), {}, u"353000000000009" }), PhoneError::None);
        ASSERT_EQ(phones().pair(m_phone), PhoneError::None);
    }

    // Connects the phone in a program of its own and runs the work on the manager's thread, with
    // its send callback, where the manager has the library loaded.
    void run_on_manager(const std::function<void(SendFrameFn)>& work)
    {
        run([&](Manager& manager) {
            manager.SetBTPower(1);
            ASSERT_EQ(manager.ActivateMobile(static_cast<int>(m_phone & 0xFFFF'FFFF), static_cast<int>(m_phone >> 32)), MANAGER_OK);
            ASSERT_EQ(manager.ConnectMobile(), MANAGER_OK);
            auto session = device->component<HandsetSessions>().holder();
            ASSERT_TRUE(session);
            session->run([&](SendFrameFn send, int) {
                HMODULE module = LoadLibrary(JEXA_LIBRARY);
                EXPECT_NE(module, nullptr);
                work(send);
                FreeLibrary(module);
                return DRV_OK;
            });
        });
    }

    PhoneData phone() const { return *device->let_in<BluetoothPeers, SimulatedPhones>().phone(m_phone); }

    int first_folder() const
    {
        auto folders = LgStore::folders(phone());
        EXPECT_FALSE(folders.empty());
        return folders.empty() ? 0 : folders.front().number;
    }

    std::vector<uint8_t> content_of(int folder, std::u16string_view name) const
    {
        auto data = phone();
        auto* file = LgStore::file_named(data, folder, name);
        EXPECT_NE(file, nullptr) << to_utf8(name);
        return file ? phone_file_content(*file) : std::vector<uint8_t> {};
    }

    PhoneAddress m_phone = 0x0000A1B2C3D4E5F6ull;
};

// An upload of the bytes under the id, raw or in Base64, by the model's export.
struct Upload {
    std::u16string id;
    std::vector<uint8_t> bytes;
    FileEntryEx file {};

    Upload(std::u16string_view name, std::vector<uint8_t> data)
        : id(name)
        , bytes(std::move(data))
    {
        write_unicode(file.file.id, std::size(file.file.id), id);
        file.file.length = static_cast<int32_t>(bytes.size());
        file.file.data = kivo::issue_block_token(bytes.data(), bytes.size());
    }
    ~Upload() { kivo::revoke_block_token(file.file.data); }
};

} // namespace

TEST_F(JexaLiveTest, KG290TakesFilesRawAndInBase64AndGivesThemBack)
{
    add_phone(u"KG290");
    int folder = first_folder();
    Upload raw(u"live.jpg", random_bytes(120000, 1));
    Upload wide(u"tune.mp3", random_bytes(60001, 2));
    Upload text(u"照片.jpg", random_bytes(30001, 3));
    Upload big(u"big.jpg", random_bytes(80000, 4));
    std::vector<uint8_t> back_raw, back_wide, back_big;
    int free_before = -1, free_after = -1;
    run_on_manager([&](SendFrameFn send) {
        EXPECT_EQ(LG_SetTxfMode(send, 1), DRV_OK);
        EXPECT_EQ(LG_GetFreeSize(&free_before, send), DRV_OK);
        EXPECT_EQ(LG_AddFilePart(&raw.file, nullptr, nullptr, folder, 0, 0, send), DRV_OK);
        EXPECT_EQ(LG_AddFilePart(&wide.file, nullptr, nullptr, folder, 0, 0, send), DRV_OK);
        EXPECT_EQ(LG_AddFilePart(&text.file, nullptr, nullptr, folder, 1, 0, send), DRV_OK);
        // The handset stores a file under the second it came in, so the next waits for a new one.
        Sleep(1000);
        EXPECT_EQ(LG_AddFilePart(&big.file, nullptr, nullptr, folder, 0, 1, send), DRV_OK);
        EXPECT_EQ(LG_SetTxfMode(send, 1), DRV_OK);
        EXPECT_EQ(LG_GetFreeSize(&free_after, send), DRV_OK);
        // The handset knows a file by the name it was given; a file fetched in Base64 comes as its
        // text and one more character, here in chunks a raw fetch never asks for.
        FileEntryEx get {};
        write_unicode(get.file.id, std::size(get.file.id), to_utf16(std::to_string(folder)) + u",1");
        write_unicode(get.file.name, std::size(get.file.name), u"live");
        get.file.size = 120000;
        EXPECT_EQ(LG_GetFilePart(&get, nullptr, 0, send), DRV_OK);
        back_raw = take_content(get);
        write_unicode(get.file.name, std::size(get.file.name), u"tune");
        get.file.size = 60001;
        EXPECT_EQ(LG_GetFilePart(&get, nullptr, 0, send), DRV_OK);
        back_wide = take_content(get);
        write_unicode(get.file.name, std::size(get.file.name), u"big");
        get.file.size = 80000;
        EXPECT_EQ(LG_GetFilePart(&get, nullptr, 1, send), DRV_OK);
        back_big = take_content(get);
        EXPECT_EQ(LG_CheckInFileTxfMode(), 0);
    });
    EXPECT_EQ(content_of(folder, u"live"), raw.bytes);
    EXPECT_EQ(content_of(folder, u"tune"), wide.bytes);
    EXPECT_EQ(content_of(folder, u"照片.jpg"), text.bytes);
    EXPECT_EQ(back_raw, raw.bytes);
    EXPECT_EQ(back_wide, wide.bytes);
    EXPECT_EQ(back_big, big.bytes);
    EXPECT_EQ(free_before - free_after, 290002);
    EXPECT_EQ(read_unicode(raw.file.file.name, 400), u"live.jpg");
}

TEST_F(JexaLiveTest, G7050TakesFilesIn128ByteChunksAndGivesThemBackByTheirNames)
{
    add_phone(u"G7050");
    int folder = first_folder();
    Upload raw(u"ring.mid", random_bytes(300, 3));
    Upload text(u"照片.jpg", random_bytes(1000, 4));
    std::vector<uint8_t> back;
    run_on_manager([&](SendFrameFn send) {
        EXPECT_EQ(LGG7050_AddFilePart(&raw.file, nullptr, nullptr, folder, 0, 0, send), DRV_OK);
        EXPECT_EQ(LGG7050_AddFilePart(&text.file, nullptr, nullptr, folder, 1, 0, send), DRV_OK);
        FileEntryEx get {};
        std::copy(std::begin(text.file.file.id), std::end(text.file.file.id), std::begin(get.file.id));
        EXPECT_EQ(LGG7050_GetFilePart(&get, nullptr, 1, send), DRV_OK);
        back = take_content(get);
    });
    EXPECT_EQ(content_of(folder, u"ring.mid"), raw.bytes);
    EXPECT_EQ(content_of(folder, u"照片.jpg"), text.bytes);
    EXPECT_EQ(back, text.bytes);
}

TEST_F(JexaLiveTest, C3TakesTheWholeFileAtOnce)
{
    add_phone(u"C3");
    int folder = first_folder();
    Upload raw(u"photo.jpg", random_bytes(9000, 5));
    Upload text(u"tone.mmf", random_bytes(5000, 6));
    std::vector<uint8_t> back;
    run_on_manager([&](SendFrameFn send) {
        EXPECT_EQ(LGC3_AddFilePart(&raw.file, nullptr, nullptr, folder, 0, 0, send), DRV_OK);
        EXPECT_EQ(LGC3_AddFilePart(&text.file, nullptr, nullptr, folder, 1, 0, send), DRV_OK);
        FileEntryEx get {};
        write_unicode(get.file.id, std::size(get.file.id), to_utf16(std::to_string(folder)) + u",photo.jpg");
        write_unicode(get.file.name, std::size(get.file.name), u"photo.jpg");
        get.file.size = 9000;
        EXPECT_EQ(LG_GetFilePart(&get, nullptr, 1, send), DRV_OK);
        back = take_content(get);
        EXPECT_EQ(LG_CheckInFileTxfMode(), 0);
    });
    EXPECT_EQ(content_of(folder, u"photo.jpg"), raw.bytes);
    // The handset names a file of type 11 by its own extension; its title is the name given.
    EXPECT_EQ(content_of(folder, u"tone"), text.bytes);
    EXPECT_EQ(back, raw.bytes);
}
