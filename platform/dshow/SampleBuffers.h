#pragma once

#include "platform/dshow/MediaType.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kivo {

// A few buffers of large samples (decoded pictures) that come back when the samples carrying them
// are released, so that a stream of pictures reuses them instead of taking fresh memory, and
// clearing it, for every frame. The maker of the samples and the samples themselves share it: a
// sample released after its maker has gone still hands its buffer back, and the last of them
// frees it all. Any thread may release a sample.
class SampleBuffers {
public:
    static std::shared_ptr<SampleBuffers> create();

    SampleBuffers(const SampleBuffers&) = delete;
    SampleBuffers& operator=(const SampleBuffers&) = delete;

    // A buffer of `size` bytes for the caller to fill whole: one handed back when there is one
    // (holding what it held), else a new one.
    std::vector<uint8_t> take(size_t size);
    // A sample carrying `data`, which comes back to `home` when the sample's last reference goes.
    static SamplePtr make_sample(const std::shared_ptr<SampleBuffers>& home, std::vector<uint8_t> data);

private:
    SampleBuffers() = default;
    void give_back(std::vector<uint8_t>);

    // Shown frames come back one at a time and are taken again at once; a flush hands back many,
    // of which a few are worth keeping.
    static constexpr size_t most_kept = 4;

    // Held only to move a buffer in or out of the list, never across any other call: the pool is a
    // leaf below every lock of the layer.
    std::mutex m_lock;
    std::vector<std::vector<uint8_t>> m_free;
};

} // namespace kivo
