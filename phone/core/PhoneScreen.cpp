/*
 * Implements the shared base of the phone link's screens and the skin helpers they use. The skin
 * folder lives in one process-wide string that SkinFilePath puts before each skin file, and
 * PlaceFromSkin reads that file's "panel" section to place the cursor and the window. A screen
 * passes mouse messages to the layouts given to TakeMouse before CDialog sees them and draws
 * statics read from the skin. It runs at most one modal child at a time through RunChild, which
 * records it in m_pOpenChild so SendToChild and PostToChild can reach it.
 */
#include "phone/core/PhoneScreen.h"

#include "libraries/skinkit/Skinkit.h"
#include "phone/core/SkinControls.h"
#include "platform/include/program_services.h"

namespace {

kivo::ProcessLocal<std::u16string> s_skin_folder;

// "x,y" as the device's run-time reads "%d,%d": blanks before each number, then the comma.
bool ParsePoint(const WCHAR* text, POINT& point)
{
    WCHAR* end = nullptr;
    // wcstol skips leading blanks, and the comma must follow x at once: " 12, 34" gives (12,34),
    // "12 ,34" fails, and text after y, as in "12,34px", is ignored. point is written only on
    // success.
    long x = wcstol(text, &end, 10);
    if (end == text || *end != u',')
        return false;
    const WCHAR* second = end + 1;
    long y = wcstol(second, &end, 10);
    if (end == second)
        return false;
    point = { static_cast<LONG>(x), static_cast<LONG>(y) };
    return true;
}

} // namespace

void SetSkinFolder(std::u16string folder)
{
    *s_skin_folder = std::move(folder);
}

std::u16string GetSkinFolder()
{
    return *s_skin_folder;
}

std::u16string SkinFilePath(std::u16string_view folder, std::u16string_view file)
{
    // The folder is expected to end in a backslash, so folder "call" and file "call.ini" give the
    // skin folder followed by call\call.ini.
    std::u16string path = GetSkinFolder();
    path += folder;
    path += u'\\';
    path += file;
    return path;
}

bool ReadSkinCursorPoint(LPCWSTR skinFile, POINT& point)
{
    WCHAR text[64] = {};
    // ParsePoint runs only when the setting was read, and point stays untouched on any failure.
    return al_GetSettingString(u"panel", u"Cursorpoint", skinFile, text, static_cast<int>(std::size(text)))
        && ParsePoint(text, point);
}

void CPhoneScreen::PlaceFromSkin(LPCWSTR skinFile)
{
    // given records the point, so RestoreCursor can put the cursor back after a child closes.
    if (ReadSkinCursorPoint(skinFile, m_cursorPoint.point)) {
        m_cursorPoint.given = true;
        SetCursorPos(m_cursorPoint.point.x, m_cursorPoint.point.y);
    }
    // Starts as DEFAULT_SCREEN_RECT, which the window takes when the read leaves rect unchanged.
    RECT rect = DEFAULT_SCREEN_RECT;
    al_GetSettingRect(u"panel", u"rect", skinFile, &rect);
    MoveWindow(&rect);
}

void CPhoneScreen::RestoreCursor()
{
    if (m_cursorPoint.given)
        SetCursorPos(m_cursorPoint.point.x, m_cursorPoint.point.y);
}

CLayoutBtn* CPhoneScreen::FindScreenButton(LPCWSTR name, int nth)
{
    for (CLayout* layout : m_mouseLayouts) {
        CPtrList* buttons = layout->GetAllbtnList();
        for (POSITION at = buttons->GetHeadPosition(); at;) {
            auto* button = static_cast<CLayoutBtn*>(buttons->GetNext(at));
            // nth counts matches across all layouts, so nth 2 may find a button in a later layout;
            // an nth below 1 never reaches 0 and gives null.
            if (button->HasName(name) && --nth == 0)
                return button;
        }
    }
    return nullptr;
}

void CPhoneScreen::OnLButtonDown(UINT flags, CPoint point)
{
    // The layouts see the message first, in TakeMouse order, and CDialog's handling still runs
    // after them.
    for (CLayout* layout : m_mouseLayouts)
        layout->OnLButtonDown(flags, point);
    CDialog::OnLButtonDown(flags, point);
}

void CPhoneScreen::OnLButtonUp(UINT flags, CPoint point)
{
    for (CLayout* layout : m_mouseLayouts)
        layout->OnLButtonUp(flags, point);
    CDialog::OnLButtonUp(flags, point);
}

void CPhoneScreen::OnMouseMove(UINT flags, CPoint point)
{
    for (CLayout* layout : m_mouseLayouts)
        layout->OnMouseMove(flags, point);
    CDialog::OnMouseMove(flags, point);
}

void CPhoneScreen::PaintOffScreen(const std::function<void(CDC&)>& draw)
{
    // Uses CPaintDC, so this belongs in the screen's WM_PAINT handling.
    CPaintDC dc(this);
    RECT client {};
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(&dc, client.right, client.bottom);
    CBitmap* old = memory.SelectObject(&canvas);
    draw(memory);
    dc.BitBlt(0, 0, client.right, client.bottom, &memory, 0, 0, SRCCOPY);
    // The old bitmap goes back into the memory DC before canvas, declared after memory, is
    // destroyed first at scope end.
    memory.SelectObject(old);
}

void CPhoneScreen::RelabelStatics(LPCWSTR skinFile, std::initializer_list<RelabelledStatic> statics)
{
    CClientDC dc(this);
    for (const RelabelledStatic& relabelled : statics) {
        int id = 0;
        // A missing or non-positive TextId skips the static, leaving its text and drawing
        // unchanged.
        if (!al_GetSettingInt(relabelled.section, u"TextId", skinFile, &id) || id <= 0)
            continue;
        relabelled.info.text = LanguageText(id).c_str();
        // A title repaints its whole layout before drawing; any other static repaints only the
        // area under its rect.
        if (relabelled.title) {
            relabelled.beneath.DrawLayout(dc);
            DrawStaticText2(dc, relabelled.info);
        } else {
            RedrawStatics(relabelled.beneath, { &relabelled.info });
        }
    }
}

void CPhoneScreen::TakeStatics(LPCWSTR skinFile, std::initializer_list<std::pair<StaticInfo*, LPCWSTR>> statics)
{
    for (auto [info, section] : statics)
        GetStaticCtlInfoFromSetting(*info, section, skinFile);
}

void CPhoneScreen::RedrawStatics(CLayout& beneath, std::initializer_list<const StaticInfo*> statics)
{
    CClientDC dc(this);
    for (const StaticInfo* info : statics) {
        // The layout is drawn under the static's rect first, so the old text is covered before the
        // new one is drawn.
        beneath.DrawLayout(dc, info->rect);
        DrawStaticText(dc, *info, 0);
    }
}

void CPhoneScreen::SendToChild(UINT message, WPARAM wparam, LPARAM lparam)
{
    // IsWindow skips a child whose window no longer exists while the pointer is still set;
    // SendToChild waits for the child's handling, while PostToChild returns at once.
    if (m_pOpenChild && ::IsWindow(m_pOpenChild->GetSafeHwnd()))
        ::SendMessage(m_pOpenChild->GetSafeHwnd(), message, wparam, lparam);
}

void CPhoneScreen::PostToChild(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (m_pOpenChild && ::IsWindow(m_pOpenChild->GetSafeHwnd()))
        ::PostMessage(m_pOpenChild->GetSafeHwnd(), message, wparam, lparam);
}

INT_PTR CPhoneScreen::RunChild(CDialog& child)
{
    if (m_bClosing)
        return IDCANCEL;
    // Set for the whole DoModal loop, so messages forwarded during it reach this child, and
    // cleared before RestoreCursor runs.
    m_pOpenChild = &child;
    INT_PTR result = child.DoModal();
    m_pOpenChild = nullptr;
    RestoreCursor();
    return result;
}
