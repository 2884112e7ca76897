#pragma once

// The photo viewer's JPEG decoder: baseline and progressive Huffman-coded pictures of 8-bit
// samples with one or three components, scaled while they are decoded to an output size and
// written pixel by pixel through an output routine. Each `JpegDecoder` holds all the state of one
// decode, so several decode at once.

#include "media/photo/jpeg/HuffmanTable.h"
#include "media/photo/jpeg/JpegStream.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

// What TCCXXX_JPEGDEC_Init2 tells about a picture.
struct JpegDecInfo {
    int colour_mode;     // 0 YCbCr or grey, 1 RGB, 2 other (decoded as YCbCr)
    uint8_t sampling[6]; // H1, V1, H2, V2, H3, V3
    int work_size;       // bytes of the work buffer TCCXXX_JPEGDEC_Decode needs
    int width;           // the frame header's
    int height;
};

// Called once for every output pixel: Y or R, Cb or G, Cr or B, the pixel's index in the output
// (x + y x output width), its column and row, and the colour mode.
using JpegOutputRoutine = void (*)(void* output, int y_or_r, int cb_or_g, int cr_or_b, int index, int x, int y, int colour_mode);

class JpegDecoder;

// Reads the headers up to the first scan and prepares decoding at width x height, filling
// `scale_tables` (2 x max(width, height) entries) and `info`. 0 ready, -1 refused.
int TCCXXX_JPEGDEC_Init2(JpegDecoder&, FILE* file, int width, int height, uint32_t* scale_tables, JpegDecInfo* info, JpegReadRoutine read);
// Decodes on: above 0 call again, 0 done, below 0 failed. The first call takes the output, the
// work buffer (info.work_size bytes) and the output routine; later calls ignore them.
int TCCXXX_JPEGDEC_Decode(JpegDecoder&, void* output, void* work, JpegOutputRoutine routine);

class JpegDecoder {
public:
    int init(FILE* file, int width, int height, uint32_t* scale_tables, JpegDecInfo& info, JpegReadRoutine read);
    int decode(void* output, void* work, JpegOutputRoutine routine);

    // The samples each block gives a side: 8 for the whole inverse DCT, 2 to 7 for a scaled one, 1
    // for the DC term alone (one flat colour a block). The fewest that still cover the output on
    // the axis that binds, so that the decode does no more work than the picture shown needs.
    int scale() const { return m_scale; }

    // A progressive picture's coefficients above this many bytes are refused.
    static constexpr int64_t coefficient_limit = int64_t(256) << 20;
    // MCUs decoded or put out by one call of decode.
    static constexpr int mcus_a_call = 80;

private:
    struct Component {
        int id = 0;
        int h = 1, v = 1;
        int quantiser = 0;
        // Blocks of the component that the picture covers, and those of its MCUs (at least as many).
        int blocks_wide = 0, blocks_high = 0;
        int mcu_blocks_wide = 0, mcu_blocks_high = 0;
        // Where its coefficients begin in the store, and its samples in an MCU's.
        size_t store_offset = 0;
        int sample_offset = 0;
        int dc_table = 0, ac_table = 0;
        int16_t dc_prediction = 0;
    };
    enum class Stage {
        Idle,     // not prepared, or failed
        Baseline, // MCUs of the first scan, decoded and put out
        Scans,    // progressive scans into the coefficient store
        ProgressiveOutput,
        Done,
    };
    // How a stretch of entropy-coded data ended.
    enum class DataEnd {
        Complete,
        Restart,  // ran into a restart marker: the rest of the interval is passed over
        Finished, // a data error, or a marker that is not a restart: the scan's data ends
    };

    // Headers and tables (JpegMarkers.cpp).
    bool read_markers_to_frame();
    bool read_frame(int code);
    // 1 a scan header was read, 0 the end of the picture (EOI), -1 refused.
    int read_markers_to_scan();
    bool handle_table_marker(int code);
    bool read_scan_header();
    bool scan_parameters_valid() const;
    bool scan_tables_defined() const;
    bool read_huffman_tables();
    bool read_quantiser_tables();
    bool skip_segment();

    // Geometry, scaling and output (JpegDecoder.cpp).
    bool plan_geometry();
    bool plan_output(int width, int height, uint32_t* scale_tables);
    // Block (bx, by) of a component in an MCU: reconstructed into its place among the MCU's samples.
    void reconstruct_block(const int16_t* coefficients, const Component&, int bx, int by) const;
    void put_out_mcu(int mcu_column, int mcu_row);
    template<bool rgb565>
    void put_out_rows(int mcu_column, int mcu_row);
    bool mcu_has_output(int mcu_column, int mcu_row) const;
    int put_out_progressive();
    int finish_progressive_scan();

    // Entropy-coded data (JpegScans.cpp).
    bool restart();
    int decode_baseline();
    DataEnd decode_baseline_mcu(int mcu_column, int mcu_row);
    // A block of the baseline scan; with `keep_ac` false (DC-only output) its AC terms are read
    // and dropped.
    template<bool keep_ac>
    bool decode_block(int16_t* block, const HuffmanTable& dc, const HuffmanTable& ac, int16_t& prediction);
    bool decode_dc(const HuffmanTable&, int16_t& prediction);
    void decode_progressive_scan();
    bool decode_dc_first(int16_t* block, Component&);
    bool decode_ac_first(int16_t* block, const HuffmanTable&);
    bool decode_ac_refine(int16_t* block, const HuffmanTable&);
    DataEnd end_of_data();
    int16_t* stored_block(const Component&, int column, int row) const;

    JpegStream m_stream;
    std::array<uint8_t, 1024> m_range_limit {};
    // Eight table slots: a table defined again takes its slot's place.
    std::array<HuffmanTable, 4> m_dc_tables {};
    std::array<HuffmanTable, 4> m_ac_tables {};
    // Each table prescaled for the full inverse DCT, and as the file gives it for the scaled ones.
    std::array<std::array<int32_t, 64>, 4> m_quantisers {};
    std::array<std::array<int32_t, 64>, 4> m_plain_quantisers {};
    std::array<bool, 4> m_quantiser_defined {};
    int m_restart_interval = 0;
    bool m_jfif = false;

    // The frame.
    bool m_progressive = false;
    int m_width = 0, m_height = 0;
    int m_component_count = 0;
    std::array<Component, 3> m_components {};
    int m_h_max = 1, m_v_max = 1;
    int m_mcu_columns = 0, m_mcu_rows = 0;
    int m_blocks_in_mcu = 0;
    int m_colour_mode = 0;
    std::array<uint8_t, 6> m_sampling {}; // as the frame header gives them

    // The current scan: its components (indexes into m_components) and spectral selection.
    int m_scan_count = 0;
    std::array<int, 3> m_scan_components {};
    int m_ss = 0, m_se = 63, m_ah = 0, m_al = 0;

    // The output.
    int m_out_width = 0, m_out_height = 0;
    int m_used_width = 0, m_used_height = 0;
    int m_offset_x = 0, m_offset_y = 0;
    int m_scale = 8;
    // For each used output column (row): where its sample lies in its MCU's scaled samples of each
    // component; and for each MCU column (row) the first output column (row) inside it.
    std::array<std::unique_ptr<int32_t[]>, 3> m_column_offsets;
    std::array<std::unique_ptr<int32_t[]>, 3> m_row_offsets;
    std::unique_ptr<int32_t[]> m_mcu_first_column;
    std::unique_ptr<int32_t[]> m_mcu_first_row;

    // The decode under way.
    Stage m_stage = Stage::Idle;
    bool m_started = false;
    void* m_output = nullptr;
    JpegOutputRoutine m_routine = nullptr;
    uint8_t* m_samples = nullptr; // one MCU's samples, in the work buffer
    // A progressive picture's coefficients, in the work buffer, each block's in zigzag order: the
    // scans walk their bands in that order.
    int16_t* m_store = nullptr;
    size_t m_store_size = 0;      // in coefficients
    int m_coefficients_kept = 64; // a block's coefficients in the store
    int m_next_mcu = 0;
    int m_restarts_to_go = 0;
    int m_end_of_band_run = 0;
    std::array<int16_t, 64> m_block {};
    // The zigzag positions whose coefficients the transform of the scale reads, and how many.
    std::array<uint8_t, 64> m_read_positions {};
    int m_read_count = 0;
    int m_last_read = 63; // the last of them
};
