/*
 * Shows decoded I420 pictures on the device's video plane and answers the chip vendor's video
 * interfaces. On the renderer's thread, present takes each sample's format, reads the picture in
 * place or copies it into the spare picture, swaps it into the current frame under the picture
 * lock and draws it through show_locked, which every caller must run with that lock held. A
 * program's own picture (DrawYuv420) is drawn instead until the next frame drops it. A preview is
 * armed for one frame by SetPreview and fired from present, with a lock and condition so disarming
 * waits out a running callback. Each interface call goes through m_control, which records it and
 * can answer a forced result instead.
 */
#include "platform/chipfilters/ZezVideoRenderer.h"

#include "platform/chipfilters/RaruTsDemuxer.h"
#include "platform/chipfilters/TccDvbtTuneFilter.h"
#include "platform/chipfilters/VendorFilters.h"
#include "platform/chipfilters/VendorNullRenderer.h"
#include "platform/chipfilters/ZezImageRenderer.h"
#include "platform/chipfilters/ZezMp2AudioDecoder.h"
#include "platform/chipfilters/ZezMpeg2VideoDecoder.h"
#include "platform/chipfilters/ZezPsiParser.h"
#include "platform/chipfilters/ZezSplitter.h"
#include "platform/chipfilters/ZezSubtitleDecoder.h"
#include "platform/chipfilters/ZezTeletextDecoder.h"
#include "platform/com/ComClassTable.h"
#include "platform/dshow/FilterCatalog.h"
#include "platform/gdi/Gdi.h"
#include "platform/include/kernel/Errors.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/kernel/Device.h"

#include <mutex>

namespace kivo {

// m_owner is initialised after m_plane, as the members are declared, and is the token passed to
// every clear and hand_over on the plane.
ZezVideoRenderer::ZezVideoRenderer()
    : RendererFilter(CLSID_ZezVideoRenderer, u"ZEZ Video Renderer", u"Input")
    , m_plane(device().component<VideoPlane>())
    , m_gdi(device().component<Gdi>())
    , m_owner(m_plane.new_owner())
{
}

ZezVideoRenderer::~ZezVideoRenderer()
{
    // The renderer's thread uses what is torn down here: end it first (a graph has stopped the
    // renderer already; one released while streaming has not).
    if (state() != State_Stopped)
        Stop();
    m_plane.clear(m_owner);
}

// Each pointer is cast to its own interface so the this-adjustment of the multiple bases is right;
// any other IID falls through to the base filter.
void* ZezVideoRenderer::find_interface(REFIID iid)
{
    if (iid == IID_IVideoRenderMode)
        return static_cast<IVideoRenderMode*>(this);
    if (iid == IID_IVideoRenderOverlay)
        return static_cast<IVideoRenderOverlay*>(this);
    if (iid == IID_IVideoCapture)
        return static_cast<IVideoCapture*>(this);
    if (iid == IID_IVideoReceiveTick)
        return static_cast<IVideoReceiveTick*>(this);
    if (iid == IID_IVideoWindow)
        return static_cast<IVideoWindow*>(this);
    return RendererFilter::find_interface(iid);
}

// The mode.

HRESULT ZezVideoRenderer::GetRenderMode(VrenderModeFlag* flag)
{
    // The mode is read under the picture lock because SetRenderMode writes it there and
    // show_locked reads it while drawing.
    return m_control.call(Operation::GetRenderMode, [&] {
        if (!flag)
            return E_POINTER;
        std::lock_guard guard(m_picture_lock);
        *flag = m_mode;
        return S_OK;
    });
}

HRESULT ZezVideoRenderer::SetRenderMode(VrenderModeFlag flag)
{
    return m_control.call(Operation::SetRenderMode, [&] {
        std::lock_guard guard(m_picture_lock);
        m_mode = flag;
        // The new mode applies at once: a mode other than 1 clears the plane, and mode 1 redraws
        // the current picture in the new rectangle.
        show_locked();
        return S_OK;
    });
}

void ZezVideoRenderer::show_locked()
{
    // A program's picture wins over the frame; present empties m_overlay, so the next frame takes
    // over again.
    const VideoPicture& picture = m_overlay.empty() ? m_frame : m_overlay;
    // Only mode 1 shows anything; 0 or any other value takes this owner's picture off the plane.
    if (m_mode.mode != 1) {
        m_plane.clear(m_owner);
        return;
    }
    // In mode 1 with no picture yet, the plane is left untouched rather than cleared.
    if (picture.empty())
        return;
    // With default_mode the rectangle is 0, 0, 480 × 272; video_target turns it into screen
    // coordinates through the GDI.
    RECT target = video_target(m_gdi, video_mode_rectangle(m_mode.left, m_mode.top, m_mode.width, m_mode.height));
    // When the scaler cannot draw, the plane is cleared so no stale picture stays.
    if (!m_screen_scaler.draw(picture, target, m_screen)) {
        m_plane.clear(m_owner);
        return;
    }
    // The screen drawn goes to the plane whole; the buffer it gives back is drawn over next time.
    m_plane.hand_over(m_owner, m_screen, target);
}

// Pictures.

HRESULT ZezVideoRenderer::DrawYuv420(BYTE* buffer, int width, int height)
{
    return m_control.call(Operation::DrawYuv420, [&] {
        if (!buffer)
            return E_POINTER;
        // A size for which i420_size gives 0 is refused before the buffer is read.
        size_t size = VideoPicture::i420_size(width, height);
        if (size == 0)
            return E_INVALIDARG;
        auto picture = VideoPicture::from_i420({ buffer, size }, width, height);
        std::lock_guard guard(m_picture_lock);
        // The program's picture replaces any earlier one and stays until present brings a frame.
        m_overlay = std::move(*picture);
        show_locked();
        return S_OK;
    });
}

// S_FALSE refuses the type: only I420 video whose frame format gives a non-zero picture size is
// taken.
HRESULT ZezVideoRenderer::check_input_type(const MediaType& type)
{
    if (type.major != MEDIATYPE_Video || type.subtype != MEDIASUBTYPE_I420)
        return S_FALSE;
    const auto* format = type.format_as<VideoFrameFormat>(FORMAT_VideoFrame);
    if (!format || VideoPicture::i420_size(format->width, format->height) == 0)
        return S_FALSE;
    return S_OK;
}

HRESULT ZezVideoRenderer::on_input_connected(const MediaType& type)
{
    std::lock_guard guard(m_picture_lock);
    // Written under the picture lock because present reads m_format under it on the renderer's
    // thread.
    m_format = *type.format_as<VideoFrameFormat>(FORMAT_VideoFrame);
    return S_OK;
}

void ZezVideoRenderer::present(const SamplePtr& sample)
{
    // The format is copied out under the lock so the picture work below runs without holding it.
    VideoFrameFormat format;
    {
        std::lock_guard guard(m_picture_lock);
        // A sample whose type changed (a decoder's pictures of another size or shape) says so;
        // a type this renderer could not take leaves the one before.
        if (sample->media_type && check_input_type(*sample->media_type) == S_OK)
            m_format = *sample->media_type->format_as<VideoFrameFormat>(FORMAT_VideoFrame);
        format = m_format;
    }
    const SampleAspect aspect { format.sample_aspect_num, format.sample_aspect_den };
    // A decoder's picture, padded as the scaler needs, is shown where it is: the renderer keeps the
    // sample until the next frame. Any other is copied into the spare picture's memory.
    if (auto in_place = VideoPicture::in_sample(sample, format.width, format.height, aspect))
        m_spare = std::move(*in_place);
    else if (!m_spare.assign_i420(sample->data, format.width, format.height, aspect))
        return; // a sample shorter than its format says: nothing to show
    {
        std::lock_guard guard(m_picture_lock);
        // After the swap the old frame is the spare, whose memory the next copied sample reuses.
        std::swap(m_frame, m_spare);
        // Dropping the program's picture makes show_locked draw this frame.
        m_overlay = VideoPicture();
        show_locked();
    }
    // The preview gets the frame now shown, so a capture from its callback answers the same one.
    // Only this thread changes the frame, so it reads it without the lock.
    deliver_preview(m_frame);
}

// Stopping takes the picture off; pausing does not, since shows_still_when_paused answers true.
void ZezVideoRenderer::on_renderer_stopped()
{
    m_plane.clear(m_owner);
}

// The preview.

HRESULT ZezVideoRenderer::SetPreview(BYTE* buffer, int width, int height, VideoPreviewCallback callback, void* context)
{
    // A null buffer disarms the preview; any other arms it for one frame.
    return m_control.call(Operation::SetPreview, [&] {
        if (!buffer) {
            // Disarmed: once this returns no callback runs, so a callback running now is waited
            // for (unless it is the caller).
            std::unique_lock held(m_preview_lock);
            // Reset before waiting, so deliver_preview finds nothing armed from here on.
            m_preview.reset();
            const DWORD caller = GetCurrentThreadId();
            // Waiting on the renderer's own thread, from inside the callback, would never end, so
            // that caller returns at once.
            m_preview_done.wait(held, std::nullopt, [&] { return !m_preview_running || m_preview_thread == caller; });
            return S_OK;
        }
        const size_t size = VideoPicture::i420_size(width, height);
        // The caller's buffer is taken to hold width × height × 2 bytes (160 × 120 gives 38400),
        // so an I420 size above that is refused.
        if (size == 0 || size > size_t(width) * size_t(height) * 2)
            return E_INVALIDARG;
        std::lock_guard guard(m_preview_lock);
        m_preview = Preview { buffer, width, height, callback, context };
        return S_OK;
    });
}

// Runs on the renderer's thread after each frame is shown; the armed preview is taken and cleared
// under the lock so it fires at most once per arming.
void ZezVideoRenderer::deliver_preview(const VideoPicture& picture)
{
    Preview armed;
    {
        std::lock_guard guard(m_preview_lock);
        if (!m_preview)
            return;
        armed = *m_preview;
        m_preview.reset();
        m_preview_running = true;
        // The running flag and thread id let SetPreview's disarm wait for this delivery, or skip
        // the wait when called from the callback.
        m_preview_thread = GetCurrentThreadId();
    }
    // Whatever the callback does (even ending the thread), a disarm waiting for it goes on.
    struct Done {
        ZezVideoRenderer& renderer;
        ~Done()
        {
            std::lock_guard guard(renderer.m_preview_lock);
            renderer.m_preview_running = false;
            renderer.m_preview_done.notify_all();
        }
    } done { *this };
    // The same width × height × 2 bound SetPreview checked the size against.
    const size_t capacity = size_t(armed.width) * size_t(armed.height) * 2;
    const size_t written = m_preview_scaler.preview(picture, armed.width, armed.height, { armed.buffer, capacity });
    // When the scaler writes nothing the callback is skipped, and the preview stays disarmed.
    if (written != 0 && armed.callback)
        armed.callback(static_cast<unsigned long>(written), armed.buffer, armed.context);
}

// Capture and the receive tick.

HRESULT ZezVideoRenderer::CaptureCurrentFrame(BYTE* buffer, int* width, int* height, int* bytes, DWORD capacity)
{
    return m_control.call(Operation::CaptureCurrentFrame, [&] {
        if (!buffer || !width || !height || !bytes)
            return E_POINTER;
        // The lock keeps present from swapping m_frame while it is measured and copied.
        std::lock_guard guard(m_picture_lock);
        if (m_frame.empty())
            return E_FAIL;
        *width = m_frame.width();
        *height = m_frame.height();
        *bytes = static_cast<int>(m_frame.i420().size());
        // The sizes are already written, so a short buffer still tells the caller what to
        // allocate.
        if (!capture_i420(m_frame, { buffer, capacity }))
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        return S_OK;
    });
}

HRESULT ZezVideoRenderer::GetLastReceiveTick(DWORD* tick)
{
    return m_control.call(Operation::GetLastReceiveTick, [&] {
        if (!tick)
            return E_POINTER;
        *tick = last_receive_tick();
        return S_OK;
    });
}

// The video window: recorded only.

HRESULT ZezVideoRenderer::put_WindowStyle(long style)
{
    // The window calls only go to the recorder; what shows on the plane follows the mode alone.
    return m_control.call(Operation::PutWindowStyle, [&] { return m_window.put_WindowStyle(style); });
}

HRESULT ZezVideoRenderer::put_Visible(long visible)
{
    return m_control.call(Operation::PutVisible, [&] { return m_window.put_Visible(visible); });
}

HRESULT ZezVideoRenderer::put_Owner(OAHWND owner)
{
    return m_control.call(Operation::PutOwner, [&] { return m_window.put_Owner(owner); });
}

HRESULT ZezVideoRenderer::put_MessageDrain(OAHWND drain)
{
    return m_control.call(Operation::PutMessageDrain, [&] { return m_window.put_MessageDrain(drain); });
}

HRESULT ZezVideoRenderer::get_MessageDrain(OAHWND* drain)
{
    return m_control.call(Operation::GetMessageDrain, [&] { return m_window.get_MessageDrain(drain); });
}

HRESULT ZezVideoRenderer::put_FullScreenMode(long full_screen)
{
    return m_control.call(Operation::PutFullScreenMode, [&] { return m_window.put_FullScreenMode(full_screen); });
}

HRESULT ZezVideoRenderer::SetWindowForeground(long focus)
{
    return m_control.call(Operation::SetWindowForeground, [&] { return m_window.SetWindowForeground(focus); });
}

HRESULT ZezVideoRenderer::SetWindowPosition(long left, long top, long width, long height)
{
    return m_control.call(Operation::SetWindowPosition, [&] { return m_window.SetWindowPosition(left, top, width, height); });
}

// Registers a factory for each vendor filter under its CLSID, each creating a new object, and
// lists this renderer in the filter catalog as a renderer.
void install_vendor_filters(Device& device)
{
    device.component<ComClassTable>().add(CLSID_ZezVideoRenderer, [] { return static_cast<ComObjectBase*>(new ZezVideoRenderer()); });
    device.component<ComClassTable>().add(CLSID_TeletextDecoder, [] { return static_cast<ComObjectBase*>(new ZezTeletextDecoder()); });
    device.component<ComClassTable>().add(CLSID_DVBSubtitleDecoder, [] { return static_cast<ComObjectBase*>(new ZezSubtitleDecoder()); });
    device.component<ComClassTable>().add(CLSID_TCCIMGRENDFILTER, [] { return static_cast<ComObjectBase*>(new ZezImageRenderer()); });
    device.component<ComClassTable>().add(CLSID_RaruTsDemuxer, [] { return static_cast<ComObjectBase*>(new RaruTsDemuxer()); });
    device.component<ComClassTable>().add(CLSID_MPG2DEC, [] { return static_cast<ComObjectBase*>(new ZezMpeg2VideoDecoder()); });
    device.component<ComClassTable>().add(CLSID_TCCSPLITTER, [] { return static_cast<ComObjectBase*>(new ZezSplitter()); });
    device.component<ComClassTable>().add(CLSID_TCCMP2DEC, [] { return static_cast<ComObjectBase*>(new ZezMp2AudioDecoder()); });
    device.component<ComClassTable>().add(CLSID_NullRenderer, [] { return static_cast<ComObjectBase*>(new VendorNullRenderer()); });
    device.component<ComClassTable>().add(CLSID_Zez_PsiParser3, [] { return static_cast<ComObjectBase*>(new ZezPsiParser()); });
    // A decoded film's pictures end here when a graph renders a file.
    device.component<FilterCatalog>().add(CLSID_ZezVideoRenderer, FilterCatalog::Role::Renderer);
    device.component<ComClassTable>().add(CLSID_TCCDVBTTuneFilter, [] { return static_cast<ComObjectBase*>(new TccDvbtTuneFilter()); });
}

} // namespace kivo
