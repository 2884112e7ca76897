#pragma once

#include "platform/include/kernel/Types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kivo {

class Bitmap;
class BitmapCanvas;
class FontEngine;
class HostMutex;

// The resources of one module (a program's image or a library), by number: bitmaps and icons
// drawn by small functions at their exact sizes, and strings. The program (or the code that
// installs it on the device) fills the table of its module before the program loads from it.
class ResourceTable {
public:
    using Painter = std::function<void(BitmapCanvas&)>;

    ResourceTable();
    ~ResourceTable();
    ResourceTable(const ResourceTable&) = delete;
    ResourceTable& operator=(const ResourceTable&) = delete;

    // A number names one picture for the module's life: a number already taken is refused (false,
    // and a debug line on the device), and the picture first given stays. A module fills its
    // table once, and a screen that loaded the first picture must not meet a second one.
    bool add_bitmap(UINT id, int width, int height, Painter);
    bool add_icon(UINT id, int width, int height, Painter);
    void add_string(UINT id, std::u16string);

    // A new bitmap with the picture, knowing its resource number; null when there is none.
    std::shared_ptr<Bitmap> load_bitmap(UINT id, FontEngine&);
    std::shared_ptr<Bitmap> load_icon(UINT id, FontEngine&);
    std::optional<std::u16string> string(UINT id) const;
    // How many bitmaps and icons were loaded from the table: each load copies its picture, which
    // a screen that draws every second should not pay for each time.
    uint64_t loads() const;

private:
    struct Picture {
        int width;
        int height;
        Painter painter;
        // Drawn once, on the first load; every load gets its own copy.
        std::shared_ptr<Bitmap> rendered;
    };
    bool add(std::map<UINT, Picture>&, const char* kind, UINT id, int width, int height, Painter);
    std::shared_ptr<Bitmap> load(std::map<UINT, Picture>&, UINT id, FontEngine&);

    // Held apart, so that the programs filling the table see nothing of the layer's locks.
    std::unique_ptr<HostMutex> m_lock;
    std::map<UINT, Picture> m_bitmaps;
    std::map<UINT, Picture> m_icons;
    std::map<UINT, std::u16string> m_strings;
    uint64_t m_loads = 0;
};

} // namespace kivo
