#include "platform/vendor/SequenceHeaderScan.h"

#include <algorithm>
#include <cstring>

namespace kivo {

namespace {

bool is_header(const uint8_t* at)
{
    return at[0] == 0 && at[1] == 0 && at[2] == 1 && at[3] == SequenceHeaderScan::start_code;
}

} // namespace

void SequenceHeaderScan::scan(std::span<const uint8_t> payload, const std::function<void(uint32_t, uint32_t)>& found)
{
    auto report = [&](const uint8_t* header) {
        found((uint32_t(header[4]) << 4) | (header[5] >> 4), (uint32_t(header[5] & 0x0F) << 8) | header[6]);
    };
    constexpr size_t kept = header_bytes - 1;

    // A header that starts in what the last payload left and ends in this one: the two joined at
    // the seam, a few bytes only.
    std::vector<uint8_t> seam = std::move(m_tail);
    const size_t from_tail = seam.size();
    seam.insert(seam.end(), payload.begin(), payload.begin() + std::min(payload.size(), kept));
    for (size_t at = 0; at < from_tail && at + header_bytes <= seam.size(); ++at) {
        if (is_header(&seam[at]))
            report(&seam[at]);
    }
    // Headers inside this payload, found by their start code's last byte: the payload is scanned
    // in place, not copied.
    const uint8_t* const bytes = payload.data();
    const size_t size = payload.size();
    for (size_t at = 0; at + header_bytes <= size;) {
        const void* mark = std::memchr(bytes + at + 3, start_code, size - kept - at);
        if (!mark)
            break;
        at = size_t(static_cast<const uint8_t*>(mark) - bytes) - 3;
        if (is_header(bytes + at))
            report(bytes + at);
        ++at;
    }
    // What could still start a header cut by the payload's end is kept for the next one.
    if (size >= kept) {
        m_tail.assign(payload.end() - kept, payload.end());
    } else {
        m_tail = std::move(seam);
        if (m_tail.size() > kept)
            m_tail.erase(m_tail.begin(), m_tail.end() - kept);
    }
}

} // namespace kivo
