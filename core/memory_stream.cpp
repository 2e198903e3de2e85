#include "core/memory_stream.h"

#include <algorithm>
#include <cstring>

#include "core/failure_frames.h"
#include "core/memory_manager.h"

namespace {

constexpr std::int32_t kGrowth = 4096;

}  // namespace

RMemoryStream::RMemoryStream() {
    owned_ = static_cast<char*>(MemAllocateZeroed(kGrowth, 1));
    start_ = cursor_ = owned_;
    size_ = capacity_ = kGrowth;
    flags_ = kEndOfData;
}

RMemoryStream::RMemoryStream(const char* text) {
    RaiseIfNull(text);
    start_ = cursor_ = const_cast<char*>(text);  // never written: readOnly_
    size_ = static_cast<std::int32_t>(std::strlen(text));
    readOnly_ = true;
}

RMemoryStream::RMemoryStream(void* buffer, std::int32_t length, std::uint32_t mode) {
    if (!buffer && length != 0) RaiseError(kErrGeneral, 0);
    if (length < 1 && (mode & kModeWrite)) RaiseError(kErrNotOpen, 0);
    if (length < 1) length = buffer ? static_cast<std::int32_t>(std::strlen(static_cast<const char*>(buffer))) : 0;
    start_ = cursor_ = static_cast<char*>(buffer);
    size_ = length;
    mode_ = mode;
}

RMemoryStream::~RMemoryStream() { MemFree(owned_); }

void RMemoryStream::CheckAttached() {
    if (size_ < 0) Fail(kErrNotOpen);
}

std::int32_t RMemoryStream::Tell() { return Offset(); }

std::int32_t RMemoryStream::Size() const {
    if (!(mode_ & kModeRead)) RaiseError(kErrNotOpen, 0);
    return size_;
}

void RMemoryStream::Seek(std::int32_t offset, std::int16_t whence) {
    flags_ = 0;
    CheckAttached();
    std::int64_t target;
    switch (whence) {
        case 0: target = offset; break;
        case 1: target = static_cast<std::int64_t>(Offset()) + offset; break;
        case 2:
            if (offset < 0 || offset > size_) Fail(kErrSeekRange);
            target = static_cast<std::int64_t>(size_) - offset;
            break;
        default: return;
    }
    if (target < 0 || target > size_) Fail(kErrSeekRange);
    cursor_ = start_ + target;
    putBackAt_ = -1;  // a put-back byte belongs to the position it was put back at
    if (target == size_) flags_ |= kEndOfData;
}

void RMemoryStream::Read(void* buffer, std::int32_t n) {
    flags_ = 0;
    lastCount_ = 0;
    CheckAttached();
    if (n < 0) n = 0;
    const std::int32_t from = Offset();
    std::int32_t k = n;
    if (static_cast<std::int64_t>(from) + n > size_) {
        k = size_ - from;
        flags_ |= kEndOfData;
    }
    if (k > 0) {
        std::memcpy(buffer, cursor_, static_cast<std::size_t>(k));
        if (putBackAt_ >= from && putBackAt_ < from + k) static_cast<char*>(buffer)[putBackAt_ - from] = putBack_;
        cursor_ += k;
    }
    lastCount_ = k;
}

void RMemoryStream::Unread(char byte) {
    CheckAttached();
    if (Offset() < 1) Fail(kErrSeekRange);
    --cursor_;
    const std::int32_t at = Offset();
    if (owned_) {
        *cursor_ = byte;
    } else if (*cursor_ == byte) {
        if (putBackAt_ == at) putBackAt_ = -1;
    } else {
        // A caller's data is never written: the byte is kept aside.
        putBackAt_ = at;
        putBack_ = byte;
    }
}

void RMemoryStream::Write(const void* buffer, std::int32_t n) {
    flags_ = 0;
    CheckAttached();
    if (readOnly_) Fail(kErrNotOpen);
    if (n <= 0) return;
    const std::int32_t at = Offset();
    if (static_cast<std::int64_t>(at) + n > size_) {
        if (!owned_) Fail(kErrSeekRange);
        const std::int64_t grown = static_cast<std::int64_t>(size_) + n + kGrowth;
        if (grown > INT32_MAX) RaiseError(kErrNoMemory, 0);
        if (grown > capacity_) {
            // Four times the capacity: a fresh page costs a fault when it is
            // first touched, which on a large text costs more than the
            // copying, and the pages past the size are not touched (only the
            // bytes in use move, only the new size's bytes are zeroed), so
            // the room costs address space, not memory.
            const std::int64_t capacity = std::max(grown, std::min<std::int64_t>(4 * std::int64_t{capacity_}, INT32_MAX));
            auto* block = static_cast<char*>(MemAllocate(static_cast<std::uint32_t>(capacity)));
            std::memcpy(block, owned_, static_cast<std::size_t>(size_));
            MemFree(owned_);
            owned_ = start_ = block;
            cursor_ = block + at;
            capacity_ = static_cast<std::int32_t>(capacity);
        }
        // The bytes the write leaves between its end and the new size.
        std::memset(start_ + at + n, 0, static_cast<std::size_t>(grown - at - n));
        size_ = static_cast<std::int32_t>(grown);
    }
    std::memcpy(cursor_, buffer, static_cast<std::size_t>(n));
    if (putBackAt_ >= at && putBackAt_ < at + n) putBackAt_ = -1;
    cursor_ += n;
}

std::int32_t RMemoryStream::Peek(const char*& bytes) {
    if (size_ < 0) return 0;
    const std::int32_t from = Offset();
    // A byte kept aside ends the bytes that read as they stand.
    const std::int32_t end = putBackAt_ >= from ? putBackAt_ : size_;
    bytes = cursor_;
    return std::max(end - from, 0);
}

void RMemoryStream::Skip(std::int32_t n) { cursor_ += n; }

std::string RMemoryStream::Text() const {
    return start_ ? std::string(start_, static_cast<std::size_t>(cursor_ - start_)) : std::string();
}

char* RMemoryStream::DetachBuffer() {
    char* start = start_;
    if (owned_) {
        owned_ = nullptr;
        size_ = -1;
        capacity_ = 0;
    }
    return start;
}
