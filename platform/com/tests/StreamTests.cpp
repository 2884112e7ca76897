/*
 * Exercises movable global memory blocks and streams made over them, each test on its own test
 * device. The fixture's helpers fill a block with text, count a process's live blocks through the
 * device's GlobalMemory component, and wrap Read and Seek so that each call's result code is
 * checked and its output returned. The tests cover lock counting and single freeing of blocks,
 * reading and seeking a stream, freeing the block on the stream's final release, and blocks going
 * with their process.
 */
#include "platform/kernel/tests/TestDevice.h"

#include "platform/com/ComRef.h"
#include "platform/com/GlobalMemory.h"
#include "platform/include/com/StreamApi.h"
#include "platform/include/kernel/KernelApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace kivo;
using namespace kivo::test;

namespace {

class StreamTest : public ::testing::Test {
protected:
    // A movable block holding the text, as a program fills one from a file.
    HGLOBAL block_of(const std::string& text)
    {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size());
        EXPECT_NE(block, nullptr);
        std::memcpy(GlobalLock(block), text.data(), text.size());
        GlobalUnlock(block);
        return block;
    }

    size_t live_blocks() { return device->component<GlobalMemory>().live_blocks(GetCurrentProcessId()); }

    std::string read(IStream* stream, ULONG bytes, HRESULT expected = S_OK)
    {
        std::string text(bytes, '\0');
        // Starts at 0xFFFF rather than 0, so a Read that never sets the count gives a wrong length
        // instead of passing as an empty read.
        ULONG read = 0xFFFF;
        EXPECT_EQ(stream->Read(text.data(), bytes, &read), expected);
        text.resize(read);
        return text;
    }

    static uint64_t seek(IStream* stream, LONGLONG move, DWORD origin, HRESULT expected = S_OK)
    {
        LARGE_INTEGER by {};
        by.QuadPart = move;
        ULARGE_INTEGER position {};
        // A marker value: the refused seeks below expect it back, which shows that a failed Seek
        // leaves the output position untouched.
        position.QuadPart = 0xDEAD;
        EXPECT_EQ(stream->Seek(by, origin, &position), expected);
        return position.QuadPart;
    }

    std::unique_ptr<Device> device = make_test_device();
};

} // namespace

TEST_F(StreamTest, MovableBlocksAreLockedCountedAndFreedOnce)
{
    EXPECT_EQ(GlobalAlloc(0, 16), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    HGLOBAL block = GlobalAlloc(GHND, 16);
    ASSERT_NE(block, nullptr);
    auto* memory = static_cast<uint8_t*>(GlobalLock(block));
    ASSERT_NE(memory, nullptr);
    // GHND blocks start zero-filled, so all 16 bytes count as zero.
    EXPECT_EQ(std::count(memory, memory + 16, 0), 16);
    EXPECT_EQ(GlobalLock(block), memory); // the memory never moves
    // Two locks were taken, so the first unlock leaves one and returns TRUE. The second reaches
    // zero and returns FALSE with the error cleared to success. A third finds the block not
    // locked.
    EXPECT_TRUE(GlobalUnlock(block));
    SetLastError(ERROR_GEN_FAILURE);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);

    // GlobalFree returns null on success and gives the handle back on failure, so a second free of
    // the same block fails.
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(live_blocks(), 0u);
    // An empty block has no memory to lock.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalLock(empty), nullptr);
    EXPECT_EQ(GlobalFree(empty), nullptr);
}

TEST_F(StreamTest, AStreamReadsAndSeeksTheBlockAndFreesItWhenAskedTo)
{
    ComRef<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(block_of("0123456789"), TRUE, reinterpret_cast<LPSTREAM*>(stream.put())), S_OK);
    EXPECT_EQ(read(stream.get(), 4), "0123");
    EXPECT_EQ(seek(stream.get(), 2, STREAM_SEEK_CUR), 6u);
    EXPECT_EQ(read(stream.get(), 10), "6789"); // what there is
    EXPECT_EQ(read(stream.get(), 10), "");
    // The reads above ended at 10; 3 back from the end is 7, and reading 2 leaves 9 for the check
    // below.
    EXPECT_EQ(seek(stream.get(), -3, STREAM_SEEK_END), 7u);
    EXPECT_EQ(read(stream.get(), 2), "78");
    EXPECT_EQ(seek(stream.get(), -1, STREAM_SEEK_SET, E_INVALIDARG), 0xDEADu);
    EXPECT_EQ(seek(stream.get(), 0, 7, E_INVALIDARG), 0xDEADu);
    EXPECT_EQ(seek(stream.get(), 0, STREAM_SEEK_CUR), 9u); // unchanged by the refusals
    ComRef<ISequentialStream> sequential;
    EXPECT_EQ(stream->QueryInterface(IID_ISequentialStream, sequential.put()), S_OK);
    // Dropping the extra reference alone must not free the block. Only the last release does,
    // because the stream was made to delete its block.
    sequential = {};
    EXPECT_EQ(live_blocks(), 1u);
    stream = {};
    EXPECT_EQ(live_blocks(), 0u);

    // Kept: the program frees the block itself.
    HGLOBAL kept = block_of("abc");
    ASSERT_EQ(CreateStreamOnHGlobal(kept, FALSE, reinterpret_cast<LPSTREAM*>(stream.put())), S_OK);
    stream = {};
    EXPECT_EQ(GlobalFree(kept), nullptr);

    // The block was freed above, so a stream over its handle is refused and the output stays
    // empty.
    EXPECT_EQ(CreateStreamOnHGlobal(kept, TRUE, reinterpret_cast<LPSTREAM*>(stream.put())), E_INVALIDARG);
    EXPECT_FALSE(stream);
}

TEST_F(StreamTest, ABlockIsItsProcessesAloneAndGoesWithIt)
{
    HGLOBAL theirs = nullptr;
    DWORD process = 0;
    IStream* kept = nullptr;
    bool ran = run_program_to_end(*device, u"\\Windows\\first.exe", [&] {
        process = GetCurrentProcessId();
        theirs = block_of("xyz");
        CreateStreamOnHGlobal(theirs, TRUE, &kept);
    });
    ASSERT_TRUE(ran);
    ASSERT_NE(kept, nullptr);
    // Once the program has run to its end, its process has no live blocks, and its handle neither
    // locks nor frees from the test's process.
    EXPECT_EQ(device->component<GlobalMemory>().live_blocks(process), 0u);
    EXPECT_EQ(GlobalLock(theirs), nullptr);
    EXPECT_EQ(GlobalFree(theirs), theirs);
    // A stream that outlived the process still reads the memory it was made over.
    EXPECT_EQ(read(kept, 3), "xyz");
    kept->Release();
}
