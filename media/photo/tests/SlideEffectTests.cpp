// The slide show's transitions on a plain two-page buffer: what each wipe has cleared after a
// given number of steps, the random ones, the page they stay in, and their pace on the clock.

#include "media/photo/tests/PhotoViewTest.h"

#include "media/photo/CSlideEffect.h"

#include <algorithm>
#include <functional>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

constexpr int W = CSlideEffect::screen_width;
constexpr int H = CSlideEffect::screen_height;
constexpr size_t page = CSlideEffect::page_bytes;

// Two pages of the frame buffer: the screen's filled with a pattern of no black pixel, the next
// one with 0xAA.
struct TwoPages {
    TwoPages()
        : bytes(2 * page, 0xAA)
    {
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                bytes[offset(x, y)] = BYTE(original(x, y));
                bytes[offset(x, y) + 1] = BYTE(original(x, y) >> 8);
            }
        }
    }
    static size_t offset(int x, int y) { return size_t(y) * W * 2 + size_t(x) * 2; }
    static uint16_t original(int x, int y) { return uint16_t(0x8000 | (y * W + x) % 0x7FFF); }
    uint16_t pixel(int x, int y) const { return uint16_t(bytes[offset(x, y)] | bytes[offset(x, y) + 1] << 8); }
    bool second_page_untouched() const
    {
        return std::all_of(bytes.begin() + std::ptrdiff_t(page), bytes.end(), [](BYTE b) { return b == 0xAA; });
    }
    int black_rows() const
    {
        int rows = 0;
        for (int y = 0; y < H; ++y) {
            bool black = true;
            for (int x = 0; x < W && black; ++x)
                black = pixel(x, y) == 0;
            rows += black;
        }
        return rows;
    }
    int black_columns() const
    {
        int columns = 0;
        for (int x = 0; x < W; ++x) {
            bool black = true;
            for (int y = 0; y < H && black; ++y)
                black = pixel(x, y) == 0;
            columns += black;
        }
        return columns;
    }

    std::vector<BYTE> bytes;
};

// The process's random numbers need a device.
class SlideEffectTest : public ::testing::Test {
protected:
    std::unique_ptr<Device> device = make_test_device();
};

} // namespace

TEST_F(SlideEffectTest, EachWipeHasClearedExactlyItsPartAfterSoManySteps)
{
    // Whether pixel (x, y) is black after k steps, as each effect is meant to sweep.
    using Cleared = std::function<bool(int x, int y, int k)>;
    struct Case {
        int effect;
        int steps;
        Cleared cleared;
    };
    const Case cases[] = {
        { 0, 272, [](int, int y, int k) { return y < k; } },
        { 1, 272, [](int, int y, int k) { return y >= H - k; } },
        { 2, 480, [](int x, int, int k) { return x < k; } },
        { 3, 480, [](int x, int, int k) { return x >= W - k; } },
        { 4, 24, [](int x, int, int k) { return x % 48 < 2 * k; } },
        { 5, 34, [](int, int y, int k) { return y % 34 < k; } },
        { 6, 136, [](int, int y, int k) { return y >= 136 - k && y < 136 + k; } },
        { 7, 240, [](int x, int, int k) { return x >= 240 - k && x < 240 + k; } },
        { 8, 240, [](int x, int, int k) { return x < k || x >= W - k; } },
        { 9, 136, [](int, int y, int k) { return y < k || y >= H - k; } },
        { 14, 480, [](int x, int y, int k) { return y % 8 < 4 ? x < k : x >= W - k; } },
    };
    for (const Case& test : cases) {
        TwoPages pages;
        ASSERT_EQ(CSlideEffect(test.effect, pages.bytes.data()).Steps(), test.steps) << test.effect;
        for (int k : { 1, test.steps / 3, test.steps - 1, test.steps }) {
            SCOPED_TRACE(testing::Message() << "effect " << test.effect << " after " << k << " steps");
            TwoPages fresh;
            CSlideEffect fresh_effect(test.effect, fresh.bytes.data());
            for (int step = 0; step < k; ++step)
                fresh_effect.Step(step);
            int wrong = 0;
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    uint16_t expected = test.cleared(x, y, k) ? 0 : TwoPages::original(x, y);
                    if (fresh.pixel(x, y) != expected && wrong++ == 0)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << fresh.pixel(x, y) << ", expected " << expected;
                }
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_TRUE(fresh.second_page_untouched());
        }
    }
}

TEST_F(SlideEffectTest, RandomRowsAndColumnsClearANewLineAtEveryStep)
{
    struct Case {
        int effect;
        int lines;
        int (TwoPages::*black)() const;
    };
    for (const Case& test : { Case { 11, H, &TwoPages::black_rows }, Case { 12, W, &TwoPages::black_columns } }) {
        SCOPED_TRACE(test.effect);
        TwoPages fresh;
        CSlideEffect effect(test.effect, fresh.bytes.data());
        ASSERT_EQ(effect.Steps(), test.lines);
        for (int step = 0; step < test.lines; ++step) {
            effect.Step(step);
            if (step % 37 == 0 || step == test.lines - 1) {
                ASSERT_EQ((fresh.*test.black)(), step + 1) << "after step " << step;
            }
        }
        EXPECT_TRUE(fresh.second_page_untouched());
    }
}

TEST_F(SlideEffectTest, TheDissolveAndTheNoiseStayInTheScreensPage)
{
    // Several runs of the generator, so that the last block's last pair, which would reach past
    // the page, comes up.
    for (unsigned seed : { 1u, 2u, 3u, 4u, 5u, 6u }) {
        for (int kind : { 10, 13 }) {
            SCOPED_TRACE(testing::Message() << "effect " << kind << ", seed " << seed);
            srand(seed);
            TwoPages fresh;
            CSlideEffect effect(kind, fresh.bytes.data());
            ASSERT_EQ(effect.Steps(), 4080);
            for (int step = 0; step < effect.Steps(); ++step)
                effect.Step(step);
            EXPECT_TRUE(fresh.second_page_untouched());
            // Byte positions all over the page changed, the dissolve's only to black.
            TwoPages before;
            int changed = 0;
            for (size_t at = 0; at < page; ++at) {
                if (fresh.bytes[at] == before.bytes[at])
                    continue;
                ++changed;
                if (kind == 10) {
                    ASSERT_EQ(fresh.bytes[at], 0) << at;
                }
            }
            EXPECT_GT(changed, int(page) / 2);
        }
    }
}

TEST_F(SlideEffectTest, AnEffectRestsAfterEachStepAndStopsAfterTheStepWhenAsked)
{
    struct Run {
        uint64_t duration_ms = 0;
        int black_rows = 0;
    };
    // The wipe down on a thread of a process of its own, as the show runs its effects; the stop
    // comes from another thread of the process after `stop_after_ms` (0: never).
    auto run = [&](uint64_t stop_after_ms) {
        Run result;
        TwoPages pages;
        bool done = run_program_to_end(*device, u"\\Windows\\effect.exe", [&] {
            *g_bStopEffect = FALSE;
            HANDLE thread = CreateThread(
                nullptr, 0, [](LPVOID self) -> DWORD {
                    CSlideEffect(0, static_cast<BYTE*>(self)).Run();
                    return 0;
                },
                pages.bytes.data(), 0, nullptr);
            DWORD started = GetTickCount();
            if (stop_after_ms) {
                Sleep(DWORD(stop_after_ms));
                *g_bStopEffect = TRUE;
            }
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
            result.duration_ms = GetTickCount() - started;
        });
        EXPECT_TRUE(done);
        result.black_rows = pages.black_rows();
        return result;
    };
    auto [whole_ms, whole_rows] = run(0);
    EXPECT_EQ(whole_rows, H);
    EXPECT_EQ(whole_ms, uint64_t(272 * 15));

    // Asked to stop 100 ms in, while it rests after its seventh step: it ends after that rest.
    auto [stopped_ms, stopped_rows] = run(100);
    EXPECT_EQ(stopped_rows, 7);
    EXPECT_EQ(stopped_ms, uint64_t(7 * 15));
}
