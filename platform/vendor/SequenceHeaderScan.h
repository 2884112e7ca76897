#pragma once

// Finds the MPEG-2 video sequence headers (their start code, then 12 bits of width and 12 of
// height) in a stream that arrives in payloads of any size. A header cut between two payloads is
// found once, with the payload that makes it whole.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kivo {

class SequenceHeaderScan {
public:
    static constexpr uint8_t start_code = 0xB3;
    // The start code's four bytes and the three of the picture's size.
    static constexpr size_t header_bytes = 7;

    // Each header that becomes whole in `payload` is handed to `found`, in stream order.
    void scan(std::span<const uint8_t> payload, const std::function<void(uint32_t width, uint32_t height)>& found);
    // What the last payload left is forgotten (the stream jumped).
    void reset() { m_tail.clear(); }

private:
    // The last bytes of the payload before: as many as could still start a header.
    std::vector<uint8_t> m_tail;
};

} // namespace kivo
