#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/failure_frames.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/geom/sine_table.h"
#include "drawing/geom/transform_store.h"

namespace {

constexpr TransformHandleValue T(std::uint32_t index) { return kTranslationHandleBit | index; }

TEST(FuzzyZero, LevelsHoldHalfTheSpacingAtK) {
    struct Case {
        double level;
        double largestZero;
    };
    const Case cases[] = {{gFuzzy2e15, 0.125}, {gFuzzy5e14, 0.03125}, {gFuzzy5e12, std::ldexp(1.0, -11)},
                          {gFuzzy5e10, std::ldexp(1.0, -18)}, {gFuzzy3e9, std::ldexp(1.0, -22)}};
    for (const Case& c : cases) {
        EXPECT_TRUE(IsFuzzyZero(c.largestZero, c.level)) << c.level;
        EXPECT_TRUE(IsFuzzyZero(-c.largestZero, c.level)) << c.level;
        EXPECT_FALSE(IsFuzzyZero(c.largestZero * 1.0001, c.level)) << c.level;
        EXPECT_FALSE(IsFuzzyZero(-c.largestZero * 1.0001, c.level)) << c.level;
    }
}

TEST(SineTable, QuadrantsAndRounding) {
    const SinCos zero = LookupSinCos(0);
    EXPECT_EQ(zero.sin, 0.0);
    EXPECT_EQ(zero.cos, 1.0);
    const SinCos eighth = LookupSinCos(8192);
    EXPECT_EQ(eighth.sin, 1.0 / std::sqrt(2.0));
    EXPECT_EQ(eighth.cos, 1.0 / std::sqrt(2.0));
    const SinCos quarter = LookupSinCos(16384);
    EXPECT_EQ(quarter.sin, 1.0);
    EXPECT_EQ(quarter.cos, 0.0);
    // 65535 rounds up to a whole turn.
    EXPECT_EQ(LookupSinCos(65535).sin, 0.0);
    EXPECT_EQ(LookupSinCos(1).sin, 0.0);
    for (std::uint32_t a = 0; a < 65536; a += 52) {
        const double radians = ((a + 2) & ~3u & 0xFFFFu) * (2 * M_PI / 65536.0);
        const SinCos sc = LookupSinCos(static_cast<std::uint16_t>(a));
        ASSERT_NEAR(sc.sin, std::sin(radians), 1e-12) << a;
        ASSERT_NEAR(sc.cos, std::cos(radians), 1e-12) << a;
    }
}

// A fresh store for each test of the allocation rules.
class StoreTest : public testing::Test {
protected:
    void TearDown() override {
        RuntimeHeapTestReset();
        EXPECT_TRUE(store.CheckInvariants());
    }
    TransformStore store;
};

TEST_F(StoreTest, AllocationSequence) {
    // Each step: an allocation (translation or matrix) or a release, and the
    // handle given out.
    struct Step {
        char op;  // 't' new translation, 'm' new matrix, 'r' release the handle given
        TransformHandleValue handle;
    };
    const Step steps[] = {
        {'t', T(1)},  {'m', 1},  {'t', T(2)},
        {'r', T(2)},  {'t', T(2)},  // the newest record of a page: its slot comes back at once
        {'t', T(3)},  {'t', T(4)},  {'t', T(5)}, {'t', T(6)}, {'t', T(7)},
        {'t', T(8)},                // page 0 is full: page 1 opens at slot 0
        {'r', T(3)},  {'t', T(9)},  // a hole below a fill mark waits while a page has room above its mark
        {'r', T(8)},  {'t', T(10)}, // so does slot 0 of a page (its mark never drops below 1)
        {'r', T(7)},  {'r', T(6)},  {'t', T(6)},  // the mark fell past both released slots
        {'m', 2},
    };
    for (const Step& s : steps) {
        if (s.op == 'r') {
            store.Release(s.handle);
        } else {
            const TransformHandleValue h = s.op == 't' ? store.NewTranslation(1.0f, 2.0f)
                                                       : store.NewMatrix(0, 0, 2, 0, 0, 2, 0, 0, 1);
            EXPECT_EQ(h, s.handle);
        }
        ASSERT_TRUE(store.CheckInvariants());
    }
    EXPECT_EQ(store.FillMark(true, 0), 7);
    EXPECT_EQ(store.FreeCount(true, 0), 2);  // slots 3 and 7
    EXPECT_EQ(store.FillMark(true, 1), 3);
    EXPECT_EQ(store.FreeCount(true, 1), 6);
}

TEST_F(StoreTest, FullPagesGiveTheFirstPageWithTheMostFreeSlots) {
    std::vector<TransformHandleValue> handles;
    for (int i = 0; i < 6 * 8 - 1; ++i) handles.push_back(store.NewTranslation(1.0f, 0.0f));
    ASSERT_EQ(store.PageCount(true), 6);
    // Free counts 0, 3, 0, 0, 2, 3 (slot 0 of page 0 is reserved; handles[i]
    // is page (i+1)/8, slot (i+1)%8). Release low slots so the marks stay 8.
    for (std::uint32_t index : {9u, 10u, 11u, 33u, 34u, 41u, 42u, 43u}) store.Release(T(index));
    EXPECT_EQ(store.FreeCount(true, 1), 3);
    EXPECT_EQ(store.FreeCount(true, 5), 3);
    EXPECT_EQ(store.NewTranslation(1.0f, 1.0f), T(9));   // page 1: the first of the largest
    EXPECT_EQ(store.NewTranslation(1.0f, 1.0f), T(41));  // page 5 now has the most
    EXPECT_EQ(store.NewTranslation(1.0f, 1.0f), T(10));  // 2, 2, 2: page 1 again
}

TEST_F(StoreTest, ReductionOnCreation) {
    EXPECT_EQ(store.NewTranslation(1e-7f, -1e-7f), 0u);
    EXPECT_TRUE(IsTranslationHandle(store.NewTranslation(3e-7f, 0.0f)));
    EXPECT_EQ(store.NewMatrix(0, 0, 1, 0, 0, 1, 0, 0, 1), 0u);
    const TransformHandleValue move = store.NewMatrix(5, 6, 1, 0, 0, 1, 0, 0, 1);
    ASSERT_TRUE(IsTranslationHandle(move));
    EXPECT_EQ(store.LookupTranslation(move)->tx, 5.0f);
    EXPECT_EQ(store.LookupTranslation(move)->ty, 6.0f);
    EXPECT_EQ(store.NewMatrix(0, 0, 1.0000001f, 0, 0, 1, 0, 0, 1), 0u);
}

TEST_F(StoreTest, LookupOfZeroIsTheReservedIdentity) {
    const TransformMatrix* m = store.LookupMatrix(0);
    EXPECT_EQ(m->m11, 1.0f);
    EXPECT_EQ(m->w, 1.0f);
    EXPECT_EQ(m->tx, 0.0f);
    store.Release(0);
    store.Release(T(0));
    EXPECT_EQ(store.NewMatrix(0, 0, 2, 0, 0, 2, 0, 0, 1), 1u);
    EXPECT_EQ(store.NewTranslation(1, 1), T(1));
}

TEST_F(StoreTest, SecondReleaseIsIgnoredAndLiveRecordsMayHoldTheMarkerValue) {
    // Real translations whose first number equals the free-slot marker.
    std::vector<TransformHandleValue> handles;
    for (int i = 1; i <= 7; ++i) handles.push_back(store.NewTranslation(kFreeSlotMarker, static_cast<float>(i)));
    ASSERT_EQ(handles.back(), T(7));
    store.Release(T(3));
    store.Release(T(3));  // detected: slot 3 is not in use any more
    EXPECT_EQ(store.FreeCount(true, 0), 1);
    EXPECT_TRUE(store.CheckInvariants());
    // Page 0 is full to its mark: the record goes into its free slot, not
    // into slot 1, whose live record holds the marker value.
    EXPECT_EQ(store.NewTranslation(kFreeSlotMarker, 30.0f), T(3));
    EXPECT_EQ(store.LookupTranslation(T(1))->ty, 1.0f);
    EXPECT_EQ(store.LookupTranslation(T(3))->ty, 30.0f);
    store.Release(T(5));
    EXPECT_EQ(RTryCatch([&] { store.LookupTranslation(T(5)); }), kErrGeneral);
    EXPECT_EQ(RTryCatch([&] { store.LookupMatrix(T(1)); }), kErrGeneral);
}

TEST_F(StoreTest, FailedGrowthRaisesAndLeavesTheStoreAsItWas) {
    for (int i = 0; i < 7; ++i) store.NewTranslation(1.0f, 1.0f);
    ASSERT_EQ(store.PageCount(true), 1);
    RuntimeHeapTestFailAfter(0);
    EXPECT_EQ(RTryCatch([&] { store.NewTranslation(1.0f, 1.0f); }), kErrNoMemory);
    EXPECT_EQ(store.PageCount(true), 1);
    // Table growth: fill ten pages, then fail each of the reallocations.
    RuntimeHeapTestReset();
    for (int i = 0; i < 9 * 8; ++i) store.NewTranslation(1.0f, 1.0f);
    ASSERT_EQ(store.PageCount(true), 10);
    for (int successes = 0; successes < 4; ++successes) {
        RuntimeHeapTestFailAfter(successes);
        EXPECT_EQ(RTryCatch([&] { store.NewTranslation(1.0f, 1.0f); }), kErrNoMemory) << successes;
        EXPECT_EQ(store.PageCount(true), 10);
        EXPECT_TRUE(store.CheckInvariants());
    }
    RuntimeHeapTestReset();
    EXPECT_EQ(store.NewTranslation(1.0f, 1.0f), T(80));
}

TEST(StoreLimit, RefusesPastTheLastEncodablePage) {
    TransformStore store(TransformStore::Role::kLocal, 2);
    for (int i = 0; i < 15; ++i) store.NewMatrix(0, 0, 2, 0, 0, 2, 0, 0, 1);
    EXPECT_EQ(RTryCatch([&] { store.NewMatrix(0, 0, 2, 0, 0, 2, 0, 0, 1); }), kErrGeneral);
    store.Release(9);
    EXPECT_EQ(store.NewMatrix(0, 0, 3, 0, 0, 3, 0, 0, 1), 9u);
}

}  // namespace
