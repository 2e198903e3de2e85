/*
 * Exercises a growable list of untyped pointers and its iterator, with addresses inside one static
 * array as items, so tests compare identities and own no items. ListOf builds a list from array
 * indexes, and Contents reads it back by one-based position, which lets a test compare whole
 * sequences after a change. The iterator is driven through First, More and Next, in that order.
 */
#include "core/ptr_list.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Only the addresses matter; the ints are neither read nor written. Indexes must stay below 32,
// hence the i % 32 in the 510-item test.
int gItems[32];
void* Item(int i) { return &gItems[i]; }

std::vector<void*> Contents(const RPtrList& list) {
    std::vector<void*> items;
    for (std::int32_t i = 1; i <= list.Count(); ++i) items.push_back(list.At(i));
    return items;
}

RPtrList ListOf(std::initializer_list<int> indexes) {
    RPtrList list;
    for (int i : indexes) list.Append(Item(i));
    return list;
}

TEST(PtrList, EmptyListHasNoStorageAndGrowsBy10) {
    RPtrList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Items(), nullptr);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    EXPECT_EQ(list.Pop(), nullptr);
    EXPECT_EQ(list.PopFirst(), nullptr);
    list.Append(Item(0));
    EXPECT_EQ(list.Capacity(), 10);
    for (int i = 1; i < 10; ++i) list.Append(Item(i));
    EXPECT_EQ(list.Capacity(), 10);
    list.Append(Item(10));
    EXPECT_EQ(list.Capacity(), 20);
    EXPECT_EQ(list.Count(), 11);
    // Clear gives the storage back as well as the items, so capacity returns to 0 instead of
    // staying at 20.
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Items(), nullptr);
}

TEST(PtrList, PositionsAreOneBasedAndOutOfRangeIsIgnored) {
    RPtrList list = ListOf({1, 2, 3});
    EXPECT_EQ(list.At(0), nullptr);
    EXPECT_EQ(list.At(1), Item(1));
    EXPECT_EQ(list.At(3), Item(3));
    EXPECT_EQ(list.At(4), nullptr);

    list.InsertAt(5, Item(9));  // count + 2
    list.InsertAt(0, Item(9));
    list.InsertAfter(-1, Item(9));
    list.InsertAfter(4, Item(9));
    list.RemoveAt(0);
    list.RemoveAt(4);
    EXPECT_EQ(Contents(list), Contents(ListOf({1, 2, 3})));

    list.InsertAfter(0, Item(0));
    list.InsertAt(5, Item(4));
    list.InsertAt(3, Item(8));
    EXPECT_EQ(Contents(list), Contents(ListOf({0, 1, 8, 2, 3, 4})));

    // Unlike insertion and removal, Set raises on a bad position: the list has six items, so 7 and
    // 0 both fail.
    EXPECT_EQ(RTryCatch([&] { list.Set(7, Item(5)); }), kErrIndexRange);
    EXPECT_EQ(RTryCatch([&] { list.Set(0, Item(5)); }), kErrIndexRange);
    list.Set(6, Item(5));
    EXPECT_EQ(list.Last(), Item(5));
}

TEST(PtrList, FindingAndRemoving) {
    RPtrList list = ListOf({1, 2, 3, 2, 4});
    EXPECT_EQ(list.IndexOf(Item(2)), 2);
    EXPECT_EQ(list.IndexOf(Item(7)), 0);
    // Only the first match goes: position 2 is removed and the equal item at position 4 stays.
    list.Remove(Item(2));
    EXPECT_EQ(Contents(list), Contents(ListOf({1, 3, 2, 4})));

    auto isItem4 = [](void* item, void*) { return item == Item(4); };
    EXPECT_EQ(list.FindFirst(isItem4, nullptr), Item(4));
    list.RemoveFirstMatch(isItem4, nullptr);
    EXPECT_EQ(list.FindFirst(isItem4, nullptr), nullptr);

    list.RemoveRange(2, 5);  // clipped to the list
    EXPECT_EQ(Contents(list), Contents(ListOf({1})));
    EXPECT_EQ(list.PopFirst(), Item(1));
    EXPECT_TRUE(list.IsEmpty());
}

TEST(PtrList, InsertRangeGrowsInStepsOf10) {
    RPtrList source = ListOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    RPtrList list = ListOf({20, 21});
    // The arguments are source, first position, count and target position: twelve items from
    // source position 2 land before item 21, and 14 items need two steps of ten.
    list.InsertRange(source, 2, 12, 2);
    EXPECT_EQ(list.Capacity(), 20);
    EXPECT_EQ(Contents(list), Contents(ListOf({20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 21})));

    list.InsertRange(source, 12, 3, 1);  // past the source's end: ignored
    EXPECT_EQ(list.Count(), 14);

    RPtrList self = ListOf({1, 2, 3});
    // Source and target are one list here, so the inserted items must be the ones it held before
    // the gap opened.
    self.InsertRange(self, 1, 3, 2);
    EXPECT_EQ(Contents(self), Contents(ListOf({1, 1, 2, 3, 2, 3})));
}

TEST(PtrList, WalksAndFreeing) {
    RPtrList list = ListOf({1, 2, 3});
    int sum = 0;
    list.ForEach([](void* item, void* data) { *static_cast<int*>(data) += static_cast<int>(static_cast<int*>(item) - gItems); },
                 &sum);
    EXPECT_EQ(sum, 6);

    // Mapped hands back a new list that the caller must delete. The pointer is an int*, so + 10
    // turns item 1 into item 11.
    std::unique_ptr<RPtrList> mapped(
        list.Mapped([](void* item) -> void* { return static_cast<int*>(item) + 10; }));
    EXPECT_EQ(Contents(*mapped), Contents(ListOf({11, 12, 13})));

    // Static, so the captureless callbacks can reach it, and therefore cleared in case the test
    // runs again in the same process.
    static std::vector<void*> freed;
    freed.clear();
    list.FreeAt([](void* item) { freed.push_back(item); }, 2);
    EXPECT_EQ(Contents(list), Contents(ListOf({1, 3})));
    list.FreeAll([](void* item) { freed.push_back(item); });
    EXPECT_EQ(freed, Contents(ListOf({2, 1, 3})));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(PtrList, FailedGrowthKeepsTheList) {
    // 520 slots need a large block, which always asks the system.
    RPtrList list;
    // 510 items fill 51 steps of ten exactly, so the next Append has to grow and meets the forced
    // failure.
    for (int i = 0; i < 510; ++i) list.Append(Item(i % 32));
    void** storage = list.Items();
    WinTestFailGlobalAlloc(0, 1);
    EXPECT_EQ(RTryCatch([&] { list.Append(Item(0)); }), kErrNoMemory);
    WinTestClearGlobalAllocFailures();
    EXPECT_EQ(list.Count(), 510);
    EXPECT_EQ(list.Capacity(), 510);
    // The old block must still be in place after the failed growth, neither released nor replaced.
    EXPECT_EQ(list.Items(), storage);
    EXPECT_EQ(list.At(510), Item(509 % 32));
    list.Append(Item(1));
    EXPECT_EQ(list.Capacity(), 520);
}

TEST(PtrListIterator, ForwardsBackwardsAndFromAStartItem) {
    RPtrList list = ListOf({1, 2, 3});
    struct Case {
        bool backwards;
        void* start;
        std::vector<void*> expected;
    };
    const Case cases[] = {
        {false, nullptr, {Item(1), Item(2), Item(3)}},
        {true, nullptr, {Item(3), Item(2), Item(1)}},
        {false, Item(2), {Item(2), Item(3)}},
        {true, Item(2), {Item(2), Item(1)}},
        {false, Item(9), {}},
    };
    for (const Case& c : cases) {
        RPtrListIterator it(&list, c.backwards, c.start);
        std::vector<void*> seen;
        // More tells whether the last First or Next delivered an item, not whether another
        // follows; testing it before using p keeps the final null out.
        for (void* p = it.First(); it.More(); p = it.Next()) seen.push_back(p);
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(it.Next(), nullptr);
    }
    RPtrListIterator back(&list, true);
    EXPECT_EQ(back.First(), Item(3));
    EXPECT_EQ(back.Next(), Item(2));
    EXPECT_EQ(back.Next(), Item(1));
    EXPECT_EQ(back.Next(), nullptr);
    EXPECT_FALSE(back.More());

    RPtrListIterator none(nullptr);
    EXPECT_EQ(none.First(), nullptr);
    EXPECT_FALSE(none.More());
}

}  // namespace
