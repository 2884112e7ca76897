/*
 * Implements the shared list screen. LayOutList reads the skin file, keeps its path for
 * relabelling, builds the three layouts and attaches the paged list to them. WindowProc forwards
 * the panel's messages to the open child. AskAndPair chains the pairing question, the progress
 * dialog and a notice into one outcome.
 */
#include "phone/screens/PhoneListScreen.h"

#include "phone/core/PhoneMessages.h"
#include "phone/core/SearchPairDlg.h"
#include "phone/core/ZolManagerAPI.h"
#include "phone/screens/PhoneProgDlg.h"
#include "phone/screens/PhoneScreenResources.h"

CPhoneListScreen::CPhoneListScreen(UINT templateId, CWnd* parent, CPagedButtonList::Counter counter)
    : CPanelScreen(templateId, parent)
    , m_counter(counter)
{
    AddPhoneScreenDialogs();
    TakeMouse({ &m_titleLayout, &m_statusLayout, &m_buttonLayout });
}

void CPhoneListScreen::LayOutList(LPCWSTR folder, LPCWSTR file, bool buttonsInFile)
{
    // Kept as a member, since WM_PHONE_LANGCHANGED reads the same file again.
    m_skinFile = SkinFilePath(folder, file);
    LPCWSTR ini = m_skinFile.c_str();
    PlaceFromSkin(ini);
    GetStaticCtlInfoFromSetting(m_pageText, u"st_PageCount", ini);
    GetStaticCtlInfoFromSetting(m_titleText, u"st_Title", ini);
    // Layout files are named relative to the skin folder.
    auto layoutFile = [&](LPCWSTR section) {
        WCHAR name[MAX_PATH] = {};
        al_GetSettingString(section, u"file", ini, name, MAX_PATH);
        return GetSkinFolder() + name;
    };
    m_titleLayout.InitLayout(layoutFile(u"Title_layout").c_str(), u"layout", m_hWnd);
    if (!buttonsInFile) {
        m_buttonLayout.InitLayout(ini, u"Button_layout", m_hWnd);
    } else {
        // A skin without the named file keeps its rows in a section of its own.
        std::u16string buttons = layoutFile(u"Button_layout");
        if (GetFileAttributes(buttons.c_str()) != INVALID_FILE_ATTRIBUTES)
            m_buttonLayout.InitLayout(buttons.c_str(), u"layout", m_hWnd);
        else
            m_buttonLayout.InitLayout(ini, u"Btn_layout", m_hWnd);
    }
    m_statusLayout.InitLayout(ini, u"Status_layout", m_hWnd);
    // Done last, once the button and status layouts hold their buttons and the page text has been
    // read.
    m_list.Attach(m_hWnd, m_buttonLayout, m_statusLayout, m_pageText, m_counter);
}

void CPhoneListScreen::ShowNow()
{
    ShowWindow(SW_SHOW);
    Invalidate(FALSE);
    UpdateWindow();
}

CPhoneListScreen::PairingOutcome CPhoneListScreen::AskAndPair(const DeviceRecord* device, int questionMode)
{
    CSearchPairDlg question(this);
    question.SetSkinFile(u"Pair.ini", questionMode, const_cast<DeviceRecord*>(device));
    // Any answer but IDOK ends it before a pairing is tried.
    if (RunChild(question) != IDOK)
        return PairingOutcome::Declined;
    int result = 1;
    {
        // Scoped so the progress dialog is gone before the notice opens.
        CPhoneProgDlg progress(this);
        progress.SetPairMode(CPhoneProgDlg::Pair, device);
        RunChild(progress);
        result = progress.Result();
    }
    bool paired = result == MANAGER_OK;
    CSearchPairDlg notice(this);
    notice.SetSkinFile(paired ? u"info.ini" : u"PAIR_Failed.INI", 2, nullptr);
    bool acknowledged = RunChild(notice) == IDOK;
    // The notice's answer decides the outcome: for example, a failed pairing followed by OK gives
    // Retry.
    if (paired)
        return acknowledged ? PairingOutcome::Acknowledged : PairingOutcome::Paired;
    return acknowledged ? PairingOutcome::Retry : PairingOutcome::Failed;
}

LRESULT CPhoneListScreen::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PHONE_RESUMECLOSE:
    case WM_PHONE_CALLACTIVE:
        // Sent rather than posted, so the child has handled it before this screen answers.
        SendToChild(message, wparam, lparam);
        return 0;
    case WM_PHONE_LANGCHANGED:
        // Relabels the title first, then posts to the child so it relabels in its own turn.
        RelabelStatics(m_skinFile.c_str(), { { m_titleText, u"st_Title", m_titleLayout, true } });
        PostToChild(message, wparam, lparam);
        return 0;
    default:
        return CPanelScreen::WindowProc(message, wparam, lparam);
    }
}

void CPhoneListScreen::OnPaint()
{
    PaintOffScreen([&](CDC& dc) {
        // The layouts are drawn first, then the page and title texts over them.
        m_titleLayout.DrawLayout(dc);
        m_statusLayout.DrawLayout(dc);
        m_buttonLayout.DrawLayout(dc);
        DrawStaticText(dc, m_pageText, 0);
        DrawStaticText2(dc, m_titleText);
    });
}
