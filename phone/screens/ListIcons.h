#pragma once

// The icons a list screen puts on its rows, named by keys of its skin's section "Button". A
// picture Skinkit has not loaded already is loaded as a bitmap of the screen's own, which goes
// with the screen.

#include "libraries/skinkit/Skinkit.h"

#include <initializer_list>
#include <string>
#include <vector>

class CListIcons {
public:
    CListIcons() = default;
    ~CListIcons();
    CListIcons(const CListIcons&) = delete;
    CListIcons& operator=(const CListIcons&) = delete;

    void Load(LPCWSTR skinFile, std::initializer_list<LPCWSTR> keys);
    // Shows the icon of a key with the caption: the screen's own bitmap when it has one, else the
    // picture by its name.
    void Show(CLayoutBtn& button, LPCWSTR key, LPCWSTR caption, BOOL repaint) const;

private:
    struct Icon {
        std::u16string key;
        std::u16string path;
        HBITMAP bitmap = nullptr;
    };
    std::vector<Icon> m_icons;
};
