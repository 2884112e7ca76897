/*
 * Reuses sample buffers. take() pops a kept buffer under the lock or starts with an empty one.
 * make_sample() wraps a buffer in a sample whose deleter hands the buffer back, and give_back()
 * keeps at most most_kept of them.
 */
#include "platform/dshow/SampleBuffers.h"

#include <mutex>

namespace kivo {

std::shared_ptr<SampleBuffers> SampleBuffers::create()
{
    return std::shared_ptr<SampleBuffers>(new SampleBuffers());
}

std::vector<uint8_t> SampleBuffers::take(size_t size)
{
    std::vector<uint8_t> buffer;
    {
        std::lock_guard guard(m_lock);
        if (!m_free.empty()) {
            buffer = std::move(m_free.back());
            m_free.pop_back();
        }
    }
    // The buffers of one stream have one size, so this only sets the size it has already.
    buffer.resize(size);
    return buffer;
}

SamplePtr SampleBuffers::make_sample(const std::shared_ptr<SampleBuffers>& home, std::vector<uint8_t> data)
{
    // Capturing home by value keeps the pool alive until the last sample made here is released.
    auto release = [home](MediaSample* sample) {
        home->give_back(std::move(sample->data));
        delete sample;
    };
    SamplePtr sample(new MediaSample, std::move(release));
    sample->data = std::move(data);
    return sample;
}

void SampleBuffers::give_back(std::vector<uint8_t> buffer)
{
    // A buffer with no allocation saves nothing, so it is dropped without taking the lock.
    if (buffer.capacity() == 0)
        return;
    std::lock_guard guard(m_lock);
    if (m_free.size() < most_kept)
        m_free.push_back(std::move(buffer));
}

} // namespace kivo
