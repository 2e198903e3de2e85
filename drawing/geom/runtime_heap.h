// The runtime heap of the geometry: the store's pages and the arrays that
// geometry routines hand to their callers (flattened and dashed polylines,
// device points, crossings, arc nodes). These come from the C heap, not from
// the core allocator, and their routines report running out of memory by an
// empty result instead of a failure.
//
// GeomArray<T> owns one such block: movable, not copyable; Clone copies
// explicitly. T must be trivially copyable (points, flags, crossings).
// Storage is zero-filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Zero-filled block of n bytes; nil on failure (or when the test switch
// says so). n of 0 takes a 1-byte block.
void* RuntimeHeapAllocate(std::size_t n);
// Resizes a block (nil allocates); nil on failure, the old block kept.
void* RuntimeHeapReallocate(void* block, std::size_t n);
void RuntimeHeapFree(void* block);

// Test control: the next `successes` allocations succeed, every later one
// fails, until RuntimeHeapTestReset. A negative count never fails.
void RuntimeHeapTestFailAfter(int successes);
void RuntimeHeapTestReset();

// Raises -108 (out of memory), for the callers that answer a failed array
// with a failure rather than an empty result.
[[noreturn]] void RaiseHeapExhausted();

template <class T>
class GeomArray {
    static_assert(std::is_trivially_copyable_v<T>, "geometry arrays hold plain records");

public:
    GeomArray() = default;
    ~GeomArray() { RuntimeHeapFree(data_); }
    GeomArray(GeomArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    GeomArray& operator=(GeomArray&& other) noexcept {
        if (this != &other) {
            RuntimeHeapFree(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    GeomArray(const GeomArray&) = delete;
    GeomArray& operator=(const GeomArray&) = delete;

    // An array of n zeroed (for PathPoint: default) elements; empty when the
    // heap fails.
    static GeomArray Make(std::size_t n) {
        GeomArray array;
        if (n > SIZE_MAX / sizeof(T)) return array;
        void* block = RuntimeHeapAllocate(n * sizeof(T));
        if (!block) return array;
        array.data_ = static_cast<T*>(block);
        array.size_ = n;
        for (std::size_t i = 0; i < n; ++i) new (array.data_ + i) T();
        return array;
    }

    // As Make, but raises -108 when the heap fails.
    static GeomArray MakeOrRaise(std::size_t n) {
        GeomArray array = Make(n);
        if (!array) RaiseHeapExhausted();
        return array;
    }

    // Changes the size, keeping the leading elements; new ones are made
    // without values. False (and the array unchanged) when the heap fails.
    bool Resize(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T)) return false;
        void* block = RuntimeHeapReallocate(data_, n * sizeof(T));
        if (!block) return false;
        data_ = static_cast<T*>(block);
        for (std::size_t i = size_; i < n; ++i) new (data_ + i) T();
        size_ = n;
        return true;
    }

    GeomArray Clone() const {
        GeomArray copy = Make(size_);
        if (copy.size_ == size_ && size_ > 0) std::memcpy(static_cast<void*>(copy.data_), data_, size_ * sizeof(T));
        return copy;
    }

    void Clear() {
        RuntimeHeapFree(data_);
        data_ = nullptr;
        size_ = 0;
    }

    bool Empty() const { return size_ == 0; }
    explicit operator bool() const { return data_ != nullptr; }
    std::size_t Size() const { return size_; }
    T* Data() { return data_; }
    const T* Data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};
