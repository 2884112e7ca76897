// The decoder's headers: markers up to the frame header and from there to each scan, and the
// table segments between them.

#include "media/photo/jpeg/JpegDecoder.h"
#include "media/photo/jpeg/JpegIdct.h"

namespace {

constexpr int marker_sof0 = 0xC0;
constexpr int marker_sof2 = 0xC2;
constexpr int marker_dht = 0xC4;
constexpr int marker_eoi = 0xD9;
constexpr int marker_sos = 0xDA;
constexpr int marker_dqt = 0xDB;
constexpr int marker_dri = 0xDD;
constexpr int marker_app0 = 0xE0;

// Markers before the frame header, and steps from there to the first scan.
constexpr int markers_before_frame = 50;
constexpr int steps_to_scan = 1000;

// SOF0 to SOF3 and SOF5 to SOF7 are read; the decoder takes SOF0 and SOF2 of them.
bool is_frame_header(int code) { return code >= marker_sof0 && code <= 0xC7 && code != marker_dht; }

} // namespace

bool JpegDecoder::read_markers_to_frame()
{
    for (int markers = 0;; ++markers) {
        if (markers == markers_before_frame + 1 || m_stream.read_byte() != 0xFF)
            return false;
        int code = m_stream.read_byte();
        while (code == 0xFF) // fill bytes before the code
            code = m_stream.read_byte();
        if (is_frame_header(code))
            return read_frame(code);
        if (!handle_table_marker(code))
            return false;
    }
}

bool JpegDecoder::handle_table_marker(int code)
{
    if (code >= marker_app0 && code <= 0xEF) {
        if (code == marker_app0)
            m_jfif = true;
        return skip_segment();
    }
    if (code >= 0xF0 && code <= 0xFE) // JPG0 to JPG13 and COM
        return skip_segment();
    if (code == marker_dht)
        return read_huffman_tables();
    if (code == marker_dqt)
        return read_quantiser_tables();
    if (code == marker_dri) {
        int length = m_stream.read_word();
        if (length < 4)
            return false;
        m_restart_interval = m_stream.read_word();
        m_stream.skip_bytes(size_t(length - 4));
        return true;
    }
    // Another code is passed over on its own; its segment, if it has one, is not skipped, so the
    // next marker read before the frame header fails on it.
    return true;
}

bool JpegDecoder::skip_segment()
{
    int length = m_stream.read_word();
    if (length < 2)
        return false;
    m_stream.skip_bytes(size_t(length - 2));
    return true;
}

bool JpegDecoder::read_frame(int code)
{
    m_stream.read_word(); // the length, which the fields make up anyway
    int precision = m_stream.read_byte();
    m_height = m_stream.read_word();
    m_width = m_stream.read_word();
    m_component_count = m_stream.read_byte();
    if (precision != 8 || (m_component_count != 1 && m_component_count != 3) || m_width == 0 || m_height == 0)
        return false;
    for (int i = 0; i < m_component_count; ++i) {
        Component& component = m_components[i];
        component.id = m_stream.read_byte();
        int factors = m_stream.read_byte();
        component.h = factors >> 4;
        component.v = factors & 15;
        component.quantiser = m_stream.read_byte();
        if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4 || component.quantiser > 3)
            return false;
        for (int j = 0; j < i; ++j) {
            if (m_components[j].id == component.id)
                return false;
        }
    }
    if (code != marker_sof0 && code != marker_sof2)
        return false;
    m_progressive = code == marker_sof2;
    return true;
}

int JpegDecoder::read_markers_to_scan()
{
    for (int step = 0; step < steps_to_scan; ++step) {
        if (m_stream.read_byte() != 0xFF)
            continue; // stray bytes are passed over
        int code = m_stream.read_byte();
        while (code == 0xFF)
            code = m_stream.read_byte();
        if (code == marker_sos)
            return read_scan_header() ? 1 : -1;
        if (code == marker_eoi)
            return 0;
        if (!handle_table_marker(code))
            return -1;
    }
    return -1;
}

bool JpegDecoder::read_scan_header()
{
    m_stream.read_word(); // the length
    m_scan_count = m_stream.read_byte();
    if (m_scan_count != 1 && m_scan_count != 3)
        return false;
    for (int i = 0; i < m_scan_count; ++i) {
        int selector = m_stream.read_byte();
        int tables = m_stream.read_byte();
        // The selector names a frame component by its identifier, once in a scan.
        int found = -1;
        for (int c = 0; c < m_component_count; ++c) {
            if (m_components[c].id == selector)
                found = c;
        }
        for (int j = 0; j < i; ++j) {
            if (m_scan_components[j] == found)
                found = -1;
        }
        if (found < 0 || (tables >> 4) > 3 || (tables & 15) > 3)
            return false;
        m_scan_components[i] = found;
        m_components[found].dc_table = tables >> 4;
        m_components[found].ac_table = tables & 15;
    }
    m_ss = m_stream.read_byte();
    m_se = m_stream.read_byte();
    int approximation = m_stream.read_byte();
    m_ah = approximation >> 4;
    m_al = approximation & 15;
    return scan_tables_defined();
}

bool JpegDecoder::scan_parameters_valid() const
{
    if (m_ss > m_se || m_se > 63 || m_ah > 13 || m_al > 13)
        return false;
    if (!m_progressive)
        return true;
    // A progressive scan holds either DC terms or one component's band of AC terms.
    return m_ss == 0 ? m_se == 0 : m_scan_count == 1;
}

bool JpegDecoder::scan_tables_defined() const
{
    bool dc_used = !m_progressive || (m_ss == 0 && m_ah == 0);
    bool ac_used = !m_progressive || m_ss > 0;
    for (int i = 0; i < m_scan_count; ++i) {
        const Component& component = m_components[m_scan_components[i]];
        if (dc_used && !m_dc_tables[component.dc_table].defined())
            return false;
        if (ac_used && !m_ac_tables[component.ac_table].defined())
            return false;
    }
    return true;
}

bool JpegDecoder::read_huffman_tables()
{
    int length = m_stream.read_word() - 2;
    if (length < 0)
        return false;
    while (length > 0) {
        if (length <= 16)
            return false;
        int kind = m_stream.read_byte();
        if ((kind >> 4) > 1 || (kind & 15) > 3)
            return false;
        uint8_t counts[16];
        int total = 0;
        for (uint8_t& count : counts) {
            count = uint8_t(m_stream.read_byte());
            total += count;
        }
        length -= 17;
        if (total > 256 || total > length)
            return false;
        uint8_t symbols[256];
        for (int i = 0; i < total; ++i)
            symbols[i] = uint8_t(m_stream.read_byte());
        length -= total;
        HuffmanTable& table = (kind >> 4) ? m_ac_tables[kind & 15] : m_dc_tables[kind & 15];
        if (!table.build(counts, symbols))
            return false;
    }
    return true;
}

bool JpegDecoder::read_quantiser_tables()
{
    int length = m_stream.read_word() - 2;
    if (length < 0)
        return false;
    while (length > 0) {
        int kind = m_stream.read_byte();
        int precision = kind >> 4;
        int number = kind & 15;
        int size = precision ? 128 : 64;
        if (precision > 1 || number > 3 || length < 1 + size)
            return false;
        length -= 1 + size;
        auto& table = m_quantisers[number];
        auto& plain = m_plain_quantisers[number];
        for (int k = 0; k < 64; ++k) {
            int value = precision ? m_stream.read_word() : m_stream.read_byte();
            // An entry that comes out 0 (quantiser 1 at the highest frequencies) stays 0: the
            // term is below the transform's precision, and taking a neighbour's entry instead
            // would multiply it by three or more.
            int position = zigzag_to_natural[k];
            table[position] = jpeg_prescale(value, position);
            plain[position] = jpeg_plain_quantiser(value);
        }
        m_quantiser_defined[number] = true;
    }
    return true;
}
