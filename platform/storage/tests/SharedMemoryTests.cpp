/*
 * Tests the device's shared memory sections and its block tokens, each on a fresh test device and
 * through the device's own API calls. Mappings made by `create` are backed by the paging file,
 * shared by name between processes and gone with their last handle. Bad sizes, names held by other
 * objects and real backing files are refused, and a test can make creates or views fail with an
 * error it picks. Tokens from `BlockTokens` stand for an address and size in a DWORD, are answered
 * again for the same pair, and stop resolving once revoked, unmapped or reissued with another
 * size.
 */
#include "platform/storage/tests/StorageTest.h"

#include "platform/include/storage/MappingApi.h"
#include "platform/storage/BlockTokens.h"
#include "platform/storage/FileMappings.h"

#include <cstring>

using namespace kivo;
using namespace kivo::test;

namespace {

using SharedMemoryTest = StorageTest;

// Paging-file mappings are committed at once and readable and writable; every mapping made through
// `create` uses this protection.
constexpr DWORD page_file_protection = SEC_COMMIT | PAGE_READWRITE;

// An unnamed mapping results from a null name; callers read GetLastError right after to tell a new
// section (ERROR_SUCCESS) from one that already had the name (ERROR_ALREADY_EXISTS).
HANDLE create(LPCWSTR name, DWORD size = 4096)
{
    return CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, page_file_protection, 0, size, name);
}

} // namespace

TEST_F(SharedMemoryTest, ANamedMappingIsSeenByTwoProcessesAndGoesWithTheLastHandle)
{
    const char16_t* name = u"ZOL_20240101120000_41";
    std::vector<DWORD> errors;
    std::string seen;
    device->programs().add(u"\\NAND\\App\\writer.exe", [&](std::u16string_view) {
        // The writer starts first, so it makes the section and records ERROR_SUCCESS as the first
        // error.
        HANDLE mapping = create(name);
        errors.push_back(GetLastError());
        auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        std::strcpy(view, "contacts");
        // While the writer sleeps, run_until_idle returns and the reader runs to its end; the
        // writer then wakes and reads the reader's change through its own view.
        Sleep(1000);
        seen = view;
        UnmapViewOfFile(view);
        CloseHandle(mapping);
        return 0;
    });
    device->programs().add(u"\\NAND\\App\\reader.exe", [&](std::u16string_view) {
        // Only 100 bytes are asked under a taken name, yet the existing 4096-byte section is
        // opened, so the 4096-byte view below succeeds.
        HANDLE mapping = create(name, 100);
        errors.push_back(GetLastError());
        auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 4096));
        seen = view;
        std::strcpy(view, "changed");
        // The view and the handle are left for the process's end to release.
        return 0;
    });
    PROCESS_INFORMATION writer {};
    PROCESS_INFORMATION reader {};
    ASSERT_TRUE(CreateProcess(u"\\NAND\\App\\writer.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &writer));
    device->run_until_idle();
    ASSERT_TRUE(CreateProcess(u"\\NAND\\App\\reader.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &reader));
    EXPECT_EQ(WaitForSingleObject(reader.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(seen, "contacts");
    // The reader has ended, but the writer still holds its handle, so the name stays registered.
    EXPECT_TRUE(device->named_objects().contains(name));
    EXPECT_EQ(WaitForSingleObject(writer.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(seen, "changed");
    EXPECT_EQ(errors, (std::vector<DWORD> { ERROR_SUCCESS, ERROR_ALREADY_EXISTS }));

    // With both processes ended the reader's view and handle were released by its end, so the name
    // and every view are gone.
    EXPECT_FALSE(device->named_objects().contains(name));
    EXPECT_EQ(device->component<FileMappings>().view_count(), 0u);
    HANDLE fresh = create(name);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* view = static_cast<char*>(MapViewOfFile(fresh, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    // The new section under the old name starts zeroed rather than holding "changed".
    EXPECT_EQ(view[0], 0);
    UnmapViewOfFile(view);
    CloseHandle(fresh);
    for (HANDLE handle : { writer.hProcess, writer.hThread, reader.hProcess, reader.hThread })
        CloseHandle(handle);
}

TEST_F(SharedMemoryTest, CreatesAndViewsFailAsATestOrTheArgumentsSay)
{
    auto& mappings = device->component<FileMappings>();
    // Every create fails with this code until it is set back to 0, and a failed create leaves its
    // name unregistered.
    mappings.set_create_failure(ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(create(u"ZOL_a"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_FALSE(device->named_objects().contains(u"ZOL_a"));
    mappings.set_create_failure(0);

    HANDLE mapping = create(u"ZOL_a", 64);
    ASSERT_NE(mapping, nullptr);
    mappings.set_view_failure(ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    mappings.set_view_failure(0);
    // A 65-byte view over the 64-byte section runs past its end.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 65), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(mapping);

    // A size of 0 is refused for a paging-file mapping.
    EXPECT_EQ(create(u"ZOL_b", 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, u"ZOL_event");
    // The name is held by an event, so the create fails instead of opening it as a mapping.
    EXPECT_EQ(create(u"ZOL_event"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(event);
    HANDLE file = CreateFile(u"\\NAND\\backing.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // Mappings backed by a real file are refused; only the paging file is supported.
    EXPECT_EQ(CreateFileMapping(file, nullptr, page_file_protection, 0, 10, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    CloseHandle(file);
    // An address that is not a view is refused.
    EXPECT_FALSE(UnmapViewOfFile(&file));
}

TEST_F(SharedMemoryTest, TokensStandForBlocksInThirtyTwoBitsAndDieWithThem)
{
    auto& tokens = device->component<BlockTokens>();
    auto heap = std::make_unique<char[]>(16);
    HANDLE mapping = create(nullptr, 32);
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);

    // Tokens are never 0, so resolving 0 answers nothing; the same address issued again answers
    // the same token.
    DWORD heap_token = tokens.issue(heap.get());
    DWORD view_token = tokens.issue(view);
    EXPECT_NE(heap_token, 0u);
    EXPECT_NE(view_token, heap_token);
    EXPECT_EQ(tokens.issue(heap.get()), heap_token);
    EXPECT_EQ(tokens.resolve(heap_token), heap.get());
    EXPECT_EQ(tokens.resolve(view_token), view);

    // An unmapped view's token resolves to nothing, and a new token is never an old one.
    UnmapViewOfFile(view);
    EXPECT_EQ(tokens.resolve(view_token), nullptr);
    EXPECT_TRUE(tokens.revoke(heap_token));
    // The second revoke of one token answers false.
    EXPECT_FALSE(tokens.revoke(heap_token));
    EXPECT_EQ(tokens.resolve(heap_token), nullptr);
    DWORD again = tokens.issue(heap.get());
    // A reissued address gets a fresh token, unequal to both dead ones.
    EXPECT_NE(again, heap_token);
    EXPECT_NE(again, view_token);
    EXPECT_EQ(tokens.resolve(0), nullptr);
    CloseHandle(mapping);
}

TEST_F(SharedMemoryTest, AnAddressIssuedAgainWithAnotherSizeGetsATokenOfThatSize)
{
    // A block freed without its token revoked and a new one at the same address, or a block grown
    // in place: the token read must bound the new block, and the old token must read nothing.
    auto& tokens = device->component<BlockTokens>();
    auto heap = std::make_unique<char[]>(64);
    // Each token carries its size; the same address and size answer the same token, while a new
    // size makes a new token and kills the old one.
    DWORD small = tokens.issue(heap.get(), 16);
    EXPECT_EQ(tokens.issue(heap.get(), 16), small);
    DWORD large = tokens.issue(heap.get(), 64);
    EXPECT_NE(large, small);
    EXPECT_EQ(tokens.size_of(large), 64u);
    EXPECT_EQ(tokens.resolve(large), heap.get());
    EXPECT_EQ(tokens.resolve(small), nullptr);
    EXPECT_EQ(tokens.size_of(small), 0u);
    EXPECT_EQ(tokens.token_of(heap.get()), large);
    EXPECT_TRUE(tokens.revoke(large));
    // Once the live token is revoked the address has none.
    EXPECT_EQ(tokens.token_of(heap.get()), 0u);
}
