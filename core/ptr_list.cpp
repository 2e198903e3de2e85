/*
 * Keeps the pointers packed at the front of one block, so an insertion shifts the tail up to open
 * a gap and a removal shifts it down to close one. Public positions start at 1 while the block is
 * indexed from 0, hence the - 1 in the pointer arithmetic. Growth goes through Reserve, which may
 * move the block, so addresses into it must be taken afterwards. Removals keep the capacity; Clear
 * gives the block up. The iterator holds a position, not an item, and asks the list afresh each
 * time.
 */
#include "core/ptr_list.h"

#include <cstring>
#include <new>

#include "core/failure_frames.h"
#include "core/memory_manager.h"

namespace {

std::uint32_t BytesFor(std::int32_t slots) { return static_cast<std::uint32_t>(slots) * sizeof(void*); }

}  // namespace

RPtrList::~RPtrList() { Clear(); }

RPtrList::RPtrList(RPtrList&& other) noexcept
    : items_(other.items_), count_(other.count_), capacity_(other.capacity_) {
    // The source must let go of the block, or its destructor would free it a second time.
    other.items_ = nullptr;
    other.count_ = other.capacity_ = 0;
}

RPtrList& RPtrList::operator=(RPtrList&& other) noexcept {
    // Without this test, assigning a list to itself would clear it first and lose its items.
    if (this != &other) {
        Clear();
        items_ = other.items_;
        count_ = other.count_;
        capacity_ = other.capacity_;
        other.items_ = nullptr;
        other.count_ = other.capacity_ = 0;
    }
    return *this;
}

void RPtrList::Reserve(std::int32_t capacity) {
    // Keeps the byte count within a signed 32-bit value, which the block moves below take. With
    // 8-byte pointers the limit is 268,435,455 slots.
    if (capacity > 0x7FFFFFFF / static_cast<std::int32_t>(sizeof(void*))) RaiseError(kErrNoMemory, 0);
    items_ = static_cast<void**>(MemReallocate(items_, BytesFor(capacity)));
    capacity_ = capacity;
}

void RPtrList::Grow() { Reserve(capacity_ + kGrowStep); }

void RPtrList::Set(std::int32_t i, void* item) {
    if (i < 1 || i > count_) RaiseError(kErrIndexRange, 0);
    items_[i - 1] = item;
}

std::int32_t RPtrList::IndexOf(const void* item) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (items_[i] == item) return i + 1;
    return 0;
}

void* RPtrList::FindFirst(Predicate predicate, void* data) const {
    void** items = items_;
    for (std::int32_t i = 0; i < count_; ++i)
        if (predicate(items[i], data)) return items[i];
    return nullptr;
}

void RPtrList::InsertAt(std::int32_t i, void* item) {
    if (i < 1 || i > count_ + 1) return;
    if (count_ == capacity_) Grow();
    // With 5 items and i = 2, items 2 to 5 (5 - 2 + 1 = 4) move up one slot; an append moves 0
    // bytes.
    MemCopyOverlapping(items_ + i, items_ + i - 1, static_cast<std::int32_t>(BytesFor(count_ - i + 1)));
    items_[i - 1] = item;
    ++count_;
}

void RPtrList::InsertRange(const RPtrList& source, std::int32_t first, std::int32_t n, std::int32_t at) {
    if (n <= 0 || first < 1 || first > source.count_ - n + 1 || at < 1 || at > count_ + 1) return;
    if (count_ + n > capacity_) {
        // Counts up in steps but reallocates once: capacity 10 with 23 items needed gives 30.
        std::int32_t capacity = capacity_;
        while (capacity < count_ + n) capacity += kGrowStep;
        Reserve(capacity);
    }
    // Inserting a list into itself: take the source items before the gap opens.
    void** copy = nullptr;
    // Taken after Reserve, because when the source is this list its block may just have moved.
    const void* const* from = source.items_ + first - 1;
    if (&source == this) {
        copy = static_cast<void**>(MemAllocate(BytesFor(n)));
        std::memcpy(copy, from, BytesFor(n));
        from = copy;
    }
    MemCopyOverlapping(items_ + at - 1 + n, items_ + at - 1, static_cast<std::int32_t>(BytesFor(count_ - at + 1)));
    std::memcpy(items_ + at - 1, from, BytesFor(n));
    count_ += n;
    MemFree(copy);
}

void RPtrList::RemoveAt(std::int32_t i) { RemoveRange(i, 1); }

void RPtrList::RemoveRange(std::int32_t i, std::int32_t n) {
    if (n <= 0 || i < 1 || i > count_) return;
    // With 10 items, i = 8 and n = 5, n becomes 3 and the move below covers 10 - 8 - 3 + 1 = 0
    // items.
    if (n > count_ - i + 1) n = count_ - i + 1;
    MemCopyOverlapping(items_ + i - 1, items_ + i - 1 + n, static_cast<std::int32_t>(BytesFor(count_ - i - n + 1)));
    count_ -= n;
}

void RPtrList::RemoveFirstMatch(Predicate predicate, void* data) {
    for (std::int32_t i = 0; i < count_; ++i) {
        if (predicate(items_[i], data)) {
            RemoveAt(i + 1);
            return;
        }
    }
}

void* RPtrList::PopFirst() {
    void* item = First();
    RemoveAt(1);
    return item;
}

// Needs no test for an empty list: Last gives nil and RemoveAt ignores position 0.
void* RPtrList::Pop() {
    void* item = Last();
    RemoveAt(count_);
    return item;
}

void RPtrList::ForEach(Function function, void* data) const {
    void** items = items_;
    for (std::int32_t i = 0; i < count_; ++i) function(items[i], data);
}

void RPtrList::FreeAt(FreeFunction function, std::int32_t i) {
    if (i < 1 || i > count_) return;
    // The item is still in the list while the function runs.
    function(items_[i - 1]);
    RemoveAt(i);
}

void RPtrList::FreeAll(FreeFunction function) {
    void** items = items_;
    for (std::int32_t i = 0; i < count_; ++i) function(items[i]);
    Clear();
}

void RPtrList::Clear() {
    void** items = items_;
    items_ = nullptr;
    count_ = capacity_ = 0;
    MemFree(items);
}

RPtrList* RPtrList::Mapped(MapFunction function) const {
    auto* result = new RPtrList();
    RGuarded(
        [&] {
            for (std::int32_t i = 0; i < count_; ++i) result->Append(function(items_[i]));
        },
        [&](RFailureFrame& frame) {
            // The half-built list has no other owner yet, so it is deleted before the error is
            // raised again.
            delete result;
            RaiseError(frame.error, frame.message);
        });
    return result;
}

RPtrListIterator::RPtrListIterator(const RPtrList* list, bool backwards, const void* start)
    : list_(list), backwards_(backwards), start_(start) {
    Reset();
}

void RPtrListIterator::Reset() {
    if (!list_) {
        index_ = 0;
        return;
    }
    if (start_) {
        // A start item held more than once is found at its first position, backwards too.
        index_ = list_->IndexOf(start_);
        // Either value lies just past the end for its direction, so More is false at once.
        if (index_ == 0) index_ = backwards_ ? 0 : list_->Count() + 1;
    } else {
        index_ = backwards_ ? list_->Count() : 1;
    }
}

void* RPtrListIterator::First() {
    Reset();
    return Current();
}

void* RPtrListIterator::Next() {
    index_ += backwards_ ? -1 : 1;
    return Current();
}

bool RPtrListIterator::More() const {
    if (!list_) return false;
    return backwards_ ? index_ >= 1 : index_ <= list_->Count();
}
