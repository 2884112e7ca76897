/*
 * Shared helpers that load skin pictures, fetch language texts, and keep buttons' enabled state
 * and captions in step with their values.
 */
#include "phone/core/SkinControls.h"

int LoadPictureList(std::vector<SkinPicture>& list, LPCWSTR section, LPCWSTR skinFile, CBitmap* bitmap)
{
    // The entry is zeroed so that keys the skin lacks leave their fields cleared and reserved
    // stays 0.
    SkinPicture entry {};
    al_GetSettingString(section, u"PicName", skinFile, entry.picName, static_cast<int>(std::size(entry.picName)));
    al_GetSettingRect(section, u"rect", skinFile, &entry.rect);
    al_GetSettingInt(section, u"PicCount", skinFile, &entry.picCount);
    al_LoadBitmapEx(bitmap, entry.picName, &entry.bitmap);
    list.push_back(entry);
    return static_cast<int>(list.size()) - 1;
}

std::u16string LanguageText(int id)
{
    // The buffer is zeroed so that a text that fails to load comes back empty.
    WCHAR text[512] = {};
    LoadStringFromRC(text, static_cast<int>(std::size(text)), id);
    return text;
}

void EnableButton(CLayoutBtn* button, bool enable)
{
    if (button)
        button->EnableWindow(enable);
}

void SetToggleButton(CLayoutBtn* button, int value, int textIdOff, int textIdOn)
{
    // An unchanged value returns early, so the caption is not reloaded.
    if (!button || button->m_nValue == value)
        return;
    button->UpdateBtnInfo(u"", LanguageText(value ? textIdOn : textIdOff).c_str(), FALSE);
    button->SetValue(value);
}
