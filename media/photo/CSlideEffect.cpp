#include "media/photo/CSlideEffect.h"

#include "platform/include/program_services.h"

#include <cstring>
#include <numeric>
#include <utility>

kivo::ProcessLocal<std::atomic<BOOL>> g_bStopEffect;

namespace {

constexpr int row_bytes = CSlideEffect::screen_width * 2;

enum Effect {
    wipe_down,
    wipe_up,
    wipe_right,
    wipe_left,
    vertical_blinds,
    horizontal_blinds,
    open_vertical,
    open_horizontal,
    close_horizontal,
    close_vertical,
    dissolve,
    random_rows,
    random_columns,
    noise,
    comb,
};

struct EffectTiming {
    int steps;
    DWORD sleep_ms;
};

constexpr EffectTiming timings[CSlideEffect::effect_count] = {
    { 272, 15 },
    { 272, 15 },
    { 480, 15 },
    { 480, 15 },
    { 24, 100 },
    { 34, 50 },
    { 136, 30 },
    { 240, 30 },
    { 240, 30 },
    { 136, 30 },
    { 4080, 1 },
    { 272, 20 },
    { 480, 10 },
    { 4080, 1 },
    { 480, 20 },
};

// Blinds: ten bands of 48 columns, eight bands of 34 rows; the comb's teeth are 8 rows high.
constexpr int column_band = 48;
constexpr int row_band = 34;
constexpr int comb_band = 8;
// The dissolve and the noise pick one of 4080 blocks of 64 bytes for each of 64 offsets.
constexpr int scatter_blocks = 4080;

// The rows or columns in a random order: from a random start, each of `swaps` swaps exchanges
// the current entry with a random one, which becomes the current entry.
std::vector<int> random_order(int count, int swaps)
{
    std::vector<int> order(size_t(count), 0);
    std::iota(order.begin(), order.end(), 0);
    int current = rand() % count;
    for (int swap = 0; swap < swaps; ++swap) {
        int other = rand() % count;
        std::swap(order[size_t(current)], order[size_t(other)]);
        current = other;
    }
    return order;
}

} // namespace

CSlideEffect::CSlideEffect(int effect, BYTE* screen)
    : m_nEffect(effect)
    , m_pScreen(screen)
{
    if (effect == random_rows)
        m_Order = random_order(screen_height, 500);
    else if (effect == random_columns)
        m_Order = random_order(screen_width, 1000);
}

int CSlideEffect::Steps() const
{
    return timings[m_nEffect].steps;
}

DWORD CSlideEffect::StepSleep() const
{
    return timings[m_nEffect].sleep_ms;
}

void CSlideEffect::clear_row(int row)
{
    std::memset(m_pScreen + size_t(row) * row_bytes, 0, row_bytes);
}

void CSlideEffect::clear_column(int column)
{
    clear_column_part(column, 0, screen_height);
}

void CSlideEffect::clear_column_part(int column, int first_row, int rows)
{
    for (int row = first_row; row < first_row + rows; ++row)
        std::memset(m_pScreen + size_t(row) * row_bytes + size_t(column) * 2, 0, 2);
}

void CSlideEffect::scatter(const Scatter& picks)
{
    // Byte by byte: an odd offset would be an unaligned pixel. The very last pair would reach
    // one byte past the page, which is not the screen's.
    for (const ScatterPick& pick : picks) {
        for (size_t byte = pick.offset; byte < pick.offset + 2 && byte < page_bytes; ++byte)
            m_pScreen[byte] = pick.value;
    }
}

void CSlideEffect::Step(int i)
{
    // The random picks are drawn before the screen is held.
    Scatter picks {};
    if (m_nEffect == dissolve || m_nEffect == noise) {
        for (size_t j = 0; j < picks.size(); ++j) {
            picks[j].value = m_nEffect == noise ? BYTE(rand() % 255) : 0;
            picks[j].offset = size_t(rand() % scatter_blocks) * picks.size() + j;
        }
    }
    kivo::FrameBufferWrite writing;
    switch (m_nEffect) {
    case wipe_down:
        clear_row(i);
        break;
    case wipe_up:
        clear_row(screen_height - 1 - i);
        break;
    case wipe_right:
        clear_column(i);
        break;
    case wipe_left:
        clear_column(screen_width - 1 - i);
        break;
    case vertical_blinds:
        for (int band = 0; band < screen_width / column_band; ++band) {
            clear_column(band * column_band + 2 * i);
            clear_column(band * column_band + 2 * i + 1);
        }
        break;
    case horizontal_blinds:
        for (int band = 0; band < screen_height / row_band; ++band)
            clear_row(band * row_band + i);
        break;
    case open_vertical:
        clear_row(screen_height / 2 - 1 - i);
        clear_row(screen_height / 2 + i);
        break;
    case open_horizontal:
        clear_column(screen_width / 2 - 1 - i);
        clear_column(screen_width / 2 + i);
        break;
    case close_horizontal:
        clear_column(i);
        clear_column(screen_width - 1 - i);
        break;
    case close_vertical:
        clear_row(i);
        clear_row(screen_height - 1 - i);
        break;
    case dissolve:
    case noise:
        scatter(picks);
        break;
    case random_rows:
        clear_row(m_Order[size_t(i)]);
        break;
    case random_columns:
        clear_column(m_Order[size_t(i)]);
        break;
    case comb:
        for (int band = 0; band < screen_height / comb_band; ++band) {
            clear_column_part(i, band * comb_band, comb_band / 2);
            clear_column_part(screen_width - 1 - i, band * comb_band + comb_band / 2, comb_band / 2);
        }
        break;
    default:
        break;
    }
}

void CSlideEffect::Run()
{
    for (int step = 0; step < Steps(); ++step) {
        Step(step);
        Sleep(StepSleep());
        if (g_bStopEffect->load())
            return;
    }
}
