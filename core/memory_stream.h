// RMemoryStream: an RStream over a block of memory.
//
// Three forms:
// - RMemoryStream(): growable; owns a 4,096-byte buffer that a write past
//   its size grows by the request plus 4,096 bytes, the new bytes zeroed.
//   DetachBuffer hands the buffer to the caller; seeking, reading and
//   writing then raise 17004. Offset() is the length written so far (the
//   size is the buffer's). Underneath, the block's capacity grows fourfold
//   whenever it must grow, so a long text costs time in proportion to its
//   length, not to its square; bytes past the size are zeroed only as the
//   size reaches them.
// - RMemoryStream(text): reads a NUL-terminated text in place; never writes
//   into it (Write raises 17004; an Unread keeps the put-back byte aside).
// - RMemoryStream(buffer, length, mode): over a caller's buffer; writes stay
//   inside it (17002 past its end), an Unread never changes it.
#pragma once

#include <cstdint>

#include <string>

#include "core/stream.h"

class RMemoryStream : public RStream {
public:
    RMemoryStream();
    // -5 for nil.
    explicit RMemoryStream(const char* text);
    // -1 for a nil buffer with a length; 17004 for a length below 1 with the
    // write bit; a length of 0 takes the length of the NUL-terminated text.
    RMemoryStream(void* buffer, std::int32_t length, std::uint32_t mode);
    ~RMemoryStream() override;

    std::int32_t Tell() override;
    void Seek(std::int32_t offset, std::int16_t whence) override;
    // Copies what is left when fewer than n bytes remain, and sets the end flag.
    void Read(void* buffer, std::int32_t n) override;
    // 17002 at the start.
    void Unread(char byte) override;
    void Write(const void* buffer, std::int32_t n) override;

    // The start of the data; an owned buffer passes to the caller (free it
    // with MemFree) and the size becomes -1.
    char* DetachBuffer();
    // A copy of the bytes from the start to the current offset.
    std::string Text() const;
    std::int32_t Offset() const { return static_cast<std::int32_t>(cursor_ - start_); }
    // The size; 17004 without the read bit.
    std::int32_t Size() const;

private:
    void CheckAttached();
    std::int32_t Peek(const char*& bytes) override;
    void Skip(std::int32_t n) override;

    char* start_ = nullptr;
    std::int32_t size_ = 0;  // -1 once detached
    std::int32_t capacity_ = 0;  // of owned_; the bytes past size_ are not set
    char* cursor_ = nullptr;
    char* owned_ = nullptr;
    bool readOnly_ = false;  // over a caller's constant text
    // A byte put back over a caller's buffer where it differs from the data:
    // reads see it in place of the byte at putBackAt_ (-1: none).
    std::int32_t putBackAt_ = -1;
    char putBack_ = 0;
};
