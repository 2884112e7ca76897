#pragma once

#include "tv/screens/CTvScreen.h"

// A small prompt over the playing picture: the panel at (130, 71) with its title bar and the title
// "Warning" centred on it; around the panel the video shows through.
class CPromptScreen : public CTvScreen {
public:
    static constexpr int PANEL_LEFT = 130;
    static constexpr int PANEL_TOP = 71;
    static constexpr int PANEL_WIDTH = 220;

    using CTvScreen::CTvScreen;

    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC*) override;
    void OnDestroy() override;

protected:
    // The panel, its title bar and the title, in the language of this paint.
    void DrawPromptFrame();

private:
    CBitmap m_bmpPanel;
    CBitmap m_bmpTitle;
};

// A yes-or-no prompt: Cancel (IDCANCEL) and OK (IDOK) under the question, each with the key click.
class CQuestionPrompt : public CPromptScreen {
public:
    using CPromptScreen::CPromptScreen;

    void DoDataExchange(CDataExchange*) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    CBitmapButton m_btnOk;
    CBitmapButton m_btnCancel;
};
