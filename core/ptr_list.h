// RPtrList: a 1-based list of untyped pointers that grows by 10 slots.
//
// It owns its storage, not what the pointers name. A default-constructed
// list is empty and holds no storage. Out-of-range positions are ignored by
// insertions and removals and answered with nil by the readers; only Set
// raises (-8). Allocation failures raise -108 and leave the list as it was.
#pragma once

#include <cstdint>

class RPtrList {
public:
    using Predicate = bool (*)(void* item, void* data);
    using Function = void (*)(void* item, void* data);
    using FreeFunction = void (*)(void* item);
    using MapFunction = void* (*)(void* item);

    static constexpr std::int32_t kGrowStep = 10;

    constexpr RPtrList() = default;
    ~RPtrList();
    RPtrList(RPtrList&& other) noexcept;
    RPtrList& operator=(RPtrList&& other) noexcept;
    RPtrList(const RPtrList&) = delete;
    RPtrList& operator=(const RPtrList&) = delete;

    std::int32_t Count() const { return count_; }
    std::int32_t Capacity() const { return capacity_; }
    bool IsEmpty() const { return count_ == 0; }

    // Item i, nil when i is outside 1..count.
    void* At(std::int32_t i) const { return i >= 1 && i <= count_ ? items_[i - 1] : nullptr; }
    // Replaces item i; raises -8 when i is outside 1..count.
    void Set(std::int32_t i, void* item);
    void* First() const { return At(1); }
    void* Last() const { return At(count_); }
    // First position of the pointer, 0 when absent.
    std::int32_t IndexOf(const void* item) const;
    void* FindFirst(Predicate predicate, void* data) const;

    void Append(void* item) { InsertAt(count_ + 1, item); }
    void Push(void* item) { Append(item); }
    // Before position i, for 1 <= i <= count + 1.
    void InsertAt(std::int32_t i, void* item);
    // After position i, for 0 <= i <= count (0 puts the item first).
    void InsertAfter(std::int32_t i, void* item) { InsertAt(i + 1, item); }
    // n items of source from its position first, before position at. The
    // source range must lie inside the source and at inside 1..count + 1;
    // otherwise nothing happens. The source may be this list.
    void InsertRange(const RPtrList& source, std::int32_t first, std::int32_t n, std::int32_t at);

    void RemoveAt(std::int32_t i);
    // n items from position i; the part of the range outside the list is ignored.
    void RemoveRange(std::int32_t i, std::int32_t n);
    void Remove(const void* item) { RemoveAt(IndexOf(item)); }
    void RemoveFirstMatch(Predicate predicate, void* data);
    // Removes and answers item 1, nil when empty.
    void* PopFirst();
    // Removes and answers the last item, nil when empty.
    void* Pop();

    // The walks read the storage as it was when they began and the count
    // afresh after each call; the function must not change the list.
    void ForEach(Function function, void* data) const;
    void FreeAt(FreeFunction function, std::int32_t i);
    // function(item) for every item in order, then the storage is freed.
    void FreeAll(FreeFunction function);
    void Clear();
    // A new list (from the allocator) of function(item) for every item.
    RPtrList* Mapped(MapFunction function) const;
    // Capacity + 10.
    void Grow();

    void** Items() const { return items_; }

private:
    void Reserve(std::int32_t capacity);

    void** items_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t capacity_ = 0;
};

// Walks a list forwards or backwards:
//     for (void* p = it.First(); it.More(); p = it.Next()) ...
class RPtrListIterator {
public:
    // Starts at the start item when one is given, else at the first item (the
    // last when backwards). A start item not in the list starts past the end.
    explicit RPtrListIterator(const RPtrList* list, bool backwards = false, const void* start = nullptr);

    void Reset();
    void* First();
    void* Next();
    bool More() const;
    void* Current() const { return list_ ? list_->At(index_) : nullptr; }
    std::int32_t Index() const { return index_; }

private:
    const RPtrList* list_ = nullptr;
    std::int32_t index_ = 0;
    bool backwards_ = false;
    const void* start_ = nullptr;
};
