#pragma once

// The media players' buttons come and go with the player's state: a change is drawn at once once
// the dialog has painted, a button that comes drawn, one that goes leaving the dialog's
// background at its place.

#include "support/CAppUtil.h"
#include "support/CImgBtn.h"

inline void show_player_button(CWnd* dialog, CImgBtn& button, bool on, bool painted, CBitmap& background)
{
    bool was_on = button.m_bEnabled != 0;
    button.Enable(on ? TRUE : FALSE);
    if (!painted || was_on == on)
        return;
    if (on) {
        button.Paint(dialog);
        return;
    }
    int width = button.m_nRight - button.m_nLeft;
    int height = button.m_nBottom - button.m_nTop;
    CAppUtil().DrawBitmap(dialog, button.m_nLeft, button.m_nTop, width, height, button.m_nLeft, button.m_nTop, &background);
}
