/*
 * Checks that a media file source, a decoder filter and a recording renderer, chained for one
 * stream of a clip inside a simulated program, present the decoded frames in order, play on
 * correctly after a seek made while paused, and get pins only for played streams.
 * FilterChainTest::play registers a program that builds and connects the chain, hands the three
 * filters to a test's body, then stops and disconnects them. Results reach the test through the
 * fixture's presented vector, which the renderer fills. The tests read it once play has returned.
 */
#include "platform/dshow/tests/MediaTesting.h"

#include "platform/dshow/DecoderFilter.h"
#include "platform/dshow/MediaFileSource.h"
#include "platform/dshow/RendererFilter.h"
#include "platform/include/kernel/KernelApi.h"

#include <functional>

namespace kivo::test {
namespace {

inline constexpr CLSID CLSID_RecordingRenderer = kivo::guid("{0C6E2F5A-1B7D-4E39-A2C4-7D81F0B3E911}");

// One presented sample: its start and stop times in 100-ns units and its payload size, compared
// with the frames MediaDecoder yields when driven directly.
struct Presented {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    size_t bytes = 0;
};

// Takes pictures or sound and keeps what it presented; it has no clock, so it presents at once.
class RecordingRenderer final : public RendererFilter {
public:
    // The vector is held by reference, so it must outlive the renderer; play passes the fixture's
    // member, which outlives each program.
    RecordingRenderer(GUID subtype, std::vector<Presented>& presented)
        : RendererFilter(CLSID_RecordingRenderer, u"Recorder", u"In")
        , m_subtype(subtype)
        , m_presented(presented)
    {
    }

private:
    // Only the subtype given at construction is accepted (play passes I420 for video and PCM for
    // audio), so the decoder's output connects in that format and no other.
    HRESULT check_input_type(const MediaType& type) override { return type.subtype == m_subtype ? S_OK : S_FALSE; }
    // Recorded at once, with no waiting on a clock, so the order in presented is the order in
    // which samples arrived.
    void present(const SamplePtr& sample) override { m_presented.push_back({ sample->start, sample->stop, sample->data.size() }); }

    GUID m_subtype;
    std::vector<Presented>& m_presented;
};

// Source, decoder and recorder for one stream of a clip, built and run on a program's thread.
class FilterChainTest : public MediaTest {
protected:
    // The program's lambda captures path, kind and body by reference; this holds only because
    // create_process and advance run it before play returns.
    void play(std::u16string path, MediaStream::Kind kind, const std::function<void(MediaFileSource&, Filter& decoder, Filter& renderer)>& body)
    {
        // Each play is a program of its own.
        std::u16string image = u"\\player" + to_utf16(std::to_string(++m_plays)) + u".exe";
        device->programs().add(image, [&](std::u16string_view) {
            auto* source = new MediaFileSource;
            // adopt takes the filter's first reference, so each filter is released when its ComRef
            // goes out of scope at the program's end.
            ComRef<IBaseFilter> source_ref = ComRef<IBaseFilter>::adopt(source);
            EXPECT_EQ(source->load(path), S_OK);
            auto* decoder = new DecoderFilter(kind);
            ComRef<IBaseFilter> decoder_ref = ComRef<IBaseFilter>::adopt(decoder);
            auto* renderer = new RecordingRenderer(kind == MediaStream::Kind::Video ? MEDIASUBTYPE_I420 : MEDIASUBTYPE_PCM, presented);
            ComRef<IBaseFilter> renderer_ref = ComRef<IBaseFilter>::adopt(renderer);
            Pin* out = nullptr;
            // If several pins match the prefix, the last one wins; names look like "Video 0" or
            // "Audio 1".
            for (Pin* pin : source->pins())
                if (pin->name().starts_with(kind == MediaStream::Kind::Video ? u"Video" : u"Audio"))
                    out = pin;
            if (!out) {
                ADD_FAILURE() << "no pin for the stream";
                return 0;
            }
            EXPECT_EQ(Pin::connect(*out, decoder->input(), nullptr), S_OK);
            EXPECT_EQ(Pin::connect(decoder->output(), renderer->input(), nullptr), S_OK);
            body(*source, *decoder, *renderer);
            // Every filter is stopped before any pin is disconnected, and the pins are
            // disconnected from the renderer back to the source.
            source->Stop();
            decoder->Stop();
            renderer->Stop();
            renderer->input().disconnect();
            decoder->output().disconnect();
            decoder->input().disconnect();
            out->disconnect();
            return 0;
        });
        DWORD error = 0;
        // The program only runs while the device advances, so presented is complete only after
        // advance returns.
        device->create_process(image, u"", error);
        device->advance(20'000);
    }

    // Downstream filters are paused and run before the source, so the renderer and decoder are
    // ready before the source pushes its first sample; every Run uses start time 0.
    static void run(Filter& source, Filter& decoder, Filter& renderer)
    {
        renderer.Pause();
        decoder.Pause();
        source.Pause();
        renderer.Run(0);
        decoder.Run(0);
        source.Run(0);
    }

    // Filled by the renderer on the program's thread and read by the test body after play.
    std::vector<Presented> presented;

private:
    int m_plays = 0;
};

TEST_F(FilterChainTest, PlaysEveryDecodedFrameOfTheStream)
{
    struct Case {
        Clip clip;
        std::u16string path;
        MediaStream::Kind kind;
        int stream;
    };
    // The stream numbers follow each file's stream order: video is first in the MP4, audio is
    // second in the WMV.
    for (const Case& c : { Case { Clip::Mp4MpegAac, u"\\SDMMC\\Video\\clip.mp4", MediaStream::Kind::Video, 0 },
             Case { Clip::WmvWma, u"\\SDMMC\\Video\\clip.wmv", MediaStream::Kind::Audio, 1 } }) {
        SCOPED_TRACE(to_utf8(c.path));
        make(c.path, c.clip);
        presented.clear();
        play(c.path, c.kind, [](MediaFileSource& source, Filter& decoder, Filter& renderer) {
            run(source, decoder, renderer);
            Sleep(5'000);
        });
        // What the decoder gives for the file read whole, straight.
        std::unique_ptr<MediaFile> file;
        ASSERT_EQ(MediaFile::open(c.path, file), S_OK);
        std::unique_ptr<MediaDecoder> decoder;
        ASSERT_EQ(MediaDecoder::create(*file, c.stream, decoder), S_OK);
        std::vector<DecodedFrame> frames;
        PacketPtr packet(av_packet_alloc());
        while (file->read_packet(*packet) == 0) {
            if (packet->stream_index == c.stream)
                decoder->decode(packet.get(), frames);
            av_packet_unref(packet.get());
        }
        // A null packet drains the frames the decoder still holds.
        decoder->decode(nullptr, frames);
        // Pictures come one a sample; sound comes in runs of whole frames that follow on, each
        // lasting at least two seconds but the last (no pictures are played beside it), and
        // nothing is lost between them.
        size_t next = 0;
        // For each presented sample, frames are consumed from next: one for video; for audio,
        // until the bytes reach the sample's size. For example, an audio sample of 12288 bytes
        // made of three 4096-byte frames consumes three frames, and its stop must equal the third
        // frame's start plus its duration.
        for (size_t k = 0; k < presented.size(); ++k) {
            ASSERT_LT(next, frames.size()) << k;
            EXPECT_EQ(presented[k].start, frames[next].start) << k;
            size_t first = next;
            size_t bytes = 0;
            do
                bytes += frames[next++].data.size();
            while (next < frames.size() && c.kind == MediaStream::Kind::Audio && bytes < presented[k].bytes);
            EXPECT_EQ(presented[k].bytes, bytes) << k;
            const DecodedFrame& last = frames[next - 1];
            EXPECT_EQ(presented[k].stop, last.start + last.duration) << k;
            if (c.kind == MediaStream::Kind::Video) {
                EXPECT_EQ(next - first, 1u) << k;
            } else if (next < frames.size()) {
                // 20,000,000 is two seconds in 100-ns units; the final run is exempt because next
                // has reached the end.
                EXPECT_GE(presented[k].stop - presented[k].start, 20'000'000) << k;
            }
        }
        // Every decoded frame was presented, none left over.
        EXPECT_EQ(next, frames.size());
    }
}

TEST_F(FilterChainTest, ASeekWhilePausedPlaysOnFromTheLanding)
{
    make(u"\\SDMMC\\Video\\clip.mp4", Clip::Mp4MpegAac);
    // 1.31 s in 100-ns units.
    const REFERENCE_TIME target = 13'100'000; // between the key frames at 0.96 s and 1.44 s
    struct Case {
        bool to_key_frame;
        REFERENCE_TIME landing;
    };
    // A key-frame seek lands on the 0.96 s key frame; an exact seek lands on the target itself.
    for (Case c : { Case { true, 9'600'000 }, Case { false, target } }) {
        SCOPED_TRACE(c.to_key_frame ? "to a key frame" : "exactly");
        presented.clear();
        size_t before_seek = 0;
        play(u"\\SDMMC\\Video\\clip.mp4", MediaStream::Kind::Video, [&](MediaFileSource& source, Filter& decoder, Filter& renderer) {
            run(source, decoder, renderer);
            Sleep(5'000);
            // Counted on the program's thread while still playing, so presented[before_seek] is
            // the first picture after the seek.
            before_seek = presented.size();
            renderer.Pause();
            decoder.Pause();
            source.Pause();
            REFERENCE_TIME landing = -1;
            EXPECT_EQ(source.seeker()->seek(target, c.to_key_frame, landing), S_OK);
            EXPECT_EQ(landing, c.landing);
            renderer.Run(0);
            decoder.Run(0);
            source.Run(0);
            Sleep(5'000);
        });
        ASSERT_GT(presented.size(), before_seek);
        // Times count from the landing: the first picture shown after the seek is the one at it.
        const Presented& first = presented[before_seek];
        // After the seek, times count from the landing, so the picture covering the landing starts
        // at or before zero and ends after it.
        EXPECT_LE(first.start, 0);
        EXPECT_GT(first.stop, 0);
        // Up to the film's last picture shown (2.92 s), none missing and none twice.
        REFERENCE_TIME last_start = presented.back().start + c.landing;
        EXPECT_EQ(last_start, 29'200'000);
        // Pictures are 400,000 apart. For an exact seek, 13,100,000 rounds down to 12,800,000,
        // giving (29,200,000 - 12,800,000) / 400,000 + 1 = 42 pictures; for the key frame at
        // 9,600,000 it gives 50.
        REFERENCE_TIME first_start = c.landing / 400'000 * 400'000; // the picture showing at the landing
        EXPECT_EQ(presented.size() - before_seek, size_t((29'200'000 - first_start) / 400'000 + 1));
    }
}

TEST_F(FilterChainTest, EachPlayedStreamHasAPinAndTheDecoderRefusesOneWithoutACodec)
{
    make(u"\\SDMMC\\Video\\clip.mkv", Clip::MkvUndecodableVideo);
    make(u"\\SDMMC\\Music\\a.mp3", Clip::Mp3WithCover);
    device->programs().add(u"\\player.exe", [&](std::u16string_view) {
        // The cover picture is no stream the graph plays.
        auto* song = new MediaFileSource;
        ComRef<IBaseFilter> song_ref = ComRef<IBaseFilter>::adopt(song);
        EXPECT_EQ(song->load(u"\\SDMMC\\Music\\a.mp3"), S_OK);
        std::vector<std::u16string> names;
        for (Pin* pin : song->pins())
            names.push_back(pin->name());
        // The MP3's cover picture gets no pin, so its only pin is the audio stream's.
        EXPECT_EQ(names, std::vector<std::u16string> { u"Audio 0" });

        auto* source = new MediaFileSource;
        ComRef<IBaseFilter> source_ref = ComRef<IBaseFilter>::adopt(source);
        EXPECT_EQ(source->load(u"\\SDMMC\\Video\\clip.mkv"), S_OK);
        // Every stream has its pin, the undecodable one too.
        EXPECT_NE(source->pin(u"Video 0"), nullptr);
        EXPECT_NE(source->pin(u"Audio 1"), nullptr);
        auto* decoder = new DecoderFilter(MediaStream::Kind::Video);
        ComRef<IBaseFilter> decoder_ref = ComRef<IBaseFilter>::adopt(decoder);
        // The undecodable stream's pin exists, but the decoder refuses it and stays unconnected.
        EXPECT_EQ(Pin::connect(*source->pin(u"Video 0"), decoder->input(), nullptr), VFW_E_NO_ACCEPTABLE_TYPES);
        EXPECT_FALSE(decoder->input().connected());
        return 0;
    });
    DWORD error = 0;
    device->create_process(u"\\player.exe", u"", error);
    // This body has no sleeps, so a shorter advance lets the program run to its end.
    device->advance(1'000);
}

} // namespace
} // namespace kivo::test
