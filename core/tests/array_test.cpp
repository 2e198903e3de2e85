/*
 * Checks RArray, a growable array of fixed-size raw elements with positions counted from 1, and
 * RArrayIterator, which walks its slots. Elements go in and come out through untyped addresses, so
 * small helpers build arrays from int lists and copy them back into vectors for comparison. The
 * tests cover slot size, growth, edits inside and outside the bounds, ranges taken from the array
 * itself, and walks in both directions.
 */
#include "core/array.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"

namespace {

struct Six {
    std::uint8_t bytes[6];
};

Six SixOf(std::uint8_t v) {
    Six s;
    std::memset(s.bytes, v, sizeof s.bytes);
    return s;
}

std::vector<int> Ints(const RArray& array) {
    std::vector<int> values;
    for (std::int32_t i = 1; i <= array.Count(); ++i) {
        int v;
        std::memcpy(&v, array.At(i), sizeof v);
        values.push_back(v);
    }
    return values;
}

RArray IntArray(std::initializer_list<int> values) {
    RArray array(sizeof(int));
    for (int v : values) array.Append(&v);
    return array;
}

TEST(Array, StrideRoundsLargeElementsTo4) {
    // Sizes up to 4 are their own stride; larger ones round up to a multiple of 4, so 5 takes 8
    // and 9 takes 12.
    const struct {
        std::int16_t size, stride;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 8}, {6, 8}, {8, 8}, {9, 12}};
    for (const auto& c : cases) EXPECT_EQ(RArray(c.size).Stride(), c.stride) << c.size;
}

TEST(Array, GrowthSequence) {
    RArray array(4);
    std::vector<std::int32_t> capacities;
    for (int i = 0; i < 22; ++i) {
        array.Append(&i);
        if (capacities.empty() || capacities.back() != array.Capacity()) capacities.push_back(array.Capacity());
    }
    // Storage grows by one slot up to 16 and then by two: the 17th element makes 18, the 19th 20
    // and the 21st 22.
    const std::vector<std::int32_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 22};
    EXPECT_EQ(capacities, expected);
}

TEST(Array, InsertRemoveAndIndexOf) {
    RArray array = IntArray({1, 2, 3});
    int zero = 0, nine = 9;
    EXPECT_EQ(array.InsertFirst(&zero), 4);
    EXPECT_EQ(array.InsertAfter(2, &nine), 5);
    // The insert calls answer the count after the call, so a second 5 means that nothing went in.
    EXPECT_EQ(array.InsertAt(9, &nine), 5);  // outside 1..count + 1
    EXPECT_EQ(Ints(array), (std::vector<int>{0, 1, 9, 2, 3}));
    EXPECT_EQ(array.IndexOf(&nine), 3);
    array.RemoveAt(3);
    array.RemoveAt(99);
    EXPECT_EQ(Ints(array), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(array.IndexOf(&nine), 0);
    EXPECT_EQ(array.At(0), nullptr);
    EXPECT_EQ(array.At(5), nullptr);
    int last;
    std::memcpy(&last, array.Last(), sizeof last);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(RArray(4).Last(), nullptr);
}

TEST(Array, SixByteElementsCompareSixBytes) {
    RArray array(6);
    for (std::uint8_t v : {1, 2, 3}) {
        Six s = SixOf(v);
        array.Append(&s);
    }
    EXPECT_EQ(static_cast<std::uint8_t*>(array.At(2)) - static_cast<std::uint8_t*>(array.At(1)), 8);
    // The two padding bytes of each slot are never compared.
    std::memset(static_cast<std::uint8_t*>(array.At(2)) + 6, 0x77, 2);
    Six two = SixOf(2);
    EXPECT_EQ(array.IndexOf(&two), 2);
    two.bytes[5] = 9;
    EXPECT_EQ(array.IndexOf(&two), 0);
}

TEST(Array, SetAtWritesSlotsInsideTheStorageOnly) {
    RArray array = IntArray({1, 2});
    int seven = 7;
    std::memcpy(array.SetAt(2, &seven), &seven, sizeof seven);
    EXPECT_EQ(Ints(array), (std::vector<int>{1, 7}));
    // The limit is the capacity, not the count: its last slot is answered even for a null source,
    // while 0 and capacity + 1 raise.
    EXPECT_NE(array.SetAt(array.Capacity(), nullptr), nullptr);
    EXPECT_EQ(RTryCatch([&] { array.SetAt(array.Capacity() + 1, &seven); }), kErrIndexRange);
    EXPECT_EQ(RTryCatch([&] { array.SetAt(0, &seven); }), kErrIndexRange);
}

TEST(Array, RangesCloneAndAssign) {
    RArray array = IntArray({1, 2, 3});
    RArray source = IntArray({10, 11, 12, 13});
    array.InsertRange(source, 2, 2, 2);
    EXPECT_EQ(Ints(array), (std::vector<int>{1, 11, 12, 2, 3}));
    EXPECT_EQ(array.Capacity(), 5);  // exactly count + n
    // The arguments are source, first element, number and target position. Here the array is its
    // own source and its 5 slots are full, so elements 1 and 2 must survive the growth to 7 before
    // they land at 6.
    array.InsertRange(array, 1, 2, 6);
    EXPECT_EQ(Ints(array), (std::vector<int>{1, 11, 12, 2, 3, 1, 11}));

    std::unique_ptr<RArray> copy(array.Clone());
    EXPECT_EQ(Ints(*copy), Ints(array));
    EXPECT_NE(copy->Data(), array.Data());

    RArray other = IntArray({5});
    other.Assign(source);
    EXPECT_EQ(Ints(other), Ints(source));

    RArray shorts(2);
    short s = 4;
    shorts.Append(&s);
    shorts.Assign(source);  // another element size: unchanged
    EXPECT_EQ(shorts.Count(), 1);
    EXPECT_EQ(shorts.ElementSize(), 2);
}

TEST(ArrayIterator, WalksAddresses) {
    RArray array = IntArray({1, 2, 3, 4});
    struct Case {
        bool backwards;
        std::int32_t start;
        std::vector<int> expected;
    };
    const Case cases[] = {{false, 0, {1, 2, 3, 4}}, {true, 0, {4, 3, 2, 1}}, {false, 3, {3, 4}}, {true, 2, {2, 1}}};
    // A start of 0 means the natural end for the direction: element 1 forwards, the last one
    // backwards. Backwards from 2 gives 2, 1.
    for (const Case& c : cases) {
        RArrayIterator it(&array, c.backwards, c.start);
        std::vector<int> seen;
        // More must be asked after First and after each Next, before the address is read.
        for (void* e = it.First(); it.More(); e = it.Next()) {
            int v;
            std::memcpy(&v, e, sizeof v);
            seen.push_back(v);
        }
        EXPECT_EQ(seen, c.expected);
    }
    RArray empty(4);
    RArrayIterator none(&empty);
    none.First();
    EXPECT_FALSE(none.More());
}

}  // namespace
