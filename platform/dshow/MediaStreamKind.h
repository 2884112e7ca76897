#pragma once

#include "platform/dshow/MediaFile.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace kivo {

// The kind of stream the graph offers for one of FFmpeg's media types.
inline MediaStream::Kind stream_kind_of(AVMediaType type)
{
    switch (type) {
    case AVMEDIA_TYPE_AUDIO:
        return MediaStream::Kind::Audio;
    case AVMEDIA_TYPE_VIDEO:
        return MediaStream::Kind::Video;
    default:
        return MediaStream::Kind::Other;
    }
}

} // namespace kivo
