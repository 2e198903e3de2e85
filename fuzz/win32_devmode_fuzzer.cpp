// Device modes and device names as drivers and dialogs hand them over: random
// DEVMODE and DEVNAMES blocks (global memory of exactly their size) through
// taking the dialog result, the paper size, the printable area and the next
// dialog's record. Each answers -1 or a value; AddressSanitizer catches any
// read outside the blocks.
//
// Input: byte 0 (bit 0: no DEVNAMES block; bit 1: a printer context), a 16-bit
// big-endian size of the DEVMODE block, its bytes, then the DEVNAMES block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/failure_frames.h"
#include "platform/win32/printer.h"
#include "platform/winapi/winapi.h"

namespace {

HGLOBAL DevmodeFuzzBlock(const std::uint8_t* bytes, std::size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::max<std::size_t>(size, 1));
    if (!block) return nullptr;
    if (size) std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t modeSize = std::min<std::size_t>(static_cast<std::size_t>(data[1] << 8 | data[2]), size - 3);
    const std::uint8_t* mode = data + 3;
    const std::uint8_t* names = mode + modeSize;
    const std::size_t namesSize = size - 3 - modeSize;
    RWinPrinter printer;
    PRINTDLGA record = printer.Record();
    record.hDevMode = DevmodeFuzzBlock(mode, modeSize);
    record.hDevNames = (data[0] & 1) ? nullptr : DevmodeFuzzBlock(names, namesSize);
    record.hDC = (data[0] & 2) ? CreateDCA("KPRINT", nullptr, nullptr, nullptr) : nullptr;
    const std::int16_t error = RTryCatch([&] { printer.TakeDialogResult(record); });
    if (error != 0 && error != -1) __builtin_trap();
    RFixedPoint paper;
    printer.PaperSize(paper);
    RRect area;
    printer.PrintableArea(area);
    PRINTDLGA next;
    printer.FillPrintDlg(next);
    return 0;
}
