// Another X program's clipboard replies through the stand-in's conversion
// (the property's type, format and bytes, in increments or not), put on the
// clipboard as a read would find them and read by RWinClipboard::BeginGet.
// Each reply becomes a well-formed block or none: text ends in a NUL with
// every LF after a CR, a picture reads back in its data form (the handle
// field 0 and at least a metafile header); nothing is left behind.
//
// Input: byte 0 picks the format (even: text, odd: a metafile), byte 1 the
// type, byte 2 the property's format, byte 3 the pieces (bits 0-3: how many,
// bit 4: the transfer stopped before its end); the rest is the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/four_char_code.h"
#include "fuzz/fuzz_support.h"
#include "platform/win32/clipboard.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > (1u << 20)) return 0;
    static RWinClipboard& clipboard = *new RWinClipboard;
    const bool text = (data[0] & 1) == 0;
    const UINT format = text ? CF_TEXT : CF_METAFILEPICT;
    const char* const kTypes[] = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT", "image/x-wmf",
                                  "image/wmf", "INCR", ""};
    const char* type = kTypes[data[1] % 8];
    const int kFormats[] = {8, 16, 32, data[2]};
    const int propertyFormat = kFormats[data[2] % 4];
    const int pieces = 1 + (data[3] & 0x0F);
    const bool complete = (data[3] & 0x10) == 0;
    std::vector<std::vector<BYTE>> chunks;
    const std::uint8_t* bytes = data + 4;
    const std::size_t length = size - 4;
    for (int i = 0; i < pieces; ++i) {
        const std::size_t from = length * static_cast<std::size_t>(i) / static_cast<std::size_t>(pieces);
        const std::size_t to = length * static_cast<std::size_t>(i + 1) / static_cast<std::size_t>(pieces);
        chunks.emplace_back(bytes + from, bytes + to);
    }

    WinTestClearClipboard();
    const SIZE_T blocks = WinTestLiveGlobalBlocks();
    HGLOBAL block = WinTestConvertSelectionData(format, type, propertyFormat, chunks, complete);
    if (block) {
        fuzz::Check(OpenClipboard(nullptr) && EmptyClipboard(), "the clipboard could not be opened");
        SetClipboardData(format, block);
        CloseClipboard();
    }
    const void* got = nullptr;
    std::int32_t got_size = -1;
    clipboard.BeginGet(RFourCharCode(FourCharCode(text ? "TEXT" : "WMF ")), got, got_size);
    fuzz::Check(got ? got_size > 0 : got_size == 0, "a size without a block");
    fuzz::Check(!got || block, "a block from nothing");
    if (got && text) {
        const auto* characters = static_cast<const char*>(got);
        fuzz::Check(characters[got_size - 1] == '\0', "text without its NUL");
        for (std::int32_t i = 0; i < got_size; ++i)
            fuzz::Check(characters[i] != '\n' || (i > 0 && characters[i - 1] == '\r'), "a lone LF");
    } else if (got) {
        fuzz::Check(got_size >= 16 + 18, "a picture without a metafile");
        std::int32_t handle = -1;
        std::memcpy(&handle, static_cast<const std::uint8_t*>(got) + 12, sizeof handle);
        fuzz::Check(handle == 0, "a handle in the picture's data");
    }
    clipboard.EndGet();
    fuzz::Check(OpenClipboard(nullptr) != FALSE, "the clipboard was left open");
    CloseClipboard();
    WinTestClearClipboard();
    fuzz::Check(WinTestLiveGlobalBlocks() == blocks, "a global block was left behind");
    return 0;
}
