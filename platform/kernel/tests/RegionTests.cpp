/*
 * Checks that Region, after subtract, unite and intersect, reports the expected area and bounding
 * box and keeps its stored rectangles pairwise disjoint. Each table row builds a fresh region,
 * applies one operation (or a list of unions then subtractions), and the loop compares the area,
 * the four bounds edges and every pair of stored rectangles. A further test expects equality to
 * follow the covered pixels rather than how the region was split, and point containment to treat
 * the right edge as exclusive.
 */
#include "platform/kernel/Region.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(Region, OperationsKeepRectanglesApartAndAreasRight)
{
    // Each case starts from the 30×30 square at the origin. Worked rows: the hole over an edge
    // clips x 20..30, leaving 20×30 = 600. The overlapping union adds 400 and removes the 10×10
    // overlap counted twice. The intersection keeps 25..30 on both axes, 5×5 = 25.
    struct Case {
        const char* name;
        void (*apply)(Region&);
        LONG area;
        RECT bounds;
    } cases[] = {
        { "hole in the middle", [](Region& r) { r.subtract(RECT { 10, 10, 20, 20 }); }, 900 - 100, { 0, 0, 30, 30 } },
        { "hole over an edge", [](Region& r) { r.subtract(RECT { 20, -5, 40, 40 }); }, 600, { 0, 0, 20, 30 } },
        { "hole covering all", [](Region& r) { r.subtract(RECT { -1, -1, 31, 31 }); }, 0, { 0, 0, 0, 0 } },
        { "union overlapping", [](Region& r) { r.unite(RECT { 20, 20, 40, 40 }); }, 900 + 400 - 100, { 0, 0, 40, 40 } },
        { "intersection", [](Region& r) { r.intersect(RECT { 25, 25, 100, 100 }); }, 25, { 25, 25, 30, 30 } },
        { "empty rectangle changes nothing", [](Region& r) { r.subtract(RECT { 5, 5, 5, 20 }); }, 900, { 0, 0, 30, 30 } },
    };
    for (auto& c : cases) {
        // A fresh square for every case, so no case sees another's changes.
        Region region(RECT { 0, 0, 30, 30 });
        c.apply(region);
        // The case name is streamed into every failure so a broken row can be told apart.
        EXPECT_EQ(region.area(), c.area) << c.name;
        RECT bounds = region.bounds();
        EXPECT_EQ(bounds.left, c.bounds.left) << c.name;
        EXPECT_EQ(bounds.top, c.bounds.top) << c.name;
        EXPECT_EQ(bounds.right, c.bounds.right) << c.name;
        EXPECT_EQ(bounds.bottom, c.bounds.bottom) << c.name;
        // Whether it touches the corner pixel (0,0) agrees with its rectangles.
        EXPECT_EQ(region.intersects(RECT { 0, 0, 1, 1 }), region.contains(0, 0)) << c.name;
        // Each pair i < j is checked once; an empty intersection means the two rectangles share no
        // pixel.
        for (size_t i = 0; i < region.rects().size(); ++i) {
            for (size_t j = i + 1; j < region.rects().size(); ++j)
                EXPECT_TRUE(Region::is_empty(Region::intersection(region.rects()[i], region.rects()[j]))) << c.name;
        }
    }
}

TEST(Region, EqualAreasCompareEqualHoweverTheyAreCut)
{
    // Cutting the left half out and uniting it back covers the same 10×10 square, possibly as
    // different rectangles.
    Region cut(RECT { 0, 0, 10, 10 });
    cut.subtract(RECT { 0, 0, 5, 10 });
    cut.unite(RECT { 0, 0, 5, 10 });
    // Equality is expected to compare covered area, not the rectangle list.
    EXPECT_EQ(cut, Region(RECT { 0, 0, 10, 10 }));
    // One row short (bottom 9) must compare unequal.
    EXPECT_FALSE(cut == Region(RECT { 0, 0, 10, 9 }));
    EXPECT_TRUE(cut.contains(9, 9));
    // x = 10 lies just outside a square spanning 0..10, since right edges are exclusive.
    EXPECT_FALSE(cut.contains(10, 9));
}

TEST(Region, UnitedAndSubtractedRectanglesStayApartWithExactAreas)
{
    struct Case {
        std::vector<RECT> added;
        std::vector<RECT> subtracted;
        long area;
        RECT bounds;
    };
    // Worked: two 10×10 squares overlapping in 5×5 give 100 + 100 − 25 = 175. The same square
    // twice stays 100. A 6×6 hole leaves 64 with unchanged bounds. The bridging subtraction takes
    // 5 columns from each square, leaving 50 + 50 = 100 inside bounds 0..30. A zero-width
    // rectangle adds nothing, and an empty region's bounds are all zero.
    const Case cases[] = {
        { { { 0, 0, 10, 10 }, { 5, 5, 15, 15 } }, {}, 175, { 0, 0, 15, 15 } },
        { { { 0, 0, 10, 10 }, { 0, 0, 10, 10 } }, {}, 100, { 0, 0, 10, 10 } },
        { { { 0, 0, 10, 10 } }, { { 2, 2, 8, 8 } }, 64, { 0, 0, 10, 10 } },
        { { { 0, 0, 10, 10 } }, { { -5, -5, 20, 20 } }, 0, { 0, 0, 0, 0 } },
        { { { 0, 0, 10, 10 }, { 20, 0, 30, 10 } }, { { 5, 0, 25, 10 } }, 100, { 0, 0, 30, 10 } },
        { { { 0, 0, 0, 10 } }, {}, 0, { 0, 0, 0, 0 } },
    };
    for (auto& c : cases) {
        // Starts empty, so every rectangle arrives through unite.
        Region region;
        for (auto& rect : c.added)
            region.unite(rect);
        for (auto& rect : c.subtracted)
            region.subtract(rect);
        EXPECT_EQ(region.area(), c.area);
        RECT bounds = region.bounds();
        EXPECT_EQ(bounds.left, c.bounds.left);
        EXPECT_EQ(bounds.top, c.bounds.top);
        EXPECT_EQ(bounds.right, c.bounds.right);
        EXPECT_EQ(bounds.bottom, c.bounds.bottom);
        auto& rects = region.rects();
        for (size_t i = 0; i < rects.size(); ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_TRUE(Region::is_empty(Region::intersection(rects[i], rects[j])));
        }
    }
}
