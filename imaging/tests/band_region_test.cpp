/*
 * Checks band regions, boxes sorted into horizontal bands, against hand-written box lists and
 * against a bitmap painted with the same rectangles. The random tests feed one seeded stream of
 * rectangles to both the region and the bitmap, then compare pixels, extents and rectangle
 * classification. As a bitmap cannot show how an area is cut into boxes, the region's own
 * invariants and its use of storage are checked separately. The later tests drive the combining
 * pass directly, make single allocations fail to see that a region keeps its old contents, and
 * hand the checker broken regions that it must reject.
 */
#include "imaging/band_region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/tests/support/failure_testing.h"
#include "imaging/tests/imaging_test_support.h"

namespace {

using BandBoxes = std::vector<RRect16>;

// The vector is a copy, so it keeps the old boxes when a later operation rewrites or frees the
// region's storage. The allocation-failure test depends on that for its before-and-after
// comparison.
BandBoxes BoxesOf(const TBandRegion& region) { return BandBoxes(region.boxes, region.boxes + region.count); }

// Edges are printed in the order RRect16 is initialized, top, left, bottom, right, so a failure
// message can be pasted back as a case. An empty list gives an empty string.
std::string BandBoxesText(const BandBoxes& boxes) {
    std::string out;
    for (const RRect16& b : boxes)
        out += "{" + std::to_string(b.top) + ", " + std::to_string(b.left) + ", " + std::to_string(b.bottom) + ", " +
               std::to_string(b.right) + "} ";
    return out;
}

// The invariants, and the storage rule: never fewer than half the slots used
// after an operation (an empty region keeps its one slot).
void ExpectBanded(const TBandRegion& region) {
    // The checker answers with a text that is empty when the region is sound, so a failure here
    // prints what is broken beside the boxes.
    EXPECT_EQ(CheckBandRegionInvariants(region), "") << BandBoxesText(BoxesOf(region));
    // 20 boxes in 40 slots pass, 19 in 40 fail. The second half is needed for the empty region,
    // where 0 * 2 >= 1 is false.
    EXPECT_TRUE(region.count * 2 >= region.capacity || region.capacity == 1)
        << region.count << " boxes in " << region.capacity << " slots";
}

// The oracle: pixels of [-8, 56) x [-8, 56) as bits.
class BandBitmap {
public:
    // The map starts below zero so that negative edges are exercised too. Edges run from -8 to 56,
    // where 56 is valid only as an exclusive bottom or right.
    static constexpr int kLow = -8;
    static constexpr int kSize = 64;

    // Clips to the map, so a rectangle may reach outside it. An empty rectangle runs no iteration
    // and sets nothing.
    void Fill(const RRect16& r) {
        for (int y = std::max<int>(r.top, kLow); y < std::min<int>(r.bottom, kLow + kSize); ++y)
            for (int x = std::max<int>(r.left, kLow); x < std::min<int>(r.right, kLow + kSize); ++x) Set(x, y);
    }
    // Takes only points inside the map, without a check: x = 56, y = -8 would give index 64, which
    // is the pixel at x = -8, y = -7.
    bool At(int x, int y) const { return bits_[Index(x, y)]; }
    bool operator==(const BandBitmap& other) const { return bits_ == other.bits_; }

    // Overlapping or needlessly split boxes paint the same bits as a proper band list, so equality
    // of two maps proves the area and not the structure.
    static BandBitmap Of(const TBandRegion& region) {
        BandBitmap map;
        for (const RRect16& box : BoxesOf(region)) map.Fill(box);
        return map;
    }

    // 0 when no pixel of r is set, 1 when all are, 2 otherwise.
    std::int32_t Classify(const RRect16& r) const {
        // Unlike Fill, this does not clip, so r must lie inside the map. BandRectMaker makes only
        // such rectangles.
        bool any = false, all = true;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                if (At(x, y)) {
                    any = true;
                } else {
                    all = false;
                }
            }
        // The test of any comes first because an empty r visits no pixel and leaves all true; it
        // must count as outside.
        return !any ? kRectOutside : all ? kRectInside : kRectPartlyInside;
    }

    // The bounds of the set pixels, zero when none is set.
    RRect16 Bounds() const {
        RRect16 bounds;
        // The first set pixel replaces the zero rectangle instead of being joined to it, so the
        // result does not depend on how Enclosing treats an empty operand.
        bool first = true;
        for (int y = kLow; y < kLow + kSize; ++y)
            for (int x = kLow; x < kLow + kSize; ++x) {
                if (!At(x, y)) continue;
                // Bottom and right are exclusive: the pixel at x = 3, y = 2 becomes {2, 3, 3, 4}.
                const RRect16 pixel{static_cast<std::int16_t>(y), static_cast<std::int16_t>(x),
                                    static_cast<std::int16_t>(y + 1), static_cast<std::int16_t>(x + 1)};
                bounds = first ? pixel : bounds.Enclosing(pixel);
                first = false;
            }
        return bounds;
    }

private:
    // Row by row from the low corner: (-8, -8) is bit 0 and (55, 55) is 63 * 64 + 63 = 4095, the
    // last of the 4096.
    static std::size_t Index(int x, int y) { return static_cast<std::size_t>((y - kLow) * kSize + (x - kLow)); }
    void Set(int x, int y) { bits_.set(Index(x, y)); }

    std::bitset<kSize * kSize> bits_;
};

// Random rectangles inside the bitmap, with edges on a coarse grid now and
// then so that boxes touch and bands line up.
class BandRectMaker {
public:
    // A fixed seed repeats the same run with the same standard library, so the sequence and step
    // in a failure message are enough to find the case again.
    explicit BandRectMaker(std::uint32_t seed) : random_(seed) {}

    // Both ends can be drawn.
    int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

    std::int16_t Edge() {
        // Half the draws take an edge from -8 to 56, the other half a multiple of 8 in the same
        // range. Without the grid, equal edges would be rare and the merging of boxes and bands
        // would hardly be reached.
        const int value =
            Between(0, 1) ? Between(BandBitmap::kLow, BandBitmap::kLow + BandBitmap::kSize) : 8 * Between(-1, 7);
        return static_cast<std::int16_t>(value);
    }

    RRect16 Rect() {
        // Edges are drawn independently, then put in order. Two equal edges make an empty
        // rectangle, which is thrown away and drawn again, so callers can rely on at least one
        // pixel.
        for (;;) {
            RRect16 r{Edge(), Edge(), Edge(), Edge()};
            if (r.top > r.bottom) std::swap(r.top, r.bottom);
            if (r.left > r.right) std::swap(r.left, r.right);
            if (!r.IsEmpty()) return r;
        }
    }

private:
    std::mt19937 random_;
};

// Lets unique_ptr release a region through FreeBandRegion, the counterpart of NewBandRegion, where
// the default deleter would use delete.
struct BandRegionDeleter {
    void operator()(TBandRegion* region) const { FreeBandRegion(region); }
};
using OwnedBandRegion = std::unique_ptr<TBandRegion, BandRegionDeleter>;

// Each rectangle is added in place, the region being both source and result, so the list order is
// the order of the operations.
OwnedBandRegion NewOwnedRegion(std::initializer_list<RRect16> rects = {}) {
    OwnedBandRegion region(NewBandRegion());
    for (const RRect16& r : rects) AddRectToBandRegion(r, region.get(), region.get());
    return region;
}

TEST(BandRegion, NewRegionIsEmptyWithOneSlot) {
    // Declared before the region, so its destructor runs after the region has been freed. The
    // other tests keep the same order.
    BlockCountCheck blocks;
    OwnedBandRegion region = NewOwnedRegion();
    EXPECT_EQ(region->capacity, 1);
    EXPECT_EQ(region->count, 0);
    EXPECT_EQ(region->extents, RRect16{});
    ExpectBanded(*region);
}

TEST(BandRegion, AddRectCases) {
    // The rectangles are added in the order given; boxes is the exact list expected at the end,
    // sorted by band and then from left to right.
    struct Case {
        const char* what;
        std::vector<RRect16> added;
        BandBoxes boxes;
    };
    // In the cross, the upright bar covers rows 0 to 20 and the crossbar rows 5 to 10, so the bar
    // is cut at 5 and 10 into three bands. In the filled band, rows 5 to 10 and 10 to 15 end up
    // with the same edges 0 to 20 and become one band from 5 to 15.
    const std::vector<Case> cases = {
        {"boxes that touch within a band merge", {{0, 0, 10, 10}, {0, 10, 10, 20}}, {{0, 0, 10, 20}}},
        {"adjacent bands with the same edges merge", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        {"adjacent bands with other edges stay two",
         {{0, 0, 10, 20}, {10, 0, 20, 10}},
         {{0, 0, 10, 20}, {10, 0, 20, 10}}},
        {"a rectangle inside a one-box region", {{0, 0, 10, 10}, {2, 2, 5, 5}}, {{0, 0, 10, 10}}},
        {"an empty rectangle", {{0, 0, 10, 10}, {5, 5, 5, 9}}, {{0, 0, 10, 10}}},
        {"a cross makes three bands",
         {{0, 5, 20, 10}, {5, 0, 10, 20}},
         {{0, 5, 5, 10}, {5, 0, 10, 20}, {10, 5, 20, 10}}},
        {"apart within one band", {{0, 0, 10, 5}, {0, 8, 10, 12}}, {{0, 0, 10, 5}, {0, 8, 10, 12}}},
        {"a bridge joins both neighbours", {{0, 0, 10, 5}, {0, 8, 10, 12}, {0, 5, 10, 8}}, {{0, 0, 10, 12}}},
        {"a rectangle over everything", {{0, 0, 10, 5}, {0, 8, 10, 12}, {-1, -1, 11, 13}}, {{-1, -1, 11, 13}}},
        {"a band filled in joins the band above",
         {{0, 0, 10, 10}, {5, 10, 15, 20}, {10, 0, 15, 10}},
         {{0, 0, 5, 10}, {5, 0, 15, 20}}},
        {"a gap between bands keeps them apart", {{0, 0, 5, 10}, {6, 0, 10, 10}}, {{0, 0, 5, 10}, {6, 0, 10, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BlockCountCheck blocks;
        TRegionHandle handle;
        BandBitmap expected;
        for (const RRect16& r : c.added) {
            handle.AddRect(r);
            // Checked after each addition, not just the last, so a broken intermediate region
            // cannot be hidden by a later rectangle that covers it.
            ExpectBanded(*handle.Region());
            if (!r.IsEmpty()) expected.Fill(r);
        }
        // The exact list is compared, because the bitmap would accept the same area cut up
        // differently.
        EXPECT_EQ(BandBoxesText(BoxesOf(*handle.Region())), BandBoxesText(c.boxes));
        RRect16 bounds;
        handle.GetBounds(bounds);
        EXPECT_EQ(bounds, expected.Bounds());
    }
}

TEST(BandRegion, TestRectCases) {
    TRegionHandle handle;
    handle.AddRect({0, 0, 10, 10});
    // {top, left, bottom, right}
    EXPECT_EQ(handle.TestRect({2, 2, 7, 7}), kRectInside);
    // Rows and columns 5 to 10 are shared and 10 to 15 are not, so the answer is neither inside
    // nor outside.
    EXPECT_EQ(handle.TestRect({5, 5, 15, 15}), kRectPartlyInside);
    EXPECT_EQ(handle.TestRect({20, 20, 25, 25}), kRectOutside);
    EXPECT_EQ(handle.TestRect({0, 10, 10, 12}), kRectOutside);  // touching the right edge
    EXPECT_EQ(handle.TestRect({0, 0, 10, 10}), kRectInside);
    handle.Clear();
    // Starts with other values, so the check below fails if GetBounds leaves its argument
    // untouched for an empty region.
    RRect16 bounds{1, 2, 3, 4};
    handle.GetBounds(bounds);
    EXPECT_EQ(bounds, RRect16{});
    EXPECT_EQ(handle.TestRect({0, 0, 10, 10}), kRectOutside);
    ExpectBanded(*handle.Region());
}

TEST(BandRegion, TestRectOfWideRectangles) {
    // Widths and heights beyond 32,767 must not wrap.
    TRegionHandle handle;
    // This box is 60,000 wide; kept in 16 bits, that width would turn into -5,536 and spoil any
    // comparison made with it.
    handle.AddRect({-30000, -30000, 10, 30000});
    EXPECT_EQ(handle.TestRect({-29000, -29000, 5, 29000}), kRectInside);
    // Sticks out at the left and the right, while its rows lie within the box. The next case
    // sticks out at the top only.
    EXPECT_EQ(handle.TestRect({0, -32000, 5, 32000}), kRectPartlyInside);
    EXPECT_EQ(handle.TestRect({-32000, -20000, 5, 20000}), kRectPartlyInside);
    // Starts exactly at the right edge, which is exclusive, so nothing is shared. The next one
    // does the same at the bottom edge, row 10.
    EXPECT_EQ(handle.TestRect({0, 30000, 5, 32767}), kRectOutside);
    EXPECT_EQ(handle.TestRect({10, -32767, 32767, 32767}), kRectOutside);
    handle.AddRect({-32767, -32767, 32767, 32767});
    EXPECT_EQ(handle.TestRect({-32767, -32767, 32767, 32767}), kRectInside);
    ExpectBanded(*handle.Region());
}

TEST(BandRegion, RandomAddRectMatchesTheBitmap) {
    BandRectMaker maker(0x42414E44);
    for (int sequence = 0; sequence < 150; ++sequence) {
        BlockCountCheck blocks;
        TRegionHandle handle;
        BandBitmap expected;
        const int steps = maker.Between(1, 30);
        for (int step = 0; step < steps; ++step) {
            const RRect16 r = maker.Rect();
            handle.AddRect(r);
            expected.Fill(r);
            const TBandRegion& region = *handle.Region();
            // Stops the test at the first broken region, since the following steps would build on
            // it. ExpectBanded then adds the storage rule.
            ASSERT_EQ(CheckBandRegionInvariants(region), "") << "sequence " << sequence << ", step " << step;
            ExpectBanded(region);
            ASSERT_TRUE(BandBitmap::Of(region) == expected) << "sequence " << sequence << ", step " << step;
            EXPECT_EQ(region.extents, expected.Bounds());
        }
        // The probes come from the same maker, so they stay inside the map as Classify requires,
        // and their grid edges often touch the region's boxes.
        for (int probe = 0; probe < 40; ++probe) {
            const RRect16 r = maker.Rect();
            ASSERT_EQ(handle.TestRect(r), expected.Classify(r)) << "sequence " << sequence << ", " << BandBoxesText({r})
                                                                << "in " << BandBoxesText(BoxesOf(*handle.Region()));
        }
    }
}

TEST(BandRegion, RandomUnionsInPlaceAndApart) {
    BandRectMaker maker(0x554E494F);
    for (int round = 0; round < 120; ++round) {
        BlockCountCheck blocks;
        OwnedBandRegion a = NewOwnedRegion(), b = NewOwnedRegion(), apart = NewOwnedRegion();
        BandBitmap expected;
        // The count may be 0, so unions with one or two empty operands occur as well. Both loops
        // paint into one bitmap, which therefore holds the union.
        for (int k = maker.Between(0, 8); k > 0; --k) {
            const RRect16 r = maker.Rect();
            AddRectToBandRegion(r, a.get(), a.get());
            expected.Fill(r);
        }
        for (int k = maker.Between(0, 8); k > 0; --k) {
            const RRect16 r = maker.Rect();
            AddRectToBandRegion(r, b.get(), b.get());
            expected.Fill(r);
        }
        UnionBandRegions(a.get(), b.get(), apart.get());
        ExpectBanded(*apart);
        ASSERT_TRUE(BandBitmap::Of(*apart) == expected) << "round " << round;
        EXPECT_EQ(apart->extents, expected.Bounds());
        // The result may be either operand.
        OwnedBandRegion aCopy = NewOwnedRegion();
        // The copy is taken before the next line overwrites a, because the union into b needs the
        // original a as its other operand.
        CopyBandRegion(aCopy.get(), a.get());
        UnionBandRegions(a.get(), b.get(), a.get());
        UnionBandRegions(aCopy.get(), b.get(), b.get());
        // The lists must be equal box for box: under the invariants an area has just one band
        // list, so writing into an operand may not change the result.
        EXPECT_EQ(BandBoxesText(BoxesOf(*a)), BandBoxesText(BoxesOf(*apart)));
        EXPECT_EQ(BandBoxesText(BoxesOf(*b)), BandBoxesText(BoxesOf(*apart)));
        ExpectBanded(*a);
        ExpectBanded(*b);
    }
}

TEST(BandRegion, StorageShrinksWhenLessThanHalfIsUsed) {
    BlockCountCheck blocks;
    TRegionHandle comb;
    // Builds 20 separate boxes in one band, each 5 wide with a gap of 5: {0, 0, 10, 5}, {0, 10,
    // 10, 15} and so on up to {0, 190, 10, 195}.
    for (std::int16_t k = 0; k < 20; ++k)
        comb.AddRect({0, static_cast<std::int16_t>(10 * k), 10, static_cast<std::int16_t>(10 * k + 5)});
    ASSERT_EQ(comb.Region()->count, 20);
    ExpectBanded(*comb.Region());
    // The pass leaves one box in storage made for 40.
    comb.AddRect({0, 1, 10, 200});
    // The new rectangle covers columns 1 to 200 and so fills the gaps; the first box, 0 to 5,
    // supplies column 0.
    EXPECT_EQ(BoxesOf(*comb.Region()), (BandBoxes{{0, 0, 10, 200}}));
    EXPECT_EQ(comb.Region()->capacity, 1);
    ExpectBanded(*comb.Region());

    // A copy of fewer boxes gives memory back too.
    OwnedBandRegion many = NewOwnedRegion();
    // Rows 0, 2, 4 up to 22, each one row high with an empty row between, so no two bands can
    // merge and 12 boxes remain.
    for (std::int16_t k = 0; k < 12; ++k)
        AddRectToBandRegion({static_cast<std::int16_t>(2 * k), 0, static_cast<std::int16_t>(2 * k + 1), 5}, many.get(),
                            many.get());
    ASSERT_GE(many->capacity, 12);
    ExpectBanded(*many);
    CopyBandRegion(many.get(), comb.Region());
    EXPECT_EQ(many->capacity, 1);
    EXPECT_EQ(BoxesOf(*many), BoxesOf(*comb.Region()));
    ExpectBanded(*many);

    // A pass that keeps no box ends with a fresh one-slot storage.
    OwnedBandRegion stripes = NewOwnedRegion({{0, 0, 2, 5}, {4, 0, 6, 5}, {8, 0, 10, 5}, {12, 0, 14, 5}});
    OwnedBandRegion other = NewOwnedRegion({{1, 0, 3, 5}, {5, 0, 7, 5}});
    // Stands in for the routine called for rows where both regions have boxes, and appends
    // nothing.
    auto nothing = [](TBandRegion*, const RRect16*, const RRect16*, const RRect16*, const RRect16*, std::int16_t,
                      std::int16_t) {};
    // The null routines drop the rows that belong to one region alone, and the overlaps, rows 1 to
    // 2 and 5 to 6, go to the empty routine. The result is also an operand here, so its old
    // storage has to be replaced.
    CombineBands(stripes.get(), stripes.get(), other.get(), nothing, nullptr, nullptr);
    EXPECT_EQ(stripes->count, 0);
    EXPECT_EQ(stripes->capacity, 1);
    // The pass leaves the extents to its caller.
    stripes->extents = {};
    ExpectBanded(*stripes);
}

TEST(BandRegion, CombineBandsHandsEachStretchToItsRoutine) {
    // Only a's own rows: a less b, row by row.
    OwnedBandRegion a = NewOwnedRegion({{0, 0, 10, 10}});
    OwnedBandRegion b = NewOwnedRegion({{3, 20, 5, 30}, {7, 20, 8, 30}});
    auto nothing = [](TBandRegion*, const RRect16*, const RRect16*, const RRect16*, const RRect16*, std::int16_t,
                      std::int16_t) {};
    OwnedBandRegion result = NewOwnedRegion();
    // Stretches are split by rows alone. Rows 3 to 5 and 7 to 8 are dropped although b's columns
    // 20 to 30 never meet a's 0 to 10, which leaves a's rows 0 to 3, 5 to 7 and 8 to 10.
    CombineBands(result.get(), a.get(), b.get(), nothing, AppendBandBoxes, nullptr);
    EXPECT_EQ(BandBoxesText(BoxesOf(*result)), BandBoxesText({{0, 0, 3, 10}, {5, 0, 7, 10}, {8, 0, 10, 10}}));
    result->extents = {0, 0, 10, 10};  // the caller's to set
    ExpectBanded(*result);
    // The overlap rows alone, each band the union of both.
    CombineBands(result.get(), a.get(), b.get(), MergeBandBoxes, nullptr, nullptr);
    EXPECT_EQ(BandBoxesText(BoxesOf(*result)),
              BandBoxesText({{3, 0, 5, 10}, {3, 20, 5, 30}, {7, 0, 8, 10}, {7, 20, 8, 30}}));
    result->extents = {3, 0, 8, 30};
    ExpectBanded(*result);
}

// Runs op against a fresh set-up once for every allocation it makes, failing
// that one: each failure raises -108 and leaves the region as it was; an
// operation whose failed allocation only gave memory back succeeds.
void ExpectFailuresLeaveRegions(const char* what, const std::function<TRegionHandle*()>& setUp,
                                const std::function<void(TRegionHandle&)>& op) {
    SCOPED_TRACE(what);
    BlockCountCheck blocks;
    BandBoxes done;
    std::uint64_t allocations = 0;
    {
        // A first run without faults counts the allocations and keeps the finished boxes. It has
        // its own scope so that its region is gone before the faulty runs start.
        std::unique_ptr<TRegionHandle> handle(setUp());
        // Read after the set-up, so that only the allocations of op are counted.
        const std::uint64_t before = MemTestAllocationCount();
        op(*handle);
        allocations = MemTestAllocationCount() - before;
        done = BoxesOf(*handle->Region());
    }
    // With no allocation the loop below would not run and the test would pass without checking
    // anything.
    ASSERT_GT(allocations, 0u);
    int raised = 0;
    // If op makes three allocations, skip takes 0, 1 and 2, so each of them fails once on a region
    // set up afresh.
    for (std::uint64_t skip = 0; skip < allocations; ++skip) {
        std::unique_ptr<TRegionHandle> handle(setUp());
        // The address is kept as well as the contents: after an error the handle must still hold
        // the same region, not an equal replacement.
        const TBandRegion* region = handle->Region();
        const BandBoxes before = BoxesOf(*region);
        const RRect16 extents = region->extents;
        // Armed after the set-up and disarmed right after op, so that neither building the region
        // nor the checks and the next round meet the fault.
        MemTestFailAllocations(skip, 1);
        const std::optional<std::int16_t> error = RaisedBy([&] { op(*handle); });
        MemTestClearAllocationFailures();
        // Not the storage rule: memory that could not be given back stays.
        EXPECT_EQ(CheckBandRegionInvariants(*handle->Region()), "") << "allocation " << skip;
        if (error) {
            ++raised;
            EXPECT_EQ(*error, kErrNoMemory) << "allocation " << skip;
            EXPECT_EQ(handle->Region(), region) << "allocation " << skip;
            EXPECT_EQ(BoxesOf(*handle->Region()), before) << "allocation " << skip;
            EXPECT_EQ(handle->Region()->extents, extents) << "allocation " << skip;
        } else {
            // No error means that op coped with the failed allocation, and then its result must
            // equal that of the undisturbed run.
            EXPECT_EQ(BoxesOf(*handle->Region()), done) << "allocation " << skip;
        }
    }
    // Ensures that the error branch was taken at least once; otherwise the comparisons with the
    // old region would never have run.
    EXPECT_GT(raised, 0);
}

TEST(BandRegion, FailedAllocationsLeaveTheRegion) {
    // Six steps, 4 rows high and each 3 columns further right: {0, 0, 4, 8}, {4, 3, 8, 11} up to
    // {20, 15, 24, 23}. Neighbouring bands differ in their edges, so all six boxes stay. The
    // caller takes ownership of the handle.
    auto stairs = [] {
        auto* handle = new TRegionHandle;
        for (std::int16_t k = 0; k < 6; ++k)
            handle->AddRect({static_cast<std::int16_t>(4 * k), static_cast<std::int16_t>(3 * k),
                             static_cast<std::int16_t>(4 * k + 4), static_cast<std::int16_t>(3 * k + 8)});
        return handle;
    };
    // The column stands left of the stairs in rows 2 to 22. It cuts the first and last steps in
    // two and adds a box to six bands, so 6 boxes become 14.
    ExpectFailuresLeaveRegions("a pass that doubles its storage", stairs, [](TRegionHandle& h) {
        h.AddRect({2, -20, 22, -10});
    });
    // The rectangle swallows all but column 0 of the first step. Two boxes remain, {0, 0, 4, 30}
    // and {4, 1, 24, 30}, too few for the old storage.
    ExpectFailuresLeaveRegions("a pass that gives memory back", stairs, [](TRegionHandle& h) {
        h.AddRect({0, 1, 24, 30});
    });
    // Built once, before any fault is armed, and only read by the copies.
    const std::unique_ptr<TRegionHandle> source(stairs());
    ExpectFailuresLeaveRegions(
        "a copy that grows", [] { return new TRegionHandle; },
        [&](TRegionHandle& h) { CopyBandRegion(h.Region(), source->Region()); });
    ExpectFailuresLeaveRegions("clear", stairs, [](TRegionHandle& h) { h.Clear(); });
}

TEST(BandRegion, NewRegionFailsWhole) {
    BlockCountCheck blocks;
    // Creating a region must fail whole at either of its first two allocations. When the second
    // fails, the block from the first has to be given back.
    for (std::uint64_t skip = 0; skip < 2; ++skip) {
        TBandRegion* region = nullptr;
        MemTestFailAllocations(skip, 1);
        const std::optional<std::int16_t> error = RaisedBy([&] { region = NewBandRegion(); });
        MemTestClearAllocationFailures();
        // An empty optional compares unequal to any value, so this also fails if nothing was
        // raised.
        EXPECT_EQ(error, kErrNoMemory) << "allocation " << skip;
        EXPECT_EQ(region, nullptr);
    }
}

TEST(BandRegion, DisposedHandleHoldsNothing) {
    BlockCountCheck blocks;
    TRegionHandle handle;
    handle.AddRect({0, 0, 4, 4});
    handle.Dispose();
    EXPECT_EQ(handle.Region(), nullptr);
    RRect16 bounds{1, 1, 1, 1};
    handle.GetBounds(bounds);
    EXPECT_EQ(bounds, RRect16{});
    EXPECT_EQ(handle.TestRect({0, 0, 4, 4}), kRectOutside);
    // A disposed handle is usable again: adding a rectangle gives it a new region that holds
    // nothing of the old one.
    handle.AddRect({1, 1, 2, 2});
    EXPECT_EQ(BoxesOf(*handle.Region()), (BandBoxes{{1, 1, 2, 2}}));
}

TEST(BandRegion, CheckerNamesEachBrokenInvariant) {
    struct Case {
        const char* what;
        BandBoxes boxes;
        RRect16 extents;
    };
    // In all rows but the last the extents are the true bounds of the boxes, so the checker cannot
    // reject them on account of the extents.
    const std::vector<Case> cases = {
        {"an empty box", {{0, 0, 0, 5}}, {0, 0, 0, 5}},
        {"bottoms differ within a band", {{0, 0, 5, 2}, {0, 4, 6, 8}}, {0, 0, 6, 8}},
        {"touching boxes", {{0, 0, 5, 2}, {0, 2, 5, 8}}, {0, 0, 5, 8}},
        {"unsorted boxes", {{0, 4, 5, 8}, {0, 0, 5, 2}}, {0, 0, 5, 8}},
        {"overlapping bands", {{0, 0, 5, 2}, {4, 0, 6, 2}}, {0, 0, 6, 2}},
        {"bands out of order", {{4, 0, 6, 2}, {0, 0, 2, 2}}, {0, 0, 6, 2}},
        {"adjacent bands with the same edges", {{0, 0, 5, 2}, {5, 0, 6, 2}}, {0, 0, 6, 2}},
        {"extents not the bounds", {{0, 0, 5, 2}}, {0, 0, 5, 3}},
    };
    for (const Case& c : cases) {
        // A writable copy, as the case is const. The region below merely points into this vector
        // and must not be passed to FreeBandRegion.
        BandBoxes boxes = c.boxes;
        const TBandRegion region{static_cast<std::int32_t>(boxes.size()), static_cast<std::int32_t>(boxes.size()),
                                 boxes.data(), c.extents};
        EXPECT_NE(CheckBandRegionInvariants(region), "") << c.what;
    }
    RRect16 one{0, 0, 5, 2};
    // The initializer order is capacity, count, boxes, extents: first no slot at all, then one
    // slot with no box but with extents set.
    EXPECT_NE(CheckBandRegionInvariants(TBandRegion{0, 0, &one, {}}), "") << "no slot";
    EXPECT_NE(CheckBandRegionInvariants(TBandRegion{1, 0, &one, one}), "") << "an empty region with extents";
    // The counter-check: a sound region must pass, or a checker that complains about everything
    // would satisfy the lines above.
    EXPECT_EQ(CheckBandRegionInvariants(TBandRegion{1, 1, &one, one}), "");
}

}  // namespace
