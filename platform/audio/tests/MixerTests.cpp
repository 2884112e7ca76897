/*
 * Checks SoundMixer's rate and channel conversion, mixing, clipping, looping and skipping, and
 * SampleRing's keeping and refilling of frames. Each check uses a small set of samples whose
 * expected output is worked out by hand.
 */
#include "platform/audio/SampleRing.h"
#include "platform/audio/SoundMixer.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

using namespace kivo;

namespace {

// Encodes the values as 16-bit little-endian bytes, low byte first.
SoundMixer::Bytes samples16(std::vector<int16_t> values)
{
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    for (int16_t value : values) {
        bytes->push_back(static_cast<uint8_t>(value));
        bytes->push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
    }
    return bytes;
}

std::vector<int16_t> mixed(SoundMixer& mixer, size_t frames)
{
    std::vector<int16_t> out(frames * mixer.output_channels());
    mixer.mix(out);
    return out;
}

} // namespace

TEST(SoundMixer, ConvertsEachSourceToTheOutputAndAddsThem)
{
    SoundMixer mixer;
    mixer.set_output(8000, 1);
    // Half the output's rate: every other frame lies halfway between two of the source's.
    auto ramp = mixer.add({ 4000, 1, 16 }, false);
    mixer.append(ramp, samples16({ 0, 100, 200, 300 }), 0, 8);
    mixer.set_playing(ramp, true);
    // Stereo 8-bit on a mono output: the mean of the two sides.
    auto stereo = mixer.add({ 8000, 2, 8 }, false);
    // Bytes 136 and 132 are 8 and 4 above the 8-bit midpoint of 128. Their mean of 6 becomes 1536
    // at 16 bits and 768 at gain 0.5, added to the first three output frames.
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t> { 128 + 8, 128 + 4, 128 + 8, 128 + 4, 128 + 8, 128 + 4 });
    mixer.append(stereo, bytes, 0, bytes->size());
    mixer.set_playing(stereo, true);
    mixer.set_gain(stereo, 0.5);
    // The ramp gives 0 to 300 in steps of 50, and its last value comes twice.
    EXPECT_EQ(mixed(mixer, 8), (std::vector<int16_t> { 0 + 768, 50 + 768, 100 + 768, 150, 200, 250, 300, 300 }));
    EXPECT_EQ(mixed(mixer, 2), (std::vector<int16_t> { 0, 0 })) << "both ran dry";

    // A silent source takes no time: its samples wait.
    auto held = mixer.add({ 8000, 1, 16 }, false);
    mixer.append(held, samples16({ 7, 8 }), 0, 4);
    EXPECT_EQ(mixed(mixer, 1), (std::vector<int16_t> { 0 }));
    mixer.set_playing(held, true);
    EXPECT_EQ(mixed(mixer, 3), (std::vector<int16_t> { 7, 8, 0 }));

    // Sums past the 16 bits are clipped.
    mixer.append(held, samples16({ 30000, 30000 }), 0, 4);
    mixer.append(ramp, samples16({ 30000, 30000 }), 0, 4);
    EXPECT_EQ(mixed(mixer, 1), (std::vector<int16_t> { 32767 }));
}

TEST(SoundMixer, ALoopingSourceTurnsAndSkippingMovesSourcesAsMixingWould)
{
    SoundMixer mixer;
    mixer.set_output(8000, 2);
    auto loop = mixer.add({ 8000, 1, 16 }, true);
    mixer.append(loop, samples16({ 1, 2, 3 }), 0, 6);
    mixer.set_playing(loop, true);
    EXPECT_EQ(mixed(mixer, 5), (std::vector<int16_t> { 1, 1, 2, 2, 3, 3, 1, 1, 2, 2 }));
    mixer.skip(4); // 3, 1, 2, 3
    EXPECT_EQ(mixed(mixer, 2), (std::vector<int16_t> { 1, 1, 2, 2 }));

    auto once = mixer.add({ 8000, 1, 16 }, false);
    std::vector<int16_t> values(100);
    std::iota(values.begin(), values.end(), 0);
    mixer.append(once, samples16(values), 0, 200);
    mixer.set_playing(loop, false);
    mixer.set_playing(once, true);
    // With loop stopped, only once moves: 40 frames pass, so values 0 to 39 are never heard.
    mixer.skip(40);
    EXPECT_EQ(mixed(mixer, 2), (std::vector<int16_t> { 40, 40, 41, 41 }));
    mixer.clear(once);
    EXPECT_EQ(mixed(mixer, 1), (std::vector<int16_t> { 0, 0 }));
}

TEST(SampleRing, KeepsTheNewestWholeFramesAndRefillsAfterRunningDry)
{
    SampleRing ring(2, 4, 2);
    std::vector<int16_t> out(4);
    ring.push(std::vector<int16_t> { 1, 1 });
    ring.pop(out);
    EXPECT_EQ(out, (std::vector<int16_t> { 0, 0, 0, 0 })) << "not yet two frames";
    ring.push(std::vector<int16_t> { 2, 2, 3, 3, 4, 4, 5, 5, 6 }); // the odd sample is no frame
    // Five whole frames (1 to 5) were pushed in all, and four remain.
    EXPECT_EQ(ring.frames(), 4u);
    ring.pop(out);
    EXPECT_EQ(out, (std::vector<int16_t> { 2, 2, 3, 3 })) << "the oldest went past the capacity";
    std::vector<int16_t> more(6);
    ring.pop(more);
    // Only two frames were left, so the last frame asked for is silence.
    EXPECT_EQ(more, (std::vector<int16_t> { 4, 4, 5, 5, 0, 0 }));
    // One frame is fewer than the two the ring waited for at the start, so the pop below stays
    // silent.
    ring.push(std::vector<int16_t> { 7, 7 });
    ring.pop(out);
    EXPECT_EQ(out, (std::vector<int16_t> { 0, 0, 0, 0 })) << "refilling after running dry";
}

TEST(SoundMixer, ASourceAtTheOutputsRateComesOutFrameForFrameAcrossItsChunks)
{
    // Stereo at the output's rate, scaled by a quarter: halves round away from zero. The bytes come
    // in chunks that cut frames and samples apart, and the mix is asked for in pieces of any size.
    std::vector<int16_t> values;
    for (int i = 0; i < 40; ++i)
        values.push_back(static_cast<int16_t>((i % 2 ? -1 : 1) * (i * 1000 + 2)));
    auto bytes = samples16(values);
    std::vector<int16_t> expected;
    for (int16_t value : values)
        expected.push_back(static_cast<int16_t>(value < 0 ? -((-value + 2) / 4) : (value + 2) / 4));

    // A cut of 4 bytes gives one frame per chunk, 3 cuts samples apart, 7 cuts both, and 80 puts
    // the whole buffer in one chunk.
    for (size_t cut : { size_t(4), size_t(3), size_t(7), size_t(80) }) {
        SCOPED_TRACE(cut);
        SoundMixer mixer;
        mixer.set_output(8000, 2);
        auto source = mixer.add({ 8000, 2, 16 }, false);
        for (size_t offset = 0; offset < bytes->size(); offset += cut)
            mixer.append(source, bytes, offset, std::min(cut, bytes->size() - offset));
        mixer.set_gain(source, 0.25);
        mixer.set_playing(source, true);
        std::vector<int16_t> out;
        // The pieces add up to 1 + 3 + 2 + 5 = 11 frames, which are the first 22 samples.
        for (size_t piece : { 1, 3, 2, 5 }) {
            auto part = mixed(mixer, piece);
            out.insert(out.end(), part.begin(), part.end());
        }
        // Two frames, samples 22 to 25, pass unheard.
        mixer.skip(2);
        // Only 7 frames (14 samples) are left, so the last 5 of these 12 frames are silence; the
        // resize below supplies them as zeros.
        auto rest = mixed(mixer, 12);
        out.insert(out.end(), rest.begin(), rest.end());
        std::vector<int16_t> wanted(expected.begin(), expected.begin() + 22);
        wanted.insert(wanted.end(), expected.begin() + 26, expected.end());
        wanted.resize(out.size(), 0);
        EXPECT_EQ(out, wanted);
        // Run dry, it starts again with what comes next.
        mixer.append(source, samples16({ 400, -400 }), 0, 4);
        // The new frame scaled by a quarter is 100 and -100, and the second frame asked for has
        // nothing to play.
        EXPECT_EQ(mixed(mixer, 2), (std::vector<int16_t> { 100, -100, 0, 0 }));
    }
}
