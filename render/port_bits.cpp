/*
 * Moves pixels between the current port and saved ones, and scrolls or fills the current port in
 * place. Each function looks at the port's kind: device ports are handed to GDI, while bitmap
 * ports go to the software renderer or, for scrolling, are shifted directly in memory. CopyBits
 * first turns its pattern byte into a source and a destination port and then picks a copy for that
 * pair of kinds. The port stack is only read.
 */
#include "render/port_bits.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "drawing/seams.h"
#include "render/packed_dib.h"
#include "render/port.h"
#include "render/raster.h"
#include "render/xbmp.h"

namespace {

// The port that bit k of a CopyBits pattern selects: the current port for
// k = 0, the k-th saved port from the top of xStack otherwise.
xPort* SelectedPort(int k) {
    // With three ports saved, k = 1 gives ports[2] and k = 3 gives ports[0]; k = 4 runs off the
    // stack and gives null.
    if (k == 0) return &gCurrentPort;
    const int index = gPortStack.depth - k;
    return index >= 0 ? &gPortStack.ports[index] : nullptr;
}

}  // namespace

void CopyBits(std::int16_t destX, std::int16_t destY, std::int16_t w, std::int16_t h, std::int16_t sourceX,
              std::int16_t sourceY, DWORD rop, std::uint8_t pattern) {
    xPort* first = nullptr;
    xPort* second = nullptr;
    // No selection bit set means the current port and the one just below it, the same pair as
    // pattern 3.
    if ((pattern & 0x7F) == 0) {
        first = &gCurrentPort;
        second = SelectedPort(1);
    } else {
        // Bits are taken from the lowest up, and the search stops at the second port found. Bits
        // that reach past the stack are skipped, so a pattern may end with fewer than two ports
        // and be refused below.
        for (int k = 0; k <= 6 && second == nullptr; ++k) {
            if (!(pattern & (1u << k))) continue;
            xPort* port = SelectedPort(k);
            if (port == nullptr) continue;
            (first == nullptr ? first : second) = port;
        }
    }
    if (first == nullptr || second == nullptr) {
        AlertMsg("CopyBits(): bad port pattern");
        return;
    }
    xPort* source = first;
    xPort* dest = second;
    // The first port found is the source unless the top bit is set: 0x05 copies from the current
    // port to the second saved one, 0x85 the other way.
    if (pattern & 0x80) std::swap(source, dest);
    if (dest->IsDevicePort()) {
        if (source->IsDevicePort()) {
            BitBlt(dest->deviceContext, destX, destY, w, h, source->deviceContext, sourceX, sourceY, rop);
        } else if ((source->kind & xBmpPORT) && source->bmp && source->bmp->HasPixels()) {
            const xBmp& bmp = *source->bmp;
            // The rows are stored bottom first, so the source y is counted from the bottom edge:
            // height 100, sourceY 10 and h 20 give 70. The rop plays no part on this path.
            SetDIBitsToDevice(dest->deviceContext, destX, destY, static_cast<DWORD>(w), static_cast<DWORD>(h), sourceX,
                              bmp.height - sourceY - h, 0, static_cast<UINT>(bmp.height),
                              PackedDibBits(bmp.pixelMemory.pointer),
                              static_cast<const BITMAPINFO*>(bmp.pixelMemory.pointer), DIB_RGB_COLORS);
        }
        return;
    }
    if (dest->kind & xBmpPORT) {
        if ((source->kind & xBmpPORT) && source->bmp && dest->bmp) {
            // A plain copy through the renderer; the rop is not passed on.
            BlitBitmaps(*dest->bmp, *source->bmp, destX, destY, w, h, sourceX, sourceY);
        } else {
            AlertMsg("CopyBits(): xBmpPORT dest must have xBmpPORT src.");
        }
    }
}

void ScrollPortBits(std::int32_t dx, std::int32_t dy) {
    // A shift by the full width or height would leave nothing of the old picture in view.
    if (std::abs(dx) >= gCurrentPort.width || std::abs(dy) >= gCurrentPort.height) return;
    if (gCurrentPort.IsDevicePort()) {
        // Source and destination overlap in one context, which BitBlt handles. The uncovered strip
        // is not repainted here.
        BitBlt(gCurrentPort.deviceContext, dx, dy, gCurrentPort.width - gCurrentPort.originH,
               gCurrentPort.height - gCurrentPort.originV, gCurrentPort.deviceContext, 0, 0, SRCCOPY);
        return;
    }
    if (!(gCurrentPort.kind & xBmpPORT) || gCurrentPort.bmp == nullptr || !gCurrentPort.bmp->HasPixels()) return;
    xBmp& bmp = *gCurrentPort.bmp;
    // The rows form one block of memory, bottom row first; the shift moves the
    // whole block and leaves the uncovered bytes as they were.
    const std::int64_t rowSize = -static_cast<std::int64_t>(bmp.rowStep);
    const std::int64_t total = rowSize * bmp.height;
    // rowStep is negative, so moving down means moving towards the start of the block. With 3
    // bytes per pixel and rowStep -300, dx 2 and dy 1 give 6 - 300 = -294.
    const std::int64_t shift = static_cast<std::int64_t>(dx) * bmp.bytesPerPixel + static_cast<std::int64_t>(dy) * bmp.rowStep;
    // This also keeps the byte counts below positive. For 10 rows of 300 bytes and a shift of
    // -294, 2706 bytes move from base + 294 to base; the ranges overlap, hence memmove.
    if (shift == 0 || std::abs(shift) >= total) return;
    std::uint8_t* base = PackedDibBits(bmp.pixelMemory.pointer);
    bmp.known.Forget();  // moved in bulk, past the renderer's record of what it drew
    if (shift > 0)
        std::memmove(base + shift, base, static_cast<std::size_t>(total - shift));
    else
        std::memmove(base, base - shift, static_cast<std::size_t>(total + shift));
}

void FillRectWithRop(const RECT& rect, DWORD rop) {
    if (gCurrentPort.IsDevicePort()) {
        PatBlt(gCurrentPort.deviceContext, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, rop);
    } else if (gCurrentPort.kind & xBmpPORT) {
        FillBitmapRectWithRop(rect, rop);
    }
}
