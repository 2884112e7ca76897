#pragma once

#include "platform/imaging/Picture.h"
#include "platform/imaging/PictureCodec.h"
#include "platform/include/imaging/ImagingApi.h"

#include <functional>

namespace kivo {

// The description a source gives of a picture.
ImageInfo image_info_of(const PictureHeader&);

// Hands a picture to a sink as every source of the layer does: BeginSink offers the picture's
// description and to scale it, `make` makes the picture at the size the sink answers, and the
// pixels go over whole in the canonical format. Closing the transfer (EndSink) is the caller's.
HRESULT push_picture(IImageSink*, ImageInfo offered, const std::function<HRESULT(UINT width, UINT height, Picture&)>& make);

} // namespace kivo
