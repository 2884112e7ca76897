/*
 * Puts a libavcodec parser in front of a MediaDecoder. create finds the codec, builds the decoder
 * from bare codec parameters, then a parser with its own codec context, and hands all three to the
 * object, which frees parser and context when destroyed. decode copies each payload into a padded
 * buffer and lets the parser cut it into whole frames, each passed to the decoder as a packet.
 * flush clears the decoder and swaps in a new parser.
 */
#include "platform/chipfilters/ElementaryStreamDecoder.h"

#include "platform/dshow/FfmpegPointers.h"
#include "platform/dshow/FfmpegSetup.h"
#include "platform/dshow/MediaTime.h"
#include "platform/kernel/Device.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kivo {

HRESULT ElementaryStreamDecoder::create(int codec_id, std::unique_ptr<ElementaryStreamDecoder>& made)
{
    // Every failure below returns with made still empty, so a caller gets a decoder or nothing.
    made.reset();
    set_up_ffmpeg();
    const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(codec_id));
    if (!codec)
        return VFW_E_UNSUPPORTED_STREAM;
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    if (!parameters)
        return E_OUTOFMEMORY;
    parameters->codec_type = codec->type;
    parameters->codec_id = codec->id;
    std::unique_ptr<MediaDecoder> decoder;
    // The parameters are freed right after this, whatever the result.
    HRESULT result = MediaDecoder::create(*parameters, hundred_nanoseconds, { 0, 1 }, 0, decoder);
    avcodec_parameters_free(&parameters);
    if (FAILED(result))
        return result;
    AVCodecParserContext* parser = av_parser_init(codec_id);
    if (!parser)
        return VFW_E_UNSUPPORTED_STREAM;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) {
        av_parser_close(parser);
        return E_OUTOFMEMORY;
    }
    context->opaque = &Device::current(); // where the parser's log lines go
    made.reset(new ElementaryStreamDecoder(codec_id, std::move(decoder), context, parser));
    return S_OK;
}

ElementaryStreamDecoder::ElementaryStreamDecoder(int codec_id, std::unique_ptr<MediaDecoder> decoder, AVCodecContext* context, AVCodecParserContext* parser)
    : m_codec_id(codec_id)
    , m_decoder(std::move(decoder))
    , m_parser_context(context)
    , m_parser(parser)
{
}

ElementaryStreamDecoder::~ElementaryStreamDecoder()
{
    av_parser_close(m_parser);
    avcodec_free_context(&m_parser_context);
}

HRESULT ElementaryStreamDecoder::decode(const MediaSample& sample, std::vector<DecodedFrame>& output)
{
    // An empty payload adds nothing and leaves the parser's held data as it was.
    if (sample.data.empty())
        return S_OK;
    if (!m_packet)
        m_packet.reset(av_packet_alloc());
    AVPacket* const packet = m_packet.get();
    if (!packet)
        return E_OUTOFMEMORY;
    int left = static_cast<int>(sample.data.size());
    int64_t time = sample.has_time ? sample.start : AV_NOPTS_VALUE;
    // The parser reads up to the padding past the end, which a sample does not have; the memory
    // is kept from payload to payload.
    m_padded.assign(sample.data.begin(), sample.data.end());
    m_padded.resize(sample.data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const uint8_t* data = m_padded.data();
    do {
        uint8_t* frame = nullptr;
        int frame_size = 0;
        int used = av_parser_parse2(m_parser, m_parser_context, &frame, &frame_size, data, left, time, AV_NOPTS_VALUE, 0);
        // A parser error drops the rest of this payload without failing the call.
        if (used < 0)
            return S_OK;
        data += used;
        left -= used;
        time = AV_NOPTS_VALUE; // the payload's time goes with the frame that starts in it
        // No frame finished yet; continue re-tests left, so a payload the parser has wholly taken
        // in ends the loop.
        if (frame_size == 0)
            continue;
        if (av_new_packet(packet, frame_size) < 0)
            return E_OUTOFMEMORY;
        std::copy(frame, frame + frame_size, packet->data);
        // The parser gives the frame the time of the payload it started in; the decode time is
        // left unknown.
        packet->pts = m_parser->pts;
        packet->dts = AV_NOPTS_VALUE;
        packet->flags = m_parser->key_frame == 1 ? AV_PKT_FLAG_KEY : 0;
        HRESULT decoded = m_decoder->decode(packet, output);
        av_packet_unref(packet);
        // Any other decoder failure skips only that frame and parsing goes on.
        if (decoded == E_OUTOFMEMORY)
            return decoded;
    } while (left > 0);
    return S_OK;
}

void ElementaryStreamDecoder::flush()
{
    m_decoder->flush();
    // A parser keeps the start of a frame: a fresh one starts from nothing.
    if (AVCodecParserContext* fresh = av_parser_init(m_codec_id)) {
        // The old parser is closed only once its replacement exists, so a failed av_parser_init
        // keeps the held frame start.
        av_parser_close(m_parser);
        m_parser = fresh;
    }
}

} // namespace kivo
