#pragma once

#include "platform/kernel/tests/TestDevice.h"
#include "platform/storage/tests/DeviceFileFixtures.h"
#include "world/card/TestClips.h"

#include "media/photo/CGlimmoApp.h"
#include "media/photo/CGlimmoDlg.h"
#include "media/photo/CInfoDlg.h"
#include "media/photo/CThumbCache.h"
#include "media/photo/GlimmoResources.h"
#include "media/tests/MediaProgramTest.h"
#include "platform/drivers/FactoryContents.h"
#include "platform/drivers/FrameBuffer.h"
#include "platform/drivers/StreamDrivers.h"
#include "platform/gdi/DrawLog.h"
#include "platform/gdi/Gdi.h"
#include "platform/imaging/ImagingControls.h"
#include "platform/imaging/ImagingFactory.h"
#include "platform/include/platform.h"
#include "platform/mfc/HandleMaps.h"
#include "shell/notify/KivoNotify.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kivo::test {

// The pictures the fixture script made (see make-glimmo-pictures.sh).
inline std::filesystem::path picture_source(const std::string& name)
{
    return std::filesystem::path(GLIMMO_PICTURES) / name;
}

// A device with the photo viewer registered, the imaging components, the drivers, what the factory
// leaves (the display's size) and a fake home screen; the draw log recorded.
class GlimmoTest : public MediaProgramTest<CGlimmoDlg, MSG_PHOTO_READY> {
public:
    // A tap or a notify is given a tenth of a second for what it set off.
    GlimmoTest()
        : MediaProgramTest(glimmo_image_path, u"photo", 100)
    {
        set_up_device();
    }
    void install_program(Device& target) override
    {
        install_stream_drivers(target);
        install_imaging_classes(target);
        ASSERT_TRUE(install_factory_contents(target));
        register_glimmo(target);
    }

    // Copies a fixture picture onto the device.
    void add_picture(const std::string& source, std::u16string_view device_path)
    {
        auto host = host_path_in(device->root(), device_path);
        std::filesystem::create_directories(host.parent_path());
        std::filesystem::copy_file(picture_source(source), host, std::filesystem::copy_options::overwrite_existing);
    }
    void add_folder(std::u16string_view device_path)
    {
        std::filesystem::create_directories(host_path_in(device->root(), device_path));
    }

    bool running() const { return device->find_process(glimmo_image_path) != nullptr; }

    // Runs the body on a thread of the viewer's process, where its windows' objects are known.
    void in_program(const std::function<void()>& body)
    {
        auto process = device->find_process(glimmo_image_path);
        ASSERT_TRUE(process);
        device->create_thread(*process, [&] {
            body();
            return DWORD { 0 };
        });
        device->run_until_idle();
    }
    // The window's object, looked up inside the viewer's process.
    template<typename Dialog>
    Dialog* object_of(HWND window)
    {
        Dialog* dialog = nullptr;
        if (window)
            in_program([&] { dialog = dynamic_cast<Dialog*>(device->component<HandleMaps>().window(window, true)); });
        return dialog;
    }
    // Starts the viewer and lets its thread list the card and make the first page: its browser,
    // or null when it did not come up.
    CGlimmoDlg* start()
    {
        start_program(glimmo_image_path.data());
        CGlimmoDlg* dialog = object_of<CGlimmoDlg>(FindWindow(nullptr, u"photo"));
        if (dialog)
            settle();
        return dialog;
    }
    // Lets the thumbnail thread finish what it was asked for, and the screen follow.
    void settle() { pass(1000); }

    static POINT cell_point(int cell) { return { 15 + 115 * (cell % 4) + 53, 45 + 79 * (cell / 4) + 36 }; }
    void tap_cell(int cell)
    {
        POINT at = cell_point(cell);
        tap(at.x, at.y);
    }
    void double_tap_cell(int cell)
    {
        POINT at = cell_point(cell);
        double_tap(at.x, at.y);
    }
    // The browser's buttons along the bottom, left to right.
    void tap_button(CGlimmoDlg::Button button)
    {
        tap(18 + 75 * static_cast<int>(button) + button_size.cx / 2, 217 + button_size.cy / 2);
    }

    DrawLog& draw_log() { return device->component<Gdi>().draw_log(); }
    // The texts drawn since the log was cleared, in order.
    std::vector<std::u16string> texts()
    {
        std::vector<std::u16string> found;
        for (auto& entry : draw_log().entries()) {
            if (!entry.text.empty())
                found.push_back(entry.text);
        }
        return found;
    }
    bool wrote(std::u16string_view text) { return draw_log().last_text(text).has_value(); }
    // The bitmaps drawn at a place since the log was cleared, in order.
    std::vector<UINT> bitmaps_at(POINT at)
    {
        std::vector<UINT> found;
        for (auto& entry : draw_log().entries()) {
            if (entry.bitmap_id && entry.rect.left == at.x && entry.rect.top == at.y)
                found.push_back(entry.bitmap_id);
        }
        return found;
    }
    static POINT cell_corner(int cell) { return { 15 + 115 * (cell % 4), 45 + 79 * (cell / 4) }; }
    // The cells whose inner rectangle a thumbnail was drawn into, in order.
    std::vector<int> thumbnail_cells()
    {
        std::vector<int> cells;
        for (auto& entry : draw_log().entries()) {
            if (entry.call != "Rectangle")
                continue;
            for (int cell = 0; cell < 8; ++cell) {
                POINT corner = cell_corner(cell);
                if (entry.rect.left == corner.x + 2 && entry.rect.top == corner.y + 3)
                    cells.push_back(cell);
            }
        }
        return cells;
    }

    uint16_t pixel(int x, int y, int page = 0)
    {
        return device->component<FrameBuffer>().pixels()[static_cast<size_t>(page) * 480 * 272 + static_cast<size_t>(y) * 480 + static_cast<size_t>(x)];
    }
    ImagingControls& imaging() { return device->component<ImagingControls>(); }
};

} // namespace kivo::test
