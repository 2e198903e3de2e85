/*
 * Turns 8-bit indexed icon images into screen-compatible bitmaps and draws those bitmaps centred
 * on a device point. Building and drawing both reach the bitmap through a port pushed on the
 * shared gPortStack, and each push that took effect is paired with one destroyport.
 */
#include "render/icon_bitmap.h"

#include <algorithm>

#include "core/failure_frames.h"
#include "drawing/geom/float_point.h"
#include "core/seams.h"
#include "render/port.h"
#include "render/port_bits.h"
#include "render/seams.h"

HBITMAP MakeIconBitmap(std::int16_t resourceId) {
    HBITMAP bitmap = nullptr;
    // The result stays null unless the reader calls back with an image.
    seam::ReadIconImage(resourceId, [&](RPixelImage& image) { bitmap = MakeIconBitmapFromImage(image); });
    return bitmap;
}

HBITMAP MakeIconBitmapFromImage(RPixelImage& image) {
    HBITMAP bitmap = NewScreenBitmap(kIconSize, kIconSize);
    if (bitmap == nullptr) return nullptr;
    // The stack depth, not the returned DC, tells whether a port was pushed; a null DC on a grown
    // stack still needs its destroyport.
    const int depth = gPortStack.depth;
    HDC dc = PushBitmapDC(bitmap);
    if (gPortStack.depth == depth) {  // the port stack is full
        DeleteObject(bitmap);
        return nullptr;
    }
    const RImagePixels pixels = image.LockPixels();
    RGuarded(
        [&] {
            // This leaves only the lambda: the unlock and destroyport below still run, and the
            // bitmap is returned without any pixel set here.
            if (dc == nullptr || pixels.address == nullptr || pixels.rowBytes < kIconSize) return;
            for (std::int32_t y = 0; y < kIconSize; ++y) {
                const std::uint8_t* row = pixels.address + static_cast<std::ptrdiff_t>(y) * pixels.rowBytes;
                for (std::int32_t x = 0; x < kIconSize; ++x) {
                    const RPixelImage::IndexedColor c = image.IndexColor(row[x]);
                    SetPixel(dc, x, y,
                             RGB(static_cast<BYTE>(c.red >> 8), static_cast<BYTE>(c.green >> 8),
                                 static_cast<BYTE>(c.blue >> 8)));
                }
            }
        },
        [&](RFailureFrame& frame) {
            image.UnlockPixels();
            // The port goes before the bitmap, because GDI does not delete a bitmap that is still
            // selected into a DC.
            destroyport();
            DeleteObject(bitmap);
            RaiseError(frame.error, frame.message);
        });
    image.UnlockPixels();
    destroyport();
    return bitmap;
}

void DrawIconBitmap(HBITMAP bitmap, const DevicePoint& at, std::int32_t size, DWORD rop, const DeviceRect* clip) {
    if (!bitmap) return;
    std::int32_t left = at.x - size / 2, top = at.y - size / 2;
    std::int32_t right = left + size, bottom = top + size;
    // The unclipped corner is kept to find the source offset after clipping. With at.x 100 and
    // size 32 the square spans 84 to 116; a clip starting at 90 leaves width 26, read from source
    // column 6.
    const std::int32_t sourceX = left, sourceY = top;
    if (clip) {
        left = std::max(left, clip->left);
        top = std::max(top, clip->top);
        right = std::min(right, clip->right);
        bottom = std::min(bottom, clip->bottom);
    }
    if (left >= right || top >= bottom) return;
    // A full port stack pushes nothing, and nothing must be destroyed then.
    const int depth = gPortStack.depth;
    PushBitmapDC(bitmap);
    if (gPortStack.depth == depth) return;
    // Values saturate instead of wrapping: 40000 becomes 32767, not a negative coordinate.
    const auto narrow = [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
    CopyBits(narrow(left), narrow(top), narrow(right - left), narrow(bottom - top), narrow(left - sourceX),
             narrow(top - sourceY), rop, 0);
    destroyport();
}
