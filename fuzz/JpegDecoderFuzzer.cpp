// A photo on the card may hold any bytes: the photo viewer's JPEG decoder must prepare and decode
// them at small outputs (the seeds' sizes bring up every block scale from DC-only to the full
// transform at one of them) without reading or writing outside its buffers, and always come to an
// end.

#include "media/photo/jpeg/JpegDecoder.h"
#include "media/photo/jpeg/JpegOutRgb565.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void decode_at(const uint8_t* data, size_t size, int width, int height)
{
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return;
    auto decoder = std::make_unique<JpegDecoder>();
    std::vector<uint32_t> tables(2 * size_t(std::max(width, height)));
    JpegDecInfo info {};
    if (TCCXXX_JPEGDEC_Init2(*decoder, file, width, height, tables.data(), &info, fread) == 0) {
        if (info.work_size < 0 || info.width <= 0 || info.height <= 0)
            std::abort();
        std::vector<uint16_t> output(size_t(width) * size_t(height));
        std::vector<uint8_t> work(size_t(info.work_size));
        int result;
        do
            result = TCCXXX_JPEGDEC_Decode(*decoder, output.data(), work.data(), JpegOutRgb565);
        while (result > 0);
    }
    std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    decode_at(data, size, 120, 90);
    decode_at(data, size, 48, 36);
    decode_at(data, size, 14, 10);
    return 0;
}
