// RFileStream: an RStream over a file of the stand-in's file calls, read and
// written through one window of the file held in memory; RStreamMark, a
// remembered position that opens a new stream there later; the plain file
// primitives; and the conversion between the paths a text format stores
// (relative to the file that holds them, in the ":" form) and absolute paths.
//
// The window holds the bytes [BufferOffset, BufferOffset + valid) of the
// file. A read that fits the window is one copy; the system is called once per
// window. A stream made with a buffer size of 0 is unbuffered and passes every
// operation to the system.
//
// Errors (message 0, raised through Fail, which sets the error flag):
//   -36    a system read, write, seek, size or close failed
//   -43    a file to read does not exist, or a missing file to write cannot be created
//   17002  a seek to a negative file offset; an unread at the start of the file
//   17003  the next window of a file holds no bytes
//   17004  a read, write or unread that the mode does not allow
#pragma once

#include <cstdint>

#include "core/stream.h"
#include "platform/winapi/winapi.h"

class RString;

inline constexpr std::int32_t kFileNameSize = 256;          // bytes, NUL included
inline constexpr std::int32_t kFileStreamBufferSize = 32512;  // what the program's callers ask for

class RFileStream : public RStream {
public:
    // mode: kModeRead, kModeWrite, kModeNoCreate. A missing file opened for
    // writing is created (and *created set) unless kModeNoCreate is given. A
    // write-only stream empties the file. The buffer size is halved until an
    // allocation succeeds (0: unbuffered).
    RFileStream(const char* name, std::uint32_t mode, std::int32_t bufferSize, bool* created = nullptr);
    // Writes a dirty window and closes the handle; a failure is logged, never raised.
    ~RFileStream() override;

    std::int32_t Tell() override;
    // A target at or beyond the end sets the end flag; a target inside the
    // window only moves the position, any other loads the window there.
    void Seek(std::int32_t offset, std::int16_t whence) override;
    // Fewer bytes than asked at the end of the file, with the end flag set.
    void Read(void* buffer, std::int32_t n) override;
    // Moves back one byte; at the start of a window further into the file the
    // previous window is loaded. The file is never changed: a byte that
    // differs from the data is kept aside and reads see it in place of that
    // byte (one such byte; a write over it or a seek drops it). An unbuffered
    // stream only moves the file pointer back: the next read answers the
    // file's byte.
    void Unread(char byte) override;
    void Write(const void* buffer, std::int32_t n) override;
    // A new mark (the caller owns it) at Tell().
    RStreamMark* MakeMark() override;
    // A quoted text made absolute against this stream's file name (MakeAbsolutePath).
    std::int16_t ReadQuoted(char* buffer) override;
    // The text made relative to this stream's file name (MakeRelativePath), quoted.
    void WriteQuoted(const char* text) override;

    std::int32_t FileSize() const { return fileSize_; }
    // The error of the stream's latest own failure (a file call, the mode, a
    // window), 0 when it had none; it stays when a reader catches the raise.
    // Failures of the text in it (a malformed number) are not counted.
    std::int16_t Failure() const { return failure_; }
    // Records the failure (Failure), sets the error flag and raises it.
    [[noreturn]] void Fail(std::int16_t error);
    // Writes a dirty window, then closes the handle; the stream can do nothing more.
    void Close();
    // Writes a dirty window.
    void Flush();
    // Takes the size from the system again, forgets the dirty state and puts
    // the window at the end of the file (after someone wrote through the handle).
    void RefreshSize();
    // For callers that wrote n bytes through the handle themselves.
    void AddToFileSize(std::int32_t n);

    const char* FileName() const { return name_; }
    HANDLE Handle() const { return handle_; }
    std::int32_t Capacity() const { return capacity_; }
    std::int32_t BufferOffset() const { return bufferOffset_; }
    std::int32_t ValidBytes() const { return valid_; }

private:
    bool Buffered() const { return capacity_ > 0; }
    void LoadWindow(std::int64_t at);
    void WriteWindow();
    void MoveWindowOn();
    std::int64_t Where();
    void OverlayPutBack(char* bytes, std::int64_t from, std::int32_t n) const;
    void DropPutBack(std::int64_t from, std::int32_t n);
    void UnbufferedSeek(std::int64_t target);
    void UnbufferedRead(char* bytes, std::int32_t n);
    void UnbufferedWrite(const char* bytes, std::int32_t n);
    void UnbufferedUnread(char byte);

    char name_[kFileNameSize] = {};
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    char* buffer_ = nullptr;
    std::int32_t capacity_ = 0;
    std::int32_t valid_ = 0;
    std::int32_t position_ = 0;
    std::int32_t bufferOffset_ = 0;
    std::int32_t fileSize_ = 0;
    bool dirty_ = false;
    bool loaded_ = false;
    // A put-back byte that differs from the file's (file offset, -1 none).
    std::int64_t putBackAt_ = -1;
    char putBack_ = 0;
    std::int16_t failure_ = 0;
};

// A position of a file stream, to open a new stream there later.
class RStreamMark {
public:
    RStreamMark(const char* name, std::uint32_t mode, std::int32_t bufferSize, std::int32_t position);
    virtual ~RStreamMark() = default;
    RStreamMark(const RStreamMark&) = delete;
    RStreamMark& operator=(const RStreamMark&) = delete;

    // A new stream (the caller owns it) over the saved name, mode and buffer
    // size, at the saved position.
    virtual RFileStream* Open();
    // selector 1: a file or folder named `oldName` was renamed `newName`. A mark
    // of that file takes the new name; a mark of a file inside that folder
    // takes the new folder in place of the old. Other selectors do nothing.
    // -7 when the new name does not fit.
    virtual void UpdateName(const char* oldName, const char* newName, std::int16_t selector);

    const char* FileName() const { return name_; }
    std::uint32_t Mode() const { return mode_; }
    std::int32_t BufferSize() const { return bufferSize_; }
    std::int32_t Position() const { return position_; }

private:
    char name_[kFileNameSize] = {};
    std::uint32_t mode_ = 0;
    std::int32_t bufferSize_ = 0;
    std::int32_t position_ = 0;
};

// ---- File primitives: 0 or an error code; they raise nothing -------------------

// access 3 read and write, 2 write, anything else read; the file must exist (-43).
std::int16_t OpenFileHandle(const char* name, std::int32_t access, HANDLE* handle);
// Creates (or empties) the file; -43 on failure.
std::int16_t CreateEmptyFile(const char* name);
std::int16_t CloseFileHandle(HANDLE handle);
// *count becomes the bytes read; -36 when none could be read. A count below 1
// reads nothing and succeeds.
std::int16_t ReadFileBytes(HANDLE handle, std::int32_t* count, void* buffer);
// -36 on failure, also for a file of 2 GB or more (offsets are 32-bit).
std::int16_t GetFileSizeOf(HANDLE handle, std::int32_t* size);
// Empties the file.
std::int16_t TruncateFile(HANDLE handle);

// ---- Paths relative to a document ----------------------------------------------
//
// "/" and "\" both separate; Windows-form paths compare letters without regard
// to case, Linux paths (beginning with "/") compare exactly. A path that shares
// a folder with the base becomes ":" per folder up from the base's folder,
// then the rest with ":" separators: with the base C:\docs\a.txt,
// C:\docs\b.txt is ":b.txt", C:\docs\sub\c.txt ":sub:c.txt", C:\x.txt
// "::x.txt"; a path on another drive is kept as it is.

// -7 when the result does not fit `out`.
void MakeRelativePath(const char* path, RString& out, const char* base);
// A text that does not begin with ":" is kept. Otherwise the base's folders
// (as many up as colons follow the first, never above the base's root) and the
// rest with the base's separator. -7 when the result does not fit `out`.
void MakeAbsolutePath(const char* text, RString& out, const char* base);
