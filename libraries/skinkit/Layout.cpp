// Layouts of skinned buttons: read from a skin file, painted on their owner window, pressed and
// released by the owner's mouse messages.

#include "libraries/skinkit/SkinDrawing.h"
#include "libraries/skinkit/SkinLayouts.h"
#include "libraries/skinkit/SkinkitState.h"

#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/SimThread.h"

#include <algorithm>
#include <map>

namespace {

// A button's strip holds these frames for each of its values.
enum Frame {
    // Each value owns a group of `FramesPerValue` frames, and the state is the offset within that
    // group. For example, value 2 pressed is frame 2*3+1 = 7.
    Normal = 0,
    Pressed = 1,
    Disabled = 2,
    FramesPerValue = 3,
};

// A disabled button's caption is drawn in this grey instead of its TextColor.
constexpr COLORREF disabled_text = RGB(128, 128, 128);
// The gap is left both before the icon and between the icon and the caption.
constexpr int icon_gap = 4;

// Only the return value of IntersectRect matters here; the overlap it computes is discarded.
// DrawLayout uses this to skip buttons outside the part being repainted.
bool intersects(const RECT& a, const RECT& b)
{
    RECT both {};
    return IntersectRect(&both, &a, &b);
}

// The device's copy of the layouts' buttons; none for a layout used outside any device.
kivo::SkinLayouts* published_layouts()
{
    // Without a current simulated thread there is no device to ask. Clear, PublishButtons and
    // PublishButton all accept the null this returns.
    if (!kivo::SimThread::current())
        return nullptr;
    return &kivo::Device::current().component<kivo::SkinLayouts>();
}

// Builds the snapshot the device's SkinLayouts receives for a button: its names, rectangle, value,
// disabled flag and caption, sent whole on every change.
kivo::SkinButtonState published_state(const CLayoutBtn& button)
{
    return { static_cast<LPCWSTR>(button.m_strName), static_cast<LPCWSTR>(button.m_strName2), button.GetRect(), button.m_nValue,
        button.m_bDisabled != FALSE, button.GetCaption() };
}

} // namespace

using namespace skinkit;

// Each field comes from its key in the section, and missing keys take defaults: the section's own
// name, white text and font size 18. The result says whether a "rect" key exists, and InitLayout
// drops buttons without one.
bool CLayoutBtn::ReadSetting(const SkinFile& file, std::u16string_view section)
{
    m_strSection = std::u16string(section);
    m_strName = file.value(section, u"name").value_or(std::u16string(section));
    m_strName2 = file.value(section, u"name2").value_or(u"");
    m_nKind = file.integer(section, u"Kind").value_or(0);
    m_nValue = file.integer(section, u"Value").value_or(0);
    m_bDisabled = file.integer(section, u"Disabled").value_or(0) != 0;
    m_hStrip = cached_picture(file.value(section, u"Pic").value_or(u""));
    // Kept at least 1 so that the clamp in Draw to m_nValues - 1 always has a range.
    m_nValues = std::max(1, file.integer(section, u"Values").value_or(1));
    m_hIcon = cached_picture(file.value(section, u"Icon").value_or(u""));
    m_nTextId = file.integer(section, u"TextId").value_or(0);
    // A positive TextId takes the caption from the language table, which UpdateLanguage refreshes
    // later. Otherwise the literal Text key is used, and it does not follow language changes.
    m_strCaption = m_nTextId > 0 ? language_text(m_nTextId) : file.value(section, u"Text").value_or(u"");
    m_textColour = file.colour(section, u"TextColor").value_or(RGB(255, 255, 255));
    m_nFontSize = file.integer(section, u"FontSize").value_or(18);
    auto rect = file.rect(section, u"rect");
    m_rect = rect.value_or(RECT {});
    return rect.has_value();
}

void CLayoutBtn::Draw(HDC dc) const
{
    int width = m_rect.right - m_rect.left;
    int height = m_rect.bottom - m_rect.top;
    if (m_hStrip) {
        BITMAP strip {};
        GetObject(m_hStrip, sizeof(strip), &strip);
        // Disabled takes precedence over pressed.
        int state = m_bDisabled ? Disabled : (m_bPressed ? Pressed : Normal);
        int value = std::clamp(m_nValue, 0, m_nValues - 1);
        // A strip with fewer frames than asked shows its last one rather than nothing.
        int frames = width > 0 ? std::max(1, static_cast<int>(strip.bmWidth) / width) : 1;
        // Computed in 64 bits so a large value times 3 cannot overflow. For example, a width of 40
        // on a 200-wide strip gives 5 frames; value 1 disabled wants frame 5 and gets frame 4.
        int64_t wanted = int64_t(value) * FramesPerValue + state;
        int frame = static_cast<int>(std::min<int64_t>(wanted, frames - 1));
        draw_picture(dc, m_hStrip, m_rect.left, m_rect.top, width, height, frame * width, 0);
    }
    RECT text = m_rect;
    if (m_hIcon) {
        BITMAP icon {};
        GetObject(m_hIcon, sizeof(icon), &icon);
        // The icon is centred vertically and cut to the button's size.
        int top = m_rect.top + (height - icon.bmHeight) / 2;
        draw_picture(dc, m_hIcon, m_rect.left + icon_gap, top, std::min<int>(icon.bmWidth, width), std::min<int>(icon.bmHeight, height), 0, 0);
        // The caption starts past the icon and both gaps. A 24-wide icon puts the text at left +
        // 32.
        text.left += icon_gap * 2 + icon.bmWidth;
    }
    if (!m_strCaption.IsEmpty()) {
        // Next to an icon the caption is left-aligned; without one it is centred across the
        // button.
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (m_hIcon ? DT_LEFT : DT_CENTER);
        draw_text(dc, text, static_cast<LPCWSTR>(m_strCaption), m_bDisabled ? disabled_text : m_textColour, m_nFontSize, false, format);
    }
}

// Matches case-insensitively against name and, when set, name2. A null name never matches.
bool CLayoutBtn::HasName(LPCWSTR name) const
{
    if (!name)
        return false;
    return m_strName.CompareNoCase(name) == 0 || (!m_strName2.IsEmpty() && m_strName2.CompareNoCase(name) == 0);
}

// Disabling a pressed button also clears the layout's pressed pointer and capture. OnLButtonUp
// then finds nothing and sends no click.
void CLayoutBtn::EnableWindow(BOOL enable)
{
    m_bDisabled = !enable;
    if (m_bDisabled && m_bPressed) {
        // A button disabled under the finger gives no click when the finger lifts.
        m_bPressed = FALSE;
        if (m_pLayout) {
            m_pLayout->m_pPressed = nullptr;
            if (GetCapture() == m_pLayout->GetOwner())
                ReleaseCapture();
        }
    }
    UpdateWindow();
    if (m_pLayout)
        m_pLayout->PublishButton(*this);
}

// The value is stored as given; Draw clamps it when it picks a frame.
void CLayoutBtn::SetValue(int value)
{
    m_nValue = value;
    UpdateWindow();
    if (m_pLayout)
        m_pLayout->PublishButton(*this);
}

void CLayoutBtn::UpdateBtnInfo(LPCWSTR image, LPCWSTR caption, BOOL repaint)
{
    // The image given is the icon, none included: a list row emptied of its item keeps nothing of
    // the item shown before.
    m_hIcon = image && *image ? cached_picture(image) : nullptr;
    m_strCaption = caption ? caption : u"";
    // With the text id cleared, UpdateLanguage no longer overwrites this caption.
    m_nTextId = 0;
    if (repaint)
        UpdateWindow();
    if (m_pLayout)
        m_pLayout->PublishButton(*this);
}

void CLayoutBtn::UpdateBtnInfo(HBITMAP image, LPCWSTR caption, BOOL repaint)
{
    // The handle is stored as given, not looked up in the picture cache.
    m_hIcon = image;
    m_strCaption = caption ? caption : u"";
    m_nTextId = 0;
    if (repaint)
        UpdateWindow();
    if (m_pLayout)
        m_pLayout->PublishButton(*this);
}

// Paints straight onto the owner through GetDC instead of invalidating it. Without a layout or an
// owner it does nothing.
void CLayoutBtn::UpdateWindow()
{
    if (!m_pLayout || !m_pLayout->GetOwner())
        return;
    HWND owner = m_pLayout->GetOwner();
    HDC dc = GetDC(owner);
    if (!dc)
        return;
    // What lies beneath shows through the keyed parts, so the layout repaints the button's place.
    m_pLayout->DrawLayout(dc, m_rect);
    ReleaseDC(owner, dc);
}

CLayout::CLayout() = default;

CLayout::~CLayout()
{
    // Clearing on destruction gives back any capture and withdraws the published buttons.
    Clear();
}

void CLayout::Clear()
{
    // Capture is released only when this layout holds a press and its owner has the capture.
    if (m_pPressed && GetCapture() == m_hOwner)
        ReleaseCapture();
    m_pPressed = nullptr;
    // m_list holds the same buttons unowned, so it is emptied together with m_buttons, which owns
    // and frees them.
    m_list.RemoveAll();
    m_buttons.clear();
    m_hBackground = nullptr;
    m_rect = {};
    // The flag is reset before the device forgets this layout, so a second Clear does nothing.
    if (m_bPublished) {
        m_bPublished = false;
        if (auto* layouts = published_layouts())
            layouts->forget(this);
    }
}

// Sends all buttons in m_buttons order; PublishButton later refers to a button by its index in
// that order. Without an owner or a device the layout stays unpublished, and later PublishButton
// calls are ignored.
void CLayout::PublishButtons()
{
    auto* layouts = m_hOwner ? published_layouts() : nullptr;
    if (!layouts)
        return;
    std::vector<kivo::SkinButtonState> buttons;
    for (auto& button : m_buttons)
        buttons.push_back(published_state(*button));
    layouts->initialised(this, m_hOwner, std::move(buttons));
    m_bPublished = true;
}

void CLayout::PublishButton(const CLayoutBtn& button)
{
    if (!m_bPublished)
        return;
    // The button is found by pointer identity, which gives the index the device knows it by.
    auto found = std::find_if(m_buttons.begin(), m_buttons.end(), [&](auto& own) { return own.get() == &button; });
    auto* layouts = published_layouts();
    if (found != m_buttons.end() && layouts)
        layouts->button_changed(this, static_cast<size_t>(found - m_buttons.begin()), published_state(button));
}

BOOL CLayout::InitLayout(LPCWSTR file, LPCWSTR section, HWND owner)
{
    // Clearing first makes a second InitLayout replace the buttons. The owner is set even when the
    // file cannot be read; the result is then FALSE with no buttons.
    Clear();
    m_hOwner = owner;
    SkinFile skin(file);
    std::u16string_view name = text_of(section);
    if (!skin.readable() || skin.section(name).empty())
        return FALSE;
    m_hBackground = cached_picture(skin.value(name, u"Pic").value_or(u""));
    // The rectangle comes from the rect key, otherwise from the background's size, and otherwise
    // stays empty from Clear.
    if (auto rect = skin.rect(name, u"rect")) {
        m_rect = *rect;
    } else if (m_hBackground) {
        BITMAP background {};
        GetObject(m_hBackground, sizeof(background), &background);
        m_rect = { 0, 0, background.bmWidth, background.bmHeight };
    }
    // The buttons are the "Button<n>" keys up to the count, in order of n. They are found among the
    // keys there are, so a count far beyond them costs nothing.
    int count = skin.integer(name, u"count").value_or(0);
    // The map sorts by n, so Button10 comes after Button2. Button2 and Button02 both parse to 2,
    // and emplace keeps whichever is seen first.
    std::map<int, std::u16string> listed;
    for (auto& [key, value] : skin.section(name)) {
        constexpr std::u16string_view prefix = u"Button";
        // The key must be longer than "Button" and start with it in any case: "button3" counts,
        // while "Button" alone does not and "ButtonX" fails the digit check.
        if (key.size() <= prefix.size() || !kivo::equals_ignoring_case(std::u16string_view(key).substr(0, prefix.size()), prefix))
            continue;
        std::u16string_view digits = std::u16string_view(key).substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
            continue;
        auto number = integers(digits, 1);
        // Numbers outside 1 to count are ignored, so a missing count gives no buttons.
        if (number && number->front() >= 1 && number->front() <= count)
            listed.emplace(number->front(), value);
    }
    // Each key's value names the section that describes the button. A button without a rect is
    // skipped, so the indexes stay dense.
    for (auto& [number, buttonSection] : listed) {
        auto button = std::make_unique<CLayoutBtn>();
        if (!button->ReadSetting(skin, buttonSection))
            continue;
        button->m_pLayout = this;
        m_list.AddTail(button.get());
        m_buttons.push_back(std::move(button));
    }
    // Buttons are published once all are built. The result is TRUE even when the layout has no
    // buttons.
    PublishButtons();
    return TRUE;
}

void CLayout::DrawLayout(HDC dc)
{
    // Covers the whole 16-bit coordinate range, so nothing is clipped out.
    RECT everything { -0x8000, -0x8000, 0x7FFF, 0x7FFF };
    DrawLayout(dc, everything);
}

void CLayout::DrawLayout(HDC dc, const RECT& part)
{
    // SaveDC and RestoreDC undo the clip. The background goes first and the buttons follow in
    // order, so a later button paints over an earlier one where they overlap.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, part.left, part.top, part.right, part.bottom);
    if (m_hBackground) {
        BITMAP background {};
        GetObject(m_hBackground, sizeof(background), &background);
        // The background is cut to both the picture's size and the layout's rectangle.
        int width = std::min<int>(background.bmWidth, m_rect.right - m_rect.left);
        int height = std::min<int>(background.bmHeight, m_rect.bottom - m_rect.top);
        draw_picture(dc, m_hBackground, m_rect.left, m_rect.top, width, height, 0, 0);
    }
    for (auto& button : m_buttons) {
        if (intersects(button->m_rect, part))
            button->Draw(dc);
    }
    RestoreDC(dc, saved);
}

// Returns the first button in order whose rectangle holds the point.
CLayoutBtn* CLayout::ButtonAt(POINT point)
{
    for (auto& button : m_buttons) {
        if (PtInRect(&button->m_rect, point))
            return button.get();
    }
    return nullptr;
}

// A miss or a disabled button returns FALSE, leaving the message to the caller. Capture makes
// moves and the release outside the window come back here.
BOOL CLayout::OnLButtonDown(UINT, POINT point)
{
    CLayoutBtn* button = ButtonAt(point);
    if (!button || button->m_bDisabled)
        return FALSE;
    m_pPressed = button;
    button->m_bPressed = TRUE;
    if (m_hOwner)
        SetCapture(m_hOwner);
    touch_click();
    button->UpdateWindow();
    return TRUE;
}

// Returns TRUE while a press is held on its button and FALSE when nothing is pressed.
BOOL CLayout::OnMouseMove(UINT, POINT point)
{
    if (!m_pPressed || PtInRect(&m_pPressed->m_rect, point))
        return m_pPressed != nullptr;
    // Sliding off a button lets it go: lifting the finger elsewhere clicks nothing.
    CLayoutBtn* button = m_pPressed;
    m_pPressed = nullptr;
    button->m_bPressed = FALSE;
    if (GetCapture() == m_hOwner)
        ReleaseCapture();
    button->UpdateWindow();
    return TRUE;
}

BOOL CLayout::OnLButtonUp(UINT, POINT point)
{
    // The press state is cleared and repainted before the click is sent, so nothing of this layout
    // is touched afterwards. A click is sent only when the release is inside the button, the
    // button is still enabled and there is an owner.
    CLayoutBtn* button = m_pPressed;
    if (!button)
        return FALSE;
    m_pPressed = nullptr;
    button->m_bPressed = FALSE;
    if (GetCapture() == m_hOwner)
        ReleaseCapture();
    button->UpdateWindow();
    if (PtInRect(&button->m_rect, point) && !button->m_bDisabled && m_hOwner) {
        // The owner may end its screen, and this layout with it, while it handles the click.
        ::SendMessage(m_hOwner, WM_LAYOUTBTN_CLICK, 0, reinterpret_cast<LPARAM>(button));
    }
    return TRUE;
}

// Returns the first button in order that HasName matches.
CLayoutBtn* CLayout::FindButtonByName(LPCWSTR name)
{
    if (!name)
        return nullptr;
    for (auto& button : m_buttons) {
        if (button->HasName(name))
            return button.get();
    }
    return nullptr;
}

// Lists the same buttons as m_buttons in the same order, without owning them. They are gone after
// Clear or another InitLayout.
CPtrList* CLayout::GetAllbtnList()
{
    return &m_list;
}

// Captions are replaced and published without a repaint; the owner's next paint shows them.
void CLayout::UpdateLanguage()
{
    for (auto& button : m_buttons) {
        if (button->m_nTextId > 0) {
            button->m_strCaption = language_text(button->m_nTextId);
            PublishButton(*button);
        }
    }
}
