/*
 * Builds the radio background as a planar YCbCr 4:2:0 picture and stores it once as a file.
 * make_radio_background takes each pixel's colour from radio_background_colour. install_streamwell
 * writes the picture only when the target file is missing, and writes it to a temporary file that
 * is then renamed into place.
 */
#include "dvbt/StreamwellInstall.h"

#include "dvbt/RadioBackground.h"
#include "dvbt/TsPlayer.h"
#include "platform/include/platform.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
    double r, g, b;
};

// The file's size constants must agree with the shared picture's size, so the stored picture has
// exactly its dimensions.
static_assert(radio_background_width == RADIO_BG_WIDTH && radio_background_height == RADIO_BG_HEIGHT);

Rgb pixel_at(int x, int y)
{
    RadioBackgroundColour colour = radio_background_colour(x, y);
    return { double(colour.red), double(colour.green), double(colour.blue) };
}

uint8_t clamp_byte(double value) { return uint8_t(std::clamp(std::lround(value), 0L, 255L)); }

bool fail(std::string* error, std::string what)
{
    if (error)
        *error = std::move(what);
    return false;
}

} // namespace

std::vector<uint8_t> make_radio_background()
{
    const int width = RADIO_BG_WIDTH, height = RADIO_BG_HEIGHT;
    std::vector<uint8_t> picture(RADIO_BG_BYTES);
    uint8_t* luma = picture.data();
    // The luma plane comes first (480 × 272 bytes), then the Cb plane and the Cr plane, each 240 ×
    // 136.
    uint8_t* cb = luma + width * height;
    uint8_t* cr = cb + width * height / 4;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb c = pixel_at(x, y);
            // The radio colour (0, 17, 56) gives 16 + 3583.5 / 255 ≈ 30.05, stored as 30.
            luma[y * width + x] = clamp_byte(16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255);
        }
    }
    // Chroma of each 2 x 2 block from its average colour.
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            Rgb sum { 0, 0, 0 };
            for (int i = 0; i < 4; ++i) {
                Rgb c = pixel_at(2 * x + i % 2, 2 * y + i / 2);
                sum = { sum.r + c.r / 4, sum.g + c.g / 4, sum.b + c.b / 4 };
            }
            // For the radio colour Cb ≈ 147.65, stored as 148, and Cr ≈ 117.75, stored as 118.
            cb[y * width / 2 + x] = clamp_byte(128 + (-37.797 * sum.r - 74.203 * sum.g + 112.0 * sum.b) / 255);
            cr[y * width / 2 + x] = clamp_byte(128 + (112.0 * sum.r - 93.786 * sum.g - 18.214 * sum.b) / 255);
        }
    }
    return picture;
}

bool install_streamwell(kivo::Device&, std::string* error)
{
    const WCHAR* path = u"\\NAND\\App\\RadioBG.yuv";
    // An existing file is left alone and counts as installed, whatever its content.
    if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES)
        return true;
    CreateDirectory(u"\\NAND\\App", nullptr);
    // Writing beside the target and then renaming means the name checked above appears only once
    // the picture is whole. CREATE_ALWAYS replaces any leftover part file.
    const WCHAR* part = u"\\NAND\\App\\RadioBG.yuv.part";
    std::vector<uint8_t> picture = make_radio_background();
    HANDLE file = CreateFile(part, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(error, "cannot create \\NAND\\App\\RadioBG.yuv.part (error " + std::to_string(GetLastError()) + ")");
    DWORD written = 0;
    bool whole = WriteFile(file, picture.data(), DWORD(picture.size()), &written, nullptr) && written == picture.size();
    // The code is read before CloseHandle can overwrite it, and a close failure counts only when
    // the write itself had succeeded.
    DWORD code = whole ? 0 : GetLastError();
    if (!CloseHandle(file) && whole) {
        whole = false;
        code = GetLastError();
    }
    if (!whole || !MoveFile(part, path)) {
        if (whole)
            code = GetLastError();
        DeleteFile(part);
        return fail(error, "cannot write \\NAND\\App\\RadioBG.yuv (error " + std::to_string(code) + ")");
    }
    return true;
}
