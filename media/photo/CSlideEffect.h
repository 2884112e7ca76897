#pragma once

#include "platform/include/platform.h"
#include "platform/include/program_services.h"

#include <array>
#include <atomic>
#include <vector>

// A running transition stops after its current step when this is set; one flag for each process.
extern kivo::ProcessLocal<std::atomic<BOOL>> g_bStopEffect;

// One of the slide show's fifteen transitions between two pictures: it wipes the screen's page of
// the frame buffer (480 x 272 RGB565, rows of 960 bytes) to black step by step, or, effect 13,
// to noise. The random orders and positions come from the process's rand.
class CSlideEffect {
public:
    static constexpr int effect_count = 15;
    static constexpr int screen_width = 480;
    static constexpr int screen_height = 272;
    static constexpr size_t page_bytes = size_t(screen_width) * screen_height * 2;

    CSlideEffect(int effect, BYTE* screen);

    int Steps() const;
    // How long the effect rests after each step.
    DWORD StepSleep() const;
    void Step(int step);
    // Every step with its rest; ends early after a step when g_bStopEffect is set.
    void Run();

private:
    void clear_row(int row);
    void clear_column(int column);
    void clear_column_part(int column, int first_row, int rows);
    // The dissolve and the noise: 64 random byte pairs set to a value (black, or noise).
    struct ScatterPick {
        size_t offset;
        BYTE value;
    };
    using Scatter = std::array<ScatterPick, 64>;
    void scatter(const Scatter&);

    int m_nEffect;
    BYTE* m_pScreen;
    // The random order of rows (effect 11) or columns (effect 12).
    std::vector<int> m_Order;
};
