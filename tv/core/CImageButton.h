#pragma once

#include "platform/include/platform.h"

// A picture button of the television screens: one of its four pictures with a caption written
// over it, centred, in white.
class CImageButton : public CBitmapButton {
public:
    CImageButton() = default;

    // The caption is not copied: the text must live as long as the button shows it.
    void SetCaption(LPCWSTR text) { m_pCaption = text; }
    void SetCaptionHeight(int height) { m_nCaptionHeight = height; }

    // The picture for an item state: pressed while selected, else focused while focused, else
    // disabled while disabled, each when loaded; else the normal one.
    CBitmap& BitmapFor(UINT item_state);
    void DrawItem(LPDRAWITEMSTRUCT) override;

    int m_nCaptionHeight = 16;
    LPCWSTR m_pCaption = nullptr;
};
