// The phone's packages are converted from WBXML: any bytes must convert or be refused, a converted
// text must lie whole in the block its token names, zero-ended, with its last line ended, and a
// refusal must issue no block. However its string table is used, a converted text stays within the
// bound a package of its size may give.

#include "fuzz/FuzzDevice.h"

#include "libraries/tagcodec/Tagcodec.h"
#include "libraries/tagcodec/WbxmlDecoder.h"
#include "platform/include/program_services.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_device();
    uint32_t token = 0;
    int length = -1;
    if (!WBXML2XML(data, &token, static_cast<int>(size), &length)) {
        if (token != 0 || length != -1)
            std::abort();
        return 0;
    }
    auto block = kivo::block_of_token(token);
    if (static_cast<size_t>(length) > kivo::WbxmlDecoder::most_text(size))
        std::abort();
    if (length < 4 || block.size() != static_cast<size_t>(length) + 1 || block[length] != 0 || block[length - 1] != '\n' || block[length - 2] != '>')
        std::abort();
    kivo::revoke_block_token(token);
    std::free(block.data());
    return 0;
}
