#include "core/array.h"

#include <cstring>

#include "core/failure_frames.h"
#include "core/memory_manager.h"

namespace {

std::int16_t ElementStrideFor(std::int16_t elementSize) {
    if (elementSize <= 4) return elementSize < 0 ? 0 : elementSize;
    return static_cast<std::int16_t>((elementSize + 3) & ~3);
}

}  // namespace

RArray::RArray(std::int16_t elementSize)
    : elementSize_(elementSize < 0 ? 0 : elementSize), stride_(ElementStrideFor(elementSize)) {}

RArray::~RArray() { Clear(); }

RArray::RArray(RArray&& other) noexcept
    : data_(other.data_),
      count_(other.count_),
      capacity_(other.capacity_),
      elementSize_(other.elementSize_),
      stride_(other.stride_) {
    other.data_ = nullptr;
    other.count_ = other.capacity_ = 0;
}

RArray& RArray::operator=(RArray&& other) noexcept {
    if (this != &other) {
        Clear();
        data_ = other.data_;
        count_ = other.count_;
        capacity_ = other.capacity_;
        elementSize_ = other.elementSize_;
        stride_ = other.stride_;
        other.data_ = nullptr;
        other.count_ = other.capacity_ = 0;
    }
    return *this;
}

void RArray::Reserve(std::int32_t capacity) {
    std::uint64_t bytes = std::uint64_t(capacity) * static_cast<std::uint64_t>(stride_);
    if (bytes > 0x7FFFFFFFull) RaiseError(kErrNoMemory, 0);
    // An array of 0-byte elements still needs somewhere for its slots to be.
    data_ = static_cast<std::uint8_t*>(MemReallocate(data_, bytes ? static_cast<std::uint32_t>(bytes) : 1));
    capacity_ = capacity;
}

void RArray::Grow() { Reserve(capacity_ + capacity_ / 16 + 1); }

void* RArray::At(std::int32_t i) const { return i >= 1 && i <= count_ ? Slot(i) : nullptr; }

void* RArray::SetAt(std::int32_t i, const void* element) {
    if (i < 1 || i > capacity_) RaiseError(kErrIndexRange, 0);
    std::uint8_t* slot = Slot(i);
    if (element) std::memcpy(slot, element, static_cast<std::size_t>(elementSize_));
    return slot;
}

std::int32_t RArray::IndexOf(const void* element) const {
    for (std::int32_t i = 1; i <= count_; ++i)
        if (std::memcmp(Slot(i), element, static_cast<std::size_t>(elementSize_)) == 0) return i;
    return 0;
}

std::int32_t RArray::InsertAt(std::int32_t i, const void* element) {
    if (i < 1 || i > count_ + 1) return count_;
    if (count_ == capacity_) Grow();
    MemCopyOverlapping(Slot(i + 1), Slot(i), (count_ - i + 1) * stride_);
    std::memcpy(Slot(i), element, static_cast<std::size_t>(elementSize_));
    return ++count_;
}

void RArray::InsertRange(const RArray& source, std::int32_t first, std::int32_t n, std::int32_t at) {
    if (n <= 0 || source.elementSize_ != elementSize_ || first < 1 || first > source.count_ - n + 1 || at < 1 ||
        at > count_ + 1)
        return;
    if (&source == this) {
        RArray copy(elementSize_);
        copy.InsertRange(source, first, n, 1);
        InsertRange(copy, 1, n, at);
        return;
    }
    if (count_ + n > capacity_) Reserve(count_ + n);
    MemCopyOverlapping(Slot(at + n), Slot(at), (count_ - at + 1) * stride_);
    for (std::int32_t k = 0; k < n; ++k)
        std::memcpy(Slot(at + k), source.Slot(first + k), static_cast<std::size_t>(elementSize_));
    count_ += n;
}

void RArray::RemoveAt(std::int32_t i) {
    if (i < 1 || i > count_) return;
    MemCopyOverlapping(Slot(i), Slot(i + 1), (count_ - i) * stride_);
    --count_;
}

void RArray::Clear() {
    std::uint8_t* data = data_;
    data_ = nullptr;
    count_ = capacity_ = 0;
    MemFree(data);
}

RArray* RArray::Clone() const {
    auto* copy = new RArray(elementSize_);
    RGuarded([&] { copy->Assign(*this); },
             [&](RFailureFrame& frame) {
                 delete copy;
                 RaiseError(frame.error, frame.message);
             });
    return copy;
}

void RArray::Assign(const RArray& other) {
    if (other.elementSize_ != elementSize_ || &other == this) return;
    Clear();
    InsertRange(other, 1, other.count_, 1);
}

RArrayIterator::RArrayIterator(const RArray* array, bool backwards, std::int32_t startIndex)
    : array_(array), start_(startIndex), backwards_(backwards) {
    Reset();
}

void RArrayIterator::Reset() {
    if (!array_)
        index_ = 0;
    else if (start_ != 0)
        index_ = start_;
    else
        index_ = backwards_ ? array_->Count() : 1;
}

void* RArrayIterator::First() {
    Reset();
    return array_ ? array_->At(index_) : nullptr;
}

void* RArrayIterator::Next() {
    index_ += backwards_ ? -1 : 1;
    return array_ ? array_->At(index_) : nullptr;
}

bool RArrayIterator::More() const {
    if (!array_) return false;
    return backwards_ ? index_ >= 1 : index_ <= array_->Count();
}
