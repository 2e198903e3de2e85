/*
 * Reads and writes a disk file through one window of its bytes in memory, or by direct system
 * calls when there is no buffer. The window starts at bufferOffset_, holds valid_ bytes and has
 * the stream's place at position_; loaded_ tells whether the bytes were really read, dirty_
 * whether they must still be written. Read, Write, Seek and Unread work inside it and move it with
 * LoadWindow, which writes a dirty window first. Marks reopen a file at a stored place, and the
 * path functions convert names to and from a colon form relative to a document.
 */
#include "core/file_stream.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/rstring.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Linux paths begin with "/" and compare exactly; Windows-form paths compare
// letters without regard to case.
bool IsLinuxPath(const char* path) { return path[0] == '/'; }

char FoldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameChar(char a, char b, bool exact) {
    if (IsSeparator(a) && IsSeparator(b)) return true;
    return exact ? a == b : FoldCase(a) == FoldCase(b);
}

std::int32_t CountSeparators(const char* path) {
    std::int32_t n = 0;
    for (; *path; ++path)
        if (IsSeparator(*path)) ++n;
    return n;
}

void CopyName(char (&to)[kFileNameSize], const char* from) {
    RaiseIfNull(from);
    const std::size_t length = std::strlen(from);
    if (length >= static_cast<std::size_t>(kFileNameSize)) RaiseError(kErrTooLong, 0);
    std::memcpy(to, from, length + 1);
}

bool SeekHandle(HANDLE handle, std::int64_t offset) {
    return SetFilePointer(handle, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

// All n bytes, or false when the system wrote none at some point.
bool WriteAll(HANDLE handle, const char* bytes, std::int32_t n) {
    while (n > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes, static_cast<DWORD>(n), &written, nullptr) || written == 0) return false;
        bytes += written;
        n -= static_cast<std::int32_t>(written);
    }
    return true;
}

void LogDestructorFailure(const char* name, std::int16_t error) {
    std::fprintf(stderr, "kestrin: closing file stream \"%s\" failed (%d)\n", name, error);
}

}  // namespace

// ---- File primitives -------------------------------------------------------------

std::int16_t OpenFileHandle(const char* name, std::int32_t access, HANDLE* handle) {
    const DWORD rights = access == 3 ? GENERIC_READ | GENERIC_WRITE : access == 2 ? GENERIC_WRITE : GENERIC_READ;
    *handle = CreateFileA(name, rights, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (*handle != INVALID_HANDLE_VALUE) return 0;
    // Only a file that is not there is -43: a file that exists but cannot be
    // opened must not look missing to a caller that would then start afresh
    // and later save over it.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kErrFileNotFound : kErrIO;
}

std::int16_t CreateEmptyFile(const char* name) {
    // _lcreat empties a file that is already there, so call this only after an open has answered
    // that the file is missing.
    const HFILE file = _lcreat(name, 0);
    if (file == HFILE_ERROR) return kErrFileNotFound;
    return _lclose(file) == HFILE_ERROR ? kErrFileNotFound : 0;
}

std::int16_t CloseFileHandle(HANDLE handle) { return CloseHandle(handle) ? 0 : kErrIO; }

std::int16_t ReadFileBytes(HANDLE handle, std::int32_t* count, void* buffer) {
    if (*count < 1) {
        *count = 0;
        return 0;
    }
    DWORD read = 0;
    const BOOL ok = ReadFile(handle, buffer, static_cast<DWORD>(*count), &read, nullptr);
    *count = static_cast<std::int32_t>(read);
    // A read that succeeds with zero bytes also answers kErrIO, so callers should not ask for
    // bytes at the end of the file; LoadWindow asks for none there.
    return ok && read > 0 ? 0 : kErrIO;
}

std::int16_t GetFileSizeOf(HANDLE handle, std::int32_t* size) {
    DWORD high = 0;
    const DWORD low = GetFileSize(handle, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return kErrIO;
    if (high != 0 || low > static_cast<DWORD>(INT32_MAX)) return kErrIO;
    *size = static_cast<std::int32_t>(low);
    return 0;
}

std::int16_t TruncateFile(HANDLE handle) {
    if (!SeekHandle(handle, 0) || !SetEndOfFile(handle)) return kErrIO;
    return 0;
}

// ---- RFileStream -----------------------------------------------------------------

RFileStream::RFileStream(const char* name, std::uint32_t mode, std::int32_t bufferSize, bool* created) {
    if (created) *created = false;
    mode_ = mode;
    CopyName(name_, name);
    std::int16_t error = OpenFileHandle(name_, static_cast<std::int32_t>(mode & 3), &handle_);
    if (error == kErrFileNotFound && (mode & kModeWrite) && !(mode & kModeNoCreate)) {
        error = CreateEmptyFile(name_);
        if (error == 0) {
            if (created) *created = true;
            error = OpenFileHandle(name_, static_cast<std::int32_t>(mode & 3), &handle_);
        }
    }
    if (error) Fail(error);
    // The destructor does not run for a stream that fails here: close the handle ourselves.
    RGuarded(
        [&] {
            if ((mode & kModeWrite) && !(mode & kModeRead)) {
                RaiseIfError(TruncateFile(handle_));
                fileSize_ = 0;
            } else {
                RaiseIfError(GetFileSizeOf(handle_, &fileSize_));
            }
        },
        [&](RFailureFrame& frame) {
            CloseFileHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
            Fail(frame.error);
        });
    // A failed allocation is not reported: the stream works with less or none.
    std::int32_t size = bufferSize > 0 ? bufferSize : 0;
    // Each failed try halves the request: 4096, 2048 and so on down to 0, where the loop ends with
    // no buffer.
    while (size > 0 && !buffer_) {
        RGuarded([&] { buffer_ = static_cast<char*>(MemAllocate(static_cast<std::uint32_t>(size))); },
                 [&](RFailureFrame&) { size /= 2; });
    }
    capacity_ = size;
    // These bytes are counted but not read yet. Seek can thus move within the first window without
    // touching the file, and the first Read, Write or Unread loads a window starting at the place
    // reached.
    valid_ = std::min(fileSize_, capacity_);
    // A write-only stream's empty window is exact from the start.
    loaded_ = !(mode & kModeRead);
}

RFileStream::~RFileStream() {
    if (handle_ != INVALID_HANDLE_VALUE) {
        // A destructor must not let a failure out, so it is logged, and the handle and buffer are
        // released all the same.
        RGuarded([&] { Flush(); }, [&](RFailureFrame& frame) { LogDestructorFailure(name_, frame.error); });
        if (CloseFileHandle(handle_) != 0) LogDestructorFailure(name_, kErrIO);
        handle_ = INVALID_HANDLE_VALUE;
    }
    MemFree(buffer_);
}

std::int64_t RFileStream::Where() {
    // The system's file pointer would be wrong here: after a load it stands behind the bytes read,
    // not at the stream's place.
    if (Buffered()) return static_cast<std::int64_t>(bufferOffset_) + position_;
    const DWORD at = SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
    if (at == INVALID_SET_FILE_POINTER) Fail(kErrIO);
    return at;
}

std::int32_t RFileStream::Tell() { return static_cast<std::int32_t>(Where()); }

void RFileStream::Flush() {
    if (dirty_ && Buffered() && (mode_ & kModeWrite)) WriteWindow();
}

// Writes the window from its start up to valid_, unchanged bytes included, so those must match the
// file. dirty_ is cleared only after both steps succeed, so a failed write can be tried again.
void RFileStream::WriteWindow() {
    if (!SeekHandle(handle_, bufferOffset_)) Fail(kErrIO);
    if (!WriteAll(handle_, buffer_, valid_)) Fail(kErrIO);
    dirty_ = false;
}

// Call this only after WriteWindow, since unwritten bytes are dropped. loaded_ stays set: an empty
// window claims no bytes of the file, so writing into it needs no load.
void RFileStream::MoveWindowOn() {
    bufferOffset_ += valid_;
    valid_ = 0;
    position_ = 0;
    dirty_ = false;
}

void RFileStream::LoadWindow(std::int64_t at) {
    if (dirty_) WriteWindow();
    if (at < 0 || at > INT32_MAX) Fail(kErrSeekRange);
    // Until the read succeeds the window is an empty one at `at`, to be loaded again.
    bufferOffset_ = static_cast<std::int32_t>(at);
    position_ = 0;
    valid_ = 0;
    loaded_ = false;
    if (!SeekHandle(handle_, at)) Fail(kErrIO);
    // The count stops at the end of the file: size 10, capacity 8 and `at` 8 give 2. At or past
    // the end it is 0, and the load succeeds with an empty window.
    std::int32_t count = static_cast<std::int32_t>(std::clamp<std::int64_t>(fileSize_ - at, 0, capacity_));
    const std::int16_t error = ReadFileBytes(handle_, &count, buffer_);
    if (error) Fail(error);
    valid_ = count;
    loaded_ = true;
}

// A put-back byte that differs from the file's is kept beside the buffer, because inside it the
// byte would reach the file with the next WriteWindow. Here it replaces the file's byte in what a
// read hands out.
void RFileStream::OverlayPutBack(char* bytes, std::int64_t from, std::int32_t n) const {
    if (putBackAt_ >= from && putBackAt_ < from + n) bytes[putBackAt_ - from] = putBack_;
}

void RFileStream::DropPutBack(std::int64_t from, std::int32_t n) {
    if (putBackAt_ >= from && putBackAt_ < from + n) putBackAt_ = -1;
}

void RFileStream::Fail(std::int16_t error) {
    // The error is stored first because the base class's Fail is not expected to return: callers
    // go straight on as if their step had succeeded.
    failure_ = error;
    RStream::Fail(error);
}

void RFileStream::Seek(std::int32_t offset, std::int16_t whence) {
    flags_ = 0;
    // A byte put back belongs to the position it was put back at.
    putBackAt_ = -1;
    std::int64_t target;
    switch (whence) {
        case 0: target = offset; break;
        case 1: target = Where() + offset; break;
        case 2: target = static_cast<std::int64_t>(fileSize_) - offset; break;
        default: return;
    }
    if (target >= fileSize_) flags_ |= kEndOfData;
    if (!Buffered()) {
        UnbufferedSeek(target);
        return;
    }
    const std::int64_t inWindow = target - bufferOffset_;
    // The place just behind the last valid byte still belongs to the window, so that a write can
    // append there. Other targets, the window's own start included, are loaded anew, and
    // LoadWindow refuses a negative one.
    if (inWindow > 0 && inWindow <= valid_) {
        position_ = static_cast<std::int32_t>(inWindow);
    } else {
        LoadWindow(target);
    }
}

void RFileStream::Read(void* buffer, std::int32_t n) {
    if (!(mode_ & kModeRead)) Fail(kErrNotOpen);
    flags_ = 0;
    lastCount_ = 0;
    if (n <= 0) return;
    char* bytes = static_cast<char*>(buffer);
    if (!Buffered()) {
        UnbufferedRead(bytes, n);
        return;
    }
    if (!loaded_) LoadWindow(Where());
    const std::int64_t from = Where();
    std::int32_t done = 0;
    while (done < n) {
        if (position_ < valid_) {
            const std::int32_t k = std::min(valid_ - position_, n - done);
            std::memcpy(bytes + done, buffer_ + position_, static_cast<std::size_t>(k));
            position_ += k;
            done += k;
            continue;
        }
        const std::int64_t next = static_cast<std::int64_t>(bufferOffset_) + valid_;
        // The flag is set only when more is asked for than is left: from the start of a 10-byte
        // file, a read of 10 leaves it clear, while a read of 12 sets it and leaves lastCount_ at
        // 10.
        if (next >= fileSize_) {
            flags_ |= kEndOfData;
            break;
        }
        LoadWindow(next);
        if (valid_ == 0) Fail(kErrReadPastEnd);
    }
    OverlayPutBack(bytes, from, done);
    lastCount_ = done;
}

void RFileStream::Write(const void* buffer, std::int32_t n) {
    if (!(mode_ & kModeWrite)) Fail(kErrNotOpen);
    flags_ = 0;
    if (n <= 0) return;
    const char* bytes = static_cast<const char*>(buffer);
    if (!Buffered()) {
        UnbufferedWrite(bytes, n);
        return;
    }
    // The window must hold the file's bytes before some of them are replaced.
    if (!loaded_) LoadWindow(Where());
    const std::int64_t from = Where();
    if (from + n > INT32_MAX) Fail(kErrIO);
    DropPutBack(from, n);
    // Fills the window, writes it out and goes on in an empty one behind it. With capacity 8,
    // position 6 and 5 bytes to write, 2 fill the window and the other 3 begin the next, where
    // they wait to be written.
    while (position_ + n > capacity_) {
        const std::int32_t k = capacity_ - position_;
        std::memcpy(buffer_ + position_, bytes, static_cast<std::size_t>(k));
        bytes += k;
        n -= k;
        position_ = valid_ = capacity_;
        dirty_ = true;
        fileSize_ = std::max(fileSize_, bufferOffset_ + position_);
        WriteWindow();
        MoveWindowOn();
    }
    std::memcpy(buffer_ + position_, bytes, static_cast<std::size_t>(n));
    position_ += n;
    valid_ = std::max(valid_, position_);
    dirty_ = true;
    fileSize_ = std::max(fileSize_, bufferOffset_ + position_);
}

void RFileStream::Unread(char byte) {
    if (!(mode_ & kModeRead)) Fail(kErrNotOpen);
    if (!Buffered()) {
        UnbufferedUnread(byte);
        return;
    }
    if (!loaded_) LoadWindow(Where());
    if (position_ == 0) {
        // Beyond the end of the file there is no byte to put back.
        if (bufferOffset_ == 0 || bufferOffset_ > fileSize_) Fail(kErrSeekRange);
        const std::int32_t end = bufferOffset_;
        // The byte before the window is not in memory, so a window reaching up to the current
        // place is loaded: offset 20 and capacity 8 load from 12, and position_ becomes 8.
        LoadWindow(std::max(0, end - capacity_));
        position_ = end - bufferOffset_;
        if (position_ > valid_) Fail(kErrReadPastEnd);
    }
    --position_;
    const std::int64_t at = static_cast<std::int64_t>(bufferOffset_) + position_;
    // Only a byte that differs from the file's needs remembering, and one is held at a time.
    // Putting back the file's own byte cancels an earlier one at the same place.
    if (buffer_[position_] != byte) {
        putBackAt_ = at;
        putBack_ = byte;
    } else if (putBackAt_ == at) {
        putBackAt_ = -1;
    }
}

// ---- Unbuffered: every operation is a system call ----------------------------------

void RFileStream::UnbufferedSeek(std::int64_t target) {
    if (target < 0 || target > INT32_MAX) Fail(kErrSeekRange);
    if (!SeekHandle(handle_, target)) Fail(kErrIO);
}

void RFileStream::UnbufferedRead(char* bytes, std::int32_t n) {
    std::int32_t count = n;
    const std::int16_t error = ReadFileBytes(handle_, &count, bytes);
    if (error) Fail(error);
    if (count < n) flags_ |= kEndOfData;
    lastCount_ = count;
}

void RFileStream::UnbufferedWrite(const char* bytes, std::int32_t n) {
    const std::int64_t from = Where();
    if (from + n > INT32_MAX) Fail(kErrIO);
    if (!WriteAll(handle_, bytes, n)) Fail(kErrIO);
    fileSize_ = std::max(fileSize_, static_cast<std::int32_t>(Where()));
}

void RFileStream::UnbufferedUnread(char) {
    // The file pointer moves back; the next read answers the file's byte.
    const std::int64_t at = Where() - 1;
    if (at < 0 || at >= fileSize_) Fail(kErrSeekRange);
    if (!SeekHandle(handle_, at)) Fail(kErrIO);
}

// ---- The rest of the stream's operations -----------------------------------------

void RFileStream::Close() {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    std::int16_t error = 0;
    // A flush failure is held back until the handle is closed, then raised in preference to the
    // close's own error. The cleared handle makes a second Close do nothing and keeps the
    // destructor from closing it again.
    RGuarded([&] { Flush(); }, [&](RFailureFrame& frame) { error = frame.error; });
    dirty_ = false;
    const std::int16_t closeError = CloseFileHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (error) Fail(error);
    if (closeError) Fail(closeError);
}

void RFileStream::RefreshSize() {
    const std::int16_t error = GetFileSizeOf(handle_, &fileSize_);
    if (error) Fail(error);
    // With dirty_ cleared, LoadWindow does not write the window back: changes not flushed before
    // this call are lost. A buffered stream then stands at the end of the file.
    dirty_ = false;
    if (Buffered()) LoadWindow(fileSize_);
}

void RFileStream::AddToFileSize(std::int32_t n) {
    // Changes only the recorded size, not the file; the 64-bit sum is held between 0 and INT32_MAX
    // instead of overflowing.
    fileSize_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(fileSize_) + n, 0, INT32_MAX));
}

RStreamMark* RFileStream::MakeMark() { return new RStreamMark(name_, mode_, capacity_, Tell()); }

std::int16_t RFileStream::ReadQuoted(char* buffer) {
    char text[256];
    ReadQuotedText(text);
    RString255 path;
    MakeAbsolutePath(text, path, name_);
    return static_cast<std::int16_t>(path.CopyToCString(buffer));
}

void RFileStream::WriteQuoted(const char* text) {
    RHeapString path;
    MakeRelativePath(text ? text : "", path, name_);
    WriteQuotedText(path.CStr());
}

// ---- RStreamMark -------------------------------------------------------------------

RStreamMark::RStreamMark(const char* name, std::uint32_t mode, std::int32_t bufferSize, std::int32_t position)
    : mode_(mode), bufferSize_(bufferSize), position_(position) {
    CopyName(name_, name);
}

RFileStream* RStreamMark::Open() {
    // A mark names a position in data that is there: a write-only stream
    // would empty the file, so the stream reads too.
    std::uint32_t mode = mode_;
    if (mode & RStream::kModeWrite) mode |= RStream::kModeRead;
    auto* stream = new RFileStream(name_, mode, bufferSize_);
    // The caller owns the stream once the seek succeeds; otherwise it is deleted here and the same
    // failure is raised again.
    RGuarded([&] { stream->Seek(position_, 0); },
             [&](RFailureFrame& frame) {
                 delete stream;
                 RaiseError(frame.error, frame.message);
             });
    return stream;
}

void RStreamMark::UpdateName(const char* oldName, const char* newName, std::int16_t selector) {
    if (selector != 1 || !oldName || !newName) return;
    const bool exact = IsLinuxPath(name_);
    std::size_t n = 0;
    while (oldName[n] && name_[n] && SameChar(oldName[n], name_[n], exact)) ++n;
    if (oldName[n] != 0) return;  // the old name is not this file nor one of its folders
    // The match must end at a whole path part: the old name "/a/b" fits "/a/b" and "/a/b/c" but
    // not "/a/bc".
    if (name_[n] != 0 && !IsSeparator(name_[n])) return;
    const std::size_t newLength = std::strlen(newName), rest = std::strlen(name_ + n);
    if (newLength + rest >= static_cast<std::size_t>(kFileNameSize)) RaiseError(kErrTooLong, 0);
    // The tail moves first, terminator included, because copying a longer new name first would
    // overwrite it. Renaming "/a/b" to "/x/yy" turns "/a/b/c" into "/x/yy/c".
    std::memmove(name_ + newLength, name_ + n, rest + 1);
    std::memcpy(name_, newName, newLength);
}

// ---- Paths relative to a document ---------------------------------------------------

void MakeRelativePath(const char* path, RString& out, const char* base) {
    RaiseIfNull(path);
    RaiseIfNull(base);
    const bool exact = IsLinuxPath(base);
    std::int32_t agreeing = 0;
    std::size_t lastSeparator = 0;
    for (std::size_t i = 0; path[i] && base[i] && SameChar(path[i], base[i], exact); ++i)
        if (IsSeparator(path[i])) {
            ++agreeing;
            lastSeparator = i;
        }
    // With no folder in common, as on another drive, the full path is kept.
    if (agreeing == 0) {
        out = path;
        return;
    }
    // One colon goes in for each folder to climb, and the last common separator adds one more. For
    // "/a/c/pic" and base "/a/b/doc", 2 of the base's 3 separators agree, so 1 colon and ":c:pic"
    // make "::c:pic".
    std::string result(static_cast<std::size_t>(CountSeparators(base) - agreeing), ':');
    for (const char* p = path + lastSeparator; *p; ++p) result += *p == ':' || IsSeparator(*p) ? ':' : *p;
    out = result.c_str();
}

void MakeAbsolutePath(const char* text, RString& out, const char* base) {
    RaiseIfNull(text);
    RaiseIfNull(base);
    if (text[0] != ':') {
        out = text;
        return;
    }
    std::int32_t up = 0;
    const char* rest = text + 1;
    for (; *rest == ':'; ++rest) ++up;
    // Never above the base's root: a colon too many would leave no folder at all.
    const std::int32_t folders = CountSeparators(base);
    // Counts the base's separators to copy: "::c:pic" against "/a/b/doc" has up 1, so 3 - 1 = 2
    // keeps "/a/" and the result is "/a/c/pic". A base without separators keeps nothing, and the
    // name stands alone.
    const std::int32_t keep = folders > 0 ? std::max(folders - up, 1) : 0;
    const char separator = IsLinuxPath(base) ? '/' : '\\';
    std::string result;
    for (std::int32_t seen = 0; seen < keep && *base; ++base) {
        result += *base;
        if (IsSeparator(*base)) ++seen;
    }
    for (; *rest; ++rest) result += *rest == ':' || IsSeparator(*rest) ? separator : *rest;
    out = result.c_str();
}
