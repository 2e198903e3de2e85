// RArray: a 1-based array of fixed-size elements stored inline.
//
// Elements are element-size bytes, laid out at the stride: the element size
// when it is at most 4, else rounded up to a multiple of 4 (so elements are
// 4-byte aligned at most). An element argument is the address of
// element-size bytes. Allocation failures raise -108 and leave the array as
// it was.
#pragma once

#include <cstdint>

class RArray {
public:
    explicit RArray(std::int16_t elementSize);
    ~RArray();
    RArray(RArray&& other) noexcept;
    RArray& operator=(RArray&& other) noexcept;
    RArray(const RArray&) = delete;
    RArray& operator=(const RArray&) = delete;

    std::int32_t Count() const { return count_; }
    std::int32_t Capacity() const { return capacity_; }
    std::int16_t ElementSize() const { return elementSize_; }
    std::int16_t Stride() const { return stride_; }
    void* Data() const { return data_; }

    // Address of element i, nil when i is outside 1..count.
    void* At(std::int32_t i) const;
    // Address of slot i (1..capacity), copying the element in when one is
    // given. Raises -8 outside the allocated slots.
    void* SetAt(std::int32_t i, const void* element);
    // Address of the last element, nil when empty.
    void* Last() const { return At(count_); }
    // First position whose element-size bytes equal the element's, 0 when none.
    std::int32_t IndexOf(const void* element) const;

    // Inserts before position i (1..count + 1; others are ignored) and answers the count.
    std::int32_t InsertAt(std::int32_t i, const void* element);
    std::int32_t InsertFirst(const void* element) { return InsertAt(1, element); }
    std::int32_t InsertAfter(std::int32_t i, const void* element) { return InsertAt(i + 1, element); }
    std::int32_t Append(const void* element) { return InsertAt(count_ + 1, element); }
    // n elements of source from its position first, before position at;
    // grows to exactly count + n when needed. Invalid ranges are ignored.
    void InsertRange(const RArray& source, std::int32_t first, std::int32_t n, std::int32_t at);
    // Removes element i (outside 1..count nothing happens).
    void RemoveAt(std::int32_t i);
    void Clear();
    // A new array (from the allocator) with copies of all elements.
    RArray* Clone() const;
    // Copies the other's elements when the element sizes are equal; otherwise nothing.
    void Assign(const RArray& other);
    // Capacity + capacity / 16 + 1.
    void Grow();

private:
    std::uint8_t* Slot(std::int32_t i) const { return data_ + static_cast<std::uint32_t>(i - 1) * stride_; }
    void Reserve(std::int32_t capacity);

    std::uint8_t* data_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t capacity_ = 0;
    std::int16_t elementSize_ = 0;
    std::int16_t stride_ = 0;
};

// Walks an array's element addresses forwards or backwards:
//     for (void* e = it.First(); it.More(); e = it.Next()) ...
class RArrayIterator {
public:
    // Starts at startIndex when it is not 0, else at element 1 (the last when backwards).
    explicit RArrayIterator(const RArray* array, bool backwards = false, std::int32_t startIndex = 0);

    void* First();
    void* Next();
    bool More() const;
    std::int32_t Index() const { return index_; }

private:
    void Reset();

    const RArray* array_ = nullptr;
    std::int32_t index_ = 0;
    std::int32_t start_ = 0;
    bool backwards_ = false;
};
