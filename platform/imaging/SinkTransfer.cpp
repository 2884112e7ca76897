/*
 * Joins codecs to image sinks. image_info_of turns a header into the ImageInfo a source offers,
 * and push_picture runs BeginSink, then the caller's make at the size the sink chose, then one
 * PushPixelData of the whole picture.
 */
#include "platform/imaging/SinkTransfer.h"

namespace kivo {

ImageInfo image_info_of(const PictureHeader& header)
{
    ImageInfo info {};
    info.RawDataFormat = header.format;
    info.PixelFormat = header.pixel_format;
    info.Width = header.width;
    info.Height = header.height;
    // One tile covering the whole picture, matching the single push below.
    info.TileWidth = header.width;
    info.TileHeight = header.height;
    info.Xdpi = 96;
    info.Ydpi = 96;
    info.Flags = header.flags;
    return info;
}

HRESULT push_picture(IImageSink* sink, ImageInfo offered, const std::function<HRESULT(UINT width, UINT height, Picture&)>& make)
{
    ImageInfo info = offered;
    // These flags offer scaling, so BeginSink may change Width and Height in info.
    info.Flags |= SinkFlagsScalable | SinkFlagsTopDown | SinkFlagsFullWidth;
    RECT area {};
    HRESULT result = sink->BeginSink(&info, &area);
    if (FAILED(result))
        return result;
    // A sink may answer with a zero size; it is refused before make runs.
    if (info.Width == 0 || info.Height == 0)
        return E_INVALIDARG;
    Picture picture;
    result = make(info.Width, info.Height, picture);
    if (FAILED(result))
        return result;
    RECT whole { 0, 0, static_cast<LONG>(picture.width), static_cast<LONG>(picture.height) };
    BitmapData data {};
    data.Width = picture.width;
    data.Height = picture.height;
    // Rows are unpadded at 4 bytes per pixel, so a width of 100 gives a stride of 400.
    data.Stride = static_cast<INT>(picture.width * 4);
    data.PixelFormat = PixelFormat32bppARGB;
    data.Scan0 = picture.pixels.data();
    return sink->PushPixelData(&whole, &data, TRUE);
}

} // namespace kivo
