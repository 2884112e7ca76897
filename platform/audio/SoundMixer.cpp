/*
 * Mixes any number of PCM sources into one interleaved 16-bit stream at the output's rate and
 * channel count. Each source holds a queue of byte chunks of 8- or 16-bit PCM. mix() reads them
 * frame by frame and resamples by linear interpolation between a held current and next frame, with
 * a phase counter that advance() steps by the source's rate against the output's. A 16-bit,
 * non-looping source already at the output rate and on a frame boundary takes a direct path that
 * copies its frames. Sums are kept in 32 bits per sample and clamped once at the end, and skip()
 * moves sources on by a count of output frames without producing sound.
 */
#include "platform/audio/SoundMixer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kivo {

// 16-bit PCM is little-endian; the loops over it read the host's own samples.
static_assert(std::endian::native == std::endian::little);

namespace {

// Rounds half away from zero, as std::lround does, without its call for each sample: the values
// are scaled 16-bit samples, far inside the range of an int.
int32_t rounded(double value)
{
    return static_cast<int32_t>(value < 0 ? value - 0.5 : value + 0.5);
}

} // namespace

void SoundMixer::set_output(uint32_t rate, uint16_t channels)
{
    // A rate of 0 falls back to 44100 and any channel count but 1 is taken as stereo, so m_rate is
    // never zero as a divisor in mix(), advance() and skip().
    m_rate = rate ? rate : 44100;
    m_channels = channels == 1 ? 1 : 2;
    // Phase and held frames were measured against the old rate, so they are dropped; each source
    // loses at most the two frames it had pulled ahead.
    for (auto& [id, source] : m_sources) {
        source.phase = 0;
        source.has_current = source.has_next = false;
    }
}

SoundMixer::SourceId SoundMixer::add(PcmFormat format, bool looping)
{
    SourceId id = m_next_id++;
    Source source;
    source.format = format;
    source.looping = looping;
    m_sources.emplace(id, std::move(source));
    return id;
}

void SoundMixer::remove(SourceId id)
{
    m_sources.erase(id);
}

void SoundMixer::append(SourceId id, Bytes bytes, size_t offset, size_t size)
{
    auto it = m_sources.find(id);
    // An unknown id or an empty chunk is ignored, so every queued chunk holds at least one byte.
    if (it == m_sources.end() || size == 0)
        return;
    it->second.chunks.push_back({ std::move(bytes), offset, size });
}

void SoundMixer::clear(SourceId id)
{
    auto it = m_sources.find(id);
    if (it == m_sources.end())
        return;
    auto& source = it->second;
    source.chunks.clear();
    source.chunk = source.read = 0;
    source.phase = 0;
    source.has_current = source.has_next = false;
}

void SoundMixer::set_playing(SourceId id, bool playing)
{
    if (auto it = m_sources.find(id); it != m_sources.end())
        it->second.playing = playing;
}

bool SoundMixer::any_playing() const
{
    return std::any_of(m_sources.begin(), m_sources.end(), [](auto& entry) { return entry.second.playing; });
}

void SoundMixer::set_gain(SourceId id, double gain)
{
    if (auto it = m_sources.find(id); it != m_sources.end())
        it->second.gain = gain;
}

bool SoundMixer::next_byte(Source& source, uint8_t& byte)
{
    // A looping source with nothing in it would otherwise turn for ever.
    for (size_t tries = 0; tries <= source.chunks.size(); ++tries) {
        if (source.chunk >= source.chunks.size()) {
            if (!source.looping || source.chunks.empty())
                return false;
            source.chunk = 0;
        }
        auto& chunk = source.chunks[source.chunk];
        if (source.read < chunk.size) {
            byte = (*chunk.bytes)[chunk.offset + source.read++];
            return true;
        }
        source.read = 0;
        // A looping source keeps its chunks and moves its index, so they play again; any other
        // source drops the chunk it finished, which keeps its index at 0.
        if (source.looping)
            ++source.chunk;
        else
            source.chunks.pop_front();
    }
    return false;
}

void SoundMixer::drop_bytes(Source& source, uint64_t count)
{
    if (source.looping) {
        uint64_t total = 0;
        for (auto& chunk : source.chunks)
            total += chunk.size;
        if (total == 0)
            return;
        // Whole turns of the loop are skipped at once: with 1000 bytes queued, dropping 2500 moves
        // on by 500.
        count %= total;
    }
    while (count > 0 && source.chunk < source.chunks.size()) {
        auto& chunk = source.chunks[source.chunk];
        uint64_t left = chunk.size - source.read;
        if (count < left) {
            source.read += count;
            return;
        }
        count -= left;
        source.read = 0;
        if (source.looping) {
            if (++source.chunk == source.chunks.size())
                source.chunk = 0;
        } else {
            source.chunks.pop_front();
        }
    }
}

bool SoundMixer::pull(Source& source, Frame& frame)
{
    // A frame cut by the end of the samples is dropped.
    uint32_t channels = source.format.channels;
    for (uint32_t channel = 0; channel < channels; ++channel) {
        int32_t value = 0;
        uint8_t low = 0;
        if (!next_byte(source, low))
            return false;
        // 8-bit PCM is unsigned around 128: a byte of 255 becomes 32512 and a byte of 0 becomes
        // -32768.
        if (source.format.bits == 8) {
            value = (static_cast<int32_t>(low) - 128) << 8;
        } else {
            uint8_t high = 0;
            if (!next_byte(source, high))
                return false;
            value = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
        }
        frame[channel] = value;
    }
    // Mono is copied to both sides so that the stereo mix and the mono downmix in add_frame()
    // treat every source alike.
    if (channels == 1)
        frame[1] = frame[0];
    return true;
}

void SoundMixer::advance(Source& source)
{
    // Each output frame adds the source rate to the phase, and every m_rate of it consumes one
    // source frame. For 22050 into 44100 the phase goes 22050, then 44100 which steps once and
    // wraps to 0, so each source frame lasts two output frames.
    source.phase += source.format.rate;
    while (source.phase >= m_rate) {
        source.phase -= m_rate;
        // Only the current frame is left when no next one could be pulled, so the source stops
        // being heard until later bytes restart it.
        if (!source.has_next) {
            // The source ran dry: it starts afresh when it has samples again.
            source.has_current = false;
            source.phase = 0;
            return;
        }
        source.current = source.next;
        source.has_next = pull(source, source.next);
    }
}

void SoundMixer::add_frame(const Source& source, const Frame& value, int32_t* at) const
{
    if (m_channels == 1) {
        // A mono output averages left and right before the gain is applied.
        at[0] += rounded((value[0] + value[1]) / 2.0 * source.gain);
    } else {
        at[0] += rounded(value[0] * source.gain);
        at[1] += rounded(value[1] * source.gain);
    }
}

void SoundMixer::mix_same_rate(Source& source, size_t frames)
{
    // At the output's own rate the interpolation always lands on a source frame: the frames come
    // out as they are, read straight from the chunks. What mix() pulled ahead comes first.
    size_t i = 0;
    if (source.has_current && i < frames) {
        add_frame(source, source.current, &m_accumulator[i++ * m_channels]);
        source.has_current = false;
        if (source.has_next) {
            source.has_next = false;
            if (i < frames) {
                add_frame(source, source.next, &m_accumulator[i++ * m_channels]);
            } else {
                source.current = source.next;
                source.has_current = true;
            }
        }
    }
    uint32_t channels = source.format.channels;
    size_t block = source.format.block_align();
    while (i < frames && !source.chunks.empty()) {
        auto& chunk = source.chunks.front();
        // Only whole frames inside the front chunk are copied in bulk; it is capped by the frames
        // still to fill.
        size_t whole = std::min((chunk.size - source.read) / block, frames - i);
        if (whole == 0) {
            // A frame split between two chunks, or a chunk read to its end.
            Frame frame {};
            if (!pull(source, frame))
                return;
            add_frame(source, frame, &m_accumulator[i++ * m_channels]);
            continue;
        }
        const uint8_t* bytes = chunk.bytes->data() + chunk.offset + source.read;
        for (size_t k = 0; k < whole; ++k, bytes += block) {
            Frame frame {};
            for (uint32_t channel = 0; channel < channels; ++channel) {
                int16_t sample = 0;
                std::memcpy(&sample, bytes + channel * 2, sizeof sample);
                frame[channel] = sample;
            }
            if (channels == 1)
                frame[1] = frame[0];
            add_frame(source, frame, &m_accumulator[i++ * m_channels]);
        }
        source.read += whole * block;
        if (source.read == chunk.size) {
            source.read = 0;
            source.chunks.pop_front();
        }
    }
}

void SoundMixer::mix(std::span<int16_t> out)
{
    size_t frames = out.size() / m_channels;
    m_accumulator.assign(frames * m_channels, 0);
    for (auto& [id, source] : m_sources) {
        if (!source.playing || source.format.rate == 0)
            continue;
        // The direct path needs phase 0 so that a source caught between two frames is not snapped
        // to a frame boundary; looping, 8-bit and other-rate sources take the interpolating loop.
        if (source.format.rate == m_rate && source.format.bits == 16 && !source.looping && source.phase == 0) {
            mix_same_rate(source, frames);
            continue;
        }
        for (size_t i = 0; i < frames; ++i) {
            if (!source.has_current) {
                // A source with no whole frame left stops for the rest of this block, adding
                // nothing to the remaining frames.
                if (!pull(source, source.current))
                    break;
                source.has_current = true;
                source.has_next = false;
            }
            if (!source.has_next)
                source.has_next = pull(source, source.next);
            Frame value = source.current;
            if (source.has_next) {
                for (size_t c = 0; c < 2; ++c)
                    value[c] += static_cast<int32_t>((static_cast<int64_t>(source.next[c]) - source.current[c]) * static_cast<int64_t>(source.phase) / m_rate);
            }
            add_frame(source, value, &m_accumulator[i * m_channels]);
            advance(source);
        }
    }
    // Sums of several sources can pass the 16-bit range and are clamped here; a trailing sample of
    // an odd-length span for a stereo output is written as 0.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(i < m_accumulator.size() ? m_accumulator[i] : 0, -32768, 32767));
}

void SoundMixer::skip(uint64_t frames)
{
    for (auto& [id, source] : m_sources) {
        if (!source.playing || source.format.rate == 0 || source.format.block_align() == 0)
            continue;
        // The frames held for interpolation were taken from the samples already.
        uint64_t held = (source.has_current ? 1 : 0) + (source.has_next ? 1 : 0);
        // The phase carries over so that short skips add up: skipping 100 output frames of a 22050
        // source at 44100 from phase 0 gives 50 source frames passed and phase 0.
        uint64_t total = source.phase + frames * source.format.rate;
        uint64_t passed = total / m_rate;
        source.phase = total % m_rate;
        if (passed == 0)
            continue;
        // In that example, with a current and a next frame held, 48 frames of bytes are dropped,
        // since the two held ones were already read.
        if (passed > held)
            drop_bytes(source, (passed - held) * source.format.block_align());
        // Interpolation restarts from the next bytes, so mix() pulls a fresh current frame.
        source.has_current = source.has_next = false;
    }
}

} // namespace kivo
