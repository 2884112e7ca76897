#pragma once

#include "platform/chipfilters/ElementaryStreamDecoder.h"
#include "platform/chipfilters/FilterControl.h"
#include "platform/chipfilters/SequenceHeaderScan.h"
#include "platform/dshow/TransformFilter.h"
#include "platform/include/chipfilters/VendorTvApi.h"

#include <array>
#include <atomic>

namespace kivo {

// The chip vendor's MPEG-2 video decoder, "ZEZ MPG2Dec Filter" ("XForm In", "XForm Out"): it takes
// the video PES payloads and hands on I420 pictures at their own size, with the pixel aspect that
// the stream's sequence header and display extension give. The output connects as 720 × 480
// before any picture is known; the first picture after a connection, a stop or a gap, and each
// picture whose size or aspect differs from the last one's, carries its type, so the renderer
// follows a change of resolution without a new connection. IVideoResolution re-arms the
// resolution event: the next sequence header after it raises one graph event EC_VIDEO_RESOLUTION
// with param1 = width | height << 16, whether or not the output is connected.
class ZezMpeg2VideoDecoder final : public TransformFilter
    , public IVideoResolution {
public:
    enum class Operation {
        ArmResolutionEvent,
    };
    // The output's type at the connection, before any picture is known.
    static constexpr int output_width = 720;
    static constexpr int output_height = 480;

    ZezMpeg2VideoDecoder();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { return query_interface(iid, object); }
    ULONG STDMETHODCALLTYPE AddRef() override { return add_reference(); }
    ULONG STDMETHODCALLTYPE Release() override { return release_reference(); }
    void* find_interface(REFIID) override;

    // IVideoResolution
    HRESULT STDMETHODCALLTYPE ArmResolutionEvent() override;

    FilterControl<Operation>& control() { return m_control; }

private:
    HRESULT check_input_type(const MediaType&) override;
    std::vector<MediaType> output_types() override;
    HRESULT on_input_connected(const MediaType&) override;
    void on_input_disconnected() override;
    HRESULT transform(const SamplePtr&) override;
    void reset() override;

    FilterControl<Operation> m_control { device() };
    std::atomic<bool> m_armed = false;
    SequenceHeaderScan m_headers;
    // Made at the connection; used by the upstream thread while streaming.
    std::unique_ptr<ElementaryStreamDecoder> m_decoder;
    std::vector<DecodedFrame> m_frames;
    // What the sequence headers so far say; the type the pictures handed on last carried.
    SequenceShape m_shape;
    VideoFrameFormat m_format_sent;
};

} // namespace kivo
