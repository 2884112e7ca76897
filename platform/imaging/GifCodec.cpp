/*
 * Decodes the first frame of a GIF with giflib, which reads from the bytes held in memory. open
 * reads once, up to the first frame's descriptor, to check the frame and take the canvas size for
 * the header. decode reads the bytes again from the start, through the frame's indices. It then
 * paints them onto the canvas, row by row, into a sampler that scales to the size asked for. Each
 * GifReading is one pass: it owns the giflib handle and its place in the bytes, and closes the
 * handle when it goes.
 */
#include "platform/imaging/GifCodec.h"

#include "platform/imaging/PictureSampler.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace kivo {

namespace {

// One pass of giflib over the file in memory, as far as the first frame.
class GifReading {
public:
    explicit GifReading(const std::vector<uint8_t>& data)
        : m_data(data)
    {
        int error = 0;
        // DGifOpen pulls the header through on_read at once; a failed open leaves m_gif null,
        // which find_first_frame answers with false.
        m_gif = DGifOpen(this, on_read, &error);
    }
    ~GifReading()
    {
        int error = 0;
        if (m_gif)
            DGifCloseFile(m_gif, &error);
    }
    GifReading(const GifReading&) = delete;
    GifReading& operator=(const GifReading&) = delete;

    // Reads up to the first frame's descriptor, taking its transparent colour on the way.
    bool find_first_frame()
    {
        if (!m_gif)
            return false;
        // Extensions come before the frame, and each is read through to its last sub-block. Only a
        // graphics control block's transparent index is kept, and a later such block replaces an
        // earlier one's.
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(m_gif, &type) == GIF_ERROR)
                return false;
            if (type == IMAGE_DESC_RECORD_TYPE)
                return DGifGetImageDesc(m_gif) != GIF_ERROR && frame_fits();
            if (type != EXTENSION_RECORD_TYPE)
                return false; // the end, without a frame
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(m_gif, &code, &block) == GIF_ERROR)
                return false;
            GraphicsControlBlock control {};
            if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) != GIF_ERROR)
                m_transparent = control.TransparentColor;
            while (block) {
                if (DGifGetExtensionNext(m_gif, &block) == GIF_ERROR)
                    return false;
            }
        }
    }

    // The canvas holds the screen the file describes and the first frame, should it reach past.
    UINT width() const { return static_cast<UINT>(std::max(m_gif->SWidth, m_gif->Image.Left + m_gif->Image.Width)); }
    UINT height() const { return static_cast<UINT>(std::max(m_gif->SHeight, m_gif->Image.Top + m_gif->Image.Height)); }
    bool has_colours() const { return m_gif->Image.ColorMap || m_gif->SColorMap; }

    // The first frame's colour indices, row by row in picture order.
    bool read_frame(std::vector<uint8_t>& indices)
    {
        const GifImageDesc& frame = m_gif->Image;
        // Zero-filled first; on a failed row the caller drops the whole vector.
        indices.assign(size_t(frame.Width) * frame.Height, 0);
        auto read_row = [&](int y) {
            return DGifGetLine(m_gif, indices.data() + size_t(y) * frame.Width, frame.Width) != GIF_ERROR;
        };
        if (!frame.Interlace) {
            for (int y = 0; y < frame.Height; ++y) {
                if (!read_row(y))
                    return false;
            }
            return true;
        }
        // Interlaced rows come in four passes: every eighth from 0, every eighth from 4, every
        // fourth from 2, every second from 1.
        constexpr int starts[] = { 0, 4, 2, 1 };
        constexpr int steps[] = { 8, 8, 4, 2 };
        // For a frame 10 rows tall the rows arrive in the order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9, and
        // each is stored at its own place.
        for (int pass = 0; pass < 4; ++pass) {
            for (int y = starts[pass]; y < frame.Height; y += steps[pass]) {
                if (!read_row(y))
                    return false;
            }
        }
        return true;
    }

    // The canvas's rows, colours from the frame's own palette or else the file's.
    void paint(const std::vector<uint8_t>& indices, PictureSampler& sampler)
    {
        const GifImageDesc& frame = m_gif->Image;
        // open refused bytes with neither map, and decode reads the same bytes, so map is set
        // here.
        const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : m_gif->SColorMap;
        uint32_t palette[256];
        for (int i = 0; i < 256; ++i) {
            // An index past the palette is black.
            if (i >= map->ColorCount) {
                palette[i] = opaque_black;
                continue;
            }
            const GifColorType& colour = map->Colors[i];
            // opaque_black carries the alpha, and red, green and blue fill the lower three bytes
            // of the ARGB pixel.
            palette[i] = opaque_black | uint32_t(colour.Red) << 16 | uint32_t(colour.Green) << 8 | colour.Blue;
        }
        // The transparent index becomes 0, fully transparent black, even when it lies past the
        // palette's colours.
        if (m_transparent >= 0 && m_transparent < 256)
            palette[m_transparent] = 0;
        std::vector<uint32_t> row(width());
        for (UINT y = 0; y < height(); ++y) {
            // Cleared on each row, so canvas the frame does not cover stays transparent black.
            std::fill(row.begin(), row.end(), 0);
            // With frame.Top 5, canvas row 7 draws frame row 2, and canvas rows 0 to 4 stay empty.
            int frame_row = int(y) - frame.Top;
            if (frame_row >= 0 && frame_row < frame.Height) {
                const uint8_t* in = indices.data() + size_t(frame_row) * frame.Width;
                // width() is at least Left + Width, so the frame's columns stay inside row.
                for (int x = 0; x < frame.Width; ++x)
                    row[size_t(frame.Left + x)] = palette[in[x]];
            }
            sampler.add_row(row.data());
        }
    }

private:
    static int on_read(GifFileType* gif, GifByteType* out, int bytes)
    {
        auto& self = *static_cast<GifReading*>(gif->UserData);
        // Copies what giflib asks for or what is left, whichever is less. At the end of the data
        // it returns 0, a short read for giflib, and a negative request counts as none.
        size_t count = std::min(size_t(std::max(bytes, 0)), self.m_data.size() - self.m_position);
        std::memcpy(out, self.m_data.data() + self.m_position, count);
        self.m_position += count;
        return static_cast<int>(count);
    }

    bool frame_fits() const
    {
        const GifImageDesc& frame = m_gif->Image;
        // The frame needs non-negative offsets and some area. The canvas, which grows past the
        // screen to hold the frame, must stay within largest_source_pixels.
        return frame.Left >= 0 && frame.Top >= 0 && frame.Width > 0 && frame.Height > 0
            && uint64_t(width()) * height() <= largest_source_pixels;
    }

    const std::vector<uint8_t>& m_data;
    size_t m_position = 0;
    GifFileType* m_gif = nullptr;
    int m_transparent = NO_TRANSPARENT_COLOR;
};

} // namespace

HRESULT GifCodec::open(PictureData data, std::unique_ptr<PictureCodec>& codec)
{
    GifReading reading(*data);
    // This reading ends with open; the codec keeps only the bytes and reads them again in decode.
    if (!reading.find_first_frame() || !reading.has_colours())
        return picture_damaged;
    std::unique_ptr<GifCodec> gif(new GifCodec(std::move(data)));
    PictureHeader& header = gif->m_header;
    header.format = ImageFormatGIF;
    header.width = reading.width();
    header.height = reading.height();
    header.pixel_format = PixelFormat32bppARGB;
    // Marked as having alpha because both the transparent colour and uncovered canvas become
    // transparent pixels.
    header.flags = ImageFlagsHasAlpha | ImageFlagsColorSpaceRGB;
    header.frame_dimension = FrameDimensionTime;
    codec = std::move(gif);
    return S_OK;
}

HRESULT GifCodec::decode(UINT width, UINT height, Picture& picture)
{
    // A size is_decodable_size refuses is answered as out of memory, before any reading.
    if (!is_decodable_size(width, height))
        return E_OUTOFMEMORY;
    GifReading reading(*m_data);
    std::vector<uint8_t> indices;
    if (!reading.find_first_frame() || !reading.read_frame(indices))
        return picture_damaged;
    // The sampler takes canvas rows at the header's size and gives back the picture at width by
    // height.
    PictureSampler sampler(m_header.width, m_header.height, width, height);
    reading.paint(indices, sampler);
    picture = sampler.take();
    return S_OK;
}

} // namespace kivo
