/*
 * Maps the link's message names to the numbers the platform registers for them in each program, in
 * both directions, and turns WM_COPYDATA blocks into fixed-size records. The enum's order indexes
 * both the name table and the per-program id table, so a LinkMessage, its name and its id share
 * one position. RegisterLinkMessages must run before LinkMessageId or LinkMessageOf give anything
 * but 0 or nothing. SubscriberList keeps the records that ReadCopyData produced and later finds
 * each one's window to post notifications to.
 */
#include "phone/app/LinkProtocol.h"

#include "platform/include/program_services.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

// Indexed by LinkMessage, so its entries must stay in the enum's order.
constexpr std::array<std::u16string_view, LINK_MESSAGE_COUNT> link_message_names {
    u"WM_ZOLBT_INMSG_SHOWHIDE_PHONELINE",
    u"WM_ZOLBT_INMSG_SHOWHIDE_DIALER",
    u"WM_ZOLBT_INMSG_SHOWHIDE_SETTING",
    u"WM_ZOLBT_INMSG_SHOWHIDE_FLOATINGWND",
    u"WM_ZOLBT_INMSG_BTPOWER",
    u"WM_ZOLBT_INMSG_GETBTPOWER",
    u"WM_ZOLBT_OUTMSG_BTPOWERSTATUS",
    u"WM_ZOLBT_INMSG_GETCALLSTATUS",
    u"WM_ZOLBT_OUTMSG_CALLSTATUS",
    u"WM_ZOLBT_INMSG_HANGUP",
    u"WM_ZOLBT_INMSG_GETMISSCALL",
    u"WM_ZOLBT_OUTMSG_MISSCALL",
    u"WM_ZOLBT_INMSG_QUERYFUCTION",
    u"WM_ZOLBT_INMSG_GPRSCONNECTION",
    u"WM_ZOLBT_INMSG_CHANGELANG",
    u"WM_ZOLBT_OUTMSG_ERRORCODE",
    u"WM_ZOLDOGMSG_RESUME",
};

// The numbers are the device's, so each program (each simulated process) keeps its own copy.
kivo::ProcessLocal<std::array<UINT, LINK_MESSAGE_COUNT>> s_ids;

// Copies at most the field's size in bytes, then forces the last character to NUL, so a sender
// that fills all of a field loses its last character; bytes past what is copied keep their earlier
// value.
template<size_t N>
void CopyTerminated(WCHAR (&field)[N], const BYTE* from, size_t available)
{
    std::memcpy(field, from, std::min(available, sizeof(field)));
    field[N - 1] = 0;
}

bool SameText(const WCHAR* a, const WCHAR* b)
{
    return std::u16string_view(a) == std::u16string_view(b);
}

} // namespace

std::u16string_view LinkMessageName(LinkMessage message)
{
    return link_message_names[static_cast<size_t>(message)];
}

void RegisterLinkMessages()
{
    auto& ids = *s_ids;
    // Slots already holding a number are skipped, so calling it again registers nothing; the copy
    // to a u16string gives RegisterWindowMessage a NUL-terminated name.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!ids[i])
            ids[i] = RegisterWindowMessage(std::u16string(link_message_names[i]).c_str());
    }
}

UINT LinkMessageId(LinkMessage message)
{
    return (*s_ids)[static_cast<size_t>(message)];
}

std::optional<LinkMessage> LinkMessageOf(UINT message)
{
    // Zero is refused first because every slot is 0 until registration, and 0 would otherwise
    // match slot 0.
    if (!message)
        return std::nullopt;
    const auto& ids = *s_ids;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == message)
            return static_cast<LinkMessage>(i);
    }
    return std::nullopt;
}

std::optional<CopyDataRequest> ReadCopyData(const COPYDATASTRUCT* block)
{
    if (!block || !block->lpData || block->cbData == 0)
        return std::nullopt;
    CopyDataRequest request;
    request.code = block->dwData;
    const auto* data = static_cast<const BYTE*>(block->lpData);
    size_t size = block->cbData;
    switch (block->dwData) {
    case COPYDATA_REGISTERWND:
    case COPYDATA_UNREGISTERWND: {
        // The title takes at most the bytes before className's offset and the class takes the
        // rest: a 400-byte block fills both, while a 150-byte block gives a 75-character title and
        // leaves the class zeroed.
        size_t classOffset = offsetof(_tagZOL_MSGOUT_WND, className);
        CopyTerminated(request.window.title, data, std::min(size, classOffset));
        if (size > classOffset)
            CopyTerminated(request.window.className, data + classOffset, size - classOffset);
        return request;
    }
    case COPYDATA_DIALOUT:
        CopyTerminated(request.dial.number, data, size);
        return request;
    default:
        return std::nullopt;
    }
}

bool SubscriberList::Add(const _tagZOL_MSGOUT_WND& subscriber)
{
    if (!subscriber.title[0] && !subscriber.className[0])
        return false;
    m_entries.push_back(subscriber);
    return true;
}

bool SubscriberList::Remove(const _tagZOL_MSGOUT_WND& subscriber)
{
    auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const _tagZOL_MSGOUT_WND& entry) {
        return SameText(entry.title, subscriber.title) && SameText(entry.className, subscriber.className);
    });
    if (found == m_entries.end())
        return false;
    m_entries.erase(found);
    return true;
}

void SubscriberList::PostToAll(UINT message, WPARAM wparam, LPARAM lparam) const
{
    for (const auto& entry : m_entries) {
        // An empty field becomes null so FindWindow ignores it; only the first matching window is
        // posted to.
        const WCHAR* className = entry.className[0] ? entry.className : nullptr;
        const WCHAR* title = entry.title[0] ? entry.title : nullptr;
        if (HWND window = FindWindow(className, title))
            ::PostMessage(window, message, wparam, lparam);
    }
}
