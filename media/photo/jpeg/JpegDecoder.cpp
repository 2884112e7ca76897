/*
 * Decodes one JPEG picture into an output. `init` reads the headers up to the first scan, fits the
 * picture to the output size and reports the work buffer's size; `decode` is then called until it
 * returns 0. A baseline picture is decoded from its first scan MCU by MCU and put out at once. A
 * progressive one first gathers every scan's coefficients in the store, then reconstructs and puts
 * out up to `mcus_a_call` MCUs per call. Pixels are written through the column, row and MCU tables
 * that `plan_output` makes.
 */
#include "media/photo/jpeg/JpegDecoder.h"

#include "media/photo/jpeg/JpegIdct.h"
#include "media/photo/jpeg/JpegOutRgb565.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

// A null `info` is refused before the decoder is touched.
int TCCXXX_JPEGDEC_Init2(JpegDecoder& decoder, FILE* file, int width, int height, uint32_t* scale_tables, JpegDecInfo* info, JpegReadRoutine read)
{
    if (!info)
        return -1;
    return decoder.init(file, width, height, scale_tables, *info, read);
}

int TCCXXX_JPEGDEC_Decode(JpegDecoder& decoder, void* output, void* work, JpegOutputRoutine routine)
{
    return decoder.decode(output, work, routine);
}

namespace {

// A failed allocation gives a null pointer instead of an exception, which `plan_output` checks.
template<typename T>
std::unique_ptr<T[]> allocate(size_t count)
{
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

} // namespace

int JpegDecoder::init(FILE* file, int width, int height, uint32_t* scale_tables, JpegDecInfo& info, JpegReadRoutine read)
{
    // Each call starts over with the stage Idle, so after any refusal below, `decode` returns -1.
    m_stage = Stage::Idle;
    m_stream.open(file, read);
    for (auto& table : m_dc_tables)
        table.clear();
    for (auto& table : m_ac_tables)
        table.clear();
    m_quantiser_defined.fill(false);
    m_restart_interval = 0;
    m_jfif = false;
    m_components = {};
    m_scan_count = 0;
    m_started = false;
    // The samples come out of the transforms 32 times too large and without their level shift of
    // 128; the table takes ten bits of that (two's complement) and clips.
    for (int i = 0; i < 1024; ++i)
        m_range_limit[i] = uint8_t(std::clamp((i < 512 ? i : i - 1024) + 128, 0, 255));

    // Pixel indexes of the output are ints.
    if (width <= 0 || height <= 0 || int64_t(width) * height > INT32_MAX || !scale_tables)
        return -1;
    // The file must begin with the start-of-image marker FF D8.
    if (m_stream.read_byte() != 0xFF || m_stream.read_byte() != 0xD8)
        return -1;
    if (!read_markers_to_frame() || !plan_geometry())
        return -1;
    // The end of the picture before its first scan refuses it.
    if (read_markers_to_scan() != 1 || !scan_parameters_valid())
        return -1;
    if (!m_progressive) {
        // Only the first scan of a baseline picture is decoded, so it must hold every component.
        if (m_scan_count != m_component_count)
            return -1;
        for (int i = 0; i < m_component_count; ++i) {
            if (!m_quantiser_defined[m_components[i].quantiser])
                return -1;
        }
    }
    // Needs the MCU grid from `plan_geometry`. The scale it picks sets how many coefficients the
    // store keeps below.
    if (!plan_output(width, height, scale_tables))
        return -1;
    // The colour model: RGB for components named "R", "G", "B" in a file without JFIF segment.
    int first_id = m_components[0].id;
    // A JFIF segment, or a first component id of 0 or 1, gives mode 0.
    if (m_jfif || first_id == 0 || first_id == 1)
        m_colour_mode = 0;
    else
        m_colour_mode = first_id == 'R' ? 1 : 2;

    // One MCU's samples need at most 10 blocks of 64 bytes, since `plan_geometry` refuses more.
    int64_t sample_bytes = int64_t(m_blocks_in_mcu) * 64;
    m_store_size = 0;
    if (m_progressive) {
        // DC-only output needs only each block's DC term.
        m_coefficients_kept = m_scale == 1 ? 1 : 64;
        int64_t coefficients = 0;
        for (int i = 0; i < m_component_count; ++i) {
            Component& component = m_components[i];
            component.store_offset = size_t(coefficients);
            // Space is counted over whole MCUs. A 4:2:0 picture 100 pixels wide has 7 MCU columns,
            // so its luma keeps 14 blocks per row.
            coefficients += int64_t(component.mcu_blocks_wide) * component.mcu_blocks_high * m_coefficients_kept;
        }
        // The limit is in bytes, at two bytes per coefficient.
        if (coefficients * 2 > coefficient_limit)
            return -1;
        m_store_size = size_t(coefficients);
    }
    info.colour_mode = m_colour_mode;
    // `decode` lays the work buffer out as the store of 16-bit coefficients followed by one MCU's
    // samples.
    info.work_size = int(int64_t(m_store_size) * 2 + sample_bytes);
    info.width = m_width;
    info.height = m_height;
    std::copy(m_sampling.begin(), m_sampling.end(), info.sampling);
    m_stage = m_progressive ? Stage::Scans : Stage::Baseline;
    return 0;
}

bool JpegDecoder::plan_geometry()
{
    for (int i = 0; i < 3; ++i) {
        // The frame's factors are reported before a single component's are forced to 1.
        m_sampling[2 * i] = uint8_t(i < m_component_count ? m_components[i].h : 0);
        m_sampling[2 * i + 1] = uint8_t(i < m_component_count ? m_components[i].v : 0);
    }
    // A picture of one component has one block in each MCU, whatever its sampling factors.
    if (m_component_count == 1)
        m_components[0].h = m_components[0].v = 1;
    m_h_max = m_v_max = 1;
    m_blocks_in_mcu = 0;
    for (int i = 0; i < m_component_count; ++i) {
        m_h_max = std::max(m_h_max, m_components[i].h);
        m_v_max = std::max(m_v_max, m_components[i].v);
        m_blocks_in_mcu += m_components[i].h * m_components[i].v;
    }
    if (m_blocks_in_mcu > 10)
        return false;
    // Rounds up to whole MCUs. Width 100 with h_max 2 gives (99 / 2) / 8 + 1 = 7 columns of 16
    // pixels.
    m_mcu_columns = ((m_width - 1) / m_h_max) / 8 + 1;
    m_mcu_rows = ((m_height - 1) / m_v_max) / 8 + 1;
    for (int i = 0; i < m_component_count; ++i) {
        Component& component = m_components[i];
        // Blocks the picture covers, scaled by h / h_max and rounded up. Chroma of 4:2:0 at width
        // 100 gives (100 - 1) / 2 / 8 + 1 = 7.
        component.blocks_wide = int(((int64_t(m_width) * component.h - 1) / m_h_max) / 8 + 1);
        component.blocks_high = int(((int64_t(m_height) * component.v - 1) / m_v_max) / 8 + 1);
        component.mcu_blocks_wide = m_mcu_columns * component.h;
        component.mcu_blocks_high = m_mcu_rows * component.v;
    }
    return true;
}

bool JpegDecoder::plan_output(int width, int height, uint32_t* scale_tables)
{
    m_out_width = width;
    m_out_height = height;
    // One 16.16 ratio for both axes, from the axis that needs the larger reduction; the other
    // axis is centred.
    int64_t x_ratio = int64_t(m_width) * 65536 / width;
    int64_t y_ratio = int64_t(m_height) * 65536 / height;
    int64_t ratio = std::max(x_ratio, y_ratio);
    int64_t source_size = m_height;
    int64_t output_size = height;
    if (x_ratio > y_ratio) {
        m_used_width = width;
        // Clamped to at least 1, so a very thin picture still has one used row.
        m_used_height = int(std::clamp<int64_t>(int64_t(m_height) * 65536 / ratio, 1, height));
        source_size = m_width;
        output_size = width;
    } else {
        m_used_height = height;
        m_used_width = int(std::clamp<int64_t>(int64_t(m_width) * 65536 / ratio, 1, width));
    }
    m_offset_x = (width - m_used_width) / 2;
    m_offset_y = (height - m_used_height) / 2;
    // The fewest eighths of each block that still give at least the output's size on the binding
    // axis; one eighth (S >= 8 x O) is the DC term alone.
    m_scale = 8;
    // Continuing the example: 3000 x 3 = 9000 reaches 8 x 1088 = 8704, but 3000 x 2 does not, so
    // the scale is 3. Enlarging pictures keep 8.
    for (int scale = 1; scale < 8; ++scale) {
        if (source_size * scale >= 8 * output_size) {
            m_scale = scale;
            break;
        }
    }

    // A scaled transform reads the first N rows and columns of a block.
    m_read_count = 0;
    // Scale 1 keeps only index 0 and scale 8 keeps all 64. Because k rises, the last one kept is
    // the largest.
    for (int k = 0; k < 64; ++k) {
        int position = zigzag_to_natural[size_t(k)];
        if (position / 8 < m_scale && position % 8 < m_scale)
            m_read_positions[size_t(m_read_count++)] = uint8_t(k);
    }
    m_last_read = m_read_positions[size_t(m_read_count - 1)];

    // For each output index: the source pixel (>> 16) and its block (>> 19). With ratio 180705,
    // index 10 gives 27 and 3.
    int count = std::max(width, height);
    for (int i = 0; i < count; ++i) {
        int64_t position = i * ratio;
        scale_tables[i] = uint32_t(position >> 16);
        scale_tables[count + i] = uint32_t(position >> 19);
    }

    // Output pixel i takes the scaled picture's pixel (i x ratio x scale / 8) >> 16: where each used
    // column and row finds its samples inside its MCU, for each component, and which columns and
    // rows fall into each MCU.
    auto scaled = [&](int i) { return (int64_t(i) * ratio * m_scale) >> 19; };
    int mcu_width = m_h_max * m_scale;
    int mcu_height = m_v_max * m_scale;
    m_mcu_first_column = allocate<int32_t>(size_t(m_mcu_columns) + 1);
    m_mcu_first_row = allocate<int32_t>(size_t(m_mcu_rows) + 1);
    if (!m_mcu_first_column || !m_mcu_first_row)
        return false;
    int sample_offset = 0;
    for (int i = 0; i < m_component_count; ++i) {
        Component& component = m_components[i];
        component.sample_offset = sample_offset;
        sample_offset += component.h * component.v * m_scale * m_scale;
        m_column_offsets[i] = allocate<int32_t>(size_t(m_used_width));
        m_row_offsets[i] = allocate<int32_t>(size_t(m_used_height));
        if (!m_column_offsets[i] || !m_row_offsets[i])
            return false;
        for (int x = 0; x < m_used_width; ++x)
            m_column_offsets[i][x] = int32_t(scaled(x) % mcu_width) * component.h / m_h_max;
        for (int y = 0; y < m_used_height; ++y) {
            int row = int32_t(scaled(y) % mcu_height) * component.v / m_v_max;
            // The row stride h x scale matches the layout that `reconstruct_block` writes.
            m_row_offsets[i][y] = component.sample_offset + row * component.h * m_scale;
        }
    }
    // The used columns and rows map to source pixels inside the picture, in order.
    int x = 0;
    // Since scaled() rises with x, the entries for c and c + 1 bound the used columns of MCU
    // column c. The extra entry at m_mcu_columns closes the last one.
    for (int column = 0; column <= m_mcu_columns; ++column) {
        while (x < m_used_width && scaled(x) < int64_t(column) * mcu_width)
            ++x;
        m_mcu_first_column[column] = x;
    }
    int y = 0;
    for (int row = 0; row <= m_mcu_rows; ++row) {
        while (y < m_used_height && scaled(y) < int64_t(row) * mcu_height)
            ++y;
        m_mcu_first_row[row] = y;
    }
    return true;
}

int JpegDecoder::decode(void* output, void* work, JpegOutputRoutine routine)
{
    if (m_stage == Stage::Idle)
        return -1;
    // Buffers are taken on the first call only; later calls resume from the saved stage and
    // position.
    if (!m_started) {
        if (!output || !work || !routine)
            return -1;
        m_started = true;
        m_output = output;
        m_routine = routine;
        m_store = static_cast<int16_t*>(work);
        // Coefficients that no scan sets must read as 0 when blocks are reconstructed.
        std::memset(m_store, 0, m_store_size * sizeof(int16_t));
        m_samples = static_cast<uint8_t*>(work) + m_store_size * sizeof(int16_t);
        m_next_mcu = 0;
        m_restarts_to_go = m_restart_interval;
        for (auto& component : m_components)
            component.dc_prediction = 0;
        m_stream.reset_bits();
        // Scaled baseline output passes over the AC codes it does not read, so those tables get
        // skip lookups.
        if (m_stage == Stage::Baseline && m_scale < 8) {
            for (int i = 0; i < m_scan_count; ++i)
                m_ac_tables[m_components[m_scan_components[i]].ac_table].prepare_skipping();
        }
    }
    switch (m_stage) {
    case Stage::Baseline:
        return decode_baseline();
    case Stage::Scans:
        // Each call decodes one whole scan, then reads on to the next scan header or the end of
        // the picture.
        decode_progressive_scan();
        return finish_progressive_scan();
    case Stage::ProgressiveOutput:
        return put_out_progressive();
    case Stage::Idle:
    case Stage::Done:
        break;
    }
    return 0;
}

int JpegDecoder::finish_progressive_scan()
{
    // What is left of the scan's data (all of it when the scan was passed over) up to the next
    // marker that is not a restart.
    m_stream.reset_bits();
    int code = m_stream.next_marker();
    // Restart markers D0 to D7 are stepped over, two bytes each.
    while (code >= 0xD0 && code <= 0xD7) {
        m_stream.skip_bytes(2);
        code = m_stream.next_marker();
    }
    int found = 0;
    if (code == 0xD9)
        m_stream.skip_bytes(2);
    else
        found = read_markers_to_scan();
    if (found < 0) {
        m_stage = Stage::Idle;
        return -1;
    }
    // Another scan follows, and the stage stays Scans for the next call.
    if (found == 1)
        return 1;
    // The end of the picture; a picture cut short has no end of its own.
    if (m_stream.read_past_end()) {
        m_stage = Stage::Idle;
        return -1;
    }
    // Tables may be defined between scans, so the quantisers are checked only after all scans are
    // read.
    for (int i = 0; i < m_component_count; ++i) {
        if (!m_quantiser_defined[m_components[i].quantiser]) {
            m_stage = Stage::Idle;
            return -1;
        }
    }
    m_stage = Stage::ProgressiveOutput;
    m_next_mcu = 0;
    return 1;
}

void JpegDecoder::reconstruct_block(const int16_t* coefficients, const Component& component, int bx, int by) const
{
    // Each component has its own area of the MCU's samples, h x scale bytes wide. Block (bx, by)
    // starts at row by x scale, column bx x scale.
    int stride = component.h * m_scale;
    uint8_t* samples = m_samples + component.sample_offset + (by * stride + bx) * m_scale;
    switch (m_scale) {
    case 8:
        jpeg_idct_full(coefficients, m_quantisers[component.quantiser].data(), samples, stride, m_range_limit.data());
        break;
    case 1:
        jpeg_idct_dc(coefficients, m_quantisers[component.quantiser].data(), samples, m_range_limit.data());
        break;
    default:
        jpeg_idct_scaled(m_scale, coefficients, m_plain_quantisers[component.quantiser].data(), samples, stride);
        break;
    }
}

bool JpegDecoder::mcu_has_output(int mcu_column, int mcu_row) const
{
    // An MCU that no used column or no used row falls in puts out nothing, so its reconstruction
    // is skipped.
    return m_mcu_first_column[mcu_column] < m_mcu_first_column[mcu_column + 1] && m_mcu_first_row[mcu_row] < m_mcu_first_row[mcu_row + 1];
}

void JpegDecoder::put_out_mcu(int mcu_column, int mcu_row)
{
    // The program's own routine is inlined; it writes what a call of it would.
    if (m_routine == JpegOutRgb565)
        put_out_rows<true>(mcu_column, mcu_row);
    else
        put_out_rows<false>(mcu_column, mcu_row);
}

template<bool rgb565>
void JpegDecoder::put_out_rows(int mcu_column, int mcu_row)
{
    int x_begin = m_mcu_first_column[mcu_column];
    int x_end = m_mcu_first_column[mcu_column + 1];
    int y_end = m_mcu_first_row[mcu_row + 1];
    const uint8_t* samples = m_samples;
    const int32_t* columns0 = m_column_offsets[0].get();
    auto put = [&](int y, int cb, int cr, int index, int x, int out_y) {
        if constexpr (rgb565)
            static_cast<uint16_t*>(m_output)[index] = jpeg_rgb565_pixel(y, cb, cr, m_colour_mode);
        else
            m_routine(m_output, y, cb, cr, index, x, out_y, m_colour_mode);
    };
    for (int y = m_mcu_first_row[mcu_row]; y < y_end; ++y) {
        int out_y = y + m_offset_y;
        // The offsets centre the used area inside the output; adding x gives each pixel's index.
        int index = out_y * m_out_width + m_offset_x;
        const uint8_t* row0 = samples + m_row_offsets[0][y];
        if (m_component_count == 1) {
            for (int x = x_begin; x < x_end; ++x)
                put(row0[columns0[x]], 128, 128, index + x, x + m_offset_x, out_y);
            continue;
        }
        const uint8_t* row1 = samples + m_row_offsets[1][y];
        const uint8_t* row2 = samples + m_row_offsets[2][y];
        const int32_t* columns1 = m_column_offsets[1].get();
        const int32_t* columns2 = m_column_offsets[2].get();
        for (int x = x_begin; x < x_end; ++x)
            put(row0[columns0[x]], row1[columns1[x]], row2[columns2[x]], index + x, x + m_offset_x, out_y);
    }
}

int JpegDecoder::put_out_progressive()
{
    int total = m_mcu_columns * m_mcu_rows;
    // m_next_mcu persists between calls, so each call carries on where the last one stopped. MCUs
    // that are skipped still count toward `mcus_a_call`.
    for (int done = 0; done < mcus_a_call && m_next_mcu < total; ++done, ++m_next_mcu) {
        int mcu_column = m_next_mcu % m_mcu_columns;
        int mcu_row = m_next_mcu / m_mcu_columns;
        if (!mcu_has_output(mcu_column, mcu_row))
            continue;
        for (int i = 0; i < m_component_count; ++i) {
            const Component& component = m_components[i];
            for (int by = 0; by < component.v; ++by) {
                for (int bx = 0; bx < component.h; ++bx) {
                    const int16_t* stored = stored_block(component, mcu_column * component.h + bx, mcu_row * component.v + by);
                    // The store keeps one term per block here, and it goes straight to the DC-only
                    // transform.
                    if (m_coefficients_kept == 1) {
                        reconstruct_block(stored, component, bx, by);
                        continue;
                    }
                    // Only the positions the scaled transform reads are moved from zigzag into
                    // natural order.
                    for (int i = 0; i < m_read_count; ++i) {
                        int k = m_read_positions[size_t(i)];
                        m_block[zigzag_to_natural[size_t(k)]] = stored[k];
                    }
                    reconstruct_block(m_block.data(), component, bx, by);
                }
            }
        }
        put_out_mcu(mcu_column, mcu_row);
    }
    // Returns 1 while MCUs remain, so the caller calls again.
    if (m_next_mcu < total)
        return 1;
    m_stage = Stage::Done;
    return 0;
}

int16_t* JpegDecoder::stored_block(const Component& component, int column, int row) const
{
    // Blocks are stored row by row across the MCU grid. With 14 blocks per row and 64 kept, block
    // (3, 2) starts 64 x (2 x 14 + 3) = 1984 coefficients past store_offset.
    return m_store + component.store_offset + (size_t(row) * size_t(component.mcu_blocks_wide) + size_t(column)) * size_t(m_coefficients_kept);
}
