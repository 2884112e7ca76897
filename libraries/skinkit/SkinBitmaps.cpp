// Skin pictures: BMP files, their descriptions, the process's cache and keyed drawing.

#include "libraries/skinkit/SkinkitState.h"

#include "platform/include/kernel/WideText.h"

namespace skinkit {

namespace {

// Folding the case makes paths that differ only in case share one entry. IsBmpLoad folds the same
// way.
std::u16string cache_key(const std::u16string& path)
{
    std::u16string key = path;
    for (auto& c : key)
        c = kivo::fold_case(c);
    return key;
}

BITMAP size_of(HBITMAP picture)
{
    BITMAP info {};
    GetObject(picture, sizeof(info), &info);
    return info;
}

} // namespace

// An empty name gives null. Each path is loaded once and then kept. A failed load is logged and
// not cached, so it is tried again on the next call.
HBITMAP cached_picture(std::u16string_view name)
{
    if (name.empty())
        return nullptr;
    std::u16string path = picture_path(name);
    auto& pictures = state().pictures;
    std::u16string key = cache_key(path);
    if (auto found = pictures.find(key); found != pictures.end())
        return found->second;
    HBITMAP picture = SHLoadDIBitmap(path.c_str());
    if (!picture) {
        OutputDebugString(kivo::format_wide(u"Skinkit: cannot load the picture \"%s\"\r\n", path.c_str()).c_str());
        return nullptr;
    }
    pictures.emplace(key, picture);
    return picture;
}

// Nothing is drawn for a zero or negative size. The source is the same size as the destination, so
// nothing is stretched, and pixels in the key colour are left out.
void draw_picture(HDC dc, HBITMAP picture, int x, int y, int width, int height, int sourceX, int sourceY)
{
    if (picture && width > 0 && height > 0)
        TransparentImage(dc, x, y, width, height, picture, sourceX, sourceY, width, height, SKIN_KEY_COLOUR);
}

} // namespace skinkit

using namespace skinkit;

BOOL al_LoadBitmapEx(CBitmap* bitmap, LPCWSTR fileName, AL_BITMAP* description)
{
    // The description is zeroed first, even when loading fails.
    if (description)
        *description = {};
    // The caller's bitmap object owns the picture; without one it would have no owner.
    if (!bitmap)
        return FALSE;
    // Loads a fresh copy rather than using the cache. The bitmap's previous picture is deleted
    // only after the new one has loaded.
    HBITMAP picture = al_LoadBitmapHandle(fileName);
    if (!picture)
        return FALSE;
    if (description) {
        BITMAP info = size_of(picture);
        // Handles are the device's 32-bit values, so the token fits the stored record.
        description->token = static_cast<DWORD>(reinterpret_cast<uintptr_t>(picture));
        description->width = info.bmWidth;
        description->height = info.bmHeight;
        description->keyColour = SKIN_KEY_COLOUR;
        description->transparent = 1;
    }
    bitmap->DeleteObject();
    bitmap->Attach(picture);
    return TRUE;
}

HBITMAP al_LoadBitmapHandle(LPCWSTR fileName)
{
    if (!fileName || !*fileName)
        return nullptr;
    return SHLoadDIBitmap(picture_path(fileName).c_str());
}

// Reports only whether cached_picture holds the picture; pictures loaded through
// al_LoadBitmapHandle are not cached.
BOOL IsBmpLoad(LPCWSTR fileName)
{
    if (!fileName || !*fileName)
        return FALSE;
    std::u16string path = picture_path(fileName);
    for (auto& c : path)
        c = kivo::fold_case(c);
    return state().pictures.contains(path);
}
