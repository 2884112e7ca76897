#pragma once

#include "platform/include/kernel/DeviceComponent.h"
#include "platform/include/kernel/Types.h"
#include "platform/kernel/HostMutex.h"

#include <atomic>
#include <map>
#include <optional>

namespace kivo {

class Device;

// The imaging calls a test can make fail.
enum class ImagingCall {
    CreateImageDecoder,
    CreateImageFromFile,
    CreateNewBitmap,
    CreateImageEncoderToFile,
    GetInstalledEncoders,
    GetImageInfo, // of a decoder
    SelectActiveFrame,
    BeginDecode,
    Decode,
    DecoderThumbnail, // IImageDecoder::GetThumbnail
    ImageThumbnail,   // IImage::GetThumbnail
    PushIntoSink,
    Draw,
    Rotate,
    GetEncodeSink,
};

// What a test sees of and does to the device's imaging components: how often a whole picture was
// decoded and how often a decoder's stored thumbnail served, a call answering a chosen result, and
// Decode answering E_PENDING a chosen number of times before it works.
class ImagingControls final : public DeviceComponent {
public:
    explicit ImagingControls(Device&) { }

    // Every later call of the kind answers `result` (a failure) until cleared.
    void fail(ImagingCall, HRESULT result);
    void clear_failure(ImagingCall);
    std::optional<HRESULT> failure(ImagingCall) const;

    // The next `times` calls of Decode, on any decoder, answer E_PENDING.
    void answer_pending(unsigned times) { m_pending = times; }
    // Takes one of those answers when any is left.
    bool take_pending();

    void count_full_decode() { m_full_decodes.fetch_add(1, std::memory_order_relaxed); }
    void count_thumbnail_hit() { m_thumbnail_hits.fetch_add(1, std::memory_order_relaxed); }
    // Whole pictures decoded from their files (into a sink, as a thumbnail or to be drawn), and
    // thumbnails a decoder found stored in the picture.
    long full_decodes() const { return m_full_decodes.load(std::memory_order_relaxed); }
    long thumbnail_hits() const { return m_thumbnail_hits.load(std::memory_order_relaxed); }

private:
    mutable HostMutex m_lock { LockRank::ImagingControls };
    std::map<ImagingCall, HRESULT> m_failures;
    std::atomic<unsigned> m_pending = 0;
    std::atomic<long> m_full_decodes = 0;
    std::atomic<long> m_thumbnail_hits = 0;
};

} // namespace kivo
