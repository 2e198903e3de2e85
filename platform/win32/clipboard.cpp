/*
 * Moves blocks of data between the program and the Windows clipboard. FormatOf turns a four-letter
 * code into a Windows format for storing, querying and reading alike, so the pairs RegisterFormat
 * collects decide where data lands. Put copies the caller's bytes into a global block and hands
 * that to the system. Reading is a bracket: BeginGet lends a pointer into the clipboard's own
 * block, and EndGet ends the loan.
 */
#include "platform/win32/clipboard.h"

#include <cstring>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/rstring.h"
#include "platform/win32/shell_state.h"

namespace {

constexpr std::uint32_t kPictureCode = FourCharCode("WMF ");
constexpr std::int32_t kPictureHeaderSize = 16;

// The CF_METAFILEPICT block: the header's three words and the metafile.
struct RMetafilePicture {
    LONG mm = 0;
    LONG xExt = 0;
    LONG yExt = 0;
    HMETAFILE hMF = nullptr;
};

std::int32_t ReadInt32(const std::uint8_t* p) {
    std::int32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

RClipboard* NewWin32Clipboard() { return new RWinClipboard; }

RWinClipboard::~RWinClipboard() {
    if (open_) EndGet();
}

// The picture code is tested before the table, so registering that code by name changes nothing
// here.
UINT RWinClipboard::FormatOf(RFourCharCode kind) const {
    if (kind.code == kPictureCode) return CF_METAFILEPICT;
    for (const RFormat& entry : formats_)
        if (entry.code == kind.code) return entry.format;
    return CF_TEXT;
}

void RWinClipboard::Clear() {
    if (!OpenClipboard(Win32ShellState().frame)) return;
    EmptyClipboard();
    CloseClipboard();
}

bool RWinClipboard::HasData(RFourCharCode kind) { return IsClipboardFormatAvailable(FormatOf(kind)) != FALSE; }

void RWinClipboard::PictureType(RFourCharCode& kind) { kind = RFourCharCode(kPictureCode); }

// Does not empty the clipboard first: formats already there stay beside the new one until Clear.
void RWinClipboard::Put(RFourCharCode kind, const void* data, std::int32_t size) {
    if (!OpenClipboard(Win32ShellState().frame)) return;
    const UINT format = FormatOf(kind);
    if (!data) {
        // A null handle is a promise: Windows asks the owner window for the data when it is
        // wanted.
        SetClipboardData(format, nullptr);
        CloseClipboard();
        return;
    }
    if (format == CF_METAFILEPICT) {
        HGLOBAL header = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(RMetafilePicture));
        if (!header) {
            // Closed before raising, since the closing call further down is not reached.
            CloseClipboard();
            RaiseError(-5, 0);
        }
        auto* picture = static_cast<RMetafilePicture*>(GlobalLock(header));
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        if (size >= kPictureHeaderSize) {
            picture->mm = ReadInt32(bytes);
            picture->xExt = ReadInt32(bytes + 4);
            picture->yExt = ReadInt32(bytes + 8);
            // Bytes 12 to 15 are skipped; a size of 100 leaves 84 bytes of metafile bits.
            picture->hMF = SetMetaFileBitsEx(static_cast<UINT>(size - kPictureHeaderSize), bytes + kPictureHeaderSize);
        }
        GlobalUnlock(header);
        SetClipboardData(format, header);
        CloseClipboard();
        return;
    }
    if (size > 0) {
        if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size))) {
            std::memcpy(GlobalLock(block), data, static_cast<std::size_t>(size));
            GlobalUnlock(block);
            // The system owns the block once it accepts it, so it is not freed here.
            SetClipboardData(format, block);
        }
    }
    CloseClipboard();
}

void RWinClipboard::BeginGet(RFourCharCode kind, const void*& data, std::int32_t& size) {
    data = nullptr;
    size = 0;
    if (open_) EndGet();
    if (!OpenClipboard(Win32ShellState().frame)) return;
    open_ = true;
    reading_ = GetClipboardData(FormatOf(kind));
    if (!reading_) return;
    data = GlobalLock(reading_);
    // The allocated size, which can exceed the byte count given to Put because Windows may round
    // blocks up.
    size = static_cast<std::int32_t>(GlobalSize(reading_));
}

void RWinClipboard::EndGet() {
    // Unlocked while the clipboard is still open, because the handle belongs to the clipboard and
    // not to this object.
    if (reading_) GlobalUnlock(reading_);
    reading_ = nullptr;
    if (open_) CloseClipboard();
    open_ = false;
}

void RWinClipboard::RegisterFormat(const RString& name, RFourCharCode kind) {
    const UINT format = RegisterClipboardFormatA(name.CStr());
    if (format) formats_.push_back(RFormat{kind.code, format});
}
