#include "platform/win32/clipboard.h"

#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/rstring.h"
#include "platform/win32/shell_state.h"

namespace {

constexpr std::uint32_t kPictureCode = FourCharCode("WMF ");
constexpr std::int32_t kPictureHeaderSize = 16;
// The smallest metafile: its 18-byte header.
constexpr std::int32_t kMetafileHeaderSize = 18;

std::int32_t ReadClipboardInt32(const std::uint8_t* p) {
    std::int32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The picture's data form as the exporter writes it and the importer reads
// it: {mode, x extent, y extent, 0} then the metafile's bits. Nil when the
// block holds no live metafile or no block can be had.
HGLOBAL PictureReadBlock(HANDLE clipboardBlock) {
    auto* block = static_cast<HGLOBAL>(clipboardBlock);
    if (GlobalSize(block) < sizeof(METAFILEPICT)) return nullptr;
    METAFILEPICT picture;
    const void* locked = GlobalLock(block);
    if (!locked) return nullptr;
    std::memcpy(&picture, locked, sizeof picture);
    GlobalUnlock(block);
    const UINT bits = GetMetaFileBitsEx(picture.hMF, 0, nullptr);
    if (bits == 0) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(kPictureHeaderSize) + bits);
    if (!copy) return nullptr;
    auto* out = static_cast<std::uint8_t*>(GlobalLock(copy));
    const std::int32_t header[4] = {picture.mm, picture.xExt, picture.yExt, 0};
    std::memcpy(out, header, sizeof header);
    const UINT written = GetMetaFileBitsEx(picture.hMF, bits, out + kPictureHeaderSize);
    GlobalUnlock(copy);
    if (written != bits) {
        GlobalFree(copy);
        return nullptr;
    }
    return copy;
}

}  // namespace

RClipboard* NewWin32Clipboard() { return new RWinClipboard; }

RWinClipboard::~RWinClipboard() {
    if (open_) EndGet();
}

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

void RWinClipboard::Put(RFourCharCode kind, const void* data, std::int32_t size) {
    if (!OpenClipboard(Win32ShellState().frame)) RaiseError(kErrGeneral, 0);
    const UINT format = FormatOf(kind);
    if (!data) {
        SetClipboardData(format, nullptr);
        CloseClipboard();
        return;
    }
    // A failure closes the clipboard and is reported: the copy did not happen.
    const auto fail = [](std::int16_t error) {
        CloseClipboard();
        RaiseError(error, 0);
    };
    if (format == CF_METAFILEPICT) {
        HGLOBAL header = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(METAFILEPICT));
        if (!header) fail(kErrNilPointer);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        HMETAFILE metafile = nullptr;
        if (size >= kPictureHeaderSize + kMetafileHeaderSize)
            metafile = SetMetaFileBitsEx(static_cast<UINT>(size - kPictureHeaderSize), bytes + kPictureHeaderSize);
        if (!metafile) {
            GlobalFree(header);
            fail(kErrGeneral);
        }
        auto* picture = static_cast<METAFILEPICT*>(GlobalLock(header));
        picture->mm = ReadClipboardInt32(bytes);
        picture->xExt = ReadClipboardInt32(bytes + 4);
        picture->yExt = ReadClipboardInt32(bytes + 8);
        picture->hMF = metafile;
        GlobalUnlock(header);
        SetClipboardData(format, header);
        CloseClipboard();
        return;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size > 0 ? size : 0));
    if (!block) fail(kErrNoMemory);
    if (size > 0) std::memcpy(GlobalLock(block), data, static_cast<std::size_t>(size));
    GlobalUnlock(block);
    SetClipboardData(format, block);
    CloseClipboard();
}

void RWinClipboard::BeginGet(RFourCharCode kind, const void*& data, std::int32_t& size) {
    data = nullptr;
    size = 0;
    if (open_) EndGet();
    if (!OpenClipboard(Win32ShellState().frame)) return;
    open_ = true;
    const UINT format = FormatOf(kind);
    HANDLE block = GetClipboardData(format);
    if (!block) return;
    if (format == CF_METAFILEPICT) {
        // The clipboard's block names a metafile; the reader gets its bits.
        reading_ = PictureReadBlock(block);
        ownsReading_ = true;
    } else {
        reading_ = block;
        ownsReading_ = false;
    }
    if (!reading_) return;
    data = GlobalLock(reading_);
    size = static_cast<std::int32_t>(GlobalSize(reading_));
    if (!data) size = 0;
}

void RWinClipboard::EndGet() {
    if (reading_) {
        GlobalUnlock(reading_);
        if (ownsReading_) GlobalFree(reading_);
    }
    reading_ = nullptr;
    ownsReading_ = false;
    if (open_) CloseClipboard();
    open_ = false;
}

void RWinClipboard::RegisterFormat(const RString& name, RFourCharCode kind) {
    const UINT format = RegisterClipboardFormatA(name.CStr());
    if (format) formats_.push_back(RFormat{kind.code, format});
}
