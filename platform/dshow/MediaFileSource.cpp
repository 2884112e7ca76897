/*
 * Implements the file source: load opens a MediaFile and makes a StreamPin for each sound or video
 * stream, a pause from stopped starts a thread running stream(), and on_stop or the destructor
 * ends it through stop_streaming. The thread reads packets in file order, copies each into a
 * MediaSample timed from m_segment_start and hands it to its stream's pin. seek stops the thread,
 * moves the file, starts a new segment at the landing on every pin, and restarts the thread when
 * one ran and the filter is not stopped.
 */
#include "platform/dshow/MediaFileSource.h"

#include "platform/dshow/FfmpegPointers.h"
#include "platform/dshow/MediaDecoder.h"
#include "platform/dshow/MediaTime.h"
#include "platform/include/kernel/WideText.h"

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kivo {

class MediaFileSource::StreamPin final : public OutputPin {
public:
    StreamPin(Filter& owner, std::u16string name, int stream, MediaType type)
        : OutputPin(owner, std::move(name))
        , m_stream(stream)
        , m_offered(std::move(type))
    {
    }

    // Only the exact offered type is accepted, format block included; any other gets S_FALSE.
    HRESULT check_type(const MediaType& type) override { return type == m_offered ? S_OK : S_FALSE; }
    std::vector<MediaType> proposed_types() override { return { m_offered }; }

    int stream() const { return m_stream; }

    // The streaming thread's own, and the seeking thread's while no streaming thread runs.
    bool refused = false;       // downstream wants no more until a flush
    bool discontinuity = false; // the next sample follows a seek

private:
    int m_stream;
    MediaType m_offered;
};

MediaFileSource::MediaFileSource()
    : Filter(CLSID_FileSource, u"File Source")
{
}

MediaFileSource::~MediaFileSource()
{
    stop_streaming();
}

HRESULT MediaFileSource::load(std::u16string_view device_path)
{
    // With a file already open, a second load changes nothing and answers E_UNEXPECTED.
    if (m_file)
        return E_UNEXPECTED;
    HRESULT result = MediaFile::open(device_path, m_file);
    if (FAILED(result))
        return result;
    // Other kinds and attached pictures get no pin, so names keep the file's numbering: a file
    // whose stream 1 is cover art can have "Video 0" and "Audio 2".
    for (const MediaStream& stream : m_file->streams()) {
        if (stream.kind == MediaStream::Kind::Other || stream.attached_picture)
            continue;
        std::u16string name = (stream.kind == MediaStream::Kind::Video ? u"Video " : u"Audio ") + to_utf16(std::to_string(stream.index));
        auto pin = std::make_unique<StreamPin>(*this, std::move(name), stream.index, packet_stream_type(*m_file, stream.index));
        m_stream_pins.push_back(pin.get());
        add_pin(std::move(pin));
    }
    return S_OK;
}

REFERENCE_TIME MediaFileSource::duration()
{
    return m_file->duration();
}

HRESULT MediaFileSource::seek(REFERENCE_TIME target, bool to_key_frame, REFERENCE_TIME& landing)
{
    // Noted before stop_streaming, because only a thread that ran is restarted; the file is moved
    // only while nothing reads it.
    bool streaming = m_thread.started();
    stop_streaming();
    HRESULT result = m_file->seek(target, to_key_frame, landing);
    if (SUCCEEDED(result)) {
        // Later times count from the landing: after a landing at 30 s, a packet at 31 s starts at
        // 1 s.
        m_segment_start = landing;
        for (StreamPin* pin : m_stream_pins) {
            pin->discontinuity = true;
            pin->deliver_new_segment(landing);
        }
    }
    // A stopped filter is not restarted here; its next pause from State_Stopped starts the thread.
    if (streaming && state() != State_Stopped)
        start_streaming();
    return result;
}

void MediaFileSource::on_pause(FILTER_STATE from)
{
    // A pause from running leaves the thread reading; without a loaded file there is nothing to
    // stream.
    if (from == State_Stopped && m_file)
        start_streaming();
}

void MediaFileSource::on_stop()
{
    stop_streaming();
}

void MediaFileSource::start_streaming()
{
    // Reset before the thread starts, so a refusal from the last run does not silence a pin.
    m_stopping = false;
    for (StreamPin* pin : m_stream_pins)
        pin->refused = false;
    m_thread.start([this] { stream(); });
}

void MediaFileSource::stop_streaming()
{
    if (!m_thread.started())
        return;
    m_stopping = true;
    // A thread waiting for room downstream is let go by the flush.
    for (StreamPin* pin : m_stream_pins)
        pin->deliver_begin_flush();
    m_thread.join();
    // Ended only after the join, so no sample from the thread arrives after the flush ends.
    for (StreamPin* pin : m_stream_pins)
        pin->deliver_end_flush();
}

MediaFileSource::StreamPin* MediaFileSource::pin_of_stream(int stream) const
{
    for (StreamPin* pin : m_stream_pins) {
        if (pin->stream() == stream)
            return pin;
    }
    return nullptr;
}

void MediaFileSource::stream()
{
    // One packet serves every read and is unreffed after each.
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        notify(EC_ERRORABORT, E_OUTOFMEMORY, 0);
        return;
    }
    for (;;) {
        // Checked once per packet: the thread ends after the packet in hand.
        if (m_stopping)
            return;
        bool before_landing = false;
        int read = m_file->read_packet(*packet, &before_landing);
        if (read == AVERROR_EOF)
            break;
        if (read < 0) {
            DWORD error = m_file->last_file_error();
            // A failed read with no Win32 error is counted as a bad file.
            notify(EC_ERRORABORT, error ? HRESULT_FROM_WIN32(error) : VFW_E_INVALID_FILE_FORMAT, 0);
            break;
        }
        StreamPin* pin = pin_of_stream(packet->stream_index);
        // Packets of streams without a pin, or whose pin is unconnected or refused, are read and
        // dropped.
        if (pin && pin->connected() && !pin->refused) {
            auto sample = std::make_shared<MediaSample>();
            sample->data.assign(packet->data, packet->data + packet->size);
            if (auto time = m_file->time_of(*packet)) {
                sample->has_time = true;
                // Saturating, since time stamps may be anything; a packet before the landing gets
                // a negative start.
                sample->start = saturating_subtract(*time, m_segment_start);
                sample->stop = saturating_add(sample->start, m_file->duration_of(*packet));
            }
            sample->sync_point = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            // A packet the container says to decode but not show (outside an MP4's edit list)
            // is preroll as well.
            sample->preroll = before_landing || (packet->flags & AV_PKT_FLAG_DISCARD);
            // Only the first sample delivered on a pin after a seek carries the discontinuity.
            sample->discontinuity = std::exchange(pin->discontinuity, false);
            // S_FALSE: no more until a flush; a failure: the stream downstream has stopped.
            if (pin->deliver(sample) != S_OK)
                pin->refused = true;
        }
        av_packet_unref(packet.get());
    }
    // No end of stream while stopping, where the flush ends the run, nor on a pin that refused.
    for (StreamPin* pin : m_stream_pins) {
        if (!pin->refused && !m_stopping)
            pin->deliver_end_of_stream();
    }
}

} // namespace kivo
