/*
 * Reads each key's picture name once from the skin's "Button" section. For a non-empty name that
 * IsBmpLoad does not report as loaded, it keeps a bitmap handle of its own. Show looks the key up
 * and gives the button that handle or the name. The destructor deletes only the handles loaded
 * here.
 */
#include "phone/screens/ListIcons.h"

#include <algorithm>

CListIcons::~CListIcons()
{
    for (Icon& icon : m_icons) {
        if (icon.bitmap)
            DeleteObject(icon.bitmap);
    }
}

void CListIcons::Load(LPCWSTR skinFile, std::initializer_list<LPCWSTR> keys)
{
    for (LPCWSTR key : keys) {
        WCHAR path[MAX_PATH] = {};
        al_GetSettingString(u"Button", key, skinFile, path, MAX_PATH);
        Icon icon { key, path };
        if (*path && !IsBmpLoad(path))
            icon.bitmap = al_LoadBitmapHandle(path);
        m_icons.push_back(std::move(icon));
    }
}

void CListIcons::Show(CLayoutBtn& button, LPCWSTR key, LPCWSTR caption, BOOL repaint) const
{
    auto found = std::find_if(m_icons.begin(), m_icons.end(), [&](const Icon& icon) { return icon.key == key; });
    if (found == m_icons.end()) {
        // An unknown key gets an empty picture name with the caption.
        button.UpdateBtnInfo(u"", caption, repaint);
        return;
    }
    const Icon& icon = *found;
    if (icon.bitmap)
        button.UpdateBtnInfo(icon.bitmap, caption, repaint);
    else
        button.UpdateBtnInfo(icon.path.c_str(), caption, repaint);
}
