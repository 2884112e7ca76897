#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo {

// Sets FFmpeg up for the layer, once per process (safe to call again):
// - no single allocation beyond `base_media_allocation`, or what the largest media file open is
//   allowed (`MediaAllocationAllowance`): a damaged file's header may claim gigabytes (a RIFF list
//   of 3.7 GB in a 79-byte file), which the device never had, and zeroing even a part of that
//   stalls the player;
// - the log: sends FFmpeg's log, warnings and worse, to the debug output of the device whose context wrote it.
// FFmpeg logs from any thread, its own worker threads too, which are no simulated threads: the
// callback finds the device through the context (a format or codec context whose `opaque` is the
// device, as the layer sets it), then through the calling simulated thread, and otherwise writes
// to the host's stderr.
inline constexpr size_t base_media_allocation = 16u << 20;
// No file, however large, lets FFmpeg allocate more than this at once.
inline constexpr size_t largest_media_allocation = 256u << 20;
void set_up_ffmpeg();

// What FFmpeg may allocate at once while a media file of `file_size` bytes is open: the fixed
// allowance and four times the file (an index or a picture never outgrows the file that holds it
// by more), at most `largest_media_allocation`.
size_t media_allocation_for(uint64_t file_size);

// While one lives, FFmpeg's largest allocation is at least media_allocation_for(file_size); once
// the last one for a large file is gone the cap falls back. FFmpeg's cap is one for the process,
// so a damaged small file opened beside a large one gets the large one's allowance.
class MediaAllocationAllowance {
public:
    explicit MediaAllocationAllowance(uint64_t file_size);
    ~MediaAllocationAllowance();
    MediaAllocationAllowance(const MediaAllocationAllowance&) = delete;
    MediaAllocationAllowance& operator=(const MediaAllocationAllowance&) = delete;

private:
    size_t m_allowance;
};

} // namespace kivo
